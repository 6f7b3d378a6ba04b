// The timed page: its ticks reach the owner until the page is gone (a
// second period included), and its arrow keys cycle the focus round the
// page, ending even where nothing can take it.
#include "WidgetFixture.h"
#include "toolkit/TimerService.h"
#include "toolkit/widgets/TimedPageContainer.h"

namespace {

class TimedPageTest : public ScreenWidgetFixture {
 protected:
  CTimedPageContainer *Make() {
    CTimedPageContainer *P = CTimedPageContainer::Create(App->GetElement());
    Place(P->GetElement(), 0, 0, 400, 300);
    return P;
  }
  // N counts the service's own ticks, the unit of the periods below, so no test waits for real
  // time.
  static void Ticks(int N) {
    for (int I = 0; I < N; I++) GetTimerService()->Tick();
  }
  static size_t ActiveCallbackTimers() {
    size_t N = 0;
    for (const CallbackTimer &T : GetTimerService()->CallbackTimers) N += T.Active;
    return N;
  }
  CWidget *Item(CTimedPageContainer *P) {
    CWidget *W = CWidget::Create(P->GetChildHost());
    Chain(W);
    return W;
  }
};

TEST_F(TimedPageTest, EachPeriodBringsTwoTicksUntilThePageIsGone) {
  CTimedPageContainer *P = Make();
  Reporting(P, 7);
  AttributeList A;
  A.Byte(354, 10);
  P->ApplyAttributes(A.Head());
  // Nine ticks are one short of the period of 10, so the tenth must be the one that brings the
  // first reports.
  Ticks(9);
  EXPECT_TRUE(CallbackLog::Reports().empty());
  Ticks(1);
  ASSERT_EQ(CallbackLog::Reports().size(), 2u) << "the page's own timer and its base's";
  EXPECT_EQ(CallbackLog::Reports()[0].Kind, UINT32(WidgetEventTimerTick));
  EXPECT_EQ(CallbackLog::Reports()[0].Command, 7u);
  EXPECT_FALSE(CallbackLog::Reports()[0].HasExtra);
  Ticks(10);
  EXPECT_EQ(CallbackLog::Reports().size(), 4u);
  App->GetElement()->RemoveChild(P->GetElement());
  EXPECT_EQ(ActiveCallbackTimers(), 0u);
  // Thirty ticks span three more periods, which would add six reports if both timers had lived on.
  // P is not used after the removal above.
  Ticks(30);
  EXPECT_EQ(CallbackLog::Reports().size(), 4u);
}

TEST_F(TimedPageTest, ASecondPeriodReplacesTheTimersAndNoneOutlivesThePage) {
  CTimedPageContainer *P = Make();
  Reporting(P);
  AttributeList First, Second;
  First.Byte(354, 10);
  // With the 10 already set, the page gets three periods in a row and only 5 may run. A leftover 4
  // would bring more reports within the five ticks below.
  Second.Byte(354, 4).Byte(354, 5);
  P->ApplyAttributes(First.Head());
  P->ApplyAttributes(Second.Head());
  EXPECT_EQ(ActiveCallbackTimers(), 2u);
  Ticks(5);
  EXPECT_EQ(CallbackLog::Reports().size(), 2u) << "only the last period runs";
  App->GetElement()->RemoveChild(P->GetElement());
  EXPECT_EQ(ActiveCallbackTimers(), 0u);
  Ticks(20);
  EXPECT_EQ(CallbackLog::Reports().size(), 2u) << "no tick reaches the page once it is gone";
}

TEST_F(TimedPageTest, WithoutACallbackTheTicksAreIgnored) {
  CTimedPageContainer *P = Make();
  AttributeList A;
  A.Byte(354, 1);
  P->ApplyAttributes(A.Head());
  EXPECT_EQ(PageTimerTick(&P->OwnTimerTarget), 0u);
  // With a period of 1 each tick is due, so the empty log comes from the missing callback and not
  // from a timer still waiting.
  Ticks(3);
  EXPECT_TRUE(CallbackLog::Reports().empty());
}

TEST_F(TimedPageTest, ArrowsAndTabCycleTheFocusRoundThePage) {
  CTimedPageContainer *P = Make();
  CWidget *Items[3] = {Item(P), Item(P), Item(P)};
  Focus(Items[0]);
  EXPECT_EQ(P->GetElement()->GetRememberedFocus(), Items[0]->GetElement());
  struct {
    UINT32 Action;
    int Focused;
  } Steps[] = {{ActionUp, 2}, {ActionDown, 0}, {ActionRight, 1}, {ActionTab, 2}, {ActionDown, 0}, {ActionLeft, 2}};
  // The steps run on from one another, starting at item 0: Up wraps back to 2, Down wraps on to 0,
  // Right goes to 1. A changed row therefore shifts those after it.
  for (const auto &S : Steps) {
    Key(S.Action);
    EXPECT_EQ(Focused(), Items[S.Focused]->GetElement()) << S.Action;
  }
  Items[0]->SetState(WidgetDisabled);
  Items[1]->SetState(WidgetDisabled);
  Key(ActionDown);
  EXPECT_EQ(Focused(), Items[2]->GetElement()) << "the only focusable item keeps the focus";
}

TEST_F(TimedPageTest, ASearchWithNothingFocusableEnds) {
  CTimedPageContainer *P = Make();
  CWidget *Only = Item(P);
  Focus(Only);
  Only->SetState(WidgetDisabled);
  // The focus sits on a disabled item and the page has no other. A search that went on until it
  // found a focusable one would hang the test instead of failing it.
  P->OnEvent(EventNavigateDown);
  P->OnEvent(EventNavigateUp);
  EXPECT_EQ(Focused(), Only->GetElement());
}

TEST_F(TimedPageTest, TheMoveAnimationEndsAtTheFinalPlace) {
  CTimedPageContainer *P = Make();
  P->MoveFromX = 0, P->MoveToX = 100, P->MoveFromY = 0, P->MoveToY = 40, P->FinalX = 120, P->FinalY = 50;
  P->Animating = TRUE;
  StartAnimation(&P->Move);
  Animate(200);
  EXPECT_EQ(P->GetElement()->GetX(), 12) << "cubic: (0.5)^3 of the way";
  EXPECT_EQ(P->GetElement()->GetY(), 5);
  // A further 300 runs past the end, since half way at 200 means 400 in all. The page stops at the
  // final place, 120 and 50, not at the move's own 100 and 40.
  Animate(300);
  EXPECT_EQ(P->GetElement()->GetX(), 120);
  EXPECT_EQ(P->GetElement()->GetY(), 50);
  EXPECT_FALSE(P->Animating);
}

}  // namespace
