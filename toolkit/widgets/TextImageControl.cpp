// The text-image control (TextImageControl.h).
#include "toolkit/widgets/TextImageControl.h"

#include "toolkit/widgets/WidgetValues.h"

TOOLKIT_CLASS_RECORD(CTextImageControl, &CWidgetClass);

CTextImageControl *CTextImageControl::Create(CElement *Parent) {
  CTextImageControl *View = new CTextImageControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTextImageControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CTextImageControlClass);
  if (EFI_ERROR(Status)) return Status;
  Icon = CElement::Create(Inner);
  Content = Icon != NULL ? CElement::Create(Inner) : NULL;
  Text = Content != NULL ? NewControlText(Content, WIDGET_TEXT_FONT_SIZE) : NULL;
  if (Text == NULL) return EFI_OUT_OF_RESOURCES;
  Text->VerticalAlign = 1;
  CElement *TextElement = Text->GetElement();
  TextElement->SetTextColor(0xFF404040);
  TextElement->SetAutoSize(TRUE);
  TextElement->SetAutoHeight(TRUE);
  TextBackground = TextElement->GetBackgroundColor();
  NormalContentAlpha = Content->GetAlpha();
  Element->SetFocusable(TRUE);
  return EFI_SUCCESS;
}

CTextImageControl::~CTextImageControl() {
  DropControlText(&Text);
  ToolkitFree(FormattedText);
  FormattedText = NULL;
}

BOOLEAN CTextImageControl::HasIcon() const {
  for (UINT32 Slot = WIDGET_ICON_NORMAL; Slot <= WIDGET_ICON_DISABLED; Slot++)
    if (Images[Slot].Id != 0) return TRUE;
  return FALSE;
}

VOID CTextImageControl::ReportValue(UINT32 Kind, UINT32 ValueWord) { Report(Kind, &ValueWord); }

// Input and state.

VOID CTextImageControl::OnClick(INT32, INT32, UINT32, CElement *) {
  if (State != WidgetNormal || SelectOnFocus) return;
  OnSelect();
}

BOOLEAN CTextImageControl::HandleAction(UINT32 Action) {
  if (Action != ActionEnter) return CWidget::HandleAction(Action);
  OnSelect();
  return TRUE;
}

VOID CTextImageControl::OnSelect() {
  SelectNotify();
  UpdateStateColors();
}

VOID CTextImageControl::SelectNotify() {
  if (ReportHover && Focusable()) ReportValue(WidgetEventPointerLeft, 1);
  if (Focusable() || ReportWhenNotFocusable) Report(WidgetEventActivate, NULL);
}

VOID CTextImageControl::OnFocus() {
  CWidget::OnFocus();
  if (SelectOnFocus) {
    if (State == WidgetNormal) OnSelect();
  } else if (Focusable()) {
    ReportValue(WidgetEventFocusGained, 1);
  }
  UpdateStateColors();
}

VOID CTextImageControl::OnBlur() {
  CWidget::OnBlur();
  Hover = 0;
  if (Focusable()) {
    if (ReportHover) ReportValue(WidgetEventPointerLeft, 1);
    ReportValue(WidgetEventFocusLost, 0);
  }
  UpdateStateColors();
}

VOID CTextImageControl::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (State != WidgetNormal || Hover) return;
  CWidget::OnPointerHover(X, Y, Buttons, Hit);
  UpdateStateColors();
  CElement *Parent = Element != NULL ? Element->GetParent() : NULL;
  if (Parent != NULL) Parent->OnPointerHover(X, Y, Buttons, Hit);
  if (ReportHover && Focusable()) ReportValue(WidgetEventPointerEntered, 0);
}

VOID CTextImageControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (State != WidgetNormal) return;
  CWidget::OnPointerLeave(X, Y, Buttons, Hit);
  UpdateStateColors();
  CElement *Parent = Element != NULL ? Element->GetParent() : NULL;
  if (Parent != NULL) Parent->OnPointerLeave(X, Y, Buttons, Hit);
  if (ReportHover && Focusable()) ReportValue(WidgetEventPointerLeft, 1);
}

BOOLEAN CTextImageControl::SyncSelectedFlag() {
  BOOLEAN Result = CWidget::SyncSelectedFlag();
  UpdateStateColors();
  return Result;
}

VOID CTextImageControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element == NULL) return;
  if (NewState == WidgetHidden) {
    Element->SetVisible(FALSE);
    return;
  }
  UpdateStateColors();
}

VOID CTextImageControl::OnWidthChanged() {
  CStyledView::OnWidthChanged();
  if (Content != NULL) Content->SetWidth(Inner->GetWidth());
}

VOID CTextImageControl::OnHeightChanged() {
  CStyledView::OnHeightChanged();
  if (Content != NULL) Content->SetHeight(Inner->GetHeight());
}

// Attributes.

VOID CTextImageControl::ApplyAttributes(const AttributeNode *List) {
  // 1.
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Text == NULL) return;
  CElement *TextElement = Text->GetElement();
  // 2.
  for (const AttributeNode *N = List; N != NULL && N->AttributeId != 0; N = N->Next) {
    switch (N->AttributeId) {
      case 312: TextElement->SetHAlign(AttributeByte(N)); break;
      case 328: TextElement->SetVAlign(AttributeByte(N)); break;
      case 330:
        TextElement->SetAutoSize(FALSE);
        Content->SetAutoHeight(TRUE);
        break;
      case 332: TextElement->SetAutoSize(AttributeByte(N) != 0); break;
      case 333: TextElement->SetX((INT32)AttributeU32(N)); break;
      case 349: Content->SetAutoSize(AttributeByte(N) != 0); break;
      case 350:
        Icon->SetWidth((INT32)AttributeU32(N));
        Icon->SetHeight((INT32)AttributeU32(N));
        break;
      case 351:
        FixedWidth = AttributeU32(N);
        Element->SetWidth((INT32)FixedWidth);
        break;
      case 352: LayoutMode = AttributeByte(N); break;
      case 392: SelectOnFocus = AttributeByte(N) != 0; break;
      case 396: TextBackground = AttributeU32(N); break;
      case 397: FocusedTextBackground = AttributeU32(N); break;
      case 399: ReportWhenNotFocusable = AttributeByte(N) != 0; break;
      case 401: ReportHover = AttributeByte(N) != 0; break;
      case 406:
        TextElement->SetAutoSize(FALSE);
        TextElement->SetAutoHeight(TRUE);
        break;
      default: break;
    }
  }
  // 3.
  HasFocusedContent = HasStateContent(RowFocused);
  HasDisabledContent = HasStateContent(RowDisabled);
  HasHoverContent = HasStateContent(RowHover);
  HasHoverFocusedContent = HasStateContent(RowHoverFocused);
  // 4.
  if (FontFamily != NULL) Text->FontFamily = FontFamily;
  if (FontSize != 0) {
    Text->FontSize = (INT32)FontSize;
    TextElement->Invalidate();
  }
  // 5.
  if (BackgroundColours[RowNormal] == 0) BackgroundColours[RowNormal] = Element->GetBackgroundColor();
  if (TextBackground == 0) TextBackground = TextElement->GetBackgroundColor();
  // 6.
  NormalContentAlpha = Content->GetAlpha();
  TextElement->SetHeight(Element->GetHeight());
  TextElement->SetWidth(Element->GetWidth() - TextElement->GetX());
}

VOID CTextImageControl::SetTitleText(UINT16 Length, const VOID *TitleData, UINT16 ImageId) {
  SetHoverContent(Length, TitleData, ImageId);
  if (HasStateContent(RowHover)) HasHoverContent = TRUE;
}

VOID CTextImageControl::SetValueText(UINT16 Length, const VOID *ValueData, UINT16 ImageId) {
  SetFocusedContent(Length, ValueData, ImageId);
  if (HasStateContent(RowFocused)) HasFocusedContent = TRUE;
}

// Layout.

VOID CTextImageControl::PlaceBeside() {
  CElement *TextElement = Text->GetElement();
  Content->SetWidth(TextElement->GetWidth());
  if (LayoutMode == TextImageIconLeft) {
    Icon->SetX(2);
    Content->SetX(Icon->GetWidth() + 5);
  } else {
    Content->SetX(2);
    Icon->SetX(Content->GetWidth() + 5);
  }
  INT32 Height = Element->GetHeight();
  TextElement->SetY(Height / 2 - TextElement->GetHeight() / 2);
  if (Icon->GetHeight() < Height) Icon->SetY(Height / 2 - Icon->GetHeight() / 2);
}

// The layout of SetData (Outside FALSE) and of SetText (TRUE) for a text to show.
VOID CTextImageControl::LayOut(const CHAR16 *Shown, BOOLEAN Outside) {
  CElement *TextElement = Text->GetElement();
  BOOLEAN SizesItself = Content->GetAutoSize();
  BOOLEAN WithIcon = HasIcon();
  if (LayoutMode == TextImageIconLeft || LayoutMode == TextImageIconRight) {
    if (SizesItself) {
      TextElement->SetWidth((INT32)FixedWidth);
      Text->SetText(Shown);
      if (WithIcon) Element->SetWidth(Icon->GetWidth() + TextElement->GetWidth() + 9);
    } else {
      // An outside text is laid out only in a content that sizes itself.
      if (Outside) return;
      INT32 Width = Element->GetWidth() - Icon->GetWidth() - 5;
      Content->SetWidth(Width);
      TextElement->SetWidth(Width);
      Text->SetText(Shown);
    }
    if (!WithIcon) {
      Element->SetWidth(TextElement->GetWidth());
      return;
    }
    PlaceBeside();
    return;
  }
  if (LayoutMode == TextImageIconAbove && !Outside) {
    TextElement->SetWidth((INT32)FixedWidth);
    Text->SetText(Shown);
    if (!WithIcon) return;
    INT32 W = (INT32)FixedWidth;
    Element->SetWidth(W);
    Element->SetHeight(Icon->GetHeight() + TextElement->GetHeight());
    Icon->SetX(W / 2 - Icon->GetWidth() / 2);
    Icon->SetY(0);
    Content->SetX(0);
    Content->SetY(Icon->GetHeight());
    Content->SetWidth(W);
    Content->SetHeight(TextElement->GetHeight());
    TextElement->SetX(W / 2 - TextElement->GetWidth() / 2);
    TextElement->SetY(0);
    return;
  }
  if (!SizesItself) {
    Text->SetText(Shown);
    if (!Outside && SizesOwnHeight(Element) && Element->GetHeight() < TextElement->GetHeight()) {
      Content->SetHeight(TextElement->GetHeight() + 4);
      Element->SetHeight(TextElement->GetHeight() + 4);
    }
    return;
  }
  TextElement->SetWidth((INT32)FixedWidth);
  Text->SetText(Shown);
  Content->SetWidth(TextElement->GetWidth());
  Element->SetWidth(TextElement->GetWidth());
}

VOID CTextImageControl::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  if (NewData == NULL || Text == NULL || Element == NULL) return;
  // The text object never keeps pointing at a freed text.
  Text->SetText(NULL);
  ToolkitFree(FormattedText);
  FormattedText = NULL;
  FormatTypedValue(NewData, &FormattedText, ValueType, BaseSignedDecimal);
  if (FormattedText != NULL) LayOut(FormattedText, FALSE);
}

VOID CTextImageControl::SetText(const CHAR16 *Shown) {
  if (Text != NULL && Element != NULL) LayOut(Shown, TRUE);
}

// State colours and contents.

VOID CTextImageControl::ShowIcon(UINT32 Slot) {
  if (LayoutMode == TextImageTextOnly || LayoutMode > TextImageIconAbove) return;
  if (Images[Slot].Package == NULL || Images[Slot].Id == 0) return;
  Icon->SetDrawImage(TRUE);
  Icon->SetImageById(Images[Slot].Package, Images[Slot].Id);
}

VOID CTextImageControl::SetColour(UINT32 Colour, BOOLEAN EvenZero, BOOLEAN Background, CElement *Target) {
  UINT32 Current = Background ? Target->GetBackgroundColor() : Target->GetTextColor();
  if (Colour == Current || (Colour == 0 && !EvenZero)) return;
  if (Background) Target->SetBackgroundColor(Colour);
  else Target->SetTextColor(Colour);
}

VOID CTextImageControl::UpdateStateColors() {
  CWidget::UpdateStateColors();
  if (Element == NULL || Text == NULL) return;
  CElement *TextElement = Text->GetElement();
  BOOLEAN SelectedOnly = FALSE;
  if (State == WidgetDisabled || DisabledLook) {
    // 1.
    if (!HasDisabledContent || !ShowStateContent(Content, RowDisabled))
      SetColour(BackgroundColours[RowDisabled], FALSE, TRUE, Element);
    SetColour(TextColours[RowDisabled], FALSE, FALSE, TextElement);
    ShowIcon(WIDGET_ICON_DISABLED);
  } else if (Hover && !Focused) {
    // 2.
    if (!HasHoverContent || !ShowStateContent(Content, RowHover)) SetColour(BackgroundColours[RowHover], FALSE, TRUE, Element);
    SetColour(TextColours[RowHover], FALSE, FALSE, TextElement);
    SetColour(TextBackground, TRUE, TRUE, TextElement);
    ShowIcon(WIDGET_ICON_HOVER);
  } else if (Hover && Focused) {
    // 3.
    if (!HasHoverFocusedContent || !ShowStateContent(Content, RowHoverFocused))
      SetColour(BackgroundColours[RowHoverFocused], FALSE, TRUE, Element);
    SetColour(TextColours[RowHoverFocused], FALSE, FALSE, TextElement);
    SetColour(FocusedTextBackground, FALSE, TRUE, TextElement);
    ShowIcon(WIDGET_ICON_HOVER_FOCUSED);
  } else if (Focused || Selected) {
    // 4: a selected item that is not focused shows a faint focus background.
    SelectedOnly = !Focused;
    if (!HasFocusedContent || !ShowStateContent(Content, RowFocused)) {
      UINT32 Back = BackgroundColours[RowFocused];
      if (SelectedOnly) Back = (Back & 0x00FFFFFF) | 0x14000000;
      SetColour(Back, FALSE, TRUE, Element);
    }
    SetColour(SelectedOnly ? ExtraColour : TextColours[RowFocused], FALSE, FALSE, TextElement);
    SetColour(FocusedTextBackground, FALSE, TRUE, TextElement);
    ShowIcon(WIDGET_ICON_FOCUSED);
  } else {
    // 5.
    if (!ShowStateContent(Content, RowNormal)) {
      Content->SetDrawImage(FALSE);
      SetColour(BackgroundColours[RowNormal], TRUE, TRUE, Element);
    }
    SetColour(TextColours[RowNormal], FALSE, FALSE, TextElement);
    SetColour(TextBackground, TRUE, TRUE, TextElement);
    ShowIcon(WIDGET_ICON_NORMAL);
  }
  if (!SelectedOnly && Content->GetAlpha() != NormalContentAlpha) Content->SetAlpha((UINT8)NormalContentAlpha);
}
