/*
 * Wraps one DividerLine in a widget and keeps it fitted to the widget's inner area. Construct
 * makes the line as a child of Inner, then runs both size handlers once so that it starts with a
 * size. Later size, position and attribute changes reach the line through the overrides here,
 * which leave it alone while it is missing.
 */
#include "toolkit/widgets/DividerControl.h"

#include "toolkit/StyleAttributes.h"

TOOLKIT_CLASS_RECORD(CDividerControl, &CWidgetClass);

CDividerControl *CDividerControl::Create(CElement *Parent) {
  CDividerControl *View = new CDividerControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CDividerControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CDividerControlClass);
  if (EFI_ERROR(Status)) return Status;
  Line = DividerLine::Create(Inner, DividerCentre, DividerHorizontal);
  if (Line == NULL) return EFI_OUT_OF_RESOURCES;
  OnWidthChanged();
  OnHeightChanged();
  return EFI_SUCCESS;
}

VOID CDividerControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Line == NULL || Line->GetElement() == NULL) return;
  // Colour starts at 0, so a value shorter than 4 bytes leaves the remaining bytes clear. If
  // attribute 305 is missing or 0 the line turns opaque white, even when an earlier list had
  // coloured it.
  UINT32 Colour = 0;
  const AttributeNode *A = FindAttribute(List, 305);
  if (A != NULL) ToolkitCopyMem(&Colour, A->Value(), ToolkitMin<UINTN>(A->Size, 4));
  Line->GetElement()->SetTextColor(Colour != 0 ? Colour : 0xFFFFFFFF);
}

VOID CDividerControl::Centre() {
  if (Line != NULL && Line->GetElement() != NULL && Inner != NULL) Line->GetElement()->SetY(Inner->GetHeight() / 2);
}

VOID CDividerControl::OnXChanged() {
  if (Line != NULL && Line->GetElement() != NULL) Line->GetElement()->SetX(0);
}

VOID CDividerControl::OnYChanged() { Centre(); }

VOID CDividerControl::OnWidthChanged() {
  if (Element == NULL || Inner == NULL) return;
  // An offset of 4 in a width of 100 leaves 92; offsets too large for the element give 0, not a
  // negative width.
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  if (Line != NULL && Line->GetElement() != NULL) Line->GetElement()->SetWidth(Inner->GetWidth());
}

VOID CDividerControl::OnHeightChanged() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (Line == NULL || Line->GetElement() == NULL) return;
  Line->GetElement()->SetHeight(kLineHeight);
  // Centred for the new height too, whatever order position and size came in.
  Centre();
}

VOID CDividerControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (NewState == WidgetHidden && Element != NULL) Element->SetVisible(FALSE);
}
