// The progress bar (ProgressBarControl.h).
#include "toolkit/widgets/ProgressBarControl.h"

TOOLKIT_CLASS_RECORD(CProgressBarControl, &CWidgetClass);

CProgressBarControl *CProgressBarControl::Create(CElement *Parent) {
  CProgressBarControl *View = new CProgressBarControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CProgressBarControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CProgressBarControlClass);
  if (EFI_ERROR(Status)) return Status;
  Element->SetBackgroundColor(0xFFFFFFFF);
  Bar = CElement::Create(Inner);
  if (Bar == NULL) return EFI_OUT_OF_RESOURCES;
  Bar->SetX(1);
  Bar->SetY(1);
  Bar->SetHeight(2);
  Bar->SetVisible(TRUE);
  return EFI_SUCCESS;
}

VOID CProgressBarControl::OnWidthChanged() {
  CWidget::OnWidthChanged();
  if (Bar != NULL && Inner != NULL) Bar->SetWidth(ToolkitMax(0, Inner->GetWidth() - 1));
}

VOID CProgressBarControl::OnHeightChanged() {
  CWidget::OnHeightChanged();
  if (Bar != NULL && Inner != NULL) Bar->SetHeight(ToolkitMax(0, Inner->GetHeight() - 2));
}

VOID CProgressBarControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  for (const AttributeNode *Node = List; Node != NULL && Node->AttributeId != 0; Node = Node->Next)
    if (Node->AttributeId == 306 && Bar != NULL) Bar->SetBackgroundColor(AttributeU32(Node));
}

// The share is taken in whole percent, as the bar always showed it; the
// product is formed in 64 bits and the value held at the maximum, so a
// large or excess value can neither wrap nor draw past the frame.
INT32 CProgressBarControl::BarWidth(INT32 Width, UINT32 Value, UINT32 Maximum) {
  if (Maximum == 0) Maximum = PROGRESS_DEFAULT_MAXIMUM;
  if (Value > Maximum) Value = Maximum;
  UINT64 Percent = (UINT64)Value * 100 / Maximum;
  INT64 Room = ToolkitMax<INT64>(0, (INT64)Width - 2);
  return (INT32)(Room * (INT64)Percent / 100);
}

VOID CProgressBarControl::SetData(VOID *NewData, UINT32 Maximum) {
  CWidget::SetData(NewData);
  if (Data == NULL || Bar == NULL || Element == NULL) return;
  Bar->SetVisible(TRUE);
  Bar->SetWidth(BarWidth(Element->GetWidth(), *(const UINT32 *)Data, Maximum));
  Bar->SetBackgroundColor(PROGRESS_BAR_COLOUR);
}

VOID CProgressBarControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element == NULL) return;
  if (NewState == WidgetHidden) Element->SetVisible(FALSE);
  if (NewState == WidgetDisabled && BackgroundColours[RowDisabled] != 0 && Bar != NULL)
    Bar->SetBackgroundColor(BackgroundColours[RowDisabled]);
}
