// The two-element control (TwoElementControl.h).
#include "toolkit/widgets/TwoElementControl.h"

TOOLKIT_CLASS_RECORD(CTwoElementControl, &CWidgetClass);

CTwoElementControl *CTwoElementControl::Create(CElement *Parent) {
  CTwoElementControl *View = new CTwoElementControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTwoElementControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CTwoElementControlClass);
  if (EFI_ERROR(Status)) return Status;
  // Created in this order, so the overlay lies above the base.
  Base = CElement::Create(Inner);
  Overlay = Base != NULL ? CElement::Create(Inner) : NULL;
  if (Overlay == NULL) return EFI_OUT_OF_RESOURCES;
  OnWidthChanged();
  OnHeightChanged();
  return EFI_SUCCESS;
}

VOID CTwoElementControl::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  TrackHover(X, Y, Buttons, Hit);
}

VOID CTwoElementControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  TrackLeave(X, Y, Buttons, Hit);
}

VOID CTwoElementControl::OnWidthChanged() {
  CWidget::OnWidthChanged();
  if (Inner == NULL) return;
  if (Base != NULL) Base->SetWidth(Inner->GetWidth());
  if (Overlay != NULL) Overlay->SetWidth(Inner->GetWidth());
}

VOID CTwoElementControl::OnHeightChanged() {
  CWidget::OnHeightChanged();
  if (Inner == NULL) return;
  if (Base != NULL) Base->SetHeight(Inner->GetHeight());
  if (Overlay != NULL) Overlay->SetHeight(Inner->GetHeight());
}

VOID CTwoElementControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  HasDisabledContent = HasStateContent(RowDisabled);
  HasHoverContent = HasStateContent(RowHover);
  if (!HasHoverContent && Overlay != NULL) Overlay->SetAlpha(0);
  if (BackgroundColours[RowNormal] != 0 && Base != NULL) Base->SetBackgroundColor(BackgroundColours[RowNormal]);
}

VOID CTwoElementControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (NewState == WidgetHidden) {
    if (Element != NULL) Element->SetVisible(FALSE);
    return;
  }
  UpdateStateColors();
}

VOID CTwoElementControl::UpdateStateColors() {
  if (State == WidgetDisabled) {
    if (HasDisabledContent) ShowStateContent(Base, RowDisabled);
    return;
  }
  if (Hover) {
    if (HasHoverContent) ShowStateContent(Overlay, RowHover);
    else if (Overlay != NULL && Overlay->GetBackgroundColor() != 0xFFFFFFFF) Overlay->SetBackgroundColor(0xFFFFFFFF);
    return;
  }
  ShowStateContent(Base, RowNormal);
}
