// The page container: the eight navigation modes over its children, its
// actions along the focus chains, its periodic timer and the slide and fade
// transitions.
#include "WidgetFixture.h"
#include "toolkit/TimerService.h"
#include "toolkit/widgets/PageContainer.h"

namespace {

class PageContainerTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
  }
  // A container with three focusable widgets in the focus chain, under
  // Parent (the log view: not the root page).
  CPageContainer *Page(CElement *Parent, UINT32 Mode) {
    CPageContainer *P = CPageContainer::Create(Parent);
    P->NavigationMode = Mode;
    for (int I = 0; I < 3; I++) {
      Items[I] = CWidget::Create(P->GetChildHost());
      Items[I]->SetFocusable(TRUE);
      Items[I]->RequestFocus();
    }
    return P;
  }
  void Focus(int I) {
    GetGuiManager()->SetFocusElement(Items[I]->GetElement());
    Owner->Events.clear();
  }
  int Focused() {
    CElement *Current = GetInputDispatcher()->GetCurrentElement();
    for (int I = 0; I < 3; I++)
      if (Items[I]->GetElement() == Current) return I;
    return -1;
  }
  CWidget *Items[3] = {};
};

TEST_F(PageContainerTest, EachModeMovesPassesOrDropsTheArrows) {
  enum { Up = 36872, Down = 36873, Left = 36870, Right = 36871, Tab = 36877 };
  struct Case {
    UINT32 Mode;
    int From;
    UINT32 Event;
    int To;             // the focused item afterwards
    UINT32 PassedUp;    // the event the log view got, 0 for none
  } Cases[] = {
      {0, 0, Left, 2, 0},   {0, 2, Right, 0, 0},   {0, 1, Up, 0, 0},     {0, 1, Down, 2, 0},
      {1, 0, Left, 0, Left}, {1, 2, Down, 2, Down}, {1, 1, Right, 2, 0}, {1, 0, Tab, 0, Tab},
      {2, 1, Up, 1, 0},     {2, 1, Down, 1, 0},    {2, 0, Left, 0, Left}, {2, 2, Right, 2, Right},
      {2, 2, Tab, 0, 0},    {2, 0, Tab, 1, 0},
      {3, 1, Up, 1, 0},     {3, 1, Down, 1, Down}, {3, 0, Left, 2, 0},
      {4, 1, Up, 1, Up},    {4, 1, Down, 1, 0},    {4, 2, Right, 0, 0},
      {5, 1, Up, 1, Up},    {5, 1, Down, 1, Down}, {5, 2, Tab, 2, Tab},
      {6, 1, Up, 1, 0},     {6, 1, Down, 1, 0},    {6, 0, Left, 0, 0},   {6, 2, Right, 2, 0}, {6, 0, Right, 1, 0},
      {7, 1, Left, 1, Left}, {7, 1, Right, 1, Right}, {7, 1, 65545, 1, 65545},
  };
  for (const Case &C : Cases) {
    GetGuiManager()->ClearFocusChains();
    CPageContainer *P = Page(Owner->GetElement(), C.Mode);
    Focus(C.From);
    P->GetElement()->PostEvent(C.Event);
    EXPECT_EQ(Focused(), C.To) << "mode " << C.Mode << " from " << C.From << " event " << C.Event;
    std::vector<UINT32> Expected;
    if (C.PassedUp != 0) Expected.push_back(C.PassedUp);
    // A focus move passes its own focus events up; only the navigation counts here.
    std::vector<UINT32> Navigation;
    for (UINT32 E : Owner->Events)
      if (E != 65537 && E != 65538) Navigation.push_back(E);
    EXPECT_EQ(Navigation, Expected) << "mode " << C.Mode << " from " << C.From << " event " << C.Event;
    Owner->GetElement()->RemoveChild(P->GetElement());
  }
}

TEST_F(PageContainerTest, TheRootPageWrapsInModeOne) {
  CPageContainer *P = Page(App->GetElement(), NavigateWrapAtRoot);
  Focus(0);
  P->GetElement()->PostEvent(EventNavigateLeft);
  EXPECT_EQ(Focused(), 2);
  P->GetElement()->PostEvent(EventNavigateDown);
  EXPECT_EQ(Focused(), 0);
}

TEST_F(PageContainerTest, ASearchWithoutAFocusableChildEnds) {
  for (UINT32 Mode : {0u, 2u}) {
    GetGuiManager()->ClearFocusChains();
    CPageContainer *P = Page(Owner->GetElement(), Mode);
    Focus(1);
    Items[0]->SetState(WidgetDisabled);
    Items[2]->SetState(WidgetHidden);
    Items[1]->SetState(WidgetDisabled);
    for (UINT32 Event : {36870u, 36871u, 36877u}) P->GetElement()->PostEvent(Event);
    EXPECT_EQ(Focused(), 1) << "nothing could take the focus";
    Owner->GetElement()->RemoveChild(P->GetElement());
  }
}

TEST_F(PageContainerTest, FocusGainedRecordsTheChildAndMarksIt) {
  CPageContainer *P = Page(Owner->GetElement(), NavigateWrapAtRoot);
  P->GetElement()->SetSelectionMarking(TRUE);
  GetGuiManager()->SetFocusElement(Items[1]->GetElement());
  EXPECT_EQ(P->GetElement()->GetRememberedFocus(), Items[1]->GetElement());
  EXPECT_EQ(gWidgets.LastFocusedElement, P->GetElement());
  EXPECT_EQ(Owner->Events, std::vector<UINT32>{65537});
  EXPECT_TRUE(Items[1]->Selected);
  // Mode 2 records but does not mark.
  CPageContainer *Q = Page(Owner->GetElement(), NavigateHorizontal);
  Q->GetElement()->SetSelectionMarking(TRUE);
  GetGuiManager()->SetFocusElement(Items[0]->GetElement());
  EXPECT_EQ(Q->GetElement()->GetRememberedFocus(), Items[0]->GetElement());
  EXPECT_FALSE(Items[0]->Selected);
  // The root page container ignores events.
  CPageContainer *Root = CPageContainer::Create(nullptr);
  ASSERT_NE(Root, nullptr);
  Root->GetElement()->PostEvent(EventFocusGained);
  EXPECT_EQ(Root->GetElement()->GetRememberedFocus(), nullptr);
  Root->GetElement()->Release();
}

TEST_F(PageContainerTest, ActionsFollowTheFocusChainsAndTheRestGoToTheCallback) {
  CPageContainer *P = Page(Owner->GetElement(), NavigateWrapAtRoot);
  CEventLogView *Ancestor = CEventLogView::Create(P->GetChildHost(), 10, 10);
  Ancestor->HandlesActions = TRUE;
  CWidget *Deep = CWidget::Create(Ancestor->GetElement());
  Deep->SetFocusable(TRUE);
  Deep->RequestFocus();
  Focus(0);
  EXPECT_TRUE(P->HandleAction(ActionLeft));
  EXPECT_EQ(GetInputDispatcher()->GetCurrentElement(), Deep->GetElement()) << "no previous: the last";
  EXPECT_TRUE(P->HandleAction(ActionRight));
  EXPECT_EQ(Focused(), 0) << "no next: the first";
  EXPECT_TRUE(P->HandleAction(ActionTab));
  EXPECT_EQ(Focused(), 1);
  EXPECT_TRUE(P->HandleAction(ActionHome));
  EXPECT_EQ(Focused(), 0);
  Items[2]->SetState(WidgetDisabled);
  EXPECT_TRUE(P->HandleAction(ActionEnd));
  EXPECT_EQ(GetInputDispatcher()->GetCurrentElement(), Deep->GetElement());
  EXPECT_EQ(Ancestor->Actions, std::vector<UINT32>{ActionEnd}) << "the last element's ancestors may scroll";
  // Other actions: the callback's result byte.
  EXPECT_FALSE(P->HandleAction(ActionEnter)) << "no callback";
  P->SetCallback([](UINT64, WIDGET_EVENT *Event, VOID *Extra) EFIAPI -> UINTN {
    *(UINT8 *)Extra = Event->Kind == ActionEnter;
    return 0;
  });
  EXPECT_TRUE(P->HandleAction(ActionEnter));
  EXPECT_FALSE(P->HandleAction(ActionEsc));
}

TEST_F(PageContainerTest, ThePeriodicTimerReportsTicks) {
  CPageContainer *P = CPageContainer::Create(Owner->GetElement());
  P->SetCallback(CallbackLog::Record);
  P->SetCommandId(3);
  CTimerService *Timers = GetTimerService();
  AttributeList L;
  L.Byte(354, 2);
  P->ApplyAttributes(L.Head());
  ASSERT_NE(P->TimerHandle & TIMER_ID_BIT, 0u);
  P->ApplyAttributes(L.Head());
  UINT32 Active = 0;
  for (const CallbackTimer &T : Timers->CallbackTimers) Active += T.Active ? 1 : 0;
  EXPECT_EQ(Active, 1u) << "a second period replaces the timer";
  for (int I = 0; I < 4; I++) Timers->Tick();
  ASSERT_EQ(CallbackLog::Reports().size(), 2u);
  EXPECT_EQ(CallbackLog::Reports()[0].Kind, WidgetEventTimerTick);
  EXPECT_EQ(CallbackLog::Reports()[0].Command, 3u);
  // The element timer's parameter rides along.
  P->OnTimer(77);
  EXPECT_EQ(CallbackLog::Reports().back().Data0, 77u);
  Owner->GetElement()->RemoveChild(P->GetElement());
  for (const CallbackTimer &T : Timers->CallbackTimers) EXPECT_FALSE(T.Active) << "the timer went with the page";
}

TEST_F(PageContainerTest, APageWithoutATimerFreesNoOtherTimer) {
  CTimerService *Timers = GetTimerService();
  struct CTick : CTimerTarget {
    VOID OnPeriodicTimer() override {}
  } Other;
  ASSERT_EQ(Timers->AddCallbackTimer(&Other, 5), TIMER_ID_BIT | 0);
  Timers->ElementTimers[0] = {TRUE, Owner->GetElement(), 5, 5, 0};
  CPageContainer *P = CPageContainer::Create(Owner->GetElement());
  EXPECT_EQ(P->TimerHandle, 0u);
  AttributeList Zero;
  Zero.Byte(354, 0);
  P->ApplyAttributes(Zero.Head());
  EXPECT_EQ(P->TimerHandle, 0u) << "a period of 0 ticks would never fire";
  Owner->GetElement()->RemoveChild(P->GetElement());
  EXPECT_TRUE(Timers->CallbackTimers[0].Active);
  EXPECT_TRUE(Timers->ElementTimers[0].Active);
  Timers->CancelCallbackTimer(TIMER_ID_BIT | 0);
  Timers->ElementTimers[0].Active = FALSE;
}

TEST_F(PageContainerTest, ATransitionSlidesInFromTheRightOfHome) {
  CPageContainer *P = CPageContainer::Create(Owner->GetElement());
  CElement *E = P->GetElement();
  E->SetWidth(400);
  E->SetX(100);
  E->SetY(20);
  P->StartTransition();
  EXPECT_EQ(gWidgets.TransitionIdle, 0);
  EXPECT_EQ(P->HomeX, 100);
  EXPECT_EQ(P->StartX, 500);
  AdvanceMs(200);
  StepAnimations();
  EXPECT_EQ(E->GetX(), (INT32)(500 - 400 * 0.125));
  EXPECT_EQ(E->GetY(), 20);
  AdvanceMs(250);
  StepAnimations();
  EXPECT_EQ(E->GetX(), 100);
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
  // Moved meanwhile, or interrupted: the next one starts from home + width again.
  E->SetX(333);
  P->StartTransition();
  AdvanceMs(100);
  StepAnimations();
  P->StartTransition();
  EXPECT_EQ(P->StartX, 500);
  AdvanceMs(1);
  StepAnimations();
  EXPECT_GT(E->GetX(), 490);
  AdvanceMs(500);
  StepAnimations();
  EXPECT_EQ(E->GetX(), 100);
}

TEST_F(PageContainerTest, AFadeOnlyChangesAlphaAndHidesThePageAtItsEnd) {
  CPageContainer *P = CPageContainer::Create(Owner->GetElement());
  CElement *E = P->GetElement();
  E->SetX(40);
  E->SetVisible(FALSE);
  P->Fade = TRUE;
  P->StartTransition();
  EXPECT_TRUE(E->GetVisible());
  AdvanceMs(200);
  StepAnimations();
  EXPECT_EQ(E->GetAlpha(), (UINT8)((1.0 - 0.125) * 255));
  EXPECT_EQ(E->GetX(), 40);
  AdvanceMs(300);
  StepAnimations();
  EXPECT_FALSE(E->GetVisible());
  EXPECT_EQ(E->GetAlpha(), 255);
  EXPECT_FALSE(P->Fade);
  EXPECT_EQ(E->GetX(), 40);
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
}

TEST_F(PageContainerTest, APageThatDiesMidTransitionLeavesTheToolkitIdle) {
  CPageContainer *P = CPageContainer::Create(Owner->GetElement());
  P->GetElement()->SetWidth(100);
  P->StartTransition();
  EXPECT_EQ(gWidgets.TransitionIdle, 0);
  Owner->GetElement()->RemoveChild(P->GetElement());
  EXPECT_EQ(gWidgets.TransitionIdle, 1);
  AdvanceMs(500);
  StepAnimations();
}

TEST_F(PageContainerTest, AttributesSetTheModeAndTheClipping) {
  CPageContainer *P = CPageContainer::Create(Owner->GetElement());
  AttributeList L;
  L.U32(353, 6).Byte(405, 1);
  P->ApplyAttributes(L.Head());
  EXPECT_EQ(P->NavigationMode, 6u);
  EXPECT_TRUE(P->GetElement()->GetClipChildren());
  EXPECT_TRUE(P->GetInner()->GetClipChildren());
  EXPECT_EQ(P->GetChildHost(), P->GetElement());
  EXPECT_TRUE(P->IsKindOf(&CPageContainerClass));
}

}  // namespace
