// The page container (PageContainer.h).
#include "toolkit/widgets/PageContainer.h"

#include "toolkit/GuiManager.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/TimerService.h"

TOOLKIT_CLASS_RECORD(CPageContainer, &CWidgetClass);

VOID CPageTimerTarget::OnPeriodicTimer() {
  if (Owner != NULL) Owner->PageTimerTick(0);
}

CPageContainer *CPageContainer::Create(CElement *Parent) {
  CPageContainer *View = new CPageContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CPageContainer::Construct(CElement *Parent) {
  TimerTarget.Owner = this;
  PageAnimation.Duration = PAGE_TRANSITION_MS;
  PageAnimation.Easing = EaseInCubic;
  PageAnimation.Target = this;
  PageAnimation.Id = 0;
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CPageContainerClass);
  return Status;
}

CPageContainer::~CPageContainer() {
  // A transition cut short by the page's end must not leave the refresh of
  // question values waiting for ever.
  if (PageAnimation.Running) gWidgets.TransitionIdle = 1;
  StopAnimation(&PageAnimation);
  CancelTimer();
  TimerTarget.Owner = NULL;
}

// Handle 0 names no timer: nothing else's timer is freed for it.
VOID CPageContainer::CancelTimer() {
  CTimerService *Timers = PeekTimerService();
  if (TimerHandle != 0 && Timers != NULL) Timers->CancelCallbackTimer(TimerHandle);
  TimerHandle = 0;
}

VOID CPageContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Element == NULL) return;
  for (const AttributeNode *N = List; N != NULL && N->AttributeId != 0; N = N->Next) {
    switch (N->AttributeId) {
      case 353: NavigationMode = AttributeU32(N); break;
      case 354: {
        // A second period replaces the first timer instead of adding one.
        CancelTimer();
        UINT8 Ticks = AttributeByte(N);
        CTimerService *Timers = GetTimerService();
        UINT32 Id = Ticks != 0 && Timers != NULL ? Timers->AddCallbackTimer(&TimerTarget, Ticks) : TIMER_NO_ID;
        TimerHandle = Id != TIMER_NO_ID ? Id : 0;
        break;
      }
      case 405:
        Element->SetClipChildren(TRUE);
        Inner->SetClipChildren(TRUE);
        break;
      default: break;
    }
  }
}

UINTN CPageContainer::PageTimerTick(UINT32 Param) {
  if (Callback == NULL) return 0;
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = WidgetEventTimerTick;
  Event.Data[0] = Param;
  return Callback(CommandId, &Event, NULL);
}

// Actions.

BOOLEAN CPageContainer::HandleAction(UINT32 Action) {
  CGuiManager *Gui = GetGuiManager();
  CElement *Found = NULL;
  switch (Action) {
    case ActionLeft:
    case ActionUp:
      // 1.
      FindFocusable(FocusPrevEnabled, &Found);
      if (Found == NULL) FindFocusable(FocusLastNode, &Found);
      break;
    case ActionRight:
    case ActionDown:
    case ActionTab:
      FindFocusable(FocusNextEnabled, &Found);
      if (Found == NULL) FindFocusable(FocusFirstNode, &Found);
      break;
    case ActionHome:
      // 2.
      if (Gui != NULL) Gui->FocusFirstElement();
      return TRUE;
    case ActionEnd:
      // 3: the ancestors of the last element may scroll to it.
      FindFocusable(FocusLastEnabled, &Found);
      if (Found == NULL) return TRUE;
      if (Gui != NULL) Gui->SetFocusElement(Found);
      for (CElement *A = Found->GetParent(); A != NULL; A = A->GetParent())
        if (A->GetOwner() != NULL && A->GetOwner()->HandleAction(ActionEnd)) break;
      return TRUE;
    default: break;
  }
  if (Found != NULL) {
    if (Gui != NULL) Gui->SetFocusElement(Found);
    return TRUE;
  }
  // 4.
  if (Callback == NULL) return FALSE;
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = Action;
  UINT8 Result = 0;
  Callback(CommandId, &Event, &Result);
  return Result != 0;
}

// Events.

BOOLEAN CPageContainer::IgnoresEvents() const {
  CApplicationView *App = GetApplicationView();
  return Element == NULL || Element->GetParent() == NULL || (App != NULL && Element == App->GetElement());
}

BOOLEAN CPageContainer::OwnerAncestorIsRoot() const {
  CApplicationView *App = GetApplicationView();
  for (CElement *A = Element->GetParent(); A != NULL; A = A->GetParent())
    if (A->GetOwner() != NULL) return App != NULL && A == App->GetElement();
  return FALSE;
}

VOID CPageContainer::PassUp(UINT32 Code) { Element->PostEventToOwnerAncestor(Code); }

VOID CPageContainer::MoveFocus(BOOLEAN Forward, BOOLEAN Wrap, BOOLEAN PassUpAtEnd, UINT32 Code) {
  if (!FocusNextChild(Element, Forward, Wrap) && PassUpAtEnd && !Wrap) PassUp(Code);
}

VOID CPageContainer::OnEvent(UINT32 Code) {
  if (IgnoresEvents()) return;
  BOOLEAN IsUp = Code == EventNavigateUp, IsDown = Code == EventNavigateDown;
  UINT32 Mode = NavigationMode;
  // The pre-filter.
  if (Mode == NavigatePassAll) {
    PassUp(Code);
    return;
  }
  if ((IsUp && (Mode == NavigateNoUp || Mode == NavigateClosed)) ||
      (IsDown && (Mode == NavigateNoDown || Mode == NavigateClosed)))
    return;
  if ((IsUp && (Mode == NavigateNoDown || Mode == NavigateUpDownOut)) ||
      (IsDown && (Mode == NavigateNoUp || Mode == NavigateUpDownOut))) {
    PassUp(Code);
    return;
  }
  if (Mode > NavigatePassAll || Mode == NavigateHorizontal) {
    switch (Code) {
      case EventNavigateLeft: MoveFocus(FALSE, FALSE, TRUE, Code); break;
      case EventNavigateRight: MoveFocus(TRUE, FALSE, TRUE, Code); break;
      case EventNextField: MoveFocus(TRUE, TRUE, FALSE, Code); break;
      case EventFocusGained: PassFocusUp(FALSE); break;
      case EventRedraw:
        Element->Invalidate();
        PassUp(Code);
        break;
      default: break;
    }
    return;
  }
  BOOLEAN Wrap = OwnerAncestorIsRoot() || Mode == NavigateWrapAll || Mode == NavigateNoUp ||
                 Mode == NavigateNoDown || Mode == NavigateUpDownOut;
  BOOLEAN PassUpAtEnd = Mode == NavigateWrapAtRoot;
  switch (Code) {
    case EventNavigateLeft:
    case EventNavigateUp: MoveFocus(FALSE, Wrap, PassUpAtEnd, Code); break;
    case EventNavigateRight:
    case EventNavigateDown: MoveFocus(TRUE, Wrap, PassUpAtEnd, Code); break;
    case EventNextField: PassUp(Code); break;
    case EventFocusGained: PassFocusUp(TRUE); break;
    case EventRedraw:
      Element->Invalidate();
      PassUp(Code);
      break;
    default: break;
  }
}

// The transition.

VOID CPageContainer::StartTransition() {
  if (Element == NULL) return;
  // 1-2.
  StopAnimation(&PageAnimation);
  CurrentX = Element->GetX();
  CurrentY = Element->GetY();
  if (HomeX == -1 && HomeY == -1) {
    HomeX = CurrentX;
    HomeY = CurrentY;
  } else {
    CurrentX = HomeX;
    CurrentY = HomeY;
  }
  // 3-5.
  StartX = HomeX + Element->GetWidth();
  EndX = HomeX;
  StartY = EndY = HomeY;
  if (Fade) Element->SetVisible(TRUE);
  StartAnimation(&PageAnimation);
  gWidgets.TransitionIdle = 0;
}

VOID CPageContainer::OnAnimationProgress(UINT32, double Progress) {
  if (Element == NULL) return;
  if (Fade) {
    Element->SetAlpha((UINT8)((1.0 - Progress) * 255));
    return;
  }
  Element->SetX((INT32)(StartX + (EndX - StartX) * Progress));
  Element->SetY((INT32)(StartY + (EndY - StartY) * Progress));
}

VOID CPageContainer::OnAnimationEnd(UINT32) {
  if (Element != NULL) {
    if (Fade) {
      Element->SetAlpha(255);
      Element->SetVisible(FALSE);
      Fade = FALSE;
    } else {
      Element->SetX(EndX);
      Element->SetY(EndY);
    }
  }
  gWidgets.TransitionIdle = 1;
}
