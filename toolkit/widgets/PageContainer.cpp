#include "toolkit/widgets/PageContainer.h"

#include "toolkit/StyleAttributes.h"
#include "toolkit/TimerService.h"

TOOLKIT_CLASS_RECORD(CPageContainer, &CWidgetClass);

namespace {
const UINT32 kPageAnimationId = 1;
}

CPageContainer *CPageContainer::Create(CElement *Parent) {
  CPageContainer *View = new CPageContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CPageContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CPageContainerClass);
  TimerTarget.Owner = this;
  PageAnimation.Duration = 400;
  PageAnimation.Easing = EaseInCubic;
  PageAnimation.Target = this;
  PageAnimation.Id = kPageAnimationId;
  return Status;
}

CPageContainer::~CPageContainer() {
  PageAnimation.Target = NULL;
  CancelWidgetTimer(TimerId);
  TimerId = 0;
}

VOID CPageContainer::OnTimer(UINT32) { PageTimerTick(&TimerTarget); }

VOID CPageContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  for (const AttributeNode *A = List; A != NULL && A->AttributeId != 0; A = A->Next) {
    if (A->Size == 0) continue;
    switch (A->AttributeId) {
      case 353:
        if (A->Size >= 4) ToolkitCopyMem(&NavigationMode, A->Value(), 4);
        break;
      case 354: {
        // A repeated period replaces the timer: the old one must not live on
        // naming this container after it is gone.
        CTimerService *Timers = GetTimerService();
        CancelWidgetTimer(TimerId);
        TimerId = Timers != NULL ? Timers->AddCallbackTimer(&TimerTarget, A->Value()[0]) : TIMER_NO_ID;
        break;
      }
      case 405:
        if (Element != NULL) Element->SetClipChildren(TRUE);
        if (Inner != NULL) Inner->SetClipChildren(TRUE);
        break;
      default: break;
    }
  }
}
