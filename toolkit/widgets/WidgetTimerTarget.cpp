#include "toolkit/widgets/WidgetTimerTarget.h"

#include "toolkit/TimerService.h"
#include "toolkit/widgets/Widget.h"

VOID CWidgetTimerTarget::OnPeriodicTimer() { PageTimerTick(this); }

// A callback is enough: the tick needs no command id.
UINTN PageTimerTick(CWidgetTimerTarget *Target) {
  if (Target == NULL || Target->Owner == NULL || Target->Owner->Callback == NULL) return 0;
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = WidgetEventTimerTick;
  return Target->Owner->Callback(Target->Owner->CommandId, &Event, NULL);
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
