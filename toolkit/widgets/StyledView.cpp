#include "toolkit/widgets/StyledView.h"

TOOLKIT_CLASS_RECORD(CStyledView, &CViewClass);

CStyledView *CStyledView::Create(CElement *Parent) {
  CStyledView *View = new CStyledView();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CStyledView::Construct(CElement *Parent) {
  SetClassRecord(&CStyledViewClass);
  EFI_STATUS Status = CView::Construct(Parent);
  if (EFI_ERROR(Status)) return Status;
  Element->SetHasContent(TRUE);
  Inner = CElement::Create(Element);
  if (Inner == NULL) return EFI_OUT_OF_RESOURCES;
  Inner->SetClipChildren(TRUE);
  MoveTracker.Target = Element;
  ResizeTracker.Target = Element;
  Kinetic.Bind(Element);
  PlaceInner();
  return EFI_SUCCESS;
}

VOID CStyledView::PlaceInner() {
  if (Inner == NULL || Element == NULL) return;
  Inner->SetX(InnerOffsetX);
  Inner->SetY(InnerOffsetY);
  OnWidthChanged();
  OnHeightChanged();
}

VOID CStyledView::OnWidthChanged() {
  // An element smaller than its offsets leaves the inner part empty, not negative.
  if (Inner != NULL && Element != NULL) Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
}

VOID CStyledView::OnHeightChanged() {
  if (Inner != NULL && Element != NULL) Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
}

VOID CStyledView::Paint(CGfxCanvas *Canvas) {
  if (Canvas == NULL || Element == NULL) return;
  // 1-2.
  CGfxPaint Paint;
  Paint.SetAntiAlias(TRUE);
  Paint.SetStyle(GfxStyleFill);
  Paint.SetColor(0xFF000000);
  float M = (float)Margin;
  CGfxRect R = CGfxRect::MakeLTRB(M, M, (float)Element->GetWidth() - M, (float)Element->GetHeight() - M);
  float Radius = (float)CornerRadius;
  auto Draw = [&]() {
    if (CornerRadius > 0) Canvas->DrawRoundRect(R, Radius, Radius, Paint);
    else Canvas->DrawRect(R, Paint);
  };
  // 3-5: shadow, then border, then the fill over the border.
  if (Element->GetShadow()) {
    CGfxMaskFilter *Blur = CGfxMaskFilter::CreateBlur(M - 2, GfxBlurOuter);
    Paint.SetMaskFilter(Blur);
    if (Blur != NULL) Blur->Unref();
    Paint.SetColor(ShadowColour);
    Draw();
    Paint.SetMaskFilter(NULL);
  }
  if (Element->GetStroke()) {
    Paint.SetColor(BorderColour);
    Paint.SetStyle(GfxStyleStroke);
    Paint.SetStrokeWidth(1);
    Draw();
  }
  if (Element->GetFill()) {
    Paint.SetStyle(GfxStyleFill);
    Paint.SetColor(FillColour);
    Draw();
  }
}

VOID CStyledView::OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (MoveEnabled) {
    if (Element != NULL) Element->BringToFront();
    MoveTracker.OnPress();
  } else if (ResizeEnabled) {
    ResizeTracker.OnPress();
  } else if (KineticEnabled) {
    Kinetic.OnPress();
  } else {
    CView::OnPointerDown(X, Y, Buttons, Hit);
  }
}

VOID CStyledView::OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (MoveEnabled) {
    MoveTracker.OnRelease();
    CView::OnPointerUp(X, Y, Buttons, Hit);
  } else if (ResizeEnabled) {
    ResizeTracker.OnRelease();
  } else if (KineticEnabled) {
    Kinetic.OnRelease();
  } else {
    CView::OnPointerUp(X, Y, Buttons, Hit);
  }
}

DragTracker *CStyledView::GetDragTracker(DragTracker *Out) {
  if (Out != NULL) *Out = MoveTracker;
  return Out;
}
