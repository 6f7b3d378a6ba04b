#include "toolkit/TimerService.h"

#include "toolkit/Element.h"
#include "toolkit/GuiManager.h"

namespace {
CTimerService *gTimerService;

VOID ReleaseTimerService() {
  CTimerService *Service = gTimerService;
  gTimerService = NULL;
  delete Service;
}
}  // namespace

CTimerService *PeekTimerService() { return gTimerService; }

CTimerService *GetTimerService() {
  if (gTimerService != NULL || !ToolkitCanCreate()) return gTimerService;
  CTimerService *Service = new CTimerService();
  if (Service == NULL) return NULL;
  if (!ToolkitRegisterShutdown(ReleaseTimerService)) {
    delete Service;
    return NULL;
  }
  CGuiManager *Gui = GetGuiManager();
  Service->TimerIndex = Gui != NULL ? Gui->AddTimer(Service, TIMER_SERVICE_PERIOD_MS) : GUI_NO_SLOT;
  gTimerService = Service;
  return Service;
}

CTimerService::~CTimerService() {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL && TimerIndex != GUI_NO_SLOT) Gui->RemoveTimer(TimerIndex);
}

UINT32 CTimerService::AddCallbackTimer(CTimerTarget *Object, INT32 Ticks) {
  if (Object == NULL) return TIMER_NO_ID;
  for (UINT32 I = 0; I < TIMER_SERVICE_SLOTS; I++) {
    if (CallbackTimers[I].Active) continue;
    CallbackTimers[I] = {TRUE, Object, Ticks, Ticks};
    return I | TIMER_ID_BIT;
  }
  return TIMER_NO_ID;
}

CallbackTimer *CTimerService::FindCallbackTimer(UINT32 Id) {
  if ((Id & TIMER_ID_BIT) == 0) return NULL;
  UINT32 Index = Id & ~TIMER_ID_BIT;
  return Index < TIMER_SERVICE_SLOTS ? &CallbackTimers[Index] : NULL;
}

VOID CTimerService::CancelCallbackTimer(UINT32 Id) {
  CallbackTimer *Timer = FindCallbackTimer(Id);
  if (Timer != NULL) *Timer = {FALSE, NULL, 0, 0};
}

// What a timer calls may change the tables, so each entry is read afresh.
VOID CTimerService::Tick() {
  for (UINT32 I = 0; I < TIMER_SERVICE_SLOTS; I++) {
    ElementTimer &T = ElementTimers[I];
    if (!T.Active || --T.Remaining != 0) continue;
    T.Remaining = T.Reload;
    if (T.Element != NULL) T.Element->OnTimer(T.Parameter);
  }
  for (UINT32 I = 0; I < TIMER_SERVICE_SLOTS; I++) {
    CallbackTimer &T = CallbackTimers[I];
    if (!T.Active || --T.Remaining != 0) continue;
    T.Remaining = T.Reload;
    if (T.Object != NULL) T.Object->OnPeriodicTimer();
  }
}

VOID CTimerService::ForgetElement(CElement *Element) {
  for (UINT32 I = 0; I < TIMER_SERVICE_SLOTS; I++)
    if (ElementTimers[I].Element == Element) ElementTimers[I].Element = NULL;
}
