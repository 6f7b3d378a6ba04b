// The edit control (EditControl.h).
#include "toolkit/widgets/EditControl.h"

#include "toolkit/MouseIntegration.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/widgets/MouseCursor.h"
#include "toolkit/widgets/TextControl.h"
#include "toolkit/widgets/WidgetLinks.h"

TOOLKIT_CLASS_RECORD(CEditControl, &CWidgetClass);

WidgetLinks gWidgetLinks;

namespace {

// The callback's answers that turn a password character away.
const UINTN kRejectCharacter = 0, kRejectCharacterToo = 0x2000;

// Cursor window input modes.
const UINTN kInputModeDecimal = 1, kInputModeText = 3;

// Keeps a view alive across calls out that may take it out of the tree.
struct ViewHold {
  CView *View;
  explicit ViewHold(CView *V) : View(V) { View->AddRef(); }
  ~ViewHold() { View->Release(); }
};

UINTN TextLength(const CHAR16 *Text) {
  UINTN N = 0;
  while (Text != NULL && Text[N] != 0) N++;
  return N;
}

BOOLEAN Accepts(UINT8 Base, CHAR16 *C) {
  if (*C >= u'0' && *C <= u'9') return Base == BaseSignedDecimal || Base == BaseUnsignedDecimal || Base == BaseHex;
  if (Base != BaseHex) return FALSE;
  if (*C >= u'a' && *C <= u'f') *C = (CHAR16)(*C - u'a' + u'A');
  return *C >= u'A' && *C <= u'F';
}

}  // namespace

CEditControl *CEditControl::Create(CElement *Parent) {
  CEditControl *View = new CEditControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CEditControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CEditControlClass);
  if (EFI_ERROR(Status)) return Status;
  Text = NewControlText(Inner, WIDGET_TEXT_FONT_SIZE);
  if (Text == NULL) return EFI_OUT_OF_RESOURCES;
  Text->HorizontalAlign = 0;
  FillColour = 0x33FFFFFF;
  BorderColour = StateForeground[RowNormal];
  Element->SetFill(TRUE);
  Element->SetStroke(TRUE);
  Element->SetShadow(TRUE);
  return EFI_SUCCESS;
}

CEditControl::~CEditControl() {
  DropControlText(&Text);
  FreeBuffers();
  ToolkitFree(CommittedText);
  CommittedText = NULL;
}

VOID CEditControl::FreeBuffers() {
  if (Text != NULL) Text->SetText(NULL);
  // A typed password never stays behind in freed memory.
  volatile UINT8 *Wipe = (volatile UINT8 *)EditBuffer;
  for (UINTN I = 0; Wipe != NULL && I < BufferBytes; I++) Wipe[I] = 0;
  ToolkitFree(EditBuffer);
  ToolkitFree(MaskBuffer);
  EditBuffer = MaskBuffer = NULL;
  BufferBytes = 0;
  Length = 0;
}

// The buffers end at the length; the text object shows the edit buffer, or
// one mask character per character of a password.
VOID CEditControl::Show() {
  if (EditBuffer == NULL) return;
  EditBuffer[Length] = 0;
  if (MaskBuffer != NULL) {
    for (UINT16 I = 0; I < Length; I++) MaskBuffer[I] = MaskChar;
    MaskBuffer[Length] = 0;
  }
  if (Text != NULL) Text->SetText(IsPassword() && MaskBuffer != NULL ? MaskBuffer : EditBuffer);
}

VOID CEditControl::RestoreCommitted() {
  if (EditBuffer == NULL) return;
  UINTN N = TextLength(CommittedText);
  if (N > MaxLength) N = MaxLength;
  if (N != 0) ToolkitCopyMem(EditBuffer, CommittedText, N * sizeof(CHAR16));
  Length = (UINT16)N;
}

// Lengths and range.

VOID CEditControl::SetValueType(UINT32 Type) {
  ValueType = Type;
  if (Value == NULL) return;
  MinLength = MaxLength = 0;
  if (IsInteger()) {
    EditRange R;
    if (!ReadEditRange(Value, &R)) return;
    Range = R;
    DisplayBase = R.Base;
    INT64 Min = R.Minimum, Max = R.Maximum;
    UINT16 MinChars = CountValueDigits(&Min, DisplayBase, ValueInt64);
    UINT16 MaxChars = CountValueDigits(&Max, DisplayBase, ValueInt64);
    // Both ends of a signed range must fit (-128 is longer than 127), and a
    // range reaching down to 0 or below takes any short input; the range
    // check on Enter does the rest.
    MaxLength = MinChars > MaxChars ? MinChars : MaxChars;
    BOOLEAN PositiveMinimum = IsSignedValueType(Type) ? Min > 0 : Min != 0;
    MinLength = PositiveMinimum ? MinChars : 0;
  } else if (IsString() || IsPassword()) {
    const EditLengthRecord *R = (const EditLengthRecord *)Value;
    MinLength = R->Minimum;
    MaxLength = R->Maximum;
  }
}

BOOLEAN CEditControl::InRange(INT64 V) const {
  if (IsSignedValueType(ValueType)) return V >= Range.Minimum && V <= Range.Maximum;
  return (UINT64)V >= (UINT64)Range.Minimum && (UINT64)V <= (UINT64)Range.Maximum;
}

CHAR16 *CEditControl::FormatInteger(INT64 V) const {
  CHAR16 *Out = NULL;
  FormatTypedValue(&V, &Out, ValueType, DisplayBase);
  return Out;
}

BOOLEAN CEditControl::TakeText(CHAR16 *NewText) {
  UINTN N = TextLength(NewText);
  if (NewText == NULL || N > MaxLength || EditBuffer == NULL) {
    ToolkitFree(NewText);
    return FALSE;
  }
  ToolkitFree(CommittedText);
  CommittedText = NewText;
  RestoreCommitted();
  return TRUE;
}

// Data.

VOID CEditControl::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  FreeBuffers();
  ToolkitFree(CommittedText);
  CommittedText = NULL;
  FormatTypedValue(NewData, &CommittedText, ValueType, DisplayBase);
  UINTN Bytes = ((UINTN)MaxLength + 1) * sizeof(CHAR16);
  EditBuffer = (CHAR16 *)ToolkitAllocateZero(Bytes);
  BufferBytes = EditBuffer != NULL ? Bytes : 0;
  if (EditBuffer != NULL && IsPassword()) {
    MaskBuffer = (CHAR16 *)ToolkitAllocateZero(Bytes);
    if (MaskBuffer == NULL) FreeBuffers();
  }
  RestoreCommitted();
  Show();
  CElement *TextElement = GetChildHost();
  if (Element != NULL && TextElement != NULL && TextElement->GetAutoSize()) {
    Element->SetHeight(TextElement->GetHeight() + 2 * InnerOffsetY);
    Element->SetWidth(TextElement->GetWidth() + 2 * InnerOffsetX);
  }
}

VOID CEditControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element == NULL) return;
  if (NewState == WidgetHidden) Element->SetVisible(FALSE);
  else UpdateStateColors();
}

VOID CEditControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  CElement *TextElement = GetChildHost();
  if (Element == NULL || TextElement == NULL) return;
  for (const AttributeNode *N = List; N != NULL && N->AttributeId != 0; N = N->Next) {
    if (N->AttributeId == 312) Text->HorizontalAlign = AttributeByte(N);
    else if (N->AttributeId == 333) TextElement->SetX((INT32)AttributeU32(N));
    else if (N->AttributeId == 355) CommitOnLeave = AttributeByte(N) != 0;
  }
  if (FontFamily != NULL) Text->FontFamily = FontFamily;
  if (FontSize != 0) Text->FontSize = (INT32)FontSize;
  TextElement->SetTextColor(TextColours[RowNormal]);
  if (BackgroundColours[RowNormal] == 0) BackgroundColours[RowNormal] = Element->GetBackgroundColor();
}

VOID CEditControl::OnWidthChanged() {
  CStyledView::OnWidthChanged();
  FillInner(GetChildHost(), TRUE);
}

VOID CEditControl::OnHeightChanged() {
  CStyledView::OnHeightChanged();
  FillInner(GetChildHost(), FALSE);
}

VOID CEditControl::UpdateStateColors() {
  CElement *TextElement = GetChildHost();
  if (Element == NULL || TextElement == NULL) return;
  // The text row has no hover-focused entry: hover wins over focus.
  UINT32 Row = State == WidgetDisabled ? RowDisabled : Hover ? RowHover : Focused ? RowFocused : RowNormal;
  UINT32 Back = BackgroundColours[Row];
  if ((Back != 0 || Row == RowNormal) && Back != Element->GetBackgroundColor()) Element->SetBackgroundColor(Back);
  UINT32 Colour = TextColours[Row];
  if (Colour != 0 && Colour != TextElement->GetTextColor()) TextElement->SetTextColor(Colour);
  // The frame takes its row whole, zero values included.
  UINT32 Frame = CurrentStateRow();
  if (StateForeground[Frame] != BorderColour || StateFill[Frame] != FillColour) {
    BorderColour = StateForeground[Frame];
    FillColour = StateFill[Frame];
    Element->Invalidate();
  }
}

// Pointer and focus.

VOID CEditControl::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) { TrackHover(X, Y, Buttons, Hit); }
VOID CEditControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) { TrackLeave(X, Y, Buttons, Hit); }

VOID CEditControl::OnClick(INT32, INT32, UINT32, CElement *) {
  if (State != WidgetNormal || Element == NULL || !Element->GetVisible()) return;
  if (!EFI_ERROR(SetUpCursorIntegration())) {
    MouseIntegrationState &S = gMouseIntegration;
    CURSOR_DRAW_PROTOCOL *P = S.CursorProtocol;
    UINTN Mode = 0;
    if (IsString() || IsPassword()) Mode = kInputModeText;
    else if (DisplayBase == BaseSignedDecimal || DisplayBase == BaseUnsignedDecimal) Mode = kInputModeDecimal;
    else if (DisplayBase == BaseHex) Mode = kInputModeText;
    if (Mode != 0 && P->SetFocus != NULL) P->SetFocus(P, Mode);
    // A pointer the user switched on stays the user's; else the field shows
    // it and takes it away again when it is done.
    if (S.CursorShown) {
      if (S.CursorElement != NULL) S.CursorElement->BringToFront();
      S.CursorRaised = FALSE;
    } else {
      if (!P->Active) {
        ShowSoftwareCursor();
        if (S.CursorElement != NULL) S.CursorElement->BringToFront();
      }
      S.CursorRaised = TRUE;
    }
  }
  UpdateStateColors();
}

VOID CEditControl::OnFocus() {
  CWidget::OnFocus();
  UpdateStateColors();
}

VOID CEditControl::OnBlur() {
  ViewHold Hold(this);
  CWidget::OnBlur();
  if (Length == 0 && CommittedText != NULL) {
    RestoreCommitted();
    Show();
  }
  if (CommitOnLeave && Modified) {
    Enter();
    Show();
    Modified = FALSE;
  }
  UpdateStateColors();
  HideFirmwareCursor();
}

VOID CEditControl::OnPointerUpElsewhere(INT32, INT32, UINT32, CElement *Hit) {
  if (State != WidgetNormal || Element == NULL || !Element->GetVisible()) return;
  ViewHold Hold(this);
  if (CommitOnLeave && Modified) {
    Enter();
    Show();
    Modified = FALSE;
  }
  CElement *Cursor = gMouseIntegration.CursorElement;
  if (Cursor == NULL || Hit == NULL || !Hit->IsInSubtreeOf(Cursor)) HideFirmwareCursor();
  UpdateStateColors();
}

// Keys.

UINTN CEditControl::ReportCharacter(UINT32 Action, CHAR16 *Character) {
  UINT32 Word = *Character;
  UINTN Answer = Report(Action, &Word);
  *Character = (CHAR16)Word;
  return Answer;
}

BOOLEAN CEditControl::EnterInteger() {
  VOID *Parsed = NULL;
  ParseTypedValue(EditBuffer, &Parsed, ValueType, DisplayBase);
  INT64 V = 0;
  BOOLEAN Parses = Parsed != NULL;
  if (Parses) ToolkitCopyMem(&V, Parsed, sizeof V);
  ToolkitFree(Parsed);
  if (!Parses || Length < MinLength || !InRange(V)) {
    if (gWidgetLinks.ShowMessageBox != NULL)
      gWidgetLinks.ShowMessageBox(u"ERROR", u"Invalid Input Range", WIDGET_MESSAGE_BOX_OK);
    if (gWidgetLinks.ShowItemPage != NULL) gWidgetLinks.ShowItemPage(CommandId);
    RestoreCommitted();
    return TRUE;
  }
  // A value between two steps goes down to the step below it.
  if (Range.Step != 0) {
    UINT64 Off = ((UINT64)V - (UINT64)Range.Minimum) % Range.Step;
    if (Off != 0) {
      V = (INT64)((UINT64)V - Off);
      TakeText(FormatInteger(V));
    }
  }
  // The value reported is the one just checked.
  if (Element != NULL && Element->GetFocusable() && CanReport()) {
    Report(WidgetEventActivate, &V);
    CHAR16 *Copy = (CHAR16 *)ToolkitAllocate(((UINTN)Length + 1) * sizeof(CHAR16));
    if (Copy != NULL && EditBuffer != NULL) {
      ToolkitCopyMem(Copy, EditBuffer, (UINTN)Length * sizeof(CHAR16));
      Copy[Length] = 0;
      ToolkitFree(CommittedText);
      CommittedText = Copy;
    } else {
      ToolkitFree(Copy);
    }
  }
  return TRUE;
}

BOOLEAN CEditControl::Enter() {
  BOOLEAN Handled = TRUE;
  if (EditBuffer != NULL) EditBuffer[Length] = 0;
  if (IsPassword()) {
    // The focus moves on, then the popup's field commits.
    Handled = FALSE;
    for (CElement *A = Element != NULL ? Element->GetParent() : NULL; A != NULL && !Handled; A = A->GetParent())
      if (A->GetOwner() != NULL && A->GetOwner()->HandleAction(ActionDown)) Handled = TRUE;
    if (gWidgetLinks.IsPasswordCommitItem != NULL && gWidgetLinks.IsPasswordCommitItem(CommandId))
      Report(WidgetEventActivate, EditBuffer);
  } else if (IsString()) {
    if (MinLength <= Length && Length <= MaxLength) Report(WidgetEventActivate, EditBuffer);
    else RestoreCommitted();
  } else if (IsInteger()) {
    EnterInteger();
  } else {
    Handled = FALSE;
  }
  Modified = FALSE;
  HideFirmwareCursor();
  return Handled;
}

BOOLEAN CEditControl::StepValue(BOOLEAN Up) {
  VOID *Parsed = NULL;
  ParseTypedValue(CommittedText, &Parsed, ValueType, DisplayBase);
  if (Parsed == NULL) return FALSE;
  INT64 V;
  ToolkitCopyMem(&V, Parsed, sizeof V);
  ToolkitFree(Parsed);
  // The distance to the end of the range, in the range's own arithmetic.
  UINT64 Room = Up ? (UINT64)Range.Maximum - (UINT64)V : (UINT64)V - (UINT64)Range.Minimum;
  if (InRange(V) && Room >= Range.Step) V = (INT64)(Up ? (UINT64)V + Range.Step : (UINT64)V - Range.Step);
  if (TakeText(FormatInteger(V))) Show();
  if (CommitOnLeave) Enter();
  return TRUE;
}

BOOLEAN CEditControl::TypeCharacter(UINT32 Action) {
  if (EditBuffer == NULL || GetLastKeyScanCode() != 0) return FALSE;
  BOOLEAN Replaces = !Modified && CommitOnLeave;
  if (Length >= MaxLength && !Replaces) return FALSE;
  CHAR16 C = GetLastKeyChar();
  if (C == 0) return FALSE;
  Report(WidgetEventEditStarted, NULL);
  if (Replaces) Length = 0;
  Modified = TRUE;
  if (IsPassword()) {
    UINTN Answer = ReportCharacter(Action, &C);
    if (Answer == kRejectCharacter || Answer == kRejectCharacterToo) return FALSE;
  }
  if (Length >= MaxLength) return TRUE;
  if (IsString() || IsPassword() || (IsInteger() && Accepts(DisplayBase, &C))) EditBuffer[Length++] = C;
  return TRUE;
}

BOOLEAN CEditControl::HandleAction(UINT32 Action) {
  ViewHold Hold(this);
  BOOLEAN Handled = FALSE;
  switch (Action) {
    case ActionEnter:
      // 1.
      if (EditBuffer == NULL) return CWidget::HandleAction(Action);
      Handled = Enter();
      break;
    case ActionPlus:
    case ActionMinus: {
      // 2: the step keys are never reported as handled, but a password's character.
      BOOLEAN Up = Action == ActionPlus;
      if (IsPassword()) {
        CHAR16 C = GetLastKeyChar();
        if (EditBuffer == NULL || GetLastKeyScanCode() != 0 || Length >= MaxLength) return FALSE;
        UINTN Answer = ReportCharacter(Action, &C);
        if (Answer == kRejectCharacter || Answer == kRejectCharacterToo) return FALSE;
        EditBuffer[Length++] = C;
        Handled = TRUE;
        break;
      }
      if (IsInteger() && CommittedText != NULL) {
        Report(WidgetEventEditStarted, NULL);
        StepValue(Up);
      } else if (IsString()) {
        if (CommitOnLeave) {
          UINT64 Bit = Up ? GUI_INPUT_PLUS_COMMIT : GUI_INPUT_MINUS_COMMIT;
          gWidgets.GuiInputFlags |= Bit;
          Enter();
          gWidgets.GuiInputFlags &= ~Bit;
        } else {
          TypeCharacter(ActionLetter);
        }
        Show();
      }
      return FALSE;
    }
    case ActionBackspace:
      // 3.
      if (Length == 0 || EditBuffer == NULL) return FALSE;
      if (!Modified) Report(WidgetEventEditStarted, NULL);
      Length--;
      Modified = TRUE;
      if (IsPassword()) {
        CHAR16 C = GetLastKeyChar();
        ReportCharacter(Action, &C);
      }
      Handled = TRUE;
      break;
    case ActionSpace:
      // 4.
      if (!IsString() || EditBuffer == NULL || Length >= MaxLength) return FALSE;
      EditBuffer[Length++] = u' ';
      Modified = TRUE;
      Handled = TRUE;
      break;
    case ActionEsc: {
      // On a page's question Esc ends an edit under way: the typed text goes
      // and the value stays; only an Esc with nothing typed goes on to the
      // page (leaving it). A popup's field leaves Esc to the popup.
      BOOLEAN PageQuestion = gWidgetLinks.IsPageQuestionItem != NULL && gWidgetLinks.IsPageQuestionItem(CommandId);
      if (!Modified || !PageQuestion || IsPassword() || EditBuffer == NULL) return CWidget::HandleAction(Action);
      RestoreCommitted();
      Modified = FALSE;
      HideFirmwareCursor();
      Handled = TRUE;
      break;
    }
    case ActionLeft:
    case ActionRight:
    case ActionUp:
    case ActionDown:
    case ActionTab:
    case ActionPageUp:
    case ActionPageDown:
      // 6.
      return CWidget::HandleAction(Action);
    default:
      // 5, or 6 for a key with a scan code.
      if (GetLastKeyScanCode() != 0) return CWidget::HandleAction(Action);
      Handled = TypeCharacter(Action);
      break;
  }
  if (Handled) Show();
  return Handled;
}
