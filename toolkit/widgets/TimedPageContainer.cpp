#include "toolkit/widgets/TimedPageContainer.h"

#include "toolkit/StyleAttributes.h"
#include "toolkit/TimerService.h"

TOOLKIT_CLASS_RECORD(CTimedPageContainer, &CPageContainerClass);

CTimedPageContainer *CTimedPageContainer::Create(CElement *Parent) {
  CTimedPageContainer *View = new CTimedPageContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTimedPageContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CPageContainer::Construct(Parent);
  SetClassRecord(&CTimedPageContainerClass);
  OwnTimerTarget.Owner = this;
  Move.Duration = 400;
  Move.Easing = EaseInCubic;
  Move.Target = this;
  Move.Id = kMoveAnimationId;
  return Status;
}

CTimedPageContainer::~CTimedPageContainer() {
  Move.Target = NULL;
  CancelWidgetTimer(OwnTimerId);
  OwnTimerId = 0;
}

VOID CTimedPageContainer::ApplyAttributes(const AttributeNode *List) {
  CPageContainer::ApplyAttributes(List);
  for (const AttributeNode *A = List; A != NULL && A->AttributeId != 0; A = A->Next) {
    if (A->AttributeId != 354 || A->Size == 0) continue;
    // A repeated period replaces the timer rather than leaving one behind
    // that would still name this page after it is gone.
    CancelWidgetTimer(OwnTimerId);
    CTimerService *Timers = GetTimerService();
    OwnTimerId = Timers != NULL ? Timers->AddCallbackTimer(&OwnTimerTarget, A->Value()[0]) : TIMER_NO_ID;
  }
}

VOID CTimedPageContainer::OnAnimationProgress(UINT32 Id, double Progress) {
  if (Id != kMoveAnimationId) {
    CPageContainer::OnAnimationProgress(Id, Progress);
    return;
  }
  if (Element == NULL) return;
  Element->SetX((INT32)((MoveToX - MoveFromX) * Progress + MoveFromX));
  Element->SetY((INT32)((MoveToY - MoveFromY) * Progress + MoveFromY));
}

VOID CTimedPageContainer::OnAnimationEnd(UINT32 Id) {
  if (Id != kMoveAnimationId) {
    CPageContainer::OnAnimationEnd(Id);
    return;
  }
  if (Element != NULL) {
    Element->SetX(FinalX);
    Element->SetY(FinalY);
  }
  Animating = FALSE;
}

VOID CTimedPageContainer::MoveFocus(BOOLEAN Backwards) {
  CElement *Remembered = Element->GetRememberedFocus();
  CElement *From = Remembered == NULL ? NULL : Backwards ? Remembered->GetPrevSibling() : Remembered->GetNextSibling();
  CElement *Target = Backwards ? CElement::FindLastFocusable(From) : CElement::FindFirstFocusable(From);
  // The search goes round from the other end once; it reaches the
  // remembered element itself last, and ends even when nothing can take the focus.
  if (Target == NULL)
    Target = Backwards ? CElement::FindLastFocusable(Element->GetLastChild())
                       : CElement::FindFirstFocusable(Element->GetFirstChild());
  FocusElement(Target);
}

VOID CTimedPageContainer::OnEvent(UINT32 Code) {
  if (Element == NULL) return;
  switch (Code) {
    case EventNavigateLeft:
    case EventNavigateUp: MoveFocus(TRUE); return;
    case EventNavigateRight:
    case EventNavigateDown:
    case EventNextField: MoveFocus(FALSE); return;
    case EventFocusGained:
      PassFocusUp(TRUE);
      return;
    default: return;
  }
}
