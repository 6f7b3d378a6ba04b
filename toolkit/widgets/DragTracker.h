// The behaviour objects that views embed to follow the pointer: the move
// tracker that drags an element and measures its speed, the resize tracker,
// and the kinetic scroller that lets a dragged element glide on after the
// release with constant deceleration.
//
// A tracker takes one of the GUI manager's pointer-listener slots from its
// press to its release, so it hears every move meanwhile; with all five
// slots taken the drag still starts but hears no move.
#pragma once
#include "toolkit/Animation.h"
#include "toolkit/Element.h"
#include "toolkit/GuiManager.h"

// Axis modes.
enum DragAxis : UINT32 { DragHorizontal = 0, DragVertical = 1, DragBoth = 2 };
#define DRAG_NO_LIMIT (-1)
#define DRAG_SAMPLES 5
// A fling needs the pointer this far from the press on some axis.
#define DRAG_FLING_SLOP 10
// The scroll-bar mode moves the target by its height over this per pixel.
#define DRAG_THUMB_SCALE 456

class DragTracker : public CPointerListener {
 public:
  DragTracker() = default;
  DragTracker(const DragTracker &) = default;
  DragTracker &operator=(const DragTracker &) = default;
  ~DragTracker() override;

  VOID OnPress();
  VOID OnRelease();
  VOID OnMove(INT32 X, INT32 Y);
  VOID OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) override {
    (VOID) Buttons;
    OnMove(X, Y);
  }

  BOOLEAN Dragging = FALSE;
  CElement *Target = NULL;
  UINT32 Mode = DragBoth;
  INT32 MinX = DRAG_NO_LIMIT, MinY = DRAG_NO_LIMIT, MaxX = DRAG_NO_LIMIT, MaxY = DRAG_NO_LIMIT;
  INT32 PressX = 0, PressY = 0;
  INT32 OffsetX = 0, OffsetY = 0;
  UINT32 ListenerIndex = GUI_NO_SLOT;
  UINT64 PrevTime = 0;
  INT32 PrevX = 0, PrevY = 0;
  UINT64 LastTime = 0;
  INT32 LastX = 0, LastY = 0;
  double SamplesX[DRAG_SAMPLES] = {};
  double SamplesY[DRAG_SAMPLES] = {};
  INT32 SampleIndex = 0, SampleCount = 0;
  double VelocityX = 0, VelocityY = 0;
  BOOLEAN ScrollBarMode = FALSE;

 private:
  VOID Record(INT32 X, INT32 Y);
};

class SimpleDragTracker : public CPointerListener {
 public:
  ~SimpleDragTracker() override;
  VOID OnPress();
  VOID OnRelease();
  VOID OnMove(INT32 X, INT32 Y);
  VOID OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) override {
    (VOID) Buttons;
    OnMove(X, Y);
  }

  CElement *Target = NULL;
  UINT32 Mode = DragBoth;
  INT32 MinWidth = DRAG_NO_LIMIT, MinHeight = DRAG_NO_LIMIT, MaxWidth = DRAG_NO_LIMIT, MaxHeight = DRAG_NO_LIMIT;
  BOOLEAN Active = FALSE;
  INT32 PressX = 0, PressY = 0;
  INT32 StartWidth = 0, StartHeight = 0;
  UINT32 ListenerIndex = GUI_NO_SLOT;
};

class KineticScroller : public CAnimationTarget {
 public:
  explicit KineticScroller(UINT32 AxisMode = DragBoth);
  ~KineticScroller() override;

  // Binds the scroller and its drag tracker to an element.
  VOID Bind(CElement *Element) {
    Target = Element;
    Tracker.Target = Element;
  }
  VOID OnPress();
  VOID OnRelease();
  VOID OnAnimationProgress(UINT32 Id, double Progress) override;

  DragTracker Tracker;
  CAnimationRecord Fling;
  CElement *Target = NULL;
  UINT32 Mode;
  float Deceleration = 1400.0f;  // pixels per second squared
  INT32 MinX = DRAG_NO_LIMIT, MaxX = DRAG_NO_LIMIT, MinY = DRAG_NO_LIMIT, MaxY = DRAG_NO_LIMIT;
  INT32 StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  BOOLEAN Snap = TRUE;
  INT32 SnapStepX = 0, SnapStepY = 0;
  AnimationEasing FlingEasing = EaseOutQuad;
};
