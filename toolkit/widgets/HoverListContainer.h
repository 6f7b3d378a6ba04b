// CHoverListContainer (type 2005): a panel of buttons that slides in from the
// right when the pointer touches the top right corner of its area, and slides
// out again when the pointer leaves it to the left. Up and Down move the
// focus among its buttons without wrapping.
#pragma once
#include "toolkit/widgets/ListLayout.h"
#include "toolkit/widgets/Widget.h"

#define HOVER_SLIDE_MS 700
// The corner that opens the panel: this many pixels from the right and the top.
#define HOVER_CORNER 20

class CHoverListContainer : public CWidget {
 public:
  static CHoverListContainer *Create(CElement *Parent);

  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnEvent(UINT32 Code) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return Content; }
  VOID OnAnimationEnd(UINT32 Id) override;
  VOID OnAnimationProgress(UINT32 Id, double Progress) override;

  static const UINT32 kSlideAnimationId = 1;

  CElement *Content = NULL;
  CListLayout *Layout = NULL;  // held by the content element
  CAnimationRecord Slide;
  BOOLEAN Opening = FALSE;
  BOOLEAN Sliding = FALSE;
  INT32 SlideStartX = 0, SlideStartY = 0, SlideEndX = 0, SlideEndY = 0;
  INT32 HomeX = 0, HomeY = 0;
  BOOLEAN Open = FALSE;
  BOOLEAN CaptureHome = TRUE;

 protected:
  CHoverListContainer() = default;
  ~CHoverListContainer() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID StartSlide(BOOLEAN Opens);
  // The content's focusable children join (or leave) every key listener's
  // focus chain as enabled (or disabled) entries.
  VOID EnableButtons(BOOLEAN Enabled);
  VOID Resize();
};

extern const ClassRecord CHoverListContainerClass;
