// The timer target that the timed page container and the graph control
// embed: every expiry of its callback timer reports a timer tick to the
// widget's callback.
#pragma once
#include "toolkit/GuiInterfaces.h"

class CWidget;

class CWidgetTimerTarget : public CTimerTarget {
 public:
  VOID OnPeriodicTimer() override;
  CWidget *Owner = NULL;
};

// The widget's callback with an event of kind 23 and no value; its result,
// or 0 without a callback.
UINTN PageTimerTick(CWidgetTimerTarget *Target);

// Frees the timer-service entry an id names: with bit 31 set a callback
// timer, otherwise an element timer; 0 and all-ones name none.
VOID CancelWidgetTimer(UINT32 Id);
