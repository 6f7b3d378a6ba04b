// The text control (TextControl.h).
#include "toolkit/widgets/TextControl.h"

#include "toolkit/widgets/WidgetValues.h"

TOOLKIT_CLASS_RECORD(CTextControl, &CWidgetClass);

CTextObject *NewControlText(CElement *Parent, float DesignSize) {
  CTextObject *Text = CTextObject::Create(Parent);
  if (Text == NULL) return NULL;
  Text->AddRef();
  Text->FontSize = (INT32)(gScreenScale.Y * DesignSize);
  return Text;
}

VOID DropControlText(CTextObject **Text) {
  if (*Text == NULL) return;
  (*Text)->SetText(NULL);
  (*Text)->Release();
  *Text = NULL;
}

CTextControl *CTextControl::Create(CElement *Parent) {
  CTextControl *View = new CTextControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTextControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CTextControlClass);
  if (EFI_ERROR(Status)) return Status;
  Text = NewControlText(Inner, WIDGET_TEXT_FONT_SIZE);
  if (Text == NULL) return EFI_OUT_OF_RESOURCES;
  Text->VerticalAlign = 0;
  CElement *TextElement = Text->GetElement();
  TextElement->SetAutoHeight(TRUE);
  TextElement->SetWidth(300);
  TextElement->SetTextColor(0xFF404040);
  return EFI_SUCCESS;
}

CTextControl::~CTextControl() {
  DropControlText(&Text);
  ToolkitFree(FormattedText);
  FormattedText = NULL;
}

CElement *CTextControl::GetChildHost() { return Text != NULL ? Text->GetElement() : NULL; }

VOID CTextControl::OnClick(INT32, INT32, UINT32, CElement *) {
  if (State != WidgetNormal) return;
  UpdateStateColors();
  Report(WidgetEventClick, NULL);
}

VOID CTextControl::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) { TrackHover(X, Y, Buttons, Hit); }

VOID CTextControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) { TrackLeave(X, Y, Buttons, Hit); }

VOID CTextControl::OnFocus() {
  CWidget::OnFocus();
  UpdateStateColors();
}

VOID CTextControl::OnBlur() {
  CWidget::OnBlur();
  UpdateStateColors();
}

VOID CTextControl::OnWidthChanged() {
  CStyledView::OnWidthChanged();
  FillInner(GetChildHost(), TRUE);
}

VOID CTextControl::OnHeightChanged() {
  CStyledView::OnHeightChanged();
  FillInner(GetChildHost(), FALSE);
}

VOID CTextControl::ApplyAttributes(const AttributeNode *List) {
  // 1.
  CWidget::ApplyAttributes(List);
  if (Element == NULL || Text == NULL) return;
  CElement *TextElement = Text->GetElement();
  // 2.
  BOOLEAN HeightGiven = FALSE;
  for (const AttributeNode *N = List; N != NULL && N->AttributeId != 0; N = N->Next) {
    if (N->AttributeId == 312) {
      Text->HorizontalAlign = AttributeByte(N);
      TextElement->Invalidate();
    } else if (N->AttributeId == 328) {
      Text->VerticalAlign = AttributeByte(N);
      TextElement->Invalidate();
    } else if (N->AttributeId == 402) {
      FixedHeight = AttributeU16(N);
      HeightGiven = TRUE;
    }
  }
  // 3: the text object refers to the widget's font family buffer.
  if (FontSize != 0) {
    Text->FontSize = (INT32)FontSize;
    TextElement->Invalidate();
  }
  if (FontFamily != NULL) Text->FontFamily = FontFamily;
  // 4.
  if (BackgroundColours[RowNormal] != 0) TextElement->SetBackgroundColor(BackgroundColours[RowNormal]);
  else BackgroundColours[RowNormal] = Element->GetBackgroundColor();
  // 5-6.
  TextElement->SetAutoHeight(Element->GetAutoHeight());
  TextElement->SetAutoWidth(Element->GetAutoWidth());
  if (!SizesOwnHeight(TextElement) && !HeightGiven) FixedHeight = (UINT16)Element->GetHeight();
}

VOID CTextControl::SetData(VOID *NewData) {
  // 1.
  CWidget::SetData(NewData);
  if (Text == NULL || Element == NULL) return;
  CElement *TextElement = Text->GetElement();
  if (NewData != NULL) {
    // The text object never keeps pointing at a freed text.
    Text->SetText(NULL);
    ToolkitFree(FormattedText);
    FormattedText = NULL;
    TextLength = 0;
    FormatTypedValue(NewData, &FormattedText, ValueType, BaseSignedDecimal);
    while (FormattedText != NULL && FormattedText[TextLength] != 0 && TextLength < 0xFFFF) TextLength++;
  }
  // 2.
  BOOLEAN HasText = FormattedText != NULL && TextLength != 0;
  if (HasText) {
    if (FixedHeight != 0) {
      Element->SetHeight(FixedHeight);
      if (!SizesOwnHeight(TextElement)) TextElement->SetHeight(FixedHeight);
    }
    Text->SetText(FormattedText);
  } else {
    Text->SetText(NULL);
  }
  // 3-4.
  if (SizesOwnHeight(TextElement)) {
    INT32 TextHeight = TextElement->GetHeight();
    INT32 Height = !HasText ? 0 : FixedHeight < TextHeight ? TextHeight + 2 * InnerOffsetY : FixedHeight;
    Element->SetHeight(Height);
  }
  if (SizesOwnWidth(TextElement)) Element->SetWidth(HasText ? TextElement->GetWidth() + 2 * InnerOffsetX : 0);
}

VOID CTextControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element == NULL) return;
  if (NewState == WidgetHidden) {
    Element->SetVisible(FALSE);
    return;
  }
  Element->SetVisible(TRUE);
  UpdateStateColors();
}

VOID CTextControl::UpdateStateColors() {
  if (Element == NULL || Text == NULL) return;
  UINT32 Row = CurrentStateRow();
  CElement *TextElement = Text->GetElement();
  UINT32 Colour = TextColours[Row];
  if (Colour != 0 && Colour != TextElement->GetTextColor()) TextElement->SetTextColor(Colour);
  // The normal row's background applies even when it is 0: it clears the background.
  UINT32 Back = BackgroundColours[Row];
  if (Back != Element->GetBackgroundColor() && (Back != 0 || Row == RowNormal)) Element->SetBackgroundColor(Back);
}

