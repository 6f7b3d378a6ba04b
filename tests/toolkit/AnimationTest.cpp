// The toolkit's clock, the animation manager with its records and easing
// curves, and the timer service's 100 ms tick.
#include "ToolkitFixture.h"
#include "core/Clock.h"
#include "toolkit/Animation.h"
#include "toolkit/Clock.h"
#include "toolkit/TimerService.h"

namespace {

void AdvanceMs(uint64_t Ms) { host::AdvanceTime(Ms * 10000); }

// Records what the manager reports about one record.
class CRecorded : public CAnimationRecord {
 public:
  VOID OnAnimationProgress(CAnimationRecord *, double P) override { Seen.push_back("p" + Round(P)); }
  VOID OnAnimationEnd(CAnimationRecord *) override { Seen.push_back("end"); }
  VOID OnAnimationRepeat(CAnimationRecord *) override { Seen.push_back("repeat"); }
  VOID OnAnimationCue(CAnimationRecord *, UINT32 Index) override { Seen.push_back("cue" + std::to_string(Index)); }
  static std::string Round(double P) {
    char Text[16];
    snprintf(Text, sizeof Text, "%.2f", P);
    return Text;
  }
  std::vector<std::string> Seen;
};

class CTarget : public CAnimationTarget {
 public:
  VOID OnAnimationStart(UINT32 Id) override { Seen.push_back("start " + std::to_string(Id)); }
  VOID OnAnimationEnd(UINT32 Id) override { Seen.push_back("end " + std::to_string(Id)); }
  VOID OnAnimationProgress(UINT32, double P) override { Seen.push_back(CRecorded::Round(P)); }
  std::vector<std::string> Seen;
};

class AnimationTest : public ToolkitFixture {
 protected:
  // The counter's frequency is measured across a 1 ms stall on first use;
  // measuring it here keeps that millisecond out of the timed runs.
  void SetUp() override {
    ToolkitFixture::SetUp();
    TscFrequency();
  }
  // One animation pass, as the main loop runs it when requested.
  void Step() { GetAnimationManager()->StepAnimations(); }
};

TEST_F(AnimationTest, CounterReadingsConvertToMillisecondsAndNanoseconds) {
  UINT64 F = TscFrequency();
  EXPECT_EQ(F, host::kTscHz);
  struct {
    UINT64 Tsc, Ms, Ns;
  } Cases[] = {
      {F, 1000, 1000000000ULL},
      {F / 2, 500, 500000000ULL},
      {F * 10 + F / 1000, 10001, 10001000000ULL},
      // A remainder above 2^33 is shifted before it is multiplied.
      {F - 1, 999, 999999999ULL},
      {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL / F * 1000 + (0xFFFFFFFFFFFFFFFFULL % F) * 1000 / F, 0},
  };
  for (auto &C : Cases) {
    EXPECT_EQ(TscToMilliseconds(C.Tsc), C.Ms) << C.Tsc;
    if (C.Ns != 0) {
      EXPECT_EQ(TscToNanoseconds(C.Tsc), C.Ns) << C.Tsc;
    }
  }
}

TEST_F(AnimationTest, ARunReportsItsProgressAndEndsAtOne) {
  CRecorded R;
  R.Duration = 300;
  StartAnimation(&R);
  EXPECT_TRUE(GetGuiManager()->AnimateRequested);
  EXPECT_GE(R.TableIndex, 0);
  AdvanceMs(150);
  Step();
  AdvanceMs(150);
  Step();
  EXPECT_EQ(R.Seen, (std::vector<std::string>{"p0.50", "p1.00", "end"}));
  EXPECT_FALSE(R.Running);
  EXPECT_FALSE(GetAnimationManager()->Active);
  // A stopped record keeps its slot; a new start reuses it.
  INT32 Slot = R.TableIndex;
  StartAnimation(&R);
  EXPECT_EQ(R.TableIndex, Slot);
}

TEST_F(AnimationTest, AutoReverseRunsBackAndRepeatStartsAgain) {
  CRecorded Back, Again;
  Back.Duration = Again.Duration = 100;
  Back.AutoReverse = TRUE;
  Again.Repeat = TRUE;
  StartAnimation(&Back);
  StartAnimation(&Again);
  AdvanceMs(100);
  Step();
  AdvanceMs(25);
  Step();
  AdvanceMs(75);
  Step();
  EXPECT_EQ(Back.Seen, (std::vector<std::string>{"p1.00", "end", "repeat", "p0.75", "p0.00", "end", "repeat"}));
  EXPECT_EQ(Again.Seen, (std::vector<std::string>{"p1.00", "end", "p0.25", "p1.00", "end"}));
  EXPECT_TRUE(Back.Running && Again.Running);
  EXPECT_TRUE(GetAnimationManager()->Active);
}

TEST_F(AnimationTest, APauseIsNotCountedAndDelayAndCuesWaitForTheirTime) {
  CRecorded R;
  R.Duration = 200;
  R.Delay = 100;
  R.Cues[1] = 150;
  StartAnimation(&R);
  AdvanceMs(50);
  Step();  // still in the delay: nothing reported
  EXPECT_TRUE(R.Seen.empty());
  AdvanceMs(100);
  Step();
  EXPECT_EQ(R.Seen, (std::vector<std::string>{"cue1", "p0.25"}));
  StopAnimation(&R);
  AdvanceMs(10);
  Step();  // found stopped: the pause starts here
  AdvanceMs(2000);
  R.Running = TRUE;
  Step();
  // The pause counts from the step that found the record stopped (10 ms
  // after the stop); the 2 s after it are not counted, and the cue came once.
  EXPECT_EQ(R.Seen.back(), "p0.30");
  EXPECT_EQ(std::count(R.Seen.begin(), R.Seen.end(), "cue1"), 1);
}

TEST_F(AnimationTest, TheRecordEasesItsProgressForItsTarget) {
  struct {
    AnimationEasing Easing;
    const char *Half;
  } Cases[] = {{EaseLinear, "0.50"}, {EaseOutQuad, "0.75"}, {EaseInCubic, "0.12"}};
  for (auto &C : Cases) {
    CTarget T;
    CAnimationRecord R;
    R.Duration = 100;
    R.Easing = C.Easing;
    R.Target = &T;
    R.Id = 9;
    StartAnimation(&R);
    AdvanceMs(50);
    Step();
    AdvanceMs(50);
    Step();
    EXPECT_EQ(T.Seen, (std::vector<std::string>{"start 9", C.Half, "1.00", "end 9"}));
  }
}

TEST_F(AnimationTest, ARecordThatDiesLeavesTheTableAndAFullTableRunsNothing) {
  auto *R = new CRecorded();
  R->Duration = 100;
  StartAnimation(R);
  INT32 Slot = R->TableIndex;
  delete R;
  EXPECT_EQ(GetAnimationManager()->Slots[Slot], nullptr);
  Step();
  std::vector<std::unique_ptr<CAnimationRecord>> Many;
  for (int I = 0; I < ANIMATION_SLOTS; I++) {
    Many.push_back(std::make_unique<CAnimationRecord>());
    StartAnimation(Many.back().get());
    ASSERT_EQ(Many.back()->TableIndex, I);
  }
  CRecorded Extra;
  StartAnimation(&Extra);
  EXPECT_EQ(Extra.TableIndex, -1);
}

class CTickCounter : public CTimerTarget {
 public:
  VOID OnPeriodicTimer() override { Fired.push_back(ToolkitNowMs() - Origin); }
  UINT64 Origin = 0;
  std::vector<UINT64> Fired;
};

class CTimedView : public CView {
 public:
  static CTimedView *Create(CElement *Parent) {
    CTimedView *V = new CTimedView();
    return Finish(V, V->Construct(Parent));
  }
  VOID OnTimer(UINT32 Param) override { Params.push_back(Param); }
  std::vector<UINT32> Params;
};

TEST_F(AnimationTest, TheTimerServiceTicksEveryHundredMillisecondsThroughTheLoop) {
  CTimerService *T = GetTimerService();
  CGuiManager *Gui = GetGuiManager();
  ASSERT_NE(T->TimerIndex, GUI_NO_SLOT);
  EXPECT_EQ(Gui->Timers[T->TimerIndex].PeriodMs, 100);
  CTickCounter Counter;
  Counter.Origin = ToolkitNowMs();
  UINT32 Id = T->AddCallbackTimer(&Counter, 10);
  EXPECT_EQ(Id, TIMER_ID_BIT);
  CApplicationView *App = BuildScreen();
  CTimedView *Page = CTimedView::Create(App->GetElement());
  T->ElementTimers[3] = {TRUE, Page->GetElement(), 5, 5, 42};
  for (int I = 0; I < 25; I++) {
    AdvanceMs(100);
    Gui->FireTimers();
  }
  EXPECT_EQ(Counter.Fired, (std::vector<UINT64>{1000, 2000}));
  EXPECT_EQ(Page->Params, (std::vector<UINT32>{42, 42, 42, 42, 42}));
  // A page that goes away leaves its timer without an element.
  App->GetElement()->RemoveChild(Page->GetElement());
  EXPECT_EQ(T->ElementTimers[3].Element, nullptr);
  T->Tick();
  T->CancelCallbackTimer(Id);
  EXPECT_FALSE(T->CallbackTimers[0].Active);
}

TEST_F(AnimationTest, CallbackTimerIdsStayInsideTheTable) {
  CTimerService *T = GetTimerService();
  CTickCounter Counter;
  for (UINT32 I = 0; I < TIMER_SERVICE_SLOTS; I++) EXPECT_EQ(T->AddCallbackTimer(&Counter, 1), I | TIMER_ID_BIT);
  EXPECT_EQ(T->AddCallbackTimer(&Counter, 1), TIMER_NO_ID);
  EXPECT_EQ(T->AddCallbackTimer(nullptr, 1), TIMER_NO_ID);
  // Ids without the bit, past the table or all ones name no timer.
  for (UINT32 Bad : {0u, 5u, TIMER_ID_BIT | TIMER_SERVICE_SLOTS, TIMER_NO_ID}) {
    EXPECT_EQ(T->FindCallbackTimer(Bad), nullptr) << Bad;
    T->CancelCallbackTimer(Bad);
  }
  for (UINT32 I = 0; I < TIMER_SERVICE_SLOTS; I++) EXPECT_TRUE(T->CallbackTimers[I].Active);
  T->CancelCallbackTimer(TIMER_ID_BIT | 63);
  EXPECT_FALSE(T->CallbackTimers[63].Active);
  EXPECT_EQ(T->AddCallbackTimer(&Counter, 1), TIMER_ID_BIT | 63);
}

}  // namespace
