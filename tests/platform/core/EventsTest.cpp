/*
 * Exercises events, timers, task priority levels (TPL), waits and the watchdog against a virtual
 * clock that moves only when a test stalls, waits or advances it. Events made with Make call
 * Record, which writes a Hit with name, time and TPL into the shared gHits list; tests compare
 * that list with the expected order and times. Host callbacks and the trace log show what happened
 * outside the notifies. A boot that ends, by reset, halt, time limit or stop request, arrives as a
 * BootEnded exception, so those tests catch it and then examine the state left behind.
 */
#include "core/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace {

constexpr uint64_t kMs = 10000;  // 100 ns units per millisecond

// One notify call as it was seen from inside: the probe's name, the virtual time and the TPL it
// ran at.
struct Hit {
  std::string Name;
  uint64_t Time;
  EFI_TPL Tpl;
};
// Global because a notify function gets nothing but its event and context. Tests that use it start
// from an empty list.
std::vector<Hit> gHits;

// A notify context: records each call, then runs an optional action.
struct Probe {
  std::string Name;
  // May be empty. Set, it runs inside the notify at the notify's TPL and gets the event, so a
  // probe can close or signal itself.
  std::function<void(EFI_EVENT)> Then;
};

// The hit is stored before the action runs, so anything the action triggers appears after it in
// gHits.
VOID EFIAPI Record(EFI_EVENT Event, VOID *Context) {
  auto *P = (Probe *)Context;
  gHits.push_back({P->Name, host::Now100ns(), host::CurrentTpl()});
  if (P->Then) P->Then(Event);
}

constexpr EFI_GUID kTestGroup = {0x1B0F3C52, 0x77A1, 0x4E0C, {0x9D, 0x11, 0x5A, 0x3E, 0x21, 0x64, 0x0B, 0xC7}};

// Supplies a fresh machine per test, with its clock at zero, and helpers to create events and read
// the hits back.
class EventsTest : public ::testing::Test {
 protected:
  EventsTest() { gHits.clear(); }

  host::Machine M{host::MachineConfig{}};
  EFI_BOOT_SERVICES *Bs = M.BootServices();

  // Without a probe the event has no notify function. With one, the event keeps the bare pointer
  // as its context, so the probe must live as long as the event can still be notified.
  EFI_EVENT Make(uint32_t Type, EFI_TPL Tpl = TPL_CALLBACK, Probe *P = nullptr, const EFI_GUID *Group = nullptr) {
    EFI_EVENT E = nullptr;
    EXPECT_EQ(Bs->CreateEventEx(Type, Tpl, P ? Record : nullptr, P, Group, &E), EFI_SUCCESS);
    return E;
  }

  // The hits reduced to their names in call order, for tests where the order matters.
  static std::vector<std::string> Names() {
    std::vector<std::string> Out;
    for (const Hit &H : gHits) Out.push_back(H.Name);
    return Out;
  }
  static std::vector<uint64_t> Times() {
    std::vector<uint64_t> Out;
    for (const Hit &H : gHits) Out.push_back(H.Time);
    return Out;
  }
  using Strings = std::vector<std::string>;
  using Ticks = std::vector<uint64_t>;
};

TEST_F(EventsTest, CreateEventChecksTypeTplAndNotify) {
  // A notify TPL must lie strictly between TPL_APPLICATION and TPL_HIGH_LEVEL, so TPL_HIGH_LEVEL -
  // 1 passes and both ends fail. The low type bits are valid as part of the two predefined signal
  // types, not on their own or with EVT_TIMER. Wait and signal notifies exclude each other, and
  // either one needs a function.
  struct Case {
    uint32_t Type;
    EFI_TPL Tpl;
    bool WithNotify;
    EFI_STATUS Expected;
  } Cases[] = {
      {0, 0, false, EFI_SUCCESS},
      {EVT_TIMER, 0, false, EFI_SUCCESS},  // the TPL is ignored without a notify
      {EVT_NOTIFY_SIGNAL, TPL_CALLBACK, true, EFI_SUCCESS},
      {EVT_NOTIFY_WAIT, TPL_NOTIFY, true, EFI_SUCCESS},
      {EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_HIGH_LEVEL - 1, true, EFI_SUCCESS},
      {EVT_TIMER | EVT_NOTIFY_WAIT, TPL_CALLBACK, true, EFI_SUCCESS},
      {EVT_RUNTIME | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, true, EFI_SUCCESS},
      {EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, true, EFI_SUCCESS},
      {EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE, TPL_NOTIFY, true, EFI_SUCCESS},
      {EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, true, EFI_INVALID_PARAMETER},
      {EVT_NOTIFY_SIGNAL, TPL_CALLBACK, false, EFI_INVALID_PARAMETER},
      {EVT_NOTIFY_WAIT, TPL_CALLBACK, false, EFI_INVALID_PARAMETER},
      {EVT_NOTIFY_SIGNAL, TPL_APPLICATION, true, EFI_INVALID_PARAMETER},
      {EVT_NOTIFY_SIGNAL, TPL_HIGH_LEVEL, true, EFI_INVALID_PARAMETER},
      {EVT_NOTIFY_SIGNAL, 0, true, EFI_INVALID_PARAMETER},
      {0x00000004, 0, false, EFI_INVALID_PARAMETER},
      {EVT_TIMER | 0x00000001, 0, false, EFI_INVALID_PARAMETER},
  };
  Probe P{"p", nullptr};
  for (const Case &C : Cases) {
    EFI_EVENT E = nullptr;
    EFI_STATUS Status = Bs->CreateEvent(C.Type, C.Tpl, C.WithNotify ? Record : nullptr, &P, &E);
    EXPECT_EQ(Status, C.Expected) << std::hex << C.Type << " tpl " << C.Tpl;
    if (Status == EFI_SUCCESS) {
      // Closing each created event keeps the live count at zero, which the last line of the test
      // relies on to show that refused calls left nothing behind.
      EXPECT_EQ(Bs->CloseEvent(E), EFI_SUCCESS);
    }
  }
  // There is nowhere to store the new event, so the call is refused even though type 0 is valid.
  EXPECT_EQ(Bs->CreateEvent(0, 0, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EFI_EVENT E = nullptr;
  // These types name their own group.
  EXPECT_EQ(Bs->CreateEventEx(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_CALLBACK, Record, &P, &kTestGroup, &E),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(host::LiveEventCount(), 0u);
}

TEST_F(EventsTest, RelativeTimerFiresAtItsDueTime) {
  Probe P{"t", nullptr};
  EFI_EVENT T = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &P);
  ASSERT_EQ(Bs->SetTimer(T, TimerRelative, 5 * kMs), EFI_SUCCESS);
  EXPECT_EQ(host::NextTimerDue100ns(), 5 * kMs);
  // Stall counts microseconds and the timers count 100 ns units. 4000 is 4 ms, short of the 5 ms
  // due time, and the next 2000 crosses it. The notify sees 5 ms, its due time, and not the 6 ms
  // at which the stall ends.
  Bs->Stall(4000);
  EXPECT_TRUE(gHits.empty());
  Bs->Stall(2000);
  EXPECT_EQ(Times(), Ticks{5 * kMs});
  EXPECT_EQ(gHits[0].Tpl, (EFI_TPL)TPL_CALLBACK);
  EXPECT_EQ(host::Now100ns(), 6 * kMs);
  Bs->Stall(100000);
  EXPECT_EQ(gHits.size(), 1u);  // once only
  // UINT64_MAX means that no timer is armed.
  EXPECT_EQ(host::NextTimerDue100ns(), UINT64_MAX);
}

TEST_F(EventsTest, PeriodicTimerRearmsUntilCancelled) {
  Probe P{"p", nullptr};
  EFI_EVENT T = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &P);
  ASSERT_EQ(Bs->SetTimer(T, TimerPeriodic, 10 * kMs), EFI_SUCCESS);
  // 35 ms covers the due times 10, 20 and 30 ms. The timer stays armed for 40 ms until the cancel.
  Bs->Stall(35000);
  EXPECT_EQ(Times(), (Ticks{10 * kMs, 20 * kMs, 30 * kMs}));
  ASSERT_EQ(Bs->SetTimer(T, TimerCancel, 0), EFI_SUCCESS);
  Bs->Stall(100000);
  EXPECT_EQ(gHits.size(), 3u);
}

TEST_F(EventsTest, ZeroTriggerMeansEveryTickOrTheNextOne) {
  Probe P{"p", nullptr}, R{"r", nullptr};
  EFI_EVENT Periodic = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &P);
  EFI_EVENT Relative = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &R);
  ASSERT_EQ(Bs->SetTimer(Periodic, TimerPeriodic, 0), EFI_SUCCESS);
  ASSERT_EQ(Bs->SetTimer(Relative, TimerRelative, 0), EFI_SUCCESS);
  // The tick is in 100 ns units, so dividing by 10 gives the microseconds Stall expects. Over
  // three ticks the periodic timer fires three times and the relative one once, at the first tick,
  // after the periodic one that was armed before it.
  Bs->Stall(3 * host::kTimerTick100ns / 10);
  EXPECT_EQ(Names(), (Strings{"p", "r", "p", "p"}));
  EXPECT_EQ(Times(), (Ticks{host::kTimerTick100ns, host::kTimerTick100ns, 2 * host::kTimerTick100ns,
                            3 * host::kTimerTick100ns}));
}

TEST_F(EventsTest, TimersFireInDueOrderThenArmingOrder) {
  Probe A{"a", nullptr}, B{"b", nullptr}, C{"c", nullptr}, D{"d", nullptr};
  EFI_EVENT Ea = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &A);
  EFI_EVENT Eb = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &B);
  EFI_EVENT Ec = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &C);
  EFI_EVENT Ed = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &D);
  Bs->SetTimer(Ea, TimerRelative, 30 * kMs);
  Bs->SetTimer(Eb, TimerRelative, 10 * kMs);
  // d is armed before c although its event was created later. Both are due at 20 ms, so the arming
  // order decides and d comes first.
  Bs->SetTimer(Ed, TimerRelative, 20 * kMs);
  Bs->SetTimer(Ec, TimerRelative, 20 * kMs);
  Bs->Stall(50000);
  EXPECT_EQ(Names(), (Strings{"b", "d", "c", "a"}));
  EXPECT_EQ(Times(), (Ticks{10 * kMs, 20 * kMs, 20 * kMs, 30 * kMs}));
}

TEST_F(EventsTest, SetTimerAgainRestartsIt) {
  Probe P{"p", nullptr};
  EFI_EVENT T = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &P);
  Bs->SetTimer(T, TimerRelative, 5 * kMs);
  Bs->Stall(3000);
  // The clock stands at 3 ms, so the new due time is 3 + 5 = 8 ms. The old one at 5 ms is dropped
  // and does not fire.
  Bs->SetTimer(T, TimerRelative, 5 * kMs);
  Bs->Stall(20000);
  EXPECT_EQ(Times(), Ticks{8 * kMs});
}

TEST_F(EventsTest, SetTimerRejectsWhatIsNotATimer) {
  EFI_EVENT Plain = Make(0);
  EFI_EVENT T = Make(EVT_TIMER);
  EXPECT_EQ(Bs->SetTimer(Plain, TimerRelative, kMs), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->SetTimer(nullptr, TimerRelative, kMs), EFI_INVALID_PARAMETER);
  // Cast in the call itself: an enum variable holding such a value trips the
  // undefined-behaviour sanitizer before the service sees it.
  EXPECT_EQ(Bs->SetTimer(T, static_cast<EFI_TIMER_DELAY>(3), kMs), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->SetTimer(T, static_cast<EFI_TIMER_DELAY>(0x80000000U), kMs), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->SetTimer(T, TimerCancel, 0), EFI_SUCCESS);  // cancelling an idle timer is fine
  // Closing makes the handle unknown, so the timer call that follows is refused like the one with
  // null.
  Bs->CloseEvent(T);
  EXPECT_EQ(Bs->SetTimer(T, TimerRelative, kMs), EFI_INVALID_PARAMETER);
}

TEST_F(EventsTest, NotifiesWaitForTheTplAndRunHighestFirst) {
  Probe C1{"c1", nullptr}, C2{"c2", nullptr}, N{"n", nullptr}, H{"h", nullptr};
  EFI_EVENT Ec1 = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &C1);
  EFI_EVENT Ec2 = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &C2);
  EFI_EVENT En = Make(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &N);
  EFI_EVENT Eh = Make(EVT_NOTIFY_SIGNAL, TPL_HIGH_LEVEL - 1, &H);

  // RaiseTPL returns the level before the call, which is what the caller later hands to
  // RestoreTPL.
  EXPECT_EQ(Bs->RaiseTPL(TPL_NOTIFY), (EFI_TPL)TPL_APPLICATION);
  Bs->SignalEvent(Ec1);
  Bs->SignalEvent(En);
  Bs->SignalEvent(Ec2);
  Bs->SignalEvent(Ec1);  // already pending: still one notify
  Bs->SignalEvent(Eh);   // above the current TPL: runs at once
  EXPECT_EQ(Names(), Strings{"h"});
  // n, c1 and c2 are waiting. c1 was signalled twice but is queued once, so the count is three and
  // not four.
  EXPECT_EQ(host::PendingNotifyCount(), 3u);

  // The queue is emptied from the highest level down, and within one level in the order of
  // signalling: n first, then c1 and c2. Each runs at its own TPL before the level settles at
  // TPL_APPLICATION.
  Bs->RestoreTPL(TPL_APPLICATION);
  EXPECT_EQ(Names(), (Strings{"h", "n", "c1", "c2"}));
  std::vector<EFI_TPL> Levels;
  for (const Hit &X : gHits) Levels.push_back(X.Tpl);
  EXPECT_EQ(Levels, (std::vector<EFI_TPL>{TPL_HIGH_LEVEL - 1, TPL_NOTIFY, TPL_CALLBACK, TPL_CALLBACK}));
  EXPECT_EQ(host::CurrentTpl(), (EFI_TPL)TPL_APPLICATION);
  EXPECT_EQ(host::PendingNotifyCount(), 0u);
}

TEST_F(EventsTest, RestoringToAnIntermediateLevelRunsOnlyWhatIsAbove) {
  Probe C{"c", nullptr}, N{"n", nullptr};
  EFI_EVENT Ec = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &C);
  EFI_EVENT En = Make(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &N);
  EFI_TPL Old = Bs->RaiseTPL(TPL_CALLBACK);
  // Mid receives TPL_CALLBACK, the level before this raise.
  EFI_TPL Mid = Bs->RaiseTPL(TPL_HIGH_LEVEL);
  Bs->SignalEvent(Ec);
  Bs->SignalEvent(En);
  // A notify runs when its level is above the current one. n at TPL_NOTIFY qualifies, while c sits
  // exactly at TPL_CALLBACK and has to wait for the next restore.
  Bs->RestoreTPL(Mid);
  EXPECT_EQ(Names(), Strings{"n"});
  Bs->RestoreTPL(Old);
  EXPECT_EQ(Names(), (Strings{"n", "c"}));
}

TEST_F(EventsTest, CallbackMayDropToApplicationOnPurpose) {
  // As a progress timer does to run one turn of a modal loop that waits.
  EFI_EVENT Wake = Make(EVT_TIMER);
  // Preset to values the wait cannot leave behind on success, so the checks at the end prove that
  // the wait inside the notify really ran.
  EFI_STATUS WaitStatus = EFI_NOT_STARTED;
  uint64_t WaitEnd = 0;
  Probe B{"b", nullptr};
  Probe A{"a", [&](EFI_EVENT) {
            // WaitForEvent works at TPL_APPLICATION only, so the notify has to come down before it
            // can wait. This call also runs what was queued at higher levels, here b.
            Bs->RestoreTPL(TPL_APPLICATION);
            gHits.push_back({"a lowered", host::Now100ns(), host::CurrentTpl()});
            Bs->SetTimer(Wake, TimerRelative, 5 * kMs);
            UINTN Index = 99;
            WaitStatus = Bs->WaitForEvent(1, &Wake, &Index);
            WaitEnd = host::Now100ns();
            // Goes back up to the level the notify was entered at, so the dispatcher finds the TPL
            // as it left it.
            EXPECT_EQ(Bs->RaiseTPL(TPL_CALLBACK), (EFI_TPL)TPL_APPLICATION);
          }};
  EFI_EVENT Ea = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &A);
  EFI_EVENT Eb = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &B);

  EFI_TPL Old = Bs->RaiseTPL(TPL_CALLBACK);
  Bs->SignalEvent(Ea);
  Bs->SignalEvent(Eb);
  // a and b are both pending at TPL_CALLBACK here. This restore starts a, the first one signalled,
  // and b is still queued when a begins.
  Bs->RestoreTPL(Old);

  // b was queued behind a and runs inside a's RestoreTPL, at its own level.
  EXPECT_EQ(Names(), (Strings{"a", "b", "a lowered"}));
  EXPECT_EQ(gHits[1].Tpl, (EFI_TPL)TPL_CALLBACK);
  EXPECT_EQ(gHits[2].Tpl, (EFI_TPL)TPL_APPLICATION);
  EXPECT_EQ(WaitStatus, EFI_SUCCESS);
  EXPECT_EQ(WaitEnd, 5 * kMs);
  EXPECT_EQ(host::CurrentTpl(), (EFI_TPL)TPL_APPLICATION);
  EXPECT_TRUE(host::TraceLinesOfKind("bug").empty());
}

TEST_F(EventsTest, TplMisuseIsTracedAndSurvived) {
  EXPECT_EQ(Bs->RaiseTPL(TPL_NOTIFY), (EFI_TPL)TPL_APPLICATION);
  // The refused call still returns the current level, and the level does not change.
  EXPECT_EQ(Bs->RaiseTPL(TPL_CALLBACK), (EFI_TPL)TPL_NOTIFY);  // a lowering raise is refused
  EXPECT_EQ(host::CurrentTpl(), (EFI_TPL)TPL_NOTIFY);
  Bs->RestoreTPL(TPL_HIGH_LEVEL);  // a raising restore is taken as asked
  EXPECT_EQ(host::CurrentTpl(), (EFI_TPL)TPL_HIGH_LEVEL);
  Bs->RestoreTPL(TPL_APPLICATION);
  EXPECT_EQ(host::CurrentTpl(), (EFI_TPL)TPL_APPLICATION);
  // A level below TPL_APPLICATION leaves the machine at TPL_APPLICATION.
  Bs->RestoreTPL(0);
  EXPECT_EQ(host::CurrentTpl(), (EFI_TPL)TPL_APPLICATION);
  // One line for the lowering raise, one for the raising restore and one for the restore to 0. The
  // restore from TPL_HIGH_LEVEL to TPL_APPLICATION is proper use and adds none.
  EXPECT_EQ(host::TraceLinesOfKind("bug").size(), 3u);
}

TEST_F(EventsTest, SignallingOneMemberSignalsTheWholeGroup) {
  Probe A{"a", nullptr}, B{"b", nullptr}, X{"x", nullptr};
  EFI_EVENT Ea = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &A, &kTestGroup);
  // A member without a notify still gets the signal, which CheckEvent can then see. It also counts
  // in events=3, together with a and b.
  EFI_EVENT Ew = Make(0, 0, nullptr, &kTestGroup);
  EFI_EVENT Eb = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &B, &kTestGroup);
  // Belongs to no group, so x must not appear among the hits.
  Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &X);

  ASSERT_EQ(Bs->SignalEvent(Eb), EFI_SUCCESS);
  EXPECT_EQ(Names(), (Strings{"a", "b"}));
  EXPECT_EQ(Bs->CheckEvent(Ew), EFI_SUCCESS);
  std::vector<std::string> Lines = host::TraceLinesOfKind("signal");
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NE(Lines[0].find(host::GuidToText(kTestGroup) + " events=3"), std::string::npos) << Lines[0];

  // A closed member leaves the group.
  Bs->CloseEvent(Ea);
  gHits.clear();
  Bs->SignalEvent(Eb);
  EXPECT_EQ(Names(), Strings{"b"});
}

TEST_F(EventsTest, ExitBootServicesTypeJoinsItsGroup) {
  EFI_GUID Ebs = EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;
  EFI_GUID Rtb = EFI_EVENT_GROUP_READY_TO_BOOT;
  Probe A{"by type", nullptr}, B{"by guid", nullptr}, R{"ready", nullptr};
  Make(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, &A);
  Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &B, &Ebs);
  EFI_EVENT Ready = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &R, &Rtb);

  // The return value is the number of members reached: the event that joined through its type and
  // the one that named the group's GUID.
  EXPECT_EQ(host::SignalEventGroup(Ebs), 2u);
  EXPECT_EQ(Names(), (Strings{"by type", "by guid"}));
  // Signalling one event that belongs to a group is traced as a signal of the group, which makes
  // this the second trace line.
  Bs->SignalEvent(Ready);
  EXPECT_EQ(Names(), (Strings{"by type", "by guid", "ready"}));
  std::vector<std::string> Lines = host::TraceLinesOfKind("signal");
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_NE(Lines[0].find("(ExitBootServices) events=2"), std::string::npos) << Lines[0];
  EXPECT_NE(Lines[1].find("(ReadyToBoot) events=1"), std::string::npos) << Lines[1];
}

TEST_F(EventsTest, CloseEventRefusesUnknownHandlesAndNeverAliases) {
  int OnStack = 0;
  EFI_EVENT E = Make(0);
  EXPECT_EQ(Bs->CloseEvent(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CloseEvent(&OnStack), EFI_INVALID_PARAMETER);
  // One byte past a live handle. The lookup must match handles exactly and must not treat any near
  // address as an event.
  EXPECT_EQ(Bs->CloseEvent((EFI_EVENT)((UINT8 *)E + 1)), EFI_INVALID_PARAMETER);
  ASSERT_EQ(Bs->CloseEvent(E), EFI_SUCCESS);
  // Created straight after the close, when reusing the old handle value would be most likely. A
  // stale handle must stay refused and never reach the new event.
  EFI_EVENT Newer = Make(0);
  EXPECT_NE(Newer, E);
  EXPECT_EQ(Bs->CloseEvent(E), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->SignalEvent(E), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CheckEvent(E), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(host::IsLiveEvent(Newer));
  EXPECT_EQ(host::LiveEventCount(), 1u);
}

TEST_F(EventsTest, EventMayCloseItselfFromItsNotify) {
  int Calls = 0;
  // The count goes up before the test, so the second notify closes the event. A 10 ms stall would
  // allow ten calls of the 1 ms timer, and two are expected.
  Probe P{"p", [&](EFI_EVENT Self) {
            if (++Calls == 2) {
              EXPECT_EQ(Bs->CloseEvent(Self), EFI_SUCCESS);
            }
          }};
  EFI_EVENT T = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &P);
  Bs->SetTimer(T, TimerPeriodic, kMs);
  Bs->Stall(10000);
  EXPECT_EQ(Calls, 2);
  EXPECT_FALSE(host::IsLiveEvent(T));
  // The close also takes the timer away. The dispatcher must not arm the periodic timer again
  // after its notify has closed the event.
  EXPECT_EQ(host::NextTimerDue100ns(), UINT64_MAX);
  EXPECT_EQ(host::LiveEventCount(), 0u);
}

TEST_F(EventsTest, ClosingDropsThePendingNotifyAndTheTimer) {
  Probe P{"p", nullptr}, T{"t", nullptr};
  EFI_EVENT E = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &P);
  EFI_EVENT Timer = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &T);
  Bs->SetTimer(Timer, TimerRelative, kMs);
  // Raised so that the signalled notify stays queued and can be dropped by the close. At
  // TPL_APPLICATION it would run at once.
  EFI_TPL Old = Bs->RaiseTPL(TPL_NOTIFY);
  Bs->SignalEvent(E);
  EXPECT_EQ(host::PendingNotifyCount(), 1u);
  Bs->CloseEvent(E);
  Bs->CloseEvent(Timer);
  EXPECT_EQ(host::PendingNotifyCount(), 0u);
  Bs->RestoreTPL(Old);
  // Passes the 1 ms due time of the closed timer, to show that it no longer fires.
  Bs->Stall(5000);
  EXPECT_TRUE(gHits.empty());
}

TEST_F(EventsTest, CheckEventLetsAWaitNotifySignalItself) {
  int Polls = 0;
  Probe P{"poll", [&](EFI_EVENT Self) {
            // Signals on the third poll only, so the results are not ready, not ready, success,
            // and not ready again on the fourth.
            if (++Polls == 3) Bs->SignalEvent(Self);
          }};
  EFI_EVENT W = Make(EVT_NOTIFY_WAIT, TPL_NOTIFY, &P);
  // CheckEvent on an unsignalled wait event runs its notify and then looks at the signal once
  // more. That is how the poll can make the same call succeed.
  EXPECT_EQ(Bs->CheckEvent(W), EFI_NOT_READY);
  EXPECT_EQ(Bs->CheckEvent(W), EFI_NOT_READY);
  EXPECT_EQ(Bs->CheckEvent(W), EFI_SUCCESS);
  EXPECT_EQ(Bs->CheckEvent(W), EFI_NOT_READY);  // CheckEvent cleared the signal
  EXPECT_EQ(Polls, 4);
  EXPECT_EQ(gHits[0].Tpl, (EFI_TPL)TPL_NOTIFY);

  // Above the notify's level the poll stays queued.
  EFI_TPL Old = Bs->RaiseTPL(TPL_HIGH_LEVEL);
  EXPECT_EQ(Bs->CheckEvent(W), EFI_NOT_READY);
  EXPECT_EQ(Polls, 4);
  // The poll queued by the last check runs during this restore, which brings the count to 5.
  Bs->RestoreTPL(Old);
  EXPECT_EQ(Polls, 5);

  EFI_EVENT S = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &P);
  // An event of this type uses its signal to run the notify, so there is no state that a caller
  // could ask for.
  EXPECT_EQ(Bs->CheckEvent(S), EFI_INVALID_PARAMETER);
  EFI_EVENT Plain = Make(0);
  Bs->SignalEvent(Plain);
  EXPECT_EQ(Bs->CheckEvent(Plain), EFI_SUCCESS);
  EXPECT_EQ(Bs->CheckEvent(Plain), EFI_NOT_READY);
}

TEST_F(EventsTest, WaitForEventChecksItsArguments) {
  EFI_EVENT Plain = Make(0);
  Probe P{"p", nullptr};
  EFI_EVENT Sig = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &P);
  UINTN Index = 99;
  EXPECT_EQ(Bs->WaitForEvent(0, &Plain, &Index), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->WaitForEvent(1, nullptr, &Index), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->WaitForEvent(1, &Plain, nullptr), EFI_INVALID_PARAMETER);

  EFI_EVENT List[] = {Plain, Sig};
  // The first event is not signalled, so the check moves on to the second, which cannot be waited
  // for. Index tells the caller which entry was at fault.
  EXPECT_EQ(Bs->WaitForEvent(2, List, &Index), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Index, 1u);

  Bs->SignalEvent(Plain);
  EFI_TPL Old = Bs->RaiseTPL(TPL_CALLBACK);
  // Waiting above TPL_APPLICATION is refused and leaves the signal alone, as the successful wait
  // after the restore shows.
  EXPECT_EQ(Bs->WaitForEvent(1, &Plain, &Index), EFI_UNSUPPORTED);
  Bs->RestoreTPL(Old);
  EXPECT_EQ(Bs->WaitForEvent(1, &Plain, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 0u);
}

TEST_F(EventsTest, WaitForEventJumpsToTheNextTimerAndReturnsTheFirstSignalled) {
  EFI_EVENT Late = Make(EVT_TIMER);
  EFI_EVENT Early = Make(EVT_TIMER);
  // One second is 10,000,000 units of 100 ns, so Late is due at 3 s and Early at 1 s. Late stands
  // first in the list to show that the due time decides here, not the position.
  Bs->SetTimer(Late, TimerRelative, 3 * 10000000ULL);
  Bs->SetTimer(Early, TimerRelative, 1 * 10000000ULL);
  EFI_EVENT List[] = {Late, Early};
  UINTN Index = 99;
  ASSERT_EQ(Bs->WaitForEvent(2, List, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 1u);
  // The clock jumps straight to the due time of the timer that ends the wait.
  EXPECT_EQ(host::Now100ns(), 10000000u);
  ASSERT_EQ(Bs->WaitForEvent(2, List, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 0u);
  EXPECT_EQ(host::Now100ns(), 30000000u);

  // Both signalled: the first in the list wins and only its signal is consumed.
  Bs->SignalEvent(Late);
  Bs->SignalEvent(Early);
  ASSERT_EQ(Bs->WaitForEvent(2, List, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 0u);
  ASSERT_EQ(Bs->WaitForEvent(2, List, &Index), EFI_SUCCESS);
  EXPECT_EQ(Index, 1u);
  // Both signals were already there, so neither wait moved the clock.
  EXPECT_EQ(host::Now100ns(), 30000000u);
}

TEST_F(EventsTest, WaitingForWhatNothingCanSignalHaltsTheMachine) {
  EFI_EVENT E = Make(0);
  UINTN Index = 0;
  // No timer, host callback or watchdog is pending, so the wait could never end. The machine
  // reports a halt and does not loop.
  try {
    Bs->WaitForEvent(1, &E, &Index);
    FAIL() << "WaitForEvent returned";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Halted);
    EXPECT_EQ(End.Text, "waiting for an event that nothing can signal");
  }
  EXPECT_EQ(host::TraceLinesOfKind("halt").size(), 1u);

  // A cancelled host callback no longer counts as something that can happen.
  uint64_t Id = host::ScheduleHostCallback(5 * kMs, [&] { Bs->SignalEvent(E); });
  EXPECT_TRUE(host::CancelHostCallback(Id));
  EXPECT_FALSE(host::CancelHostCallback(Id));
  EXPECT_THROW(Bs->WaitForEvent(1, &E, &Index), host::BootEnded);
  // Neither halt moved the clock.
  EXPECT_EQ(host::Now100ns(), 0u);
}

TEST_F(EventsTest, HostCallbacksRunOnTheVirtualClock) {
  EFI_EVENT Key = Make(0);
  std::vector<uint64_t> Ran;
  host::ScheduleHostCallback(3 * 10000000ULL, [&] {
    Ran.push_back(host::Now100ns());
    Bs->SignalEvent(Key);
  });
  // Scheduled second but due at 1 s, before the other at 3 s. The wait passes over it, because it
  // signals nothing, and ends with the callback that signals Key.
  host::ScheduleHostCallback(1 * 10000000ULL, [&] { Ran.push_back(host::Now100ns()); });
  EXPECT_EQ(host::NextScheduledDue100ns(), 10000000u);
  UINTN Index = 9;
  ASSERT_EQ(Bs->WaitForEvent(1, &Key, &Index), EFI_SUCCESS);
  EXPECT_EQ(Ran, (Ticks{10000000, 30000000}));
  EXPECT_EQ(host::Now100ns(), 30000000u);

  // One due in the past runs at the next advance, even one of zero.
  host::ScheduleHostCallback(0, [&] { Ran.push_back(host::Now100ns()); });
  host::AdvanceTime(0);
  EXPECT_EQ(Ran.size(), 3u);
  EXPECT_EQ(Ran[2], 30000000u);
}

TEST_F(EventsTest, NotifyThatStallsDefersLowerTimersButNotHigherOnes) {
  Probe Low{"low", nullptr}, High{"high", nullptr};
  Probe Long{"long", [&](EFI_EVENT) { Bs->Stall(10000); }};
  EFI_EVENT El = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &Long);
  EFI_EVENT Elow = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &Low);
  EFI_EVENT Ehigh = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &High);
  Bs->SetTimer(El, TimerRelative, 2 * kMs);
  Bs->SetTimer(Elow, TimerRelative, 5 * kMs);
  Bs->SetTimer(Ehigh, TimerRelative, 6 * kMs);
  // The stall asks for 3 ms, but long fires at 2 ms and stalls 10 ms itself, to 12 ms. high is due
  // at 6 ms and interrupts it. low is due at 5 ms, has the same level as long and runs at 12 ms.
  // The outer stall finds its end already passed and adds nothing.
  Bs->Stall(3000);
  EXPECT_EQ(Names(), (Strings{"long", "high", "low"}));
  // "high" preempts at its own time; "low" waits for "long" to return.
  EXPECT_EQ(Times(), (Ticks{2 * kMs, 6 * kMs, 12 * kMs}));
  EXPECT_EQ(host::Now100ns(), 12 * kMs);
}

TEST_F(EventsTest, ABootEndingInsideANotifyLeavesTheTplSane) {
  // The exception leaves from inside a notify at TPL_NOTIFY, past the code that would normally
  // lower the level.
  Probe P{"reset", [&](EFI_EVENT) { M.RuntimeServices()->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr); }};
  EFI_EVENT T = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &P);
  Bs->SetTimer(T, TimerRelative, kMs);
  try {
    Bs->Stall(5000);
    FAIL() << "Stall returned";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Reset);
    EXPECT_EQ(End.ResetType, EfiResetWarm);
  }
  EXPECT_EQ(host::CurrentTpl(), (EFI_TPL)TPL_APPLICATION);
  // Time stops at the timer's due time. The rest of the 5 ms stall does not pass.
  EXPECT_EQ(host::Now100ns(), kMs);
}

TEST_F(EventsTest, WatchdogResetsWhenItExpires) {
  CHAR16 Data[] = u"boot";
  // The size passed is in bytes and includes the terminator: five characters of two bytes make 10.
  ASSERT_EQ(Bs->SetWatchdogTimer(5, 0x10001, sizeof Data, Data), EFI_SUCCESS);
  host::WatchdogInfo W = host::Watchdog();
  EXPECT_TRUE(W.Armed);
  EXPECT_EQ(W.Due100ns, 5 * 10000000ULL);
  EXPECT_EQ(W.Data, u"boot");
  // 4 s is short of the 5 s timeout. The next 2 s cross it, and the clock stops at 5 s and not at
  // 6.
  Bs->Stall(4000000);
  try {
    Bs->Stall(2000000);
    FAIL() << "the watchdog did not fire";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Reset);
    EXPECT_EQ(End.ResetType, EfiResetCold);
  }
  EXPECT_EQ(host::Now100ns(), 5 * 10000000ULL);
  ASSERT_EQ(host::TraceLinesOfKind("watchdog").size(), 1u);
  EXPECT_NE(host::TraceLinesOfKind("watchdog")[0].find("code=0x10001 data=boot"), std::string::npos);
  EXPECT_EQ(host::TraceLinesOfKind("reset").size(), 1u);
  // Firing disarms the watchdog, so it does not go off a second time.
  EXPECT_FALSE(host::Watchdog().Armed);
}

TEST_F(EventsTest, WatchdogCanBeDisarmedAndEndsAnEndlessWait) {
  Bs->SetWatchdogTimer(5, 0, 0, nullptr);
  // A timeout of zero disarms the watchdog. The 10 s stall that follows passes the old 5 s
  // deadline without a reset.
  Bs->SetWatchdogTimer(0, 0, 0, nullptr);
  EXPECT_FALSE(host::Watchdog().Armed);
  Bs->Stall(10000000);
  EXPECT_TRUE(host::TraceLinesOfKind("watchdog").empty());

  // An armed watchdog is something that happens: the wait ends in a reset, not a halt.
  Bs->SetWatchdogTimer(300, 0, 0, nullptr);
  EFI_EVENT E = Make(0);
  UINTN Index = 0;
  try {
    Bs->WaitForEvent(1, &E, &Index);
    FAIL() << "WaitForEvent returned";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Reset);
  }
  // The 10 s already spent plus the 300 s timeout, which starts at the moment it is set.
  EXPECT_EQ(host::Now100ns(), (10 + 300) * 10000000ULL);
}

TEST(EventsLimit, TheTimeLimitEndsTheBootAtExactlyTheLimit) {
  // This test needs its own configuration and does not use the fixture, so it has to empty the
  // shared list itself.
  gHits.clear();
  host::MachineConfig Config;
  Config.MaxVirtualMs = 1000;
  host::Machine M(Config);
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  Probe P{"p", nullptr};
  EFI_EVENT T = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, &P, &T), EFI_SUCCESS);
  Bs->SetTimer(T, TimerPeriodic, 300 * kMs);
  try {
    // Asks for 5 s where 1 s is allowed. The periodic timer still fires for every due time before
    // the limit, and the clock ends on the limit itself.
    Bs->Stall(5000000);
    FAIL() << "Stall passed the limit";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::TimeLimit);
  }
  EXPECT_EQ(gHits.size(), 3u);  // at 300, 600 and 900 ms
  EXPECT_EQ(host::Now100ns(), 1000 * kMs);

  EFI_EVENT Never = nullptr;
  Bs->CreateEvent(0, 0, nullptr, nullptr, &Never);
  UINTN Index = 0;
  try {
    // The limit is already used up, so a later wait also ends with TimeLimit and not with a halt.
    // The trace gets its timeout line once, not once per attempt.
    Bs->WaitForEvent(1, &Never, &Index);
    FAIL() << "WaitForEvent passed the limit";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::TimeLimit);
  }
  EXPECT_EQ(host::TraceLinesOfKind("timeout").size(), 1u);
}

TEST(EventsStop, AStopRequestEndsTheBootAtTheNextAdvance) {
  host::Machine M(host::MachineConfig{});
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  Bs->Stall(1000);
  // The request is only recorded here. It takes effect at the next advance of the clock, which
  // throws before any time is added.
  host::RequestStop(15);
  EXPECT_EQ(host::StopRequested(), 15);
  try {
    Bs->Stall(1000);
    ADD_FAILURE() << "Stall went on after the stop request";
  } catch (const host::BootEnded &End) {
    EXPECT_EQ(End.How, host::BootEnded::Stopped);
  }
  // 1000 microseconds are 10,000 units of 100 ns: the first stall counts and the interrupted one
  // adds nothing.
  EXPECT_EQ(host::Now100ns(), 1000 * 10u) << "no time passed after the request";
  // Zero withdraws the request, after which the same machine can go on.
  host::RequestStop(0);
  EXPECT_EQ(host::StopRequested(), 0);
  Bs->Stall(1000);
  EXPECT_EQ(host::Now100ns(), 2000 * 10u);
}

TEST(EventsCounter, MonotonicCountIncreasesAndCarriesTheBootIndex) {
  host::MachineConfig Config;
  Config.BootIndex = 2;
  host::Machine M(Config);
  EFI_BOOT_SERVICES *Bs = M.BootServices();
  UINT64 Last = 0;
  for (int I = 0; I < 1000; I++) {
    UINT64 Count = 0;
    ASSERT_EQ(Bs->GetNextMonotonicCount(&Count), EFI_SUCCESS);
    EXPECT_GT(Count, Last);
    Last = Count;
  }
  // The boot index fills the upper 32 bits and the lower half does the counting. Counts from a
  // later boot are therefore larger than those of an earlier one, even though the lower half
  // starts again.
  EXPECT_EQ(Last >> 32, 2u);
  EXPECT_EQ(Bs->GetNextMonotonicCount(nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
