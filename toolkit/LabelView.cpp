#include "toolkit/StyleAttributes.h"
#include "toolkit/TextObject.h"

TOOLKIT_CLASS_RECORD(CLabelView, &CViewClass);

namespace {
const INT32 kLabelPadding = 3;
}

CLabelView *CLabelView::Create(CElement *Parent) {
  CLabelView *View = new CLabelView();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CLabelView::Construct(CElement *Parent) {
  SetClassRecord(&CLabelViewClass);
  // 1.
  EFI_STATUS Status = CView::Construct(Parent);
  if (EFI_ERROR(Status)) return Status;
  Element->SetAutoHeight(TRUE);
  // 2.
  TextObject = CTextObject::Create(Element);
  if (TextObject == NULL) return EFI_OUT_OF_RESOURCES;
  TextObject->FontSize = (INT32)(gScreenScale.Y * 12.0f);
  CElement *Text = TextObject->GetElement();
  Text->Invalidate();
  Text->SetTextColor(0xFF000000);
  Text->SetAutoHeight(TRUE);
  Text->SetWidth(300);
  TextObject->VerticalAlign = 1;
  Text->Invalidate();
  // 3.
  Element->SetWidth(100);
  Element->SetHeight(100);
  Element->SetBackgroundColor(0xFFFFFFFF);
  Element->SetVisible(FALSE);
  return EFI_SUCCESS;
}

CLabelView::~CLabelView() { ToolkitFree(LabelText); }

BOOLEAN CLabelView::SetLabel(const CHAR16 *Text) {
  ToolkitFree(LabelText);
  LabelText = NULL;
  UINTN Length = 0;
  while (Text != NULL && Text[Length] != 0) Length++;
  if (Text != NULL) LabelText = (CHAR16 *)ToolkitAllocate((Length + 1) * sizeof(CHAR16));
  if (LabelText != NULL) ToolkitCopyMem(LabelText, Text, (Length + 1) * sizeof(CHAR16));
  if (TextObject == NULL || Element == NULL) return LabelText != NULL;
  TextObject->SetText(LabelText);
  CElement *TextElement = TextObject->GetElement();
  Element->SetWidth(TextElement->GetWidth() + 2 * kLabelPadding);
  Element->SetHeight(TextElement->GetHeight() + 2 * kLabelPadding);
  TextElement->Invalidate();
  return LabelText != NULL || Text == NULL;
}

VOID CLabelView::OnXChanged() {
  if (TextObject != NULL) TextObject->GetElement()->SetX(kLabelPadding);
}

VOID CLabelView::OnYChanged() {
  if (TextObject != NULL) TextObject->GetElement()->SetY(kLabelPadding);
}

VOID CLabelView::OnWidthChanged() {
  if (TextObject != NULL && Element != NULL) TextObject->GetElement()->SetWidth(Element->GetWidth() - 2 * kLabelPadding);
}
