// The timer service: a 100-millisecond tick of the GUI manager that counts
// down element timers (the element's OnTimer) and callback timers (the
// object's OnPeriodicTimer). A timer with Reload n fires every n x 100 ms.
#pragma once
#include "toolkit/GuiInterfaces.h"

class CElement;

#define TIMER_SERVICE_SLOTS 64
#define TIMER_SERVICE_PERIOD_MS 100
// A callback timer's id is its index with this bit set; ids without it, or
// whose index lies outside the table, name no timer.
#define TIMER_ID_BIT 0x80000000U
#define TIMER_NO_ID 0xFFFFFFFFU

struct ElementTimer {
  BOOLEAN Active;
  CElement *Element;
  INT32 Reload;
  INT32 Remaining;
  UINT32 Parameter;
};

struct CallbackTimer {
  BOOLEAN Active;
  CTimerTarget *Object;
  INT32 Reload;
  INT32 Remaining;
};

class CTimerService : public CTimerTarget, public ToolkitObject {
 public:
  ElementTimer ElementTimers[TIMER_SERVICE_SLOTS];
  CallbackTimer CallbackTimers[TIMER_SERVICE_SLOTS];
  UINT32 TimerIndex;  // among the GUI manager's timers, GUI_NO_SLOT when none was free

  // The first inactive callback timer := {active, Object, Ticks, Ticks};
  // its id, or TIMER_NO_ID when all 64 are active or Object is NULL.
  UINT32 AddCallbackTimer(CTimerTarget *Object, INT32 Ticks);
  // Frees the timer of an id AddCallbackTimer gave; other ids are ignored.
  VOID CancelCallbackTimer(UINT32 Id);
  // The entry of a callback timer id, or NULL for an id that names none.
  CallbackTimer *FindCallbackTimer(UINT32 Id);
  // Counts every active timer down by one and fires those that reach 0.
  VOID Tick();
  VOID OnPeriodicTimer() override { Tick(); }
  // An element that dies is taken out of every element timer.
  VOID ForgetElement(CElement *Element);
  ~CTimerService() override;
};

// The singleton, created on first use and registered with the GUI manager.
CTimerService *GetTimerService();
CTimerService *PeekTimerService();
