// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct EventState {};
EventState *NewEventState(const MachineConfig &) { return new EventState; }
void DeleteEventState(EventState *State) { delete State; }

EFI_TPL EFIAPI BsRaiseTPL(EFI_TPL NewTpl) {
  return TPL_APPLICATION;
}

VOID EFIAPI BsRestoreTPL(EFI_TPL OldTpl) {
  
}

EFI_STATUS EFIAPI BsCreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction, VOID *NotifyContext, EFI_EVENT *Event) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsCreateEventEx(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction, const VOID *NotifyContext, const EFI_GUID *EventGroup, EFI_EVENT *Event) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsSetTimer(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 TriggerTime) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsWaitForEvent(UINTN NumberOfEvents, EFI_EVENT *Event, UINTN *Index) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsSignalEvent(EFI_EVENT Event) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsCloseEvent(EFI_EVENT Event) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsCheckEvent(EFI_EVENT Event) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsStall(UINTN Microseconds) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsGetNextMonotonicCount(UINT64 *Count) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsSetWatchdogTimer(UINTN Timeout, UINT64 WatchdogCode, UINTN DataSize, CHAR16 *WatchdogData) {
  return EFI_UNSUPPORTED;
}

}  // namespace host

#include "core/Clock.h"
namespace host {
uint64_t Now100ns() { return 0; }
void AdvanceTime(uint64_t) {}
uint64_t NextTimerDue100ns() { return UINT64_MAX; }
}  // namespace host
