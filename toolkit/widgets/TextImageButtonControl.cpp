#include "toolkit/widgets/TextImageButtonControl.h"

#include "toolkit/StyleAttributes.h"
#include "toolkit/widgets/WidgetValues.h"

TOOLKIT_CLASS_RECORD(CTextImageButtonControl, &CWidgetClass);

namespace {
const UINT32 kButtonPackageSlot = 7;  // attribute 379
const UINT8 kSelectedAlphaByte = 0x14;
const UINT8 kSelectedHostAlpha = 100;

UINT32 ReadU32(const AttributeNode *A) {
  UINT32 V = 0;
  ToolkitCopyMem(&V, A->Value(), ToolkitMin<UINTN>(A->Size, 4));
  return V;
}
UINT8 ReadByte(const AttributeNode *A) { return A->Size > 0 ? A->Value()[0] : 0; }
}  // namespace

VOID CButtonListener::Invoke() {
  if (Control != NULL) Control->Notify();
}

CTextImageButtonControl *CTextImageButtonControl::Create(CElement *Parent) {
  CTextImageButtonControl *View = new CTextImageButtonControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTextImageButtonControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CTextImageButtonControlClass);
  if (EFI_ERROR(Status)) return Status;
  TextHost = CElement::Create(Inner);
  ImageElement = CElement::Create(Inner);
  ButtonElement = CElement::Create(Inner);
  if (TextHost == NULL || ImageElement == NULL || ButtonElement == NULL) return EFI_OUT_OF_RESOURCES;
  Title = CTextObject::Create(TextHost);
  Listener = new CButtonListener(this);
  if (Title == NULL || Listener == NULL) return EFI_OUT_OF_RESOURCES;
  Title->FontSize = (INT32)(20 * gScreenScale.Y);
  CElement *T = Title->GetElement();
  T->SetTextColor(0xFF404040);
  T->SetAutoSize(TRUE);
  T->SetAutoHeight(TRUE);
  ImageElement->SetDrawImage(TRUE);
  ButtonElement->SetVisible(FALSE);
  RememberedAlpha = TextHost->GetAlpha();
  Element->SetFocusable(TRUE);
  OnWidthChanged();
  OnHeightChanged();
  return EFI_SUCCESS;
}

CTextImageButtonControl::~CTextImageButtonControl() {
  ToolkitFree(ValueText);
  if (Listener != NULL) {
    Listener->Control = NULL;
    Listener->Release();
  }
}

VOID CTextImageButtonControl::OnWidthChanged() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  if (TextHost != NULL) TextHost->SetWidth(Inner->GetWidth());
}

VOID CTextImageButtonControl::OnHeightChanged() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (TextHost != NULL) TextHost->SetHeight(Inner->GetHeight());
}

VOID CTextImageButtonControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Title == NULL) return;
  CElement *T = Title->GetElement();
  for (const AttributeNode *A = List; A != NULL && A->AttributeId != 0; A = A->Next) {
    switch (A->AttributeId) {
      case 312: Title->HorizontalAlign = ReadByte(A); break;
      case 328: Title->VerticalAlign = ReadByte(A); break;
      case 330: T->SetAutoHeight(ReadByte(A) != 0); break;
      case 332: T->SetAutoSize(ReadByte(A) != 0); break;
      case 333: T->SetX((INT32)ReadU32(A)); break;
      case 349: TextHost->SetAutoSize(ReadByte(A) != 0); break;
      case 350:
        ImageElement->SetWidth((INT32)ReadU32(A));
        ImageElement->SetHeight((INT32)ReadU32(A));
        break;
      case 351:
        Element->SetWidth((INT32)ReadU32(A));
        TextWidth = (INT32)ReadU32(A);
        break;
      case 352: LayoutMode = ReadU32(A); break;
      case 392: Attribute392 = ReadByte(A); break;
      case 397: FocusedTextBackground = ReadU32(A); break;
      case 604: ButtonIds[0] = (UINT16)ReadU32(A); break;
      case 605:
        ButtonIds[1] = (UINT16)ReadU32(A);
        ButtonElement->SetWidth(10);
        ButtonElement->SetHeight(10);
        break;
      default: break;
    }
  }
  HasButtonImages = ButtonIds[0] != 0 && ButtonIds[1] != 0;
  if (FontFamily != NULL) Title->FontFamily = FontFamily;
  if (FontSize != 0) Title->FontSize = (INT32)FontSize;
  if (BackgroundColours[RowNormal] == 0) BackgroundColours[RowNormal] = Element->GetBackgroundColor();
  if (NormalTextBackground == 0) NormalTextBackground = T->GetBackgroundColor();
  RememberedAlpha = TextHost->GetAlpha();
  T->SetHeight(Element->GetHeight());
  T->SetWidth(Element->GetWidth());
}

VOID CTextImageButtonControl::PlaceButton() {
  if (ButtonElement == NULL || Inner == NULL) return;
  ButtonElement->SetX(Inner->GetWidth() - ButtonElement->GetWidth() - 5);
  ButtonElement->SetY(Inner->GetHeight() / 2 - ButtonElement->GetHeight() / 2);
}

VOID CTextImageButtonControl::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  if (NewData == NULL || Title == NULL) return;
  CHAR16 *Text = NULL;
  FormatTypedValue(Data, &Text, ValueType, BaseSignedDecimal);
  if (Text == NULL) return;
  // The title refers to the text: the old one goes only once it shows the new.
  CHAR16 *Old = ValueText;
  ValueText = Text;
  CElement *T = Title->GetElement();
  if (TextHost->GetAutoSize() && (LayoutMode == ImageThenText || LayoutMode == TextThenImage)) {
    T->SetWidth(TextWidth);
    Title->SetText(ValueText);
    BOOLEAN HasIcons = Images[5].Id != 0 || Images[6].Id != 0 || Images[7].Id != 0 || Images[9].Id != 0;
    if (HasIcons) {
      INT32 ImageWidth = ImageElement->GetWidth();
      Element->SetWidth(T->GetWidth() + 9 + ImageWidth);
      TextHost->SetWidth(T->GetWidth());
      if (LayoutMode == ImageThenText) {
        ImageElement->SetX(2);
        TextHost->SetX(ImageWidth + 5);
      } else {
        TextHost->SetX(2);
        ImageElement->SetX(TextHost->GetWidth() + 5);
      }
      T->SetY(Element->GetHeight() / 2 - T->GetHeight() / 2);
      if (ImageElement->GetHeight() < Element->GetHeight())
        ImageElement->SetY(Element->GetHeight() / 2 - ImageElement->GetHeight() / 2);
    } else {
      Element->SetWidth(T->GetWidth());
    }
  } else if (TextHost->GetAutoSize()) {
    T->SetWidth(TextWidth);
    Title->SetText(ValueText);
    TextHost->SetWidth(T->GetWidth());
    Element->SetWidth(T->GetWidth());
  } else {
    Title->SetText(ValueText);
  }
  ToolkitFree(Old);
  PlaceButton();
}

VOID CTextImageButtonControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element == NULL) return;
  if (NewState == WidgetHidden) Element->SetVisible(FALSE);
  else UpdateStateColors();
}

VOID CTextImageButtonControl::ReportValue(UINT32 Value) {
  // Only a focusable control reports.
  if (!CanReport() || Element == NULL || !Element->GetFocusable()) return;
  Report(WidgetEventActivate, &Value);
}

VOID CTextImageButtonControl::Notify() { ReportValue(3); }

VOID CTextImageButtonControl::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (Inactive() || Element == NULL || Inner == NULL) return;
  INT32 W = Inner->GetWidth(), Mid = Inner->GetHeight() / 2;
  BOOLEAN InBox = W - 15 < X && X <= W - 5 && Mid - 5 < Y && Y <= Mid + 10;
  if (InBox != ButtonHover) ButtonHover = InBox;
  else if (Hover == 1) return;
  CWidget::OnPointerHover(X, Y, Buttons, Hit);
  UpdateStateColors();
  if (Element->GetParent() != NULL) Element->GetParent()->OnPointerHover(X, Y, Buttons, Hit);
}

VOID CTextImageButtonControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (Inactive() || Element == NULL) return;
  CWidget::OnPointerLeave(X, Y, Buttons, Hit);
  ButtonHover = FALSE;
  UpdateStateColors();
  if (Element->GetParent() != NULL) Element->GetParent()->OnPointerLeave(X, Y, Buttons, Hit);
}

VOID CTextImageButtonControl::OnClick(INT32 X, INT32 Y, UINT32, CElement *) {
  if (Inactive() || Inner == NULL) return;
  INT32 W = Inner->GetWidth();
  if (W - kButtonBox < X && X <= W && 0 < Y && Y <= Inner->GetHeight()) ReportValue(0);
}

VOID CTextImageButtonControl::OnMiddleButton(INT32 X, INT32 Y, UINT32, CElement *) {
  if (Inactive() || Inner == NULL) return;
  INT32 W = Inner->GetWidth();
  if (!(W - kButtonBox < X && X <= W && 0 < Y && Y <= Inner->GetHeight())) ReportValue(3);
  UpdateStateColors();
}

BOOLEAN CTextImageButtonControl::HandleAction(UINT32 Action) {
  if (Action == ActionEnter) return TRUE;
  UINT16 Scan = GetLastKeyScanCode();
  if (Scan == kScanF4) {
    ReportValue(3);
    return TRUE;
  }
  if (Scan == kScanDelete) {
    ReportValue(0);
    return TRUE;
  }
  return CWidget::HandleAction(Action);
}

VOID CTextImageButtonControl::OnSelect() {
  if (Listener != NULL) Listener->Invoke();
  UpdateStateColors();
}

VOID CTextImageButtonControl::OnFocus() {
  CWidget::OnFocus();
  UpdateStateColors();
}

VOID CTextImageButtonControl::OnBlur() {
  CWidget::OnBlur();
  ButtonHover = FALSE;
  UpdateStateColors();
}

BOOLEAN CTextImageButtonControl::SyncSelectedFlag() {
  BOOLEAN Result = CWidget::SyncSelectedFlag();
  UpdateStateColors();
  return Result;
}

VOID CTextImageButtonControl::ShowBackground(UINT32 Look, UINT32 Colour, BOOLEAN NoImageClears) {
  if (ContentFiles[Look] != NULL || (Images[Look].Id != 0 && Images[Look].Package != NULL)) {
    if (ContentFiles[Look] != NULL) TextHost->SetImageById(ContentFiles[Look], 0);
    else TextHost->SetImageById(Images[Look].Package, Images[Look].Id);
    TextHost->SetDrawImage(TRUE);
    return;
  }
  if (NoImageClears) TextHost->SetDrawImage(FALSE);
  if (Colour != 0) Element->SetBackgroundColor(Colour);
}

VOID CTextImageButtonControl::ShowIcon(UINT32 Slot) {
  if (LayoutMode != ImageThenText && LayoutMode != TextThenImage) return;
  if (Images[Slot].Id != 0 && Images[Slot].Package != NULL) ImageElement->SetImageById(Images[Slot].Package, Images[Slot].Id);
}

VOID CTextImageButtonControl::ShowButton(BOOLEAN Show) {
  if (!Show) {
    ButtonElement->SetVisible(FALSE);
    return;
  }
  if (!HasButtonImages || Images[kButtonPackageSlot].Package == NULL) return;
  ButtonElement->SetImageById(Images[kButtonPackageSlot].Package, ButtonIds[ButtonHover ? 1 : 0]);
  ButtonElement->SetDrawImage(TRUE);
  ButtonElement->SetVisible(TRUE);
}

VOID CTextImageButtonControl::UpdateStateColors() {
  if (Element == NULL || Title == NULL || TextHost == NULL) return;
  CElement *T = Title->GetElement();
  auto TextColour = [&](UINT32 Look) {
    if (TextColours[Look] != 0) T->SetTextColor(TextColours[Look]);
  };
  UINT8 HostAlpha = (UINT8)RememberedAlpha;
  if (State == WidgetDisabled) {
    ShowBackground(RowDisabled, BackgroundColours[RowDisabled], FALSE);
    TextColour(RowDisabled);
    ShowIcon(9);
  } else if (Hover != 0) {
    UINT32 Look = Focused ? RowHoverFocused : RowHover;
    ShowBackground(Look, BackgroundColours[Look], FALSE);
    TextColour(Look);
    T->SetBackgroundColor(Focused ? FocusedTextBackground : NormalTextBackground);
    ShowIcon(7);
    ShowButton(TRUE);
  } else if (!Focused && !Selected) {
    ShowBackground(RowNormal, BackgroundColours[RowNormal], TRUE);
    TextColour(RowNormal);
    T->SetBackgroundColor(NormalTextBackground);
    ShowIcon(5);
    ShowButton(FALSE);
  } else {
    UINT32 Colour = BackgroundColours[RowFocused];
    // Selected without the focus: the focus colour, faint, over a faded host.
    if (!Focused && Colour != 0) Colour = (Colour & 0x00FFFFFF) | (UINT32)kSelectedAlphaByte << 24;
    if (!Focused) HostAlpha = kSelectedHostAlpha;
    ShowBackground(RowFocused, Colour, FALSE);
    TextColour(RowFocused);
    T->SetBackgroundColor(FocusedTextBackground);
    ShowIcon(6);
    ShowButton(FALSE);
  }
  TextHost->SetAlpha(HostAlpha);
  Element->Invalidate();
}
