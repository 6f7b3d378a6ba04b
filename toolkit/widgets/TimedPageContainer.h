// A page container that wakes its owner periodically (type 2010): attribute
// 354 starts a callback timer whose every expiry reports a timer tick. It
// carries a move animation for its element, and the arrow keys and Tab
// cycle the focus through the page's focusable elements.
#pragma once
#include "toolkit/widgets/PageContainer.h"
#include "toolkit/widgets/WidgetTimerTarget.h"

class CTimedPageContainer : public CPageContainer {
 public:
  static CTimedPageContainer *Create(CElement *Parent);
  VOID OnEvent(UINT32 Code) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID OnAnimationEnd(UINT32 Id) override;
  VOID OnAnimationProgress(UINT32 Id, double Progress) override;

  static const UINT32 kMoveAnimationId = 2;

  CWidgetTimerTarget OwnTimerTarget;
  // The move animation's positions; the owner that starts it sets them.
  INT32 MoveFromX = 0, MoveFromY = 0, MoveToX = 0, MoveToY = 0, FinalX = 0, FinalY = 0;
  CAnimationRecord Move;
  BOOLEAN Animating = FALSE;
  UINT32 OwnTimerId = 0;

 protected:
  CTimedPageContainer() = default;
  ~CTimedPageContainer() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  // Gives the focus to the first element found from the remembered one's
  // neighbour on, going round once at most.
  VOID MoveFocus(BOOLEAN Backwards);
};

extern const ClassRecord CTimedPageContainerClass;
