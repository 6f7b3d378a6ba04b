// The small picture controls: the two-element control with a text line over
// it (type 1017), the image that turns or runs through frame images (type
// 1019, the fans of JX Mode) and the image that changes its picture with a
// slide or grow transition (type 1020).
#pragma once
#include "toolkit/TextObject.h"
#include "toolkit/widgets/TwoElementControl.h"

class CTwoElementTextControl : public CTwoElementControl {
 public:
  static CTwoElementTextControl *Create(CElement *Parent);

  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetData(VOID *NewData) override { SetData(NewData, 0); }
  // The UTF-16 text the data points to, Length characters long.
  VOID SetData(VOID *NewData, UINT32 Length);
  VOID SetState(UINT32 NewState) override;

  CTextObject *Text = NULL;  // the control holds a reference
  INT32 TextX = -1, TextY = -1;

 protected:
  CTwoElementTextControl() = default;
  ~CTwoElementTextControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID PlaceText();
};

#define ANIMATED_TICK_MS 50
#define ANIMATED_ANGLE_STEP 24
#define ANIMATED_FIRST_SIX_FRAMES 1844
#define ANIMATED_FIRST_TEN_FRAMES 1854
#define ANIMATION_ID_FRAMES 1

class CAnimatedImageControl : public CWidget {
 public:
  static CAnimatedImageControl *Create(CElement *Parent);

  VOID Paint(CGfxCanvas *Canvas) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Element; }
  VOID OnAnimationEnd(UINT32 Id) override;

  // The tick and the frame count of a speed mode; other modes change nothing.
  VOID SetMode(UINT8 Mode);
  VOID SetAnimating(BOOLEAN On);
  // The frame image shown now.
  UINT16 ShownImageId() const;

  CAnimationRecord Frames;
  UINT16 Angle = 0;
  UINT16 TurningImageId = 0;
  UINT16 StillImageId = 0;
  BOOLEAN Running = FALSE;
  UINT32 FrameCounter = 0;
  UINT32 FrameMode = 0;  // 0 six frames, otherwise ten
  BOOLEAN TurningEnabled = TRUE;

 protected:
  CAnimatedImageControl() = default;
  ~CAnimatedImageControl() override;
  EFI_STATUS Construct(CElement *Parent);
};

#define TWO_IMAGE_TRANSITION_MS 400
#define ANIMATION_ID_TRANSITION 1

enum TwoImageMode : UINT32 { TwoImageSlide = 0, TwoImageGrow = 1 };

class CTwoImageControl : public CWidget {
 public:
  static CTwoImageControl *Create(CElement *Parent);

  VOID Paint(CGfxCanvas *Canvas) override { CStyledView::Paint(Canvas); }
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return Element; }
  VOID UpdateStateColors() override;
  VOID OnAnimationProgress(UINT32 Id, double Progress) override;
  VOID OnAnimationEnd(UINT32 Id) override;

  VOID SetImageId(UINT16 Id);
  // Slides (or grows) the front picture in; a running transition ends first.
  VOID StartTransition();

  CElement *Front = NULL;
  CElement *Back = NULL;
  CAnimationRecord Transition;
  UINT8 FromAlpha = 0, ToAlpha = 255;
  BOOLEAN Running = FALSE;
  INT32 StartX = 0, StartY = 0, EndX = 0, EndY = 0, HomeX = 0, HomeY = 0, FullWidth = 0, FullHeight = 0;
  UINT32 TransitionMode = TwoImageSlide;

 protected:
  CTwoImageControl() = default;
  ~CTwoImageControl() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID ShowNormal(CElement *Target);
};

extern const ClassRecord CTwoElementTextControlClass;
extern const ClassRecord CAnimatedImageControlClass;
extern const ClassRecord CTwoImageControlClass;
