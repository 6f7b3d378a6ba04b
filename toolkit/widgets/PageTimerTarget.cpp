#include "toolkit/widgets/PageTimerTarget.h"

#include "toolkit/TimerService.h"
#include "toolkit/widgets/StyledView.h"

VOID CPageTimerTarget::OnPeriodicTimer() { PageTimerTick(this); }

UINTN PageTimerTick(CPageTimerTarget *Target) {
  if (Target == NULL || Target->Owner == NULL) return 0;
  return Target->Owner->Report(WidgetEventTimerTick, NULL);
}

VOID CancelWidgetTimer(UINT32 Id) {
  CTimerService *Timers = PeekTimerService();
  if (Timers == NULL || Id == 0 || Id == TIMER_NO_ID) return;
  if ((Id & TIMER_ID_BIT) != 0) {
    Timers->CancelCallbackTimer(Id);
  } else if (Id < TIMER_SERVICE_SLOTS) {
    Timers->ElementTimers[Id] = {FALSE, NULL, 0, 0, 0};
  }
}
