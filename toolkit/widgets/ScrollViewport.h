// The clipping window through which the list containers show a content
// element larger than themselves: it keeps the content's scroll limits up to
// date, lets the pointer drag and fling the content, draws a thin scroll-bar
// thumb in vertical mode and passes navigation and focus events on.
#pragma once
#include "toolkit/View.h"
#include "toolkit/widgets/DragTracker.h"

enum ViewportMode : UINT32 { ViewportHorizontal = 0, ViewportVertical = 1, ViewportBoth = 2 };

// The thumb of a vertical viewport: rows Top to Top + Length, in the 3
// columns that end 7 pixels from the right edge.
struct ViewportThumb {
  INT32 Top;
  INT32 Length;
};
#define VIEWPORT_THUMB_RIGHT 10
#define VIEWPORT_THUMB_WIDTH 3

class CScrollViewport : public CView {
 public:
  // A viewport under Parent; NULL when out of memory.
  static CScrollViewport *Create(CElement *Parent, UINT32 Mode);
  VOID SetContent(CElement *NewContent);
  VOID UpdateScrollLimits();
  // FALSE when no thumb shows (not vertical, or the content is not taller).
  BOOLEAN GetThumb(ViewportThumb *Out) const;

  VOID Paint(CGfxCanvas *Canvas) override;
  VOID OnPointerDown(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnEvent(UINT32 Code) override;

  UINT32 Mode = ViewportVertical;
  KineticScroller Scroller;
  BOOLEAN ThumbGrabbed = FALSE;
  CElement *Content = NULL;

 protected:
  CScrollViewport() = default;
  ~CScrollViewport() override = default;
  EFI_STATUS Construct(CElement *Parent, UINT32 NewMode);

 private:
  VOID SetLimitsX();
  VOID SetLimitsY();
};

extern const ClassRecord CScrollViewportClass;
