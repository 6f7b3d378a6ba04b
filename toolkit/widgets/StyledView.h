// The styled view, base of every widget, container and control: a framed
// rounded rectangle (shadow, border, fill) drawn into its element's cache,
// an inner part that holds the contents, and three embedded pointer
// behaviours (move, resize, kinetic scroll) that a press starts when enabled.
//
// CWidget (Widget.h) adds what every widget shares; its construction clears
// the inner offsets, so the inner part covers the element.
#pragma once
#include "toolkit/View.h"
#include "toolkit/widgets/DragTracker.h"

class CStyledView : public CView {
 public:
  // A styled view under Parent; NULL when an element cannot be made.
  static CStyledView *Create(CElement *Parent);

  VOID Paint(CGfxCanvas *Canvas) override;
  VOID OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  // A copy of the move tracker (its Dragging flag tells whether the view is dragged).
  virtual DragTracker *GetDragTracker(DragTracker *Out);

  CElement *GetInner() const { return Inner; }

  INT32 InnerOffsetX = 30, InnerOffsetY = 30;
  UINT32 FillColour = 0x80FFFFFF;
  UINT32 BorderColour = 0xFF404040;
  UINT32 ShadowColour = 0xFF000000;
  INT32 CornerRadius = 5;
  INT32 Margin = 10;
  BOOLEAN MoveEnabled = FALSE, ResizeEnabled = FALSE, KineticEnabled = FALSE;
  CElement *Inner = NULL;
  DragTracker MoveTracker;
  SimpleDragTracker ResizeTracker;
  KineticScroller Kinetic;

 protected:
  CStyledView() = default;
  ~CStyledView() override = default;
  // The element, the inner part, and the trackers bound to the element.
  EFI_STATUS Construct(CElement *Parent);
  VOID PlaceInner();
};

extern const ClassRecord CStyledViewClass;
