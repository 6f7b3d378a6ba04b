// The picture controls (ImageControls.h).
#include "toolkit/widgets/ImageControls.h"

#include "toolkit/ImageCache.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/widgets/TextControl.h"

TOOLKIT_CLASS_RECORD(CTwoElementTextControl, &CTwoElementControlClass);
TOOLKIT_CLASS_RECORD(CAnimatedImageControl, &CWidgetClass);
TOOLKIT_CLASS_RECORD(CTwoImageControl, &CWidgetClass);

// The two-element text control.

CTwoElementTextControl *CTwoElementTextControl::Create(CElement *Parent) {
  CTwoElementTextControl *View = new CTwoElementTextControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTwoElementTextControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CTwoElementControl::Construct(Parent);
  SetClassRecord(&CTwoElementTextControlClass);
  if (EFI_ERROR(Status)) return Status;
  Text = NewControlText(Base, 9.0f);
  return Text != NULL ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

CTwoElementTextControl::~CTwoElementTextControl() { DropControlText(&Text); }

VOID CTwoElementTextControl::OnWidthChanged() { CTwoElementControl::OnWidthChanged(); }
VOID CTwoElementTextControl::OnHeightChanged() { CTwoElementControl::OnHeightChanged(); }

VOID CTwoElementTextControl::ApplyAttributes(const AttributeNode *List) {
  CTwoElementControl::ApplyAttributes(List);
  BOOLEAN HasSize = FALSE;
  for (const AttributeNode *Node = List; Node != NULL && Node->AttributeId != 0; Node = Node->Next) {
    if (Node->AttributeId == 403) TextX = (INT32)AttributeU32(Node);
    if (Node->AttributeId == 404) TextY = (INT32)AttributeU32(Node);
    if (Node->AttributeId == 310) HasSize = TRUE;
  }
  if (Text == NULL) return;
  CElement *T = Text->GetElement();
  if (BackgroundColours[RowNormal] != 0) T->SetBackgroundColor(BackgroundColours[RowNormal]);
  if (TextColours[RowNormal] != 0) T->SetTextColor(TextColours[RowNormal]);
  Text->FontSize = (INT32)((HasSize ? (float)FontSize : 9.0f) * gScreenScale.Y);
  Text->HorizontalAlign = 1;
  T->SetWidth(50);
  T->SetAutoWidth(TRUE);
  T->SetTextColor(0xFFFFFFFF);
}

VOID CTwoElementTextControl::PlaceText() {
  if (Text == NULL || Inner == NULL) return;
  CElement *T = Text->GetElement();
  if (TextX == -1 && TextY == -1) {
    T->SetX((Inner->GetWidth() - 3) / 2 - T->GetWidth() / 2);
    T->SetY(Inner->GetHeight() / 2 - T->GetHeight() / 2);
  } else {
    T->SetX(TextX);
    T->SetY(TextY);
  }
}

VOID CTwoElementTextControl::SetData(VOID *NewData, UINT32 Length) {
  CWidget::SetData(NewData);
  if (Data != NULL && Text != NULL && Length != 0) Text->SetText((const CHAR16 *)Data);
  PlaceText();
}

VOID CTwoElementTextControl::SetState(UINT32 NewState) {
  CTwoElementControl::SetState(NewState);
  if (Text != NULL) Text->GetElement()->SetVisible(NewState != WidgetHidden);
}

// The animated image.

CAnimatedImageControl *CAnimatedImageControl::Create(CElement *Parent) {
  CAnimatedImageControl *View = new CAnimatedImageControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CAnimatedImageControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CAnimatedImageControlClass);
  Frames.Duration = ANIMATED_TICK_MS;
  Frames.Repeat = TRUE;
  Frames.Easing = EaseLinear;
  Frames.Target = this;
  Frames.Id = ANIMATION_ID_FRAMES;
  return Status;
}

CAnimatedImageControl::~CAnimatedImageControl() {
  // The record leaves the manager's table as it dies.
  StopAnimation(&Frames);
}

VOID CAnimatedImageControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element != NULL) Element->SetVisible(NewState != WidgetHidden);
}

VOID CAnimatedImageControl::SetMode(UINT8 Mode) {
  switch (Mode) {
    case 0:
      Frames.Duration = 33;
      FrameMode = 0;
      break;
    case 1:
      Frames.Duration = 33;
      FrameMode = 1;
      break;
    case 2:
    case 3: Frames.Duration = 33; break;
    case 4: Frames.Duration = 500; break;
    case 5: Frames.Duration = 62; break;
    default: return;
  }
}

VOID CAnimatedImageControl::SetAnimating(BOOLEAN On) {
  if (On) {
    StartAnimation(&Frames);
    Running = TRUE;
  } else {
    Angle = 0;
    Running = FALSE;
    StopAnimation(&Frames);
  }
  if (Element != NULL) Element->Invalidate();
}

VOID CAnimatedImageControl::OnAnimationEnd(UINT32 Id) {
  if (Id != ANIMATION_ID_FRAMES) return CWidget::OnAnimationEnd(Id);
  Angle = (UINT16)((Angle + ANIMATED_ANGLE_STEP) % 360);
  FrameCounter = (FrameCounter + 1) % (FrameMode == 0 ? 6 : 10);
  if (Element != NULL) Element->Invalidate();
}

UINT16 CAnimatedImageControl::ShownImageId() const {
  if (TurningImageId != 0) return TurningImageId;
  if (StillImageId != 0) return StillImageId;
  return (UINT16)((FrameMode == 0 ? ANIMATED_FIRST_SIX_FRAMES : ANIMATED_FIRST_TEN_FRAMES) - FrameCounter);
}

VOID CAnimatedImageControl::Paint(CGfxCanvas *Canvas) {
  CStyledView::Paint(Canvas);
  if (Canvas == NULL || Element == NULL || Images[0].Package == NULL) return;
  const CGfxBitmap *Image = LoadImageById(GetImageCache(), Images[0].Package, ShownImageId());
  if (Image == NULL || Image->Width() <= 0 || Image->Height() <= 0) return;
  float W = (float)Element->GetWidth(), H = (float)Element->GetHeight();
  Canvas->Save();
  if (TurningImageId != 0 && TurningEnabled) Canvas->RotateAbout((float)Angle, W / 2.0f, H / 2.0f);
  CGfxIRect Src = {0, 0, Image->Width(), Image->Height()};
  CGfxPaint P;
  P.SetFilterBitmap(TRUE);
  Canvas->DrawBitmapRect(*Image, &Src, CGfxRect::MakeLTRB(0, 0, W, H), &P);
  Canvas->Restore();
}

// The two-image control.

CTwoImageControl *CTwoImageControl::Create(CElement *Parent) {
  CTwoImageControl *View = new CTwoImageControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTwoImageControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CTwoImageControlClass);
  Transition.Duration = TWO_IMAGE_TRANSITION_MS;
  Transition.Easing = EaseLinear;
  Transition.Target = this;
  Transition.Id = ANIMATION_ID_TRANSITION;
  if (EFI_ERROR(Status)) return Status;
  Front = CElement::Create(Inner);
  Back = Front != NULL ? CElement::Create(Inner) : NULL;
  if (Back == NULL) return EFI_OUT_OF_RESOURCES;
  OnWidthChanged();
  OnHeightChanged();
  return EFI_SUCCESS;
}

CTwoImageControl::~CTwoImageControl() { StopAnimation(&Transition); }

VOID CTwoImageControl::OnWidthChanged() {
  CWidget::OnWidthChanged();
  if (Inner == NULL) return;
  if (Front != NULL) Front->SetWidth(Inner->GetWidth());
  if (Back != NULL) Back->SetWidth(Inner->GetWidth());
}

VOID CTwoImageControl::OnHeightChanged() {
  CWidget::OnHeightChanged();
  if (Inner == NULL) return;
  if (Front != NULL) Front->SetHeight(Inner->GetHeight());
  if (Back != NULL) Back->SetHeight(Inner->GetHeight());
}

VOID CTwoImageControl::ShowNormal(CElement *Target) {
  if (Target == NULL || Images[0].Package == NULL || Images[0].Id == 0) return;
  Target->SetImageById(Images[0].Package, Images[0].Id);
}

VOID CTwoImageControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Element != NULL) Element->SetDrawImage(FALSE);
  if (Front != NULL) Front->SetDrawImage(TRUE);
  ShowNormal(Front);
  ShowNormal(Back);
  if (Back != NULL) Back->SetDrawImage(FALSE);
}

VOID CTwoImageControl::SetImageId(UINT16 Id) {
  Images[0].Id = Id;
  ShowNormal(Front);
}

VOID CTwoImageControl::StartTransition() {
  if (Front == NULL || Back == NULL) return;
  if (Running) OnAnimationEnd(ANIMATION_ID_TRANSITION);
  Front->SetDrawImage(TRUE);
  Back->SetDrawImage(TRUE);
  FromAlpha = 0;
  ToAlpha = 255;
  Running = TRUE;
  if (TransitionMode != TwoImageSlide) {
    FullWidth = Front->GetWidth();
    FullHeight = Front->GetHeight();
  } else {
    HomeX = Front->GetX();
    HomeY = Front->GetY();
    StartX = HomeX + Front->GetWidth();
    EndX = HomeX;
    StartY = EndY = HomeY;
  }
  StartAnimation(&Transition);
}

VOID CTwoImageControl::OnAnimationProgress(UINT32 Id, double Progress) {
  if (Id != ANIMATION_ID_TRANSITION) return CWidget::OnAnimationProgress(Id, Progress);
  if (Front == NULL || Back == NULL || !Running) return;
  Front->SetAlpha(255);
  Back->SetAlpha((UINT8)(255 - (INT32)(FromAlpha + (ToAlpha - FromAlpha) * Progress)));
  if (TransitionMode != TwoImageSlide) {
    Back->SetAlpha(0);
    Front->SetWidth((INT32)(FullWidth * Progress));
  } else {
    Front->SetX((INT32)(StartX + (EndX - StartX) * Progress));
    Front->SetY((INT32)(StartY + (EndY - StartY) * Progress));
  }
}

VOID CTwoImageControl::OnAnimationEnd(UINT32 Id) {
  if (Id != ANIMATION_ID_TRANSITION) return CWidget::OnAnimationEnd(Id);
  if (Front == NULL || Back == NULL || !Running) return;
  StopAnimation(&Transition);
  Front->SetAlpha(255);
  Front->SetDrawImage(TRUE);
  Back->SetAlpha(0);
  Back->SetDrawImage(FALSE);
  Running = FALSE;
  if (TransitionMode != TwoImageSlide) {
    Front->SetWidth(FullWidth);
  } else {
    Front->SetX(HomeX);
    Front->SetY(HomeY);
  }
}

VOID CTwoImageControl::OnClick(INT32, INT32, UINT32, CElement *) {
  if (State != WidgetNormal || Element == NULL || !Element->GetVisible()) return;
  Report(WidgetEventActivate, NULL);
}

VOID CTwoImageControl::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  TrackHover(X, Y, Buttons, Hit);
}

VOID CTwoImageControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  TrackLeave(X, Y, Buttons, Hit);
}

VOID CTwoImageControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (NewState == WidgetHidden) {
    if (Element != NULL) Element->SetVisible(FALSE);
    return;
  }
  UpdateStateColors();
}

VOID CTwoImageControl::UpdateStateColors() {
  if (State != WidgetDisabled && !Hover && Images[0].Id != 0) ShowNormal(Front);
}
