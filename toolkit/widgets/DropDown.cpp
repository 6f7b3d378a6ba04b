// The drop-down (DropDown.h).
#include "toolkit/widgets/DropDown.h"

#include "toolkit/GuiManager.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/widgets/DateTimeEdit.h"
#include "toolkit/widgets/WidgetValues.h"

TOOLKIT_CLASS_RECORD(CDropDown, &CWidgetClass);

namespace {

// Counts the characters before the terminator but reads no more than Limit of them, so a caller
// can test for a minimum length without running past a short text.
UINT32 CharsIn(const CHAR16 *Text, UINT32 Limit) {
  UINT32 N = 0;
  while (N < Limit && Text[N] != 0) N++;
  return N;
}

// Construct gives the button and the list the control's own address as their command id; this
// turns it back into the control.
CDropDown *DropDownOf(UINT64 CommandId) { return (CDropDown *)(UINTN)CommandId; }

UINTN EFIAPI ButtonEvent(UINT64 CommandId, WIDGET_EVENT *Event, VOID *) {
  if (CommandId != 0) DropDownOf(CommandId)->OnButtonEvent(Event);
  return 0;
}

UINTN EFIAPI ListEvent(UINT64 CommandId, WIDGET_EVENT *Event, VOID *Extra) {
  if (CommandId != 0) DropDownOf(CommandId)->OnListEvent(Event, Extra);
  return 0;
}

// The first ancestor, from Start up, whose element has an owner view.
CElement *OwnedAncestor(CElement *Start) {
  for (CElement *E = Start; E != NULL; E = E->GetParent())
    if (E->GetOwner() != NULL) return E;
  return NULL;
}

}  // namespace

BOOLEAN IsBracketTag(const CHAR16 *Text) {
  // The length test comes first, so the fixed positions below are looked at only in a text that
  // has at least BRACKET_TAG_TEXT_AT characters.
  if (Text == NULL || CharsIn(Text, BRACKET_TAG_TEXT_AT) < BRACKET_TAG_TEXT_AT) return FALSE;
  return Text[0] == u'[' && Text[1] == u':' && Text[12] == u']';
}

VOID ParseBracketTag(const CHAR16 *Text, BracketTag *Out) {
  // The defaults are set before the test, so a text that is no tag still yields a complete result:
  // mode 1, white, no text.
  Out->Mode = 1;
  Out->Length = 0;
  Out->Colour = 0xFFFFFFFF;
  Out->Text = NULL;
  Out->TextLength = 0;
  if (!IsBracketTag(Text)) return;
  Out->Mode = Text[2] == u'N' ? 1 : 2;
  // The characters at 4 and 5 are a two-digit hexadecimal length: "0A" gives 0 * 16 + 10 = 10, cut
  // to 6 below if only 6 characters follow. Out->Text points into the caller's string and lasts
  // only as long as that does.
  Out->Length = HexDigitAt(Text, 4) * 16 + HexDigitAt(Text, 5);
  Out->Colour = Text[7] == u'R' ? 0xFFFF0037 : 0xFFFFFFFF;
  Out->Text = Text + BRACKET_TAG_TEXT_AT;
  Out->TextLength = CharsIn(Out->Text, BRACKET_TAG_TEXT_MAX);
  // The length names at most the characters the tag holds.
  if (Out->Length > Out->TextLength) Out->Length = Out->TextLength;
}

CDropDown *CDropDown::Create(CElement *Parent) {
  CDropDown *View = new CDropDown();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CDropDown::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CDropDownClass);
  if (EFI_ERROR(Status)) return Status;
  Display = NewControlText(Inner, 20.0f);
  if (Display == NULL) return EFI_OUT_OF_RESOURCES;
  Display->VerticalAlign = 1;
  Display->WidgetByteA = Display->WidgetByteB = 0;
  CElement *D = Display->GetElement();
  D->SetAutoHeight(TRUE);
  D->SetWidth(300);
  D->SetTextColor(0xFF404040);
  Button = CTextImageControl::Create(Inner);
  if (Button == NULL) return EFI_OUT_OF_RESOURCES;
  Button->AddRef();
  Button->SetCommandId((UINTN)this);
  Button->SetCallback(ButtonEvent);
  // The list hangs on Element, not on Inner as the text and button do, and is placed below or
  // above the field. It starts hidden, without focus or input and with height 0, until OpenList
  // shows it. The references taken on it and on the button are given back in the destructor.
  List = CItemList::Create(Element);
  if (List == NULL) return EFI_OUT_OF_RESOURCES;
  List->AddRef();
  List->SetCommandId((UINTN)this);
  List->SetCallback(ListEvent);
  CElement *L = List->GetElement();
  L->SendToBack();
  L->SetVisible(FALSE);
  L->SetFocusable(FALSE);
  L->SetAcceptsInput(FALSE);
  L->SetHeight(0);
  Inner->SetClipChildren(FALSE);
  BorderColour = 0xFFFFFFFF;
  SetFrame(TRUE);
  Element->SetFill(TRUE);
  return EFI_SUCCESS;
}

// An open list is closed first, so the transitions are idle again when
// the control goes.
CDropDown::~CDropDown() {
  if (Open) CloseList();
  // CloseList returns early when the list or the element is missing and leaves Open set. The
  // shared transition flag still has to become idle again then.
  if (Open) {
    Open = FALSE;
    gWidgets.TransitionIdle = 1;
  }
  DropControlText(&Display);
  ToolkitFree(DisplayString);
  // The data and the value were the list's to release.
  Data = NULL;
  Value = NULL;
  if (Button != NULL) Button->Release();
  if (List != NULL) List->Release();
}

VOID CDropDown::SetFrame(BOOLEAN On) {
  if (Element == NULL) return;
  Element->SetShadow(On);
  Element->SetStroke(On);
  Element->Invalidate();
}

// Attributes.

VOID CDropDown::ApplyAttributes(const AttributeNode *List_) {
  CWidget::ApplyAttributes(List_);
  if (Element == NULL || List == NULL) return;
  CElement *BE = Button->GetElement(), *LE = List->GetElement(), *D = Display->GetElement();
  // The walk ends at a node with id 0 as well as at the end of the chain. Ids without a case of
  // their own are offered to the list as colours. The button's size must be read after this loop,
  // since 512 and 513 set it.
  for (const AttributeNode *Node = List_; Node != NULL && Node->AttributeId != 0; Node = Node->Next) {
    UINT32 Id = Node->AttributeId;
    switch (Id) {
      case 309: List->SetFontFamily(Node->Size, (const CHAR16 *)Node->Value()); break;
      case 310: List->FontSize = AttributeU32(Node); break;
      case 312: Display->VerticalAlign = AttributeByte(Node); break;
      case 313: Button->SetNormalContent(Node->Size, Node->Value(), 0); break;
      case 315: List->TextColours[RowDisabled] = AttributeU32(Node); break;
      case 324:
        Button->SetFocusedContent(Node->Size, Node->Value(), 0);
        Button->HasFocusedContent = TRUE;
        break;
      case 326:
        Button->SetHoverContent(Node->Size, Node->Value(), 0);
        Button->HasHoverContent = TRUE;
        break;
      case 333: D->SetX((INT32)AttributeU32(Node)); break;
      case 334: Display->RightExtra = (INT32)AttributeU32(Node); break;
      case 335:
        // A zero value does not turn focusing off; it leaves both elements as they are.
        if (AttributeByte(Node) != 0) {
          BE->SetFocusable(TRUE);
          LE->SetFocusable(TRUE);
        }
        break;
      case 391: FlipAbove = AttributeByte(Node) != 0; break;
      case 512: BE->SetHeight((INT32)AttributeU32(Node)); break;
      case 513: BE->SetWidth((INT32)AttributeU32(Node)); break;
      default: List->ApplyColourAttribute(Node); break;
    }
  }
  Button->UpdateStateColors();
  // 1.
  if (FontFamily != NULL) Display->FontFamily = FontFamily;
  if (FontSize != 0) Display->FontSize = (INT32)FontSize;
  if (BackgroundColours[RowNormal] != 0) D->SetBackgroundColor(BackgroundColours[RowNormal]);
  // 2.
  INT32 W = Element->GetWidth(), H = Element->GetHeight();
  INT32 M = Element->GetHMargin(), V = Element->GetVMargin();
  INT32 Bw = BE->GetWidth(), Bh = BE->GetHeight();
  // With W 300, a margin of 4 and a button 24 wide, the text gets 300 - 24 - 24 = 252 and the
  // button starts at 300 - 12 - 24 = 264.
  D->SetWidth(ToolkitMax(0, W - 6 * M - Bw));
  BE->SetX(W - 3 * M - Bw);
  BE->SetY((H - Bh) / 2 - V);
  LE->SetX(0);
  LE->SetY((INT32)((float)H + 2.0f * gScreenScale.Y));
  LE->SetWidth(W);
  const ListValue *Value_ = (const ListValue *)Value;
  // One display height for each entry, up to DROP_DOWN_LIST_ROWS: three entries under that cap at
  // a height of 30 give 90. Without a value the height is 0.
  LE->SetHeight(Value_ != NULL ? D->GetHeight() * ToolkitMin<INT32>(Value_->Count, DROP_DOWN_LIST_ROWS) : 0);
  // 3.
  SavedTextColours[0] = TextColours[RowNormal];
  // SetData overwrites the text colours with a tag's colour and copies them back from here, so the
  // order normal, focused, disabled, hover has to match there.
  SavedTextColours[1] = TextColours[RowFocused];
  SavedTextColours[2] = TextColours[RowDisabled];
  SavedTextColours[3] = TextColours[RowHover];
}

VOID CDropDown::SetValueType(UINT32 Type) {
  CWidget::SetValueType(Type);
  if (List != NULL) List->SetValueType(Type);
}

VOID CDropDown::SetValueKind(UINT32 Kind) {
  CWidget::SetValueKind(Kind);
  if (List != NULL) List->SetValueKind(Kind);
}

VOID CDropDown::SetValue(VOID *NewValue) {
  // The field and its list share this one pointer, and the base class setter is not called.
  Value = NewValue;
  if (List != NULL) List->SetValue(NewValue);
}

// Data and display.

VOID CDropDown::ShowDisplay(CHAR16 *Text, UINT32 Length) {
  // Text belongs to the control from here on. It must be a new string, because the old one is
  // freed first. Length only decides whether the display shows it or is emptied.
  ToolkitFree(DisplayString);
  DisplayString = Text;
  if (DisplayString != NULL && Length > 0) Display->SetText(DisplayString);
  else Display->SetText(NULL);
}

VOID CDropDown::SetData(VOID *NewData) {
  // 1.
  Data = NewData;
  if (List != NULL) List->SetData(NewData);
  // 2.
  INT32 Index = Data != NULL && ValueType == ValueStringAlt ? *(const INT16 *)Data : 0;
  // 3.
  const ListValue *V = (const ListValue *)Value;
  // The index comes from Data only for ValueStringAlt; other types use entry 0. An index outside
  // the entries, such as 3 in a list of 3, returns with the old display in place, although the
  // list already has the new data.
  if (V == NULL || V->Entries == NULL || Index < 0 || Index >= V->Count || V->Entries[Index].Data == NULL) return;
  const CHAR16 *Chosen = (const CHAR16 *)V->Entries[Index].Data;
  // 4.
  CHAR16 *Text = NULL;
  // DisplayData, when present, is shown in place of the chosen entry. The resulting string ends up
  // owned by ShowDisplay, or is freed when a colour tag replaces it.
  FormatTypedValue(V->DisplayData != NULL ? V->DisplayData : V->Entries[Index].Data, &Text, ValueType, 0);
  UINT32 N = Text != NULL ? CharsIn(Text, 0xFFFF) : 0;
  // 5.
  if (ValueType == ValueStringAlt && V->Count == 3) {
    // The third of exactly three entries may be a bracket tag. Mode 2 turns the field into a bare
    // label without frame or button. Mode 1, which a text that is no tag also gives, brings back
    // the saved colours, the frame and the button.
    BracketTag Tag;
    ParseBracketTag((const CHAR16 *)V->Entries[2].Data, &Tag);
    if (Tag.Mode == 2) {
      TagMode = TRUE;
      if (Text != NULL) {
        // Exactly the tag's first characters, never more than it holds.
        UINT32 L = ToolkitMin(Tag.Length, N);
        // The copy goes into the formatted text's own buffer, so N bounds it: a tag length of 8
        // over 5 characters copies 5 and puts the terminator at Text[5].
        ToolkitCopyMem(Text, Tag.Text, (UINTN)L * sizeof(CHAR16));
        Text[L] = 0;
      }
      TextColours[RowNormal] = TextColours[RowFocused] = TextColours[RowHover] = Tag.Colour;
      SetFrame(FALSE);
      Button->GetElement()->SetVisible(FALSE);
    } else {
      TagMode = FALSE;
      TextColours[RowNormal] = SavedTextColours[0];
      TextColours[RowFocused] = SavedTextColours[1];
      TextColours[RowDisabled] = SavedTextColours[2];
      TextColours[RowHover] = SavedTextColours[3];
      SetFrame(TRUE);
      Button->GetElement()->SetVisible(TRUE);
    }
  } else {
    // 6.
    ColourTag Tag;
    if (ParseColourTag(Chosen, &Tag) && Tag.Length != 0) {
      // The formatted text is given up only once this allocation has succeeded; otherwise it is
      // shown with the colours unchanged. The extra zeroed character terminates the copy.
      CHAR16 *Shown = (CHAR16 *)ToolkitAllocateZero(((UINTN)Tag.Length + 1) * sizeof(CHAR16));
      if (Shown != NULL) {
        ToolkitCopyMem(Shown, Tag.Text, (UINTN)Tag.Length * sizeof(CHAR16));
        ToolkitFree(Text);
        Text = Shown;
        N = Tag.Length;
        TextColours[RowNormal] = TextColours[RowFocused] = TextColours[RowHover] = TextColours[RowHoverFocused] =
            Tag.TextColour;
        StateFill[RowNormal] = StateFill[RowFocused] = StateFill[RowHoverFocused] = Tag.BackColour;
      }
    }
  }
  // 7. A text that could not be made leaves the field as it was.
  if (Text == NULL) return;
  ShowDisplay(Text, N);
  UpdateStateColors();
}

VOID CDropDown::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element == NULL) return;
  CElement *D = Display->GetElement(), *BE = Button->GetElement(), *LE = List->GetElement();
  if (NewState == WidgetHidden) {
    // A hidden field has no list to close later: close it now.
    if (Open) CloseList();
    Element->SetVisible(FALSE);
    D->SetVisible(FALSE);
    BE->SetVisible(FALSE);
    LE->SetVisible(FALSE);
    LE->SendToBack();
    LE->SetFocusable(FALSE);
    return;
  }
  // The list is not made visible here; that is left to OpenList.
  Element->SetVisible(TRUE);
  D->SetVisible(TRUE);
  BE->SetVisible(TRUE);
  LE->BringToFront();
  LE->SetFocusable(TRUE);
  UpdateStateColors();
  // SetData may have made the field a bare label. Without this test a change of state would bring
  // its button and frame back.
  if (TagMode) {
    SetFrame(FALSE);
    Button->SetState(WidgetHidden);
  } else {
    Button->SetState(NewState);
    SetFrame(TRUE);
  }
}

VOID CDropDown::UpdateStateColors() {
  if (Element == NULL || Display == NULL) return;
  UINT32 Text, Row;
  // The first matching state wins: disabled, hover with focus, hover, focus, normal. A text colour
  // of 0 means not given and passes the choice on, so a field both hovered and focused that has no
  // hover colour uses the focused row.
  if (State == WidgetDisabled && TextColours[RowDisabled] != 0) {
    Row = RowDisabled;
    Text = TextColours[RowDisabled];
  } else if (Hover && TextColours[RowHover] != 0 && Focused) {
    Row = RowHoverFocused;
    Text = TextColours[RowHoverFocused] != 0 ? TextColours[RowHoverFocused] : TextColours[RowHover];
  } else if (Hover && TextColours[RowHover] != 0) {
    Row = RowHover;
    Text = TextColours[RowHover];
  } else if (Focused && TextColours[RowFocused] != 0) {
    Row = RowFocused;
    Text = TextColours[RowFocused];
  } else {
    Row = RowNormal;
    Text = TextColours[RowNormal];
  }
  CElement *D = Display->GetElement();
  BOOLEAN Changed = FALSE;
  // A 0 in the chosen row keeps the colour now in use. The element is repainted only if the text,
  // border or fill colour really changed.
  if (Text != 0 && Text != D->GetTextColor()) {
    D->SetTextColor(Text);
    Changed = TRUE;
  }
  if (StateForeground[Row] != 0 && StateForeground[Row] != BorderColour) {
    BorderColour = StateForeground[Row];
    Changed = TRUE;
  }
  if (StateFill[Row] != 0 && StateFill[Row] != FillColour) {
    FillColour = StateFill[Row];
    Changed = TRUE;
  }
  if (Changed) Element->Invalidate();
}

// Input.

VOID CDropDown::OnClick(INT32, INT32, UINT32, CElement *) {
  if (State != WidgetNormal) return;
  UpdateStateColors();
  if (Open) CloseList();
  else OpenList();
}

VOID CDropDown::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) { TrackHover(X, Y, Buttons, Hit); }

VOID CDropDown::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) { TrackLeave(X, Y, Buttons, Hit); }

VOID CDropDown::OnFocus() {
  CWidget::OnFocus();
  UpdateStateColors();
}

VOID CDropDown::OnBlur() {
  CWidget::OnBlur();
  // An open list does not outlive the field's focus.
  if (Open) CloseList();
  UpdateStateColors();
}

VOID CDropDown::OnWidthChanged() {
  if (Inner == NULL || Element == NULL) return;
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  // A display that sizes itself keeps its own width; only a fixed one follows the inner width.
  if (Display != NULL && !SizesOwnWidth(Display->GetElement())) Display->GetElement()->SetWidth(Inner->GetWidth());
}

VOID CDropDown::OnHeightChanged() {
  if (Inner == NULL || Element == NULL) return;
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (Display != NULL && !SizesOwnHeight(Display->GetElement())) Display->GetElement()->SetHeight(Inner->GetHeight());
}

BOOLEAN CDropDown::HandleAction(UINT32 Action) {
  if (List == NULL) return FALSE;
  if (!Open) {
    if (Action == ActionEnter) {
      OpenList();
      return TRUE;
    }
    // Plus and minus reach the list even while it is closed, so it can act on them without being
    // opened.
    if (Action == ActionPlus || Action == ActionMinus) return List->HandleAction(Action);
    return CWidget::HandleAction(Action);
  }
  // Left and right only close an open list and count as handled, so the base class does not see
  // them. The remaining actions go to the list.
  if (Action == ActionLeft || Action == ActionRight) {
    CloseList();
    return TRUE;
  }
  return List->HandleAction(Action);
}

VOID CDropDown::OnButtonEvent(const WIDGET_EVENT *Event) {
  if (Event == NULL || Event->Kind != WidgetEventActivate) return;
  if (Open) {
    CloseList();
    return;
  }
  CGuiManager *Gui = GetGuiManager();
  // The field takes the focus before the list opens; losing it later closes the list through
  // OnBlur.
  if (Gui != NULL && Element != NULL) Gui->SetFocusElement(Element);
  OpenList();
}

VOID CDropDown::OnListEvent(WIDGET_EVENT *Event, VOID *Extra) {
  if (Event == NULL) return;
  if (Event->Kind == WidgetEventActivate) {
    // Closing comes first, so the callback finds the list shut and the field back among its
    // siblings. The event is passed on under this control's command id, not the one given to the
    // list. A cancel below closes without calling back.
    CloseList();
    if (Callback != NULL) Callback(CommandId, Event, Extra);
  } else if (Event->Kind == WIDGET_EVENT_CANCEL && Open) {
    CloseList();
  }
}

VOID CDropDown::OpenList() {
  if (List == NULL || Element == NULL) return;
  CElement *LE = List->GetElement();
  INT32 H = Element->GetHeight();
  // 1.
  LE->SetX(0);
  // The position is worked out anew each time, because an earlier opening may have put the list
  // above the field. A height of 40 at scale 1.5 gives 43.
  LE->SetY((INT32)((float)H + 2.0f * gScreenScale.Y));
  LE->SetVisible(TRUE);
  LE->BringToFront();
  // 2.
  if (List->TextColours[RowFocused] != 0 && List->RowCount > 0) {
    // The focus look moves from the row last visited to the chosen one, so that moving through the
    // rows starts there. An index without a row is skipped.
    if (CListRow *R = List->RowAt(List->CurrentIndex)) R->OnBlur();
    if (CListRow *R = List->RowAt(List->ChosenIndex)) R->OnFocus();
    List->CurrentIndex = List->ChosenIndex;
  }
  // 3.
  LE->SetFocusable(TRUE);
  LE->SetAcceptsInput(TRUE);
  // 4. The field's page and the field itself come in front of their siblings.
  PlaceBefore = Element->GetNextSibling();
  // The next siblings are noted before BringToFront changes the order, since RestorePlace needs
  // them to undo it. NULL means the element was already last, and nothing has to be moved back.
  Holder = OwnedAncestor(Element->GetParent());
  HolderBefore = Holder != NULL ? Holder->GetNextSibling() : NULL;
  if (Holder != NULL) Holder->BringToFront();
  if (CElement *A = OwnedAncestor(LE->GetParent())) A->BringToFront();
  // 5.
  CElement *First = OwnedAncestor(Element->GetParent());
  // This is the second owned ancestor above the field, and its bottom edge is the limit for the
  // test below.
  Container = First != NULL ? OwnedAncestor(First->GetParent()) : NULL;
  // 6.
  if (FlipAbove && Container != NULL) {
    // A field 40 high at 500 with a list of 120 and scale 1 ends at 662. If the container ends at
    // 600, the list goes to -120 - 6 = -126 relative to the field.
    float Bottom = (float)H + (float)Element->GetAbsoluteY() + 2.0f * gScreenScale.Y + (float)LE->GetHeight();
    // The list is the field's child: above the field is above its own top.
    if (Bottom > (float)(Container->GetHeight() + Container->GetAbsoluteY()))
      LE->SetY((INT32)(-(float)LE->GetHeight() - 2.0f * gScreenScale.Y * 3.0f));
  }
  // 7.
  Open = TRUE;
  // The flag is shared by the widgets and stays 0 until CloseList or the destructor sets it back
  // to 1.
  gWidgets.TransitionIdle = 0;
}

VOID CDropDown::CloseList() {
  // Open is cleared before any element changes, so a blur or click handled in the meantime finds
  // the list closed and does not close it again.
  if (List == NULL || Element == NULL) return;
  // 1.
  Open = FALSE;
  CElement *LE = List->GetElement();
  LE->SetVisible(FALSE);
  LE->SendToBack();
  LE->SetFocusable(FALSE);
  LE->SetAcceptsInput(FALSE);
  // 2. The field goes back to its place among its siblings, so that their
  // order (which the focus moves by) is what it was before the opening.
  CElement *Parent = Element->GetParent();
  RestorePlace();
  // The parent's layout runs again because the sibling order it works from has just changed.
  if (Parent != NULL && Parent->GetLayout() != NULL) Parent->DoLayout();
  // 3.
  if (CElement *A = OwnedAncestor(Parent)) {
    A->PostEvent(EventChildSizeChanged);
    A->PostEvent(EventRedraw);
  }
  // 4.
  gWidgets.TransitionIdle = 1;
}

namespace {
// Unlinks E, then links it in again just before Before, its old next sibling.
VOID MoveBefore(CElement *E, CElement *Before) {
  CElement *Parent = E != NULL ? E->GetParent() : NULL;
  // Without a parent or an old next sibling, or when that sibling has since moved to another
  // parent, the element stays where it is.
  if (Parent == NULL || Before == NULL || Before == E || Before->GetParent() != Parent) return;
  CElement *Prev = E->GetPrevSibling(), *Next = E->GetNextSibling();
  if (Prev != NULL) Prev->SetNextSibling(Next);
  else Parent->SetFirstChild(Next);
  if (Next != NULL) Next->SetPrevSibling(Prev);
  else Parent->SetLastChild(Prev);
  // This must be read after the unlinking: had E stood directly before Before, it would otherwise
  // be its own neighbour. Restoring A in B, C, A first leaves B, C; BeforePrev is then NULL and A
  // becomes the first child again.
  CElement *BeforePrev = Before->GetPrevSibling();
  E->SetPrevSibling(BeforePrev);
  E->SetNextSibling(Before);
  Before->SetPrevSibling(E);
  if (BeforePrev != NULL) BeforePrev->SetNextSibling(E);
  else Parent->SetFirstChild(E);
  E->Invalidate();
}
}  // namespace

VOID CDropDown::RestorePlace() {
  // The saved places are copied and cleared before anything moves, so a repeated call finds only
  // NULL and changes nothing.
  CElement *Before = PlaceBefore, *Moved = Holder, *MovedBefore = HolderBefore;
  PlaceBefore = Holder = HolderBefore = NULL;
  MoveBefore(Element, Before);
  // The holder too (a row of a list), or the list would lay it out last.
  if (Moved != NULL && Moved != Element) {
    CElement *Parent = Moved->GetParent();
    MoveBefore(Moved, MovedBefore);
    if (Parent != NULL && Parent->GetLayout() != NULL) Parent->DoLayout();
  }
}

VOID CDropDown::OnPointerUpElsewhere(INT32, INT32, UINT32, CElement *Hit) {
  // A release on the button is left to the button's own event, which toggles the list. Closing
  // here as well would let that event open it again.
  if (State != WidgetNormal || Hit == NULL || Button == NULL || Hit == Button->GetElement()) return;
  if (Hit->IsInSubtreeOf(Button->GetElement())) return;
  // Releases inside the list's content keep it open, so a row can still receive its click.
  if (Open && List != NULL && !Hit->IsInSubtreeOf(List->Content)) CloseList();
}
