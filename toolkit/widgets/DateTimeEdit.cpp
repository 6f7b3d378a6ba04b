// The date and time edits (DateTimeEdit.h).
#include "toolkit/widgets/DateTimeEdit.h"

#include "toolkit/GuiManager.h"
#include "toolkit/ImageCache.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/widgets/TextControl.h"
#include "toolkit/widgets/WidgetValues.h"

// Edits the date or the time of an EFI_TIME record in place; Date selects which. SetData formats
// the record into Display, and Enter hides Display and opens Popup, where ReadRecord has copied
// three numbers into Working. Step changes those numbers and ShowField redraws them, so the record
// itself stays untouched until ConfirmEditor calls WriteRecord and reports the commit. Cancel, Esc
// and a pointer release outside the control drop the working numbers. Every way out goes through
// FinishEditing, and the Editing flag decides how keys, colours and heights are handled.
TOOLKIT_CLASS_RECORD(CDateTimeEdit, &CWidgetClass);
TOOLKIT_CLASS_RECORD(CDateEdit, &CDateTimeEditClass);
TOOLKIT_CLASS_RECORD(CTimeEdit, &CDateTimeEditClass);

namespace {

const EFI_GUID kToolkitImagePackage = TOOLKIT_IMAGE_PACKAGE_GUID;

// A button group's attributes: content files, image packages and image ids
// of the normal, hover and focused image.
struct ButtonGroupAttributes {
  UINT32 Files[3], Packages[3], Ids[3];
  UINT32 First, Count;  // the group's buttons in DateEditButton order
};
// The row number takes part in the slot calculation in ApplyOne, so the rows and the image arrays
// have to keep the same order.
const ButtonGroupAttributes kGroups[4] = {
    {{519, 521, 522}, {565, 567, 568}, {582, 584, 585}, DateButtonUp1, 3},
    {{523, 525, 526}, {569, 571, 573}, {586, 588, 589}, DateButtonDown1, 3},
    {{529, 531, 532}, {574, 576, 577}, {590, 592, 593}, DateButtonOk, 1},
    {{533, 535, 536}, {578, 580, 581}, {594, 596, 597}, DateButtonCancel, 1},
};

// The text of one field: a space before and after for the padded fields,
// at least MinDigits digits, at most five characters in all.
CHAR16 *FieldText(INT32 Value, UINT32 MinDigits, BOOLEAN Padded) {
  // Zeroed, so the copy loop at the end, which stops one character short, leaves a terminator.
  CHAR16 *Out = (CHAR16 *)ToolkitAllocateZero(DATE_EDIT_FIELD_CHARS * sizeof(CHAR16));
  if (Out == NULL) return NULL;
  CHAR16 Digits[DECIMAL_DIGITS_CHARS];
  FormatDecimalDigits(Value, Digits);
  UINT32 N = 0;
  while (Digits[N] != 0) N++;
  CHAR16 Full[DECIMAL_DIGITS_CHARS + 8];
  UINT32 L = 0;
  if (Padded) Full[L++] = u' ';
  // A value of 7 with two digits and padding becomes " 07 ", while 2024 with four digits and no
  // padding stays "2024".
  for (UINT32 I = N; I < MinDigits; I++) Full[L++] = u'0';
  for (UINT32 I = 0; I < N; I++) Full[L++] = Digits[I];
  if (Padded) Full[L++] = u' ';
  for (UINT32 I = 0; I < L && I < DATE_EDIT_FIELD_CHARS - 1; I++) Out[I] = Full[I];
  return Out;
}

// The button labels are released with ToolkitFree, so they have to be heap copies and not the
// literals themselves.
CHAR16 *CopyText(const CHAR16 *Text) {
  UINTN N = 0;
  while (Text[N] != 0) N++;
  CHAR16 *Out = (CHAR16 *)ToolkitAllocate((N + 1) * sizeof(CHAR16));
  if (Out != NULL) ToolkitCopyMem(Out, Text, (N + 1) * sizeof(CHAR16));
  return Out;
}

// Construct stores the control's own pointer as the command id of each button; this turns it back.
CDateTimeEdit *EditOf(UINT64 CommandId) { return (CDateTimeEdit *)(UINTN)CommandId; }

// Each step button reports a commit through its own callback.
template <UINT32 Field, BOOLEAN Up> UINTN EFIAPI StepButtonEvent(UINT64 CommandId, WIDGET_EVENT *Event, VOID *) {
  // Only a commit steps the field. The OK and Cancel callbacks instead pass on whatever event they
  // get and leave the choice to the editor.
  if (Event != NULL && Event->Kind == WidgetEventActivate && CommandId != 0) EditOf(CommandId)->Step(Field, Up);
  return 0;
}

UINTN EFIAPI OkButtonEvent(UINT64 CommandId, WIDGET_EVENT *Event, VOID *) {
  if (CommandId != 0) EditOf(CommandId)->ConfirmEditor(Event);
  return 0;
}

UINTN EFIAPI CancelButtonEvent(UINT64 CommandId, WIDGET_EVENT *Event, VOID *) {
  if (CommandId != 0) EditOf(CommandId)->CancelEditor(Event);
  return 0;
}

const WIDGET_EVENT_CALLBACK kButtonCallbacks[8] = {
    StepButtonEvent<0, TRUE>,
    StepButtonEvent<1, TRUE>,
    StepButtonEvent<2, TRUE>,
    StepButtonEvent<0, FALSE>,
    StepButtonEvent<1, FALSE>,
    StepButtonEvent<2, FALSE>,
    OkButtonEvent,
    CancelButtonEvent,
};

CTextObject *NewFieldText(CElement *Parent, UINT32 Colour) {
  CTextObject *T = NewControlText(Parent, 20.0f);
  if (T == NULL) return NULL;
  T->VerticalAlign = 1;
  T->WidgetByteA = T->WidgetByteB = 0;
  T->GetElement()->SetTextColor(Colour);
  return T;
}

BOOLEAN IsLeapYear(INT32 Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

}  // namespace

// February follows the Gregorian rule: 2000 has 29 days, 2100 has 28, so
// neither direction of a step reaches a day the clock cannot hold.
UINT8 DaysInMonth(INT32 Month, INT32 Year) {
  // A month outside 1 to 12 falls into the default and gets 31 days.
  switch (Month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return IsLeapYear(Year) ? 29 : 28;
    default: return 31;
  }
}

// Owner is a plain back pointer that holds no reference; the control clears it in its destructor.
// The result may be NULL.
CEditorHeightListener *CEditorHeightListener::Create(CDateTimeEdit *Owner) {
  CEditorHeightListener *L = new CEditorHeightListener();
  if (L != NULL) L->Owner = Owner;
  return L;
}

VOID CEditorHeightListener::Update() {
  // The listener can outlive the control through other references, and then has no owner to tell.
  if (Owner != NULL) Owner->OnHeightChanged();
}

CDateEdit *CDateEdit::Create(CElement *Parent) {
  CDateEdit *View = new CDateEdit();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

CTimeEdit *CTimeEdit::Create(CElement *Parent) {
  CTimeEdit *View = new CTimeEdit();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CDateTimeEdit::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  // Date has to be set before this runs, since it picks both the class record and the display's
  // colour.
  SetClassRecord(Date ? &CDateEditClass : &CTimeEditClass);
  if (EFI_ERROR(Status)) return Status;
  Display = NewFieldText(Inner, Date ? 0xFFFFFFFF : 0xFF404040);
  if (Display == NULL) return EFI_OUT_OF_RESOURCES;
  CElement *D = Display->GetElement();
  D->SetAutoHeight(TRUE);
  D->SetWidth(300);
  D->SetVisible(TRUE);
  Popup = CElement::Create(Inner);
  // A missing popup also leaves PopupLayout NULL, so the one test below catches either failure.
  PopupLayout = Popup != NULL ? CFlowLayout::Create() : NULL;
  if (PopupLayout == NULL) return EFI_OUT_OF_RESOURCES;
  Popup->SetVisible(FALSE);
  Popup->SetLayout(PopupLayout);
  // Created in the order the layout places them: up buttons, fields, down buttons, OK, Cancel.
  UINTN Self = (UINTN)this;
  for (UINT32 I = 0; I < 8; I++) {
    // The fields are created just before the first down button, which puts them between the two
    // button rows in the layout's order.
    if (I == DateButtonDown1) {
      for (UINT32 F = 0; F < DATE_EDIT_FIELDS; F++) {
        FieldTexts[F] = NewFieldText(Popup, 0xFF404040);
        if (FieldTexts[F] == NULL) return EFI_OUT_OF_RESOURCES;
        FieldElements[F] = FieldTexts[F]->GetElement();
        // The fields have no size of their own until attributes 527 and 528 supply one.
        FieldElements[F]->SetWidth(0);
        FieldElements[F]->SetHeight(0);
        FieldElements[F]->SetFocusable(TRUE);
        FieldElements[F]->SetEnabled(TRUE);
      }
    }
    Buttons[I] = CTextImageControl::Create(Popup);
    if (Buttons[I] == NULL) return EFI_OUT_OF_RESOURCES;
    // The control's own reference, released in the destructor.
    Buttons[I]->AddRef();
    Buttons[I]->SetCommandId(Self);
    Buttons[I]->SetCallback(kButtonCallbacks[I]);
  }
  for (UINT32 I = 0; I < 12; I++) {
    ImagePackages[I] = (EFI_GUID *)ToolkitAllocate(sizeof(EFI_GUID));
    // Every image slot starts with the toolkit's package, so an image id alone is enough to show a
    // picture. A failed allocation is tolerated: that slot stays NULL, and ApplyOne then ignores
    // package and id attributes for it.
    if (ImagePackages[I] != NULL) *ImagePackages[I] = kToolkitImagePackage;
  }
  return EFI_SUCCESS;
}

CDateTimeEdit::~CDateTimeEdit() {
  if (HeightListener != NULL) {
    // The popup was given this listener as an observer and may still hold it, so it is cut off
    // from the control before the reference is dropped.
    HeightListener->Owner = NULL;
    HeightListener->Release();
  }
  DropControlText(&Display);
  for (UINT32 F = 0; F < DATE_EDIT_FIELDS; F++) {
    DropControlText(&FieldTexts[F]);
    ToolkitFree(FieldStrings[F]);
  }
  for (UINT32 I = 0; I < 8; I++)
    if (Buttons[I] != NULL) {
      // A button may live on after this release through other references, so its text must let go
      // of the label before OkLabel and CancelLabel are freed below.
      if (Buttons[I]->Text != NULL) Buttons[I]->Text->SetText(NULL);
      Buttons[I]->Release();
    }
  ToolkitFree(DisplayString);
  ToolkitFree(OkLabel);
  ToolkitFree(CancelLabel);
  for (UINT32 I = 0; I < 12; I++) ToolkitFree(ImagePackages[I]);
  if (PopupLayout != NULL) PopupLayout->Release();
  // The value belongs to the caller.
  Value = NULL;
}

// Attributes.

VOID CDateTimeEdit::ApplyOne(const AttributeNode *Node) {
  UINT32 Id = Node->AttributeId;
  CTextImageControl *Ok = Buttons[DateButtonOk], *Cancel = Buttons[DateButtonCancel];
  CTextImageControl *Pair[2] = {Ok, Cancel};
  switch (Id) {
    case 305:
    case 306:
    case 314:
    case 315:
    case 316:
      for (CTextImageControl *B : Pair) {
        UINT32 C = AttributeU32(Node);
        // Only the normal text colour is also applied to the visible text at once; the other
        // colours are just stored in the button's tables.
        if (Id == 305) {
          B->TextColours[RowNormal] = C;
          if (B->Text != NULL) B->Text->GetElement()->SetTextColor(C);
        }
        if (Id == 306) B->BackgroundColours[RowNormal] = C;
        if (Id == 314) B->TextColours[RowFocused] = C;
        if (Id == 315) B->TextColours[RowDisabled] = C;
        if (Id == 316) B->TextColours[RowHover] = C;
      }
      return;
    case 309:
      for (CTextImageControl *B : Pair) {
        B->SetFontFamily(Node->Size, (const CHAR16 *)Node->Value());
        if (B->Text != NULL && B->FontFamily != NULL) B->Text->FontFamily = B->FontFamily;
      }
      return;
    case 310:
      for (CTextImageControl *B : Pair) {
        B->FontSize = AttributeU32(Node);
        // A size of 0 is stored but does not change the text's current size.
        if (B->Text != NULL && B->FontSize != 0) B->Text->FontSize = (INT32)B->FontSize;
      }
      return;
    case 312: Display->VerticalAlign = AttributeByte(Node); return;
    case 333: Display->GetElement()->SetX((INT32)AttributeU32(Node)); return;
    case 334: Display->RightExtra = (INT32)AttributeU32(Node); return;
    case 527:
    case 528:
      for (CElement *F : FieldElements) {
        if (Id == 527) F->SetWidth((INT32)AttributeU32(Node));
        else F->SetHeight((INT32)AttributeU32(Node));
      }
      return;
    default: break;
  }
  for (UINT32 G = 0; G < 4; G++) {
    const ButtonGroupAttributes &Group = kGroups[G];
    for (UINT32 K = 0; K < 3; K++) {
      // Attribute 571 is the second package of row 1, so its slot is 1 * 3 + 1 = 4: the hover
      // image of the three down buttons.
      UINT32 Slot = G * 3 + K;
      BOOLEAN IsFile = Id == Group.Files[K], IsPackage = Id == Group.Packages[K], IsId = Id == Group.Ids[K];
      if (!IsFile && !IsPackage && !IsId) continue;
      // Without a place to store the package, or with a value that is no GUID, the attribute ends
      // here and the buttons keep their content.
      if (IsPackage && (ImagePackages[Slot] == NULL || !AttributeGuid(Node, ImagePackages[Slot]))) return;
      if (IsId) ImageIds[Slot] = AttributeU16(Node);
      // A content file goes to each button as its own copy; an image once both halves are there.
      const VOID *Content = IsFile ? (const VOID *)Node->Value() : ImagePackages[Slot];
      UINT16 ImageId = IsFile ? 0 : ImageIds[Slot];
      // The length goes with the content: the node's own size for a file, the size of a GUID for a
      // package.
      UINT16 Length = IsFile ? Node->Size : (UINT16)sizeof(EFI_GUID);
      // If package 565 comes first, slot 0 still has id 0 and nothing is shown; id 582 then sets
      // the image. In the other order the id first shows an image from the toolkit's package, and
      // the package attribute sets it again.
      if (!IsFile && (Content == NULL || ImageId == 0)) return;
      for (UINT32 B = Group.First; B < Group.First + Group.Count; B++) {
        CTextImageControl *Button = Buttons[B];
        if (K == 0) Button->SetNormalContent(Length, Content, ImageId);
        if (K == 1) {
          Button->SetHoverContent(Length, Content, ImageId);
          // Hover and focused content each carry a flag that is raised along with them; normal
          // content has none.
          Button->HasHoverContent = TRUE;
        }
        if (K == 2) {
          Button->SetFocusedContent(Length, Content, ImageId);
          Button->HasFocusedContent = TRUE;
        }
        Button->UpdateStateColors();
      }
      // An attribute id occurs only once in the table, so the search ends with the first match.
      return;
    }
  }
}

VOID CDateTimeEdit::ApplyAttributes(const AttributeNode *List) {
  // The base class goes first: the fonts, colours and margins used further down are fields that
  // ApplyOne does not set for this control.
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Display == NULL) return;
  for (const AttributeNode *Node = List; Node != NULL && Node->AttributeId != 0; Node = Node->Next) ApplyOne(Node);
  // 1.
  if (FontFamily != NULL) Display->FontFamily = FontFamily;
  if (FontSize != 0) Display->FontSize = (INT32)FontSize;
  // 2.
  if (BackgroundColours[RowNormal] != 0) {
    Display->GetElement()->SetBackgroundColor(BackgroundColours[RowNormal]);
    for (CElement *F : FieldElements) F->SetBackgroundColor(BackgroundColours[RowNormal]);
  }
  // 3.
  Display->GetElement()->SetWidth(Element->GetWidth());
  // 4.
  PopupLayout->SetLeftMargin((INT32)((float)LayoutStartX * gScreenScale.X));
  PopupLayout->SetTopMargin((INT32)((float)LayoutStartY * gScreenScale.Y));
  PopupLayout->SetHorizontalGap((INT32)((float)HorizontalGap * gScreenScale.X));
  PopupLayout->SetVerticalGap((INT32)((float)VerticalGap * gScreenScale.Y));
  // The layout is run once the margins and gaps are set and before the heights are worked out
  // below.
  Popup->DoLayout();
  // 5.
  if (SizesOwnHeight(Element)) {
    Popup->SetAutoHeight(TRUE);
    // Attributes can be applied more than once, but the popup must get only one listener. If it
    // cannot be created, a later call tries again.
    if (HeightListener == NULL) {
      HeightListener = CEditorHeightListener::Create(this);
      if (HeightListener != NULL) Popup->AddObserver(HeightListener, 18);
    }
    OnHeightChanged();
  } else {
    // With a given height the popup simply fills the control, and no listener is needed.
    Inner->SetHeight(Element->GetHeight());
    Popup->SetHeight(Element->GetHeight());
  }
}

// Data, state and colours.

VOID CDateTimeEdit::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  if (Data == NULL || Display == NULL || Element == NULL) return;
  CHAR16 *Text = NULL;
  FormatTypedValue(Data, &Text, ValueType, 0);
  // A missing and an empty string are treated alike: the old text stays in the display, but a
  // control that sizes itself shrinks to 0.
  BOOLEAN Empty = Text == NULL || Text[0] == 0;
  if (Text != NULL) {
    if (!Empty) Display->SetText(Text);
    // The display refers to the string it shows: the old one goes only once replaced.
    if (!Empty) {
      ToolkitFree(DisplayString);
      // From here the control owns the formatted string.
      DisplayString = Text;
    } else {
      ToolkitFree(Text);
    }
  }
  CElement *D = Display->GetElement();
  // The control wraps its text plus the offset on both sides: a text 24 high with an offset of 4
  // gives 32.
  if (SizesOwnHeight(D)) Element->SetHeight(Empty ? 0 : D->GetHeight() + 2 * InnerOffsetY);
  if (SizesOwnWidth(D)) Element->SetWidth(Empty ? 0 : D->GetWidth() + 2 * InnerOffsetX);
}

VOID CDateTimeEdit::SetValue(VOID *NewValue) {
  // The old value belongs to the caller, so the pointer is cleared before the base class can find
  // it.
  Value = NULL;
  CWidget::SetValue(NewValue);
}

VOID CDateTimeEdit::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element == NULL) return;
  if (NewState == WidgetHidden) {
    Element->SetVisible(FALSE);
    return;
  }
  Element->SetVisible(TRUE);
  UpdateStateColors();
}

VOID CDateTimeEdit::UpdateStateColors() {
  // While the editor is open the field colours show which field is current, and repainting them
  // all alike would lose that.
  if (Editing || Display == NULL) return;
  UINT32 Colour = TextColours[RowNormal];
  // Disabled comes before hover and hover before focus, but a colour of 0 counts as not set and
  // lets the next one through. A hovered, focused control without a hover colour gets the focused
  // one.
  if (State == WidgetDisabled && TextColours[RowDisabled] != 0) Colour = TextColours[RowDisabled];
  else if (Hover && TextColours[RowHover] != 0) Colour = TextColours[RowHover];
  else if (Focused && TextColours[RowFocused] != 0) Colour = TextColours[RowFocused];
  if (Colour == 0) return;
  CElement *Targets[4] = {Display->GetElement(), FieldElements[0], FieldElements[1], FieldElements[2]};
  for (CElement *T : Targets)
    if (T != NULL && T->GetTextColor() != Colour) T->SetTextColor(Colour);
}

VOID CDateTimeEdit::OnFocus() {
  CWidget::OnFocus();
  UpdateStateColors();
}

VOID CDateTimeEdit::OnBlur() {
  CWidget::OnBlur();
  UpdateStateColors();
}

// Geometry.

VOID CDateTimeEdit::OnWidthChanged() {
  if (Inner == NULL || Element == NULL) return;
  // Never negative: a width of 10 with an offset of 8 would give -6 and becomes 0.
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  // A display that sizes its own width sets the control's width in SetData, so it is not given one
  // in return; the popup's width is then left alone too.
  if (Display == NULL || SizesOwnWidth(Display->GetElement())) return;
  Display->GetElement()->SetWidth(Inner->GetWidth());
  if (Popup != NULL) Popup->SetWidth(Inner->GetWidth());
}

VOID CDateTimeEdit::OnHeightChanged() {
  if (Inner == NULL || Element == NULL || Display == NULL || Popup == NULL) return;
  // While editing with automatic height, the size comes from the layout's content and not from the
  // control.
  if (Editing && Popup->GetAutoHeight()) {
    INT32 H = PopupLayout->ContentHeight;
    if (H != LastContentHeight) {
      // Stored before the heights are set: if setting them brings the popup's listener back here,
      // the nested call sees no change and ends.
      LastContentHeight = H;
      // A content height of -1 is taken as 0.
      Inner->SetHeight(H == -1 ? 0 : H);
      Popup->SetHeight(H == -1 ? 0 : H);
    }
    return;
  }
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (Editing) {
    Display->GetElement()->SetHeight(Inner->GetHeight());
    Popup->SetHeight(Inner->GetHeight());
  } else if (!SizesOwnHeight(Display->GetElement())) {
    Display->GetElement()->SetHeight(Inner->GetHeight());
  }
}

// The editor.

VOID CDateTimeEdit::Report23(UINT32 Code) {
  // The report carries a pointer to this local, which is valid only during the call.
  UINT32 Word = Code;
  Report(WIDGET_EVENT_EDITOR, &Word);
}

VOID CDateTimeEdit::SetButtonsState(UINT32 NewState) {
  for (CTextImageControl *B : Buttons) B->SetState(NewState);
}

VOID CDateTimeEdit::ReadRecord() {
  // Data must not be NULL; OpenEditor checks it first. The slots are day, month, year or hour,
  // minute, second, and WriteRecord, ShowField and Step all count on that order.
  const EFI_TIME *T = (const EFI_TIME *)Data;
  if (Date) {
    Working[0] = T->Day;
    Working[1] = T->Month;
    Working[2] = T->Year;
  } else {
    Working[0] = T->Hour;
    Working[1] = T->Minute;
    Working[2] = T->Second;
  }
}

// A day that the month does not have (left from the clock, or by a change
// of month or year) is written as the month's last day.
VOID CDateTimeEdit::WriteRecord() {
  // Just the three edited members are written; the rest of the record keeps its values.
  EFI_TIME *T = (EFI_TIME *)Data;
  if (Date) {
    // Day 31 with month 4 is written as 30, and a day below 1 as 1.
    INT32 Last = DaysInMonth(Working[1], Working[2]);
    INT32 Day = Working[0] < 1 ? 1 : Working[0] > Last ? Last : Working[0];
    T->Day = (UINT8)Day;
    T->Month = (UINT8)Working[1];
    T->Year = (UINT16)Working[2];
  } else {
    T->Hour = (UINT8)Working[0];
    T->Minute = (UINT8)Working[1];
    T->Second = (UINT8)Working[2];
  }
}

VOID CDateTimeEdit::ShowField(UINT32 Field) {
  // Only the year is shown with four digits. The last field, year or second, goes without the
  // padding spaces.
  BOOLEAN Year = Date && Field == 2;
  CHAR16 *Text = FieldText(Working[Field], Year ? 4 : 2, Field != 2);
  // If memory runs out the old digits stay visible, although Working already holds the new number.
  if (Text == NULL) return;
  // The text takes the new string before the old one is freed, since it refers to the string it
  // shows.
  FieldTexts[Field]->SetText(Text);
  ToolkitFree(FieldStrings[Field]);
  FieldStrings[Field] = Text;
}

VOID CDateTimeEdit::OpenEditor() {
  // 1.
  SetButtonsState(WidgetNormal);
  for (CElement *F : FieldElements) F->SetVisible(TRUE);
  Popup->SetVisible(TRUE);
  // 2. The editor reads the record, which the front end always sets first.
  if (Data != NULL) ReadRecord();
  for (UINT32 F = 0; F < DATE_EDIT_FIELDS; F++) ShowField(F);
  // 3.
  struct {
    CHAR16 **Label;
    const CHAR16 *Text;
    CTextImageControl *Button;
    INT32 X;
  } Labels[2] = {{&OkLabel, u"Set", Buttons[DateButtonOk], 30},
                 {&CancelLabel, u"Cancel", Buttons[DateButtonCancel], 15}};
  for (auto &L : Labels) {
    CHAR16 *New = CopyText(L.Text);
    // A label that cannot be copied leaves the button with the one it had.
    if (New == NULL) continue;
    L.Button->SetText(New);
    ToolkitFree(*L.Label);
    *L.Label = New;
    if (L.Button->Text != NULL) {
      CElement *T = L.Button->Text->GetElement();
      T->SetX(L.X);
      T->SetVAlign(AlignCentre);
      T->SetAutoSize(TRUE);
    }
  }
  // 4.
  InsertIntoFocusChain(Element, FieldElements, DATE_EDIT_FIELDS);
  // 5.
  FieldElements[0]->SetShadow(TRUE);
  // The shadow and the focused colour mark the current field. Editing starts at field 0, and
  // MoveFieldFocus moves the marking along from there.
  if (TextColours[RowFocused] != 0) FieldElements[0]->SetTextColor(TextColours[RowFocused]);
  for (UINT32 F = 1; F < DATE_EDIT_FIELDS; F++) {
    FieldElements[F]->SetShadow(FALSE);
    if (TextColours[RowNormal] != 0) FieldElements[F]->SetTextColor(TextColours[RowNormal]);
  }
  // 6.
  CGuiManager *Gui = GetGuiManager();
  // The focus moves last, when the fields are visible and already part of the focus chain.
  if (Gui != NULL) Gui->SetFocusElement(FieldElements[0]);
}

VOID CDateTimeEdit::CloseEditor() {
  SetButtonsState(WidgetHidden);
  for (CElement *F : FieldElements) F->SetVisible(FALSE);
  Popup->SetVisible(FALSE);
  CGuiManager *Gui = GetGuiManager();
  // The focus goes back to the control before the fields leave the chain, so it never rests on an
  // element that has been taken out.
  if (Gui != NULL) Gui->SetFocusElement(Element);
  RemoveFromFocusChain(Element, FieldElements, DATE_EDIT_FIELDS);
}

VOID CDateTimeEdit::FinishEditing() {
  // Cleared first, so that callbacks set off by the closing find the editor closed: ConfirmEditor
  // and CancelEditor return at once, and UpdateStateColors works again when the control regains
  // the focus.
  Editing = FALSE;
  CloseEditor();
  Display->GetElement()->SetVisible(TRUE);
  Report23(EditorClosedCode);
}

VOID CDateTimeEdit::ConfirmEditor(const WIDGET_EVENT *Event) {
  // Button events that arrive after the editor has closed are ignored here.
  if (Event == NULL || !Editing) return;
  // 1.
  if (Event->Kind == WidgetEventActivate) {
    if (Data != NULL) {
      // The record is written before the report, so the receiver reads the new values through
      // Data.
      WriteRecord();
      Report(WidgetEventActivate, Data);
    }
  } else if (Event->Kind != WIDGET_EVENT_CANCEL) {
    // Other events, such as the pointer entering the button, leave the editor open. A cancel event
    // closes it without writing.
    return;
  }
  // 2.
  FinishEditing();
}

VOID CDateTimeEdit::CancelEditor(const WIDGET_EVENT *Event) {
  if (Event == NULL || !Editing) return;
  // Cancel also reports a commit, but with no parameter, whereas a confirm passes the record.
  if (Event->Kind == WidgetEventActivate) Report(WidgetEventActivate, NULL);
  else if (Event->Kind != WIDGET_EVENT_CANCEL) return;
  FinishEditing();
}

VOID CDateTimeEdit::Step(UINT32 Field, BOOLEAN Up) {
  if (Field >= DATE_EDIT_FIELDS) return;
  INT32 &V = Working[Field];
  INT32 Low, High;
  if (Date) {
    if (Field == 0) {
      // Days past the month's end wrap like its last day.
      INT32 Last = DaysInMonth(Working[1], Working[2]);
      // In a 30-day month, 30 goes up to 1 and 1 goes down to 30. A leftover 31 goes up to 1 and
      // down to 30 as well.
      if (Up) V = V >= Last ? 1 : V + 1;
      else V = (V <= 1 || V > Last) ? Last : V - 1;
      ShowField(0);
      return;
    }
    // The day has returned above, so only month and year get their limits here.
    Low = Field == 1 ? 1 : DATE_EDIT_FIRST_YEAR;
    High = Field == 1 ? 12 : DATE_EDIT_LAST_YEAR;
  } else {
    Low = 0;
    High = Field == 0 ? 23 : 59;
  }
  // Only the ends of the range wrap: a value read from outside it moves by one.
  if (Up) V = V == High ? Low : V + 1;
  else V = V == Low ? High : V - 1;
  ShowField(Field);
  if (Date) {
    // A new month or year keeps the day within the month it now names.
    INT32 Last = DaysInMonth(Working[1], Working[2]);
    // Stepping from January to February 2023 with day 31 sets the day to 28. Going on to March
    // keeps 28, as the earlier day is not remembered.
    if (Working[0] > Last) {
      Working[0] = Last;
      ShowField(0);
    }
  }
}

UINT32 CDateTimeEdit::FieldOf(const CElement *E) const {
  for (UINT32 F = 0; F < DATE_EDIT_FIELDS; F++)
    if (E != NULL && FieldElements[F] == E) return F;
  // One past the last index means "not a field"; callers test for it with Field <
  // DATE_EDIT_FIELDS.
  return DATE_EDIT_FIELDS;
}

VOID CDateTimeEdit::MoveFieldFocus(UINT32 From, UINT32 To) {
  // The old field loses its marking before the new one gets it. A colour of 0 leaves the field's
  // text colour as it is, and the shadow alone then shows the move.
  FieldElements[From]->SetShadow(FALSE);
  if (TextColours[RowNormal] != 0) FieldElements[From]->SetTextColor(TextColours[RowNormal]);
  FieldElements[To]->SetShadow(TRUE);
  if (TextColours[RowFocused] != 0) FieldElements[To]->SetTextColor(TextColours[RowFocused]);
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) Gui->SetFocusElement(FieldElements[To]);
}

BOOLEAN CDateTimeEdit::HandleAction(UINT32 Action) {
  if (!Editing) {
    if (Action == ActionEnter) {
      // The editor opens only in the normal state and with a record to edit; otherwise the key is
      // left unhandled.
      if (State != WidgetNormal || Data == NULL) return FALSE;
      // This has to come before Editing is set, because UpdateStateColors does nothing while the
      // editor is open.
      UpdateStateColors();
      Editing = TRUE;
      Report23(EditorOpenedCode);
      Display->GetElement()->SetVisible(FALSE);
      // With Editing already set this sizes the popup and not the display, and the control then
      // takes over the popup's height.
      OnHeightChanged();
      Element->SetHeight(Popup->GetHeight());
      OpenEditor();
      return TRUE;
    }
    // Esc is not consumed while the editor is closed.
    if (Action == ActionEsc) return FALSE;
    return CWidget::HandleAction(Action);
  }
  CElement *Focus = NULL;
  // The keys act on whatever element holds the focus now, which may be a field, one of the two
  // buttons or something else.
  FindFocusable(FocusCurrentNode, &Focus);
  if (Focus == NULL) return FALSE;
  UINT32 Field = FieldOf(Focus);
  CElement *Ok = Buttons[DateButtonOk]->GetElement(), *Cancel = Buttons[DateButtonCancel]->GetElement();
  CGuiManager *Gui = GetGuiManager();
  auto SwapButtons = [&]() {
    if (Gui != NULL) Gui->SetFocusElement(Focus == Ok ? Cancel : Ok);
  };
  switch (Action) {
    case ActionLeft:
    case ActionRight:
      if (Field < DATE_EDIT_FIELDS) {
        // Both directions wrap. Adding the count before subtracting 1 keeps the unsigned value
        // from going below zero: with three fields, Left from 0 gives (0 + 3 - 1) % 3 = 2.
        UINT32 To =
            Action == ActionLeft ? (Field + DATE_EDIT_FIELDS - 1) % DATE_EDIT_FIELDS : (Field + 1) % DATE_EDIT_FIELDS;
        MoveFieldFocus(Field, To);
      } else if (Focus == Ok || Focus == Cancel) {
        SwapButtons();
      } else if (Gui != NULL) {
        // The focus stays where it is, but the key still counts as handled.
        Gui->SetFocusElement(Focus);
      }
      return TRUE;
    case ActionUp:
    case ActionDown:
      // Up and Down change the number in a field, but between OK and Cancel they move the focus.
      if (Field < DATE_EDIT_FIELDS) Step(Field, Action == ActionUp);
      else if (Focus == Ok || Focus == Cancel) SwapButtons();
      return TRUE;
    case ActionEnter: {
      // The confirm closes the editor and reports the close, once.
      WIDGET_EVENT Commit;
      // Enter takes the same path as the OK button, so it needs an event whose kind passes the
      // check in ConfirmEditor.
      ToolkitZeroMem(&Commit, sizeof Commit);
      Commit.Kind = WidgetEventActivate;
      ConfirmEditor(&Commit);
      return TRUE;
    }
    // Esc drops the working numbers and reports only that the editor closed, without the commit
    // that the Cancel button sends.
    case ActionEsc: FinishEditing(); return TRUE;
    default: return FALSE;
  }
}

VOID CDateTimeEdit::OnPointerUpElsewhere(INT32, INT32, UINT32, CElement *Hit) {
  if (State != WidgetNormal || Hit == NULL || !Editing || Element == NULL) return;
  // A release anywhere on the control (its buttons and fields included) is not outside.
  if (Hit->IsInSubtreeOf(Element)) return;
  // Leaving this way writes nothing back to the record.
  FinishEditing();
}
