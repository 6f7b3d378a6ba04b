// Events, task priority levels, timers and the virtual clock.
//
// There are no threads: a notify runs when the code that signalled its event
// (or the clock, while something waits) finds the TPL low enough, with the TPL
// raised to the notify's own level. Timers, host callbacks and the watchdog
// share one agenda ordered by due time and then by the order they were armed,
// so two runs of the same scenario fire everything in the same order.
#include "core/Events.h"
#include "core/Protocols.h"

#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "core/Clock.h"
#include "core/Services.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {

namespace {

// Its members join the virtual-address-change group of the runtime phase.
constexpr EFI_GUID kVirtualAddressChangeGroup = {
    0x13FA7698, 0xC831, 0x49C7, {0x87, 0xEA, 0x8F, 0x43, 0xFC, 0xC2, 0x51, 0x96}};
constexpr EFI_GUID kExitBootServicesGroup = EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;

using AgendaKey = std::pair<uint64_t, uint64_t>;  // due time, arming order

enum class ItemKind { Timer, Host, Watchdog };
struct AgendaItem {
  ItemKind Kind;
  uint64_t Id;  // event id or host-callback id
};

struct EventRec {
  uint64_t Id = 0;
  uint32_t Type = 0;
  EFI_TPL NotifyTpl = 0;
  EFI_EVENT_NOTIFY Notify = nullptr;
  void *Context = nullptr;
  bool HasGroup = false;
  EFI_GUID Group{};
  bool Signaled = false;
  bool Queued = false;
  bool Armed = false;
  AgendaKey TimerKey{};
  uint64_t Period = 0;  // 0 for a relative timer
};

struct HostCallback {
  AgendaKey Key;
  std::function<void()> Fn;
};

// Handles are not addresses: they encode a never-reused id, so a handle kept
// after CloseEvent can never alias a newer event, and a bad handle is found
// without reading memory through it.
constexpr uintptr_t kHandleBase = 0x00000E7E00000000ULL;
constexpr uintptr_t kHandleStride = 16;

constexpr int kTplLevels = 32;

// Set from a signal handler: a lock-free type no reader can see half written.
volatile std::sig_atomic_t gStopCode = 0;

}  // namespace

struct EventState {
  uint64_t Now = 0;
  uint64_t Limit = UINT64_MAX;
  uint64_t LimitMs = 0;
  bool LimitTraced = false;
  EFI_TPL Tpl = TPL_APPLICATION;
  // Ordered by id, that is by creation, so group members signal in a fixed order.
  std::map<uint64_t, std::unique_ptr<EventRec>> Events;
  uint64_t NextEventId = 1;
  std::deque<uint64_t> Queue[kTplLevels];
  uint32_t PendingMask = 0;
  std::map<AgendaKey, AgendaItem> Agenda;
  uint64_t AgendaSeq = 0;
  std::map<uint64_t, HostCallback> HostCallbacks;
  uint64_t NextHostId = 1;
  WatchdogInfo Dog;
  AgendaKey DogKey{};
  uint32_t MonoHigh = 0;
  uint32_t MonoLow = 0;
};

namespace {

EventState &State() { return *Current().Events; }

uint64_t SatAdd(uint64_t A, uint64_t B) { return A > UINT64_MAX - B ? UINT64_MAX : A + B; }
uint64_t SatMul(uint64_t A, uint64_t B) { return B != 0 && A > UINT64_MAX / B ? UINT64_MAX : A * B; }

EFI_EVENT HandleOf(uint64_t Id) { return (EFI_EVENT)(kHandleBase + Id * kHandleStride); }

EventRec *Find(EventState &S, EFI_EVENT Event) {
  uintptr_t V = (uintptr_t)Event;
  if (V < kHandleBase || (V - kHandleBase) % kHandleStride != 0) return nullptr;
  auto It = S.Events.find((V - kHandleBase) / kHandleStride);
  return It == S.Events.end() ? nullptr : It->second.get();
}

EventRec *FindId(EventState &S, uint64_t Id) {
  auto It = S.Events.find(Id);
  return It == S.Events.end() ? nullptr : It->second.get();
}

AgendaKey AddToAgenda(EventState &S, uint64_t Due, ItemKind Kind, uint64_t Id) {
  AgendaKey Key{Due, ++S.AgendaSeq};
  S.Agenda.emplace(Key, AgendaItem{Kind, Id});
  return Key;
}

void Disarm(EventState &S, EventRec &E) {
  if (!E.Armed) return;
  S.Agenda.erase(E.TimerKey);
  E.Armed = false;
}

void Arm(EventState &S, EventRec &E, uint64_t Due) {
  E.TimerKey = AddToAgenda(S, Due, ItemKind::Timer, E.Id);
  E.Armed = true;
}

void QueueNotify(EventState &S, EventRec &E) {
  if (E.Queued) return;
  E.Queued = true;
  S.Queue[E.NotifyTpl].push_back(E.Id);
  S.PendingMask |= 1U << E.NotifyTpl;
}

void Unqueue(EventState &S, EventRec &E) {
  if (!E.Queued) return;
  std::deque<uint64_t> &Q = S.Queue[E.NotifyTpl];
  for (auto It = Q.begin(); It != Q.end(); ++It)
    if (*It == E.Id) {
      Q.erase(It);
      break;
    }
  if (Q.empty()) S.PendingMask &= ~(1U << E.NotifyTpl);
  E.Queued = false;
}

// The highest level with a queued notify above Floor, or 0 when none.
EFI_TPL HighestPendingAbove(const EventState &S, EFI_TPL Floor) {
  uint32_t Mask = Floor >= kTplLevels - 1 ? 0 : S.PendingMask & ~((2U << Floor) - 1);
  return Mask == 0 ? 0 : (EFI_TPL)(31 - __builtin_clz(Mask));
}

// Runs every queued notify above Floor, highest level first and in queue
// order within a level, each at its own level; leaves the TPL at Floor. A
// notify may close its own event, signal others, or drop the TPL itself.
void Dispatch(EventState &S, EFI_TPL Floor) {
  try {
    for (EFI_TPL Level; (Level = HighestPendingAbove(S, Floor)) != 0;) {
      S.Tpl = Level;
      std::deque<uint64_t> &Q = S.Queue[Level];
      uint64_t Id = Q.front();
      Q.pop_front();
      if (Q.empty()) S.PendingMask &= ~(1U << Level);
      EventRec *E = FindId(S, Id);
      if (E == nullptr) continue;
      E->Queued = false;
      // A wait event stays signalled until CheckEvent or WaitForEvent sees it.
      if (E->Type & EVT_NOTIFY_SIGNAL) E->Signaled = false;
      EFI_EVENT_NOTIFY Fn = E->Notify;
      void *Context = E->Context;
      Fn(HandleOf(Id), Context);
    }
  } catch (...) {
    S.Tpl = Floor;
    throw;
  }
  S.Tpl = Floor;
}

void SignalOne(EventState &S, EventRec &E) {
  if (E.Signaled) return;
  E.Signaled = true;
  if (E.Type & EVT_NOTIFY_SIGNAL) QueueNotify(S, E);
}

size_t SignalGroup(EventState &S, const EFI_GUID &Group) {
  size_t Members = 0;
  for (auto &[Id, E] : S.Events)
    if (E->HasGroup && E->Group == Group) {
      SignalOne(S, *E);
      Members++;
    }
  TraceLine("signal", "%s events=%zu", GuidLabel(Group).c_str(), Members);
  return Members;
}

void Signal(EventState &S, EventRec &E) {
  if (E.HasGroup)
    SignalGroup(S, E.Group);
  else
    SignalOne(S, E);
  Dispatch(S, S.Tpl);
}

[[noreturn]] void ThrowEnd(BootEnded::Kind How, EFI_RESET_TYPE Type, std::string Text) {
  BootEnded End;
  End.How = How;
  End.ResetType = Type;
  End.Text = std::move(Text);
  throw End;
}

void FireWatchdog(EventState &S) {
  S.Dog.Armed = false;
  TraceLine("watchdog", "expired after %llu s code=0x%llX%s%s", (unsigned long long)S.Dog.TimeoutSeconds,
            (unsigned long long)S.Dog.Code, S.Dog.Data.empty() ? "" : " data=", Utf16ToUtf8(S.Dog.Data).c_str());
  RtResetSystem(EfiResetCold, EFI_TIMEOUT, 0, nullptr);
  ThrowEnd(BootEnded::Reset, EfiResetCold, "watchdog timer expired");
}

void Fire(EventState &S, const AgendaKey &Key, const AgendaItem &Item) {
  switch (Item.Kind) {
    case ItemKind::Timer: {
      EventRec *E = FindId(S, Item.Id);
      if (E == nullptr) return;
      E->Armed = false;
      // Re-arm from the due time, not from now, so a periodic timer keeps its
      // phase however late a nested wait let it run.
      if (E->Period != 0) Arm(S, *E, SatAdd(Key.first, E->Period));
      Signal(S, *E);
      return;
    }
    case ItemKind::Host: {
      auto It = S.HostCallbacks.find(Item.Id);
      if (It == S.HostCallbacks.end()) return;
      std::function<void()> Fn = std::move(It->second.Fn);
      S.HostCallbacks.erase(It);
      Fn();
      return;
    }
    case ItemKind::Watchdog:
      FireWatchdog(S);
      return;
  }
}

// Fires everything due up to Target in order. A notify or callback may wait
// itself and move the clock further; the next item is looked up afresh each
// time, and the clock never moves back.
void RunAgenda(EventState &S, uint64_t Target) {
  while (!S.Agenda.empty()) {
    auto It = S.Agenda.begin();
    if (It->first.first > Target) break;
    AgendaKey Key = It->first;
    AgendaItem Item = It->second;
    S.Agenda.erase(It);
    if (S.Now < Key.first) S.Now = Key.first;
    Fire(S, Key, Item);
  }
}

bool IsValidType(uint32_t Type) {
  if (Type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) return true;
  switch (Type & ~EVT_RUNTIME) {
    case 0:
    case EVT_TIMER:
    case EVT_NOTIFY_WAIT:
    case EVT_NOTIFY_SIGNAL:
    case EVT_TIMER | EVT_NOTIFY_WAIT:
    case EVT_TIMER | EVT_NOTIFY_SIGNAL:
    case EVT_SIGNAL_EXIT_BOOT_SERVICES:
      return true;
    default:
      return false;
  }
}

EFI_STATUS CreateCommon(uint32_t Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY Fn, const void *Context,
                        const EFI_GUID *Group, EFI_EVENT *Event) {
  if (Event == nullptr || !IsValidType(Type)) return EFI_INVALID_PARAMETER;
  bool Notifies = (Type & (EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL)) != 0;
  if (Notifies && (Fn == nullptr || NotifyTpl <= TPL_APPLICATION || NotifyTpl >= TPL_HIGH_LEVEL))
    return EFI_INVALID_PARAMETER;
  // These two types name their group themselves.
  const EFI_GUID *TypeGroup = nullptr;
  if (Type == EVT_SIGNAL_EXIT_BOOT_SERVICES) TypeGroup = &kExitBootServicesGroup;
  if (Type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) TypeGroup = &kVirtualAddressChangeGroup;
  if (TypeGroup != nullptr) {
    if (Group != nullptr) return EFI_INVALID_PARAMETER;
    Group = TypeGroup;
  }
  EventState &S = State();
  auto E = std::make_unique<EventRec>();
  E->Id = S.NextEventId++;
  E->Type = Type;
  if (Notifies) {
    E->NotifyTpl = NotifyTpl;
    E->Notify = Fn;
    E->Context = const_cast<void *>(Context);
  }
  if (Group != nullptr) {
    E->HasGroup = true;
    E->Group = *Group;
  }
  *Event = HandleOf(E->Id);
  S.Events.emplace(E->Id, std::move(E));
  return EFI_SUCCESS;
}

// CheckEvent without the type check that only the caller of CheckEvent and
// WaitForEvent needs.
EFI_STATUS CheckCommon(EventState &S, EFI_EVENT Event) {
  EventRec *E = Find(S, Event);
  if (E == nullptr || (E->Type & EVT_NOTIFY_SIGNAL)) return EFI_INVALID_PARAMETER;
  if (!E->Signaled && (E->Type & EVT_NOTIFY_WAIT)) {
    // The notify gets its chance to signal the event (a key poll, say).
    uint64_t Id = E->Id;
    QueueNotify(S, *E);
    Dispatch(S, S.Tpl);
    E = FindId(S, Id);
    if (E == nullptr) return EFI_NOT_READY;
  }
  if (!E->Signaled) return EFI_NOT_READY;
  E->Signaled = false;
  return EFI_SUCCESS;
}

}  // namespace

EventState *NewEventState(const MachineConfig &Config) {
  auto *S = new EventState;
  if (Config.MaxVirtualMs != 0) {
    S->Limit = SatMul(Config.MaxVirtualMs, 10000);
    S->LimitMs = Config.MaxVirtualMs;
  }
  S->MonoHigh = Config.BootIndex;
  RegisterGuidName(kVirtualAddressChangeGroup, "VirtualAddressChange");
  return S;
}

void DeleteEventState(EventState *S) {
  // The trace stamps lines with the clock; later modules must not read a freed one.
  if (HaveMachine() && Current().Events == S) Current().Events = nullptr;
  delete S;
}

EFI_TPL EFIAPI BsRaiseTPL(EFI_TPL NewTpl) {
  EventState &S = State();
  EFI_TPL Old = S.Tpl;
  if (NewTpl > TPL_HIGH_LEVEL) {
    TraceLine("bug", "RaiseTPL to %llu, above TPL_HIGH_LEVEL", (unsigned long long)NewTpl);
    NewTpl = TPL_HIGH_LEVEL;
  }
  // Lowering through RaiseTPL would skip the notifies it should run: refuse.
  if (NewTpl < Old) {
    TraceLine("bug", "RaiseTPL to %llu below the current %llu", (unsigned long long)NewTpl,
              (unsigned long long)Old);
    return Old;
  }
  S.Tpl = NewTpl;
  return Old;
}

VOID EFIAPI BsRestoreTPL(EFI_TPL OldTpl) {
  EventState &S = State();
  if (OldTpl > TPL_HIGH_LEVEL) {
    TraceLine("bug", "RestoreTPL to %llu, above TPL_HIGH_LEVEL", (unsigned long long)OldTpl);
    OldTpl = TPL_HIGH_LEVEL;
  }
  if (OldTpl < TPL_APPLICATION) {
    TraceLine("bug", "RestoreTPL to %llu, below TPL_APPLICATION", (unsigned long long)OldTpl);
    OldTpl = TPL_APPLICATION;
  }
  if (OldTpl > S.Tpl) {
    TraceLine("bug", "RestoreTPL to %llu above the current %llu", (unsigned long long)OldTpl,
              (unsigned long long)S.Tpl);
    S.Tpl = OldTpl;
    return;
  }
  Dispatch(S, OldTpl);
}

EFI_STATUS EFIAPI BsCreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction, VOID *NotifyContext,
                                EFI_EVENT *Event) {
  return CreateCommon(Type, NotifyTpl, NotifyFunction, NotifyContext, nullptr, Event);
}

EFI_STATUS EFIAPI BsCreateEventEx(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                  const VOID *NotifyContext, const EFI_GUID *EventGroup, EFI_EVENT *Event) {
  return CreateCommon(Type, NotifyTpl, NotifyFunction, NotifyContext, EventGroup, Event);
}

EFI_STATUS EFIAPI BsSetTimer(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime) {
  uint32_t How;
  static_assert(sizeof How == sizeof Type, "32-bit enum");
  std::memcpy(&How, &Type, sizeof How);  // may be out of the enum's range
  EventState &S = State();
  EventRec *E = Find(S, Event);
  if (E == nullptr || !(E->Type & EVT_TIMER) || How > TimerRelative) return EFI_INVALID_PARAMETER;
  Disarm(S, *E);
  if (How == TimerCancel) return EFI_SUCCESS;
  uint64_t Interval = TriggerTime != 0 ? TriggerTime : kTimerTick100ns;
  E->Period = How == TimerPeriodic ? Interval : 0;
  Arm(S, *E, SatAdd(S.Now, Interval));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsWaitForEvent(UINTN NumberOfEvents, EFI_EVENT *Event, UINTN *Index) {
  if (NumberOfEvents == 0 || Event == nullptr || Index == nullptr) return EFI_INVALID_PARAMETER;
  EventState &S = State();
  if (S.Tpl != TPL_APPLICATION) return EFI_UNSUPPORTED;
  // Something that keeps rescheduling itself at the present moment would spin
  // here forever; a stuck machine ends the boot instead.
  unsigned Stuck = 0;
  for (;;) {
    for (UINTN I = 0; I < NumberOfEvents; I++) {
      EFI_STATUS Status = CheckCommon(S, Event[I]);
      if (Status != EFI_NOT_READY) {
        *Index = I;
        return Status;
      }
    }
    uint64_t Next = NextScheduledDue100ns();
    if (Next == UINT64_MAX) {
      TraceLine("halt", "waiting for an event that nothing can signal");
      ThrowEnd(BootEnded::Halted, EfiResetCold, "waiting for an event that nothing can signal");
    }
    uint64_t Before = S.Now;
    AdvanceTime(Next > S.Now ? Next - S.Now : 0);
    Stuck = S.Now == Before ? Stuck + 1 : 0;
    if (Stuck > 1000000) ThrowEnd(BootEnded::Error, EfiResetCold, "WaitForEvent made no progress");
  }
}

EFI_STATUS EFIAPI BsSignalEvent(EFI_EVENT Event) {
  EventState &S = State();
  EventRec *E = Find(S, Event);
  if (E == nullptr) return EFI_INVALID_PARAMETER;
  Signal(S, *E);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsCloseEvent(EFI_EVENT Event) {
  EventState &S = State();
  EventRec *E = Find(S, Event);
  if (E == nullptr) {
    TraceLine("bug", "CloseEvent of %p, which is not a live event", Event);
    return EFI_INVALID_PARAMETER;
  }
  Disarm(S, *E);
  Unqueue(S, *E);
  S.Events.erase(E->Id);
  if (Current().Protocols != nullptr) ForgetProtocolNotifies(Event);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsCheckEvent(EFI_EVENT Event) { return CheckCommon(State(), Event); }

EFI_STATUS EFIAPI BsStall(UINTN Microseconds) {
  AdvanceTime(SatMul(Microseconds, 10));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsGetNextMonotonicCount(UINT64 *Count) {
  if (Count == nullptr) return EFI_INVALID_PARAMETER;
  EventState &S = State();
  if (++S.MonoLow == 0) S.MonoHigh++;
  *Count = ((UINT64)S.MonoHigh << 32) | S.MonoLow;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsSetWatchdogTimer(UINTN Timeout, UINT64 WatchdogCode, UINTN DataSize, CHAR16 *WatchdogData) {
  EventState &S = State();
  if (S.Dog.Armed) S.Agenda.erase(S.DogKey);
  S.Dog = WatchdogInfo{};
  if (Timeout == 0) return EFI_SUCCESS;
  S.Dog.Armed = true;
  S.Dog.TimeoutSeconds = Timeout;
  S.Dog.Code = WatchdogCode;
  if (WatchdogData != nullptr)
    for (UINTN I = 0; I < DataSize / sizeof(CHAR16) && WatchdogData[I] != 0; I++) S.Dog.Data += WatchdogData[I];
  S.Dog.Due100ns = SatAdd(S.Now, SatMul(Timeout, 10000000ULL));
  S.DogKey = AddToAgenda(S, S.Dog.Due100ns, ItemKind::Watchdog, 0);
  return EFI_SUCCESS;
}

uint64_t Now100ns() {
  if (!HaveMachine()) return 0;
  EventState *S = Current().Events;
  return S != nullptr ? S->Now : 0;
}

void AdvanceTime(uint64_t Delta100ns) {
  if (gStopCode != 0) {
    TraceLine("machine", "stopped from outside (%d)", (int)gStopCode);
    ThrowEnd(BootEnded::Stopped, EfiResetCold, "stopped from outside");
  }
  EventState &S = State();
  uint64_t Target = SatAdd(S.Now, Delta100ns);
  bool Over = Target > S.Limit;
  if (Over) Target = S.Limit;
  RunAgenda(S, Target);
  if (S.Now < Target) S.Now = Target;
  if (!Over) return;
  std::string Text = "virtual time limit of " + std::to_string(S.LimitMs) + " ms reached";
  if (!S.LimitTraced) TraceLine("timeout", "%s", Text.c_str());
  S.LimitTraced = true;
  ThrowEnd(BootEnded::TimeLimit, EfiResetCold, Text);
}

uint64_t NextTimerDue100ns() {
  for (const auto &[Key, Item] : State().Agenda)
    if (Item.Kind == ItemKind::Timer) return Key.first;
  return UINT64_MAX;
}

uint64_t ScheduledCount() { return State().AgendaSeq; }

void RequestStop(int Code) { gStopCode = Code; }

int StopRequested() { return gStopCode; }

uint64_t NextScheduledDue100ns() {
  const EventState &S = State();
  return S.Agenda.empty() ? UINT64_MAX : S.Agenda.begin()->first.first;
}

uint64_t ScheduleHostCallback(uint64_t Due100ns, std::function<void()> Fn) {
  EventState &S = State();
  uint64_t Id = S.NextHostId++;
  AgendaKey Key = AddToAgenda(S, Due100ns, ItemKind::Host, Id);
  S.HostCallbacks.emplace(Id, HostCallback{Key, std::move(Fn)});
  return Id;
}

bool CancelHostCallback(uint64_t Id) {
  EventState &S = State();
  auto It = S.HostCallbacks.find(Id);
  if (It == S.HostCallbacks.end()) return false;
  S.Agenda.erase(It->second.Key);
  S.HostCallbacks.erase(It);
  return true;
}

size_t LiveEventCount() { return State().Events.size(); }

bool IsLiveEvent(EFI_EVENT Event) { return Find(State(), Event) != nullptr; }

EFI_TPL CurrentTpl() { return State().Tpl; }

size_t PendingNotifyCount() {
  size_t N = 0;
  for (const auto &Q : State().Queue) N += Q.size();
  return N;
}

size_t SignalEventGroup(const EFI_GUID &Group) {
  EventState &S = State();
  size_t Members = SignalGroup(S, Group);
  Dispatch(S, S.Tpl);
  return Members;
}

WatchdogInfo Watchdog() { return State().Dog; }

uint32_t NextHighMonotonicCount() { return ++State().MonoHigh; }

}  // namespace host
