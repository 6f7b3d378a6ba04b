// The general-purpose container behind pages and panels (type 2001): its
// children live in its own element, and attribute 354 gives it a periodic
// timer whose ticks reach its callback.
#pragma once
#include "toolkit/widgets/PageTimerTarget.h"
#include "toolkit/widgets/StyledView.h"

class CPageContainer : public CWidget {
 public:
  static CPageContainer *Create(CElement *Parent);
  VOID OnTimer(UINT32 Param) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return Element; }

  CPageTimerTarget TimerTarget;
  INT32 HomeX = -1, HomeY = -1;
  CAnimationRecord PageAnimation;
  UINT32 NavigationMode = 1;
  UINT32 TimerId = 0;
  BOOLEAN Fade = FALSE;

 protected:
  CPageContainer() = default;
  ~CPageContainer() override;
  EFI_STATUS Construct(CElement *Parent);
};

extern const ClassRecord CPageContainerClass;
