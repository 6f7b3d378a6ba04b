#include "toolkit/GuiManager.h"

#include "toolkit/Clock.h"
#include "toolkit/UpdateList.h"

GuiLoopHooks gGuiLoopHooks;

namespace {
CGuiManager *gGuiManager;

VOID ReleaseGuiManager() {
  CGuiManager *Manager = gGuiManager;
  gGuiManager = NULL;
  delete Manager;
}

const EFI_GUID kSimplePointerGuid = EFI_SIMPLE_POINTER_PROTOCOL_GUID;
const EFI_GUID kKeyCodeGuid = KEY_CODE_INPUT_PROTOCOL_GUID;
const EFI_GUID kTextInputExGuid = EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID;
}  // namespace

CGuiManager *GetGuiManager() {
  if (gGuiManager != NULL || !ToolkitCanCreate()) return gGuiManager;
  CGuiManager *Manager = new CGuiManager();
  if (Manager == NULL) return NULL;
  if (!ToolkitRegisterShutdown(ReleaseGuiManager)) {
    delete Manager;
    return NULL;
  }
  gGuiManager = Manager;
  return Manager;
}

// The pool block comes zeroed, so slots, flags and positions start clear.
CGuiManager::CGuiManager() {
  Hooks = gGuiLoopHooks;
  SimplePointer = (EFI_SIMPLE_POINTER_PROTOCOL *)ToolkitLocateProtocol(kSimplePointerGuid);
  if (SimplePointer != NULL && SimplePointer->Mode != NULL) {
    ResolutionX = (UINT32)SimplePointer->Mode->ResolutionX;
    ResolutionY = (UINT32)SimplePointer->Mode->ResolutionY;
  }
  EFI_SYSTEM_TABLE *St = gToolkitRuntime.SystemTable;
  EFI_HANDLE ConsoleIn = St != NULL ? St->ConsoleInHandle : NULL;
  KeyCodeInput = (KEY_CODE_INPUT_PROTOCOL *)ToolkitHandleProtocol(ConsoleIn, kKeyCodeGuid);
  if (KeyCodeInput == NULL)
    TextInputEx = (EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *)ToolkitHandleProtocol(ConsoleIn, kTextInputExGuid);
}

UINT32 CGuiManager::AddCallback(CPassCallback *Object, UINT32 Kind, UINT32 Parameter) {
  if (Object == NULL) return GUI_NO_SLOT;
  for (UINT32 I = 0; I < GUI_CALLBACK_SLOTS; I++) {
    if (Callbacks[I].Object != NULL) continue;
    Callbacks[I] = {Object, Kind, Parameter};
    return I;
  }
  return GUI_NO_SLOT;
}

VOID CGuiManager::RemoveCallback(UINT32 Index) {
  if (Index < GUI_CALLBACK_SLOTS) Callbacks[Index] = {NULL, 0, 0};
}

VOID CGuiManager::FireCallbacks(UINT32 Kind) {
  for (UINT32 I = 0; I < GUI_CALLBACK_SLOTS; I++) {
    GuiCallbackEntry Entry = Callbacks[I];
    if (Entry.Object != NULL && Entry.Kind == Kind) Entry.Object->OnPassEvent(Kind, Entry.Parameter);
  }
}

UINT32 CGuiManager::AddTimer(CTimerTarget *Object, INT32 PeriodMs) {
  // A period of 0 would divide by zero in FireTimers.
  if (Object == NULL || PeriodMs <= 0) return GUI_NO_SLOT;
  for (UINT32 I = 0; I < GUI_TIMER_SLOTS; I++) {
    if (Timers[I].Object != NULL) continue;
    Timers[I] = {Object, PeriodMs, ToolkitNowMs()};
    return I;
  }
  return GUI_NO_SLOT;
}

VOID CGuiManager::RemoveTimer(UINT32 Index) {
  if (Index < GUI_TIMER_SLOTS) Timers[Index] = {NULL, 0, 0};
}

// A timer that is late (the loop was held up by a long step) fires once and
// keeps its phase: its last time moves on by whole periods, so it neither
// catches up with a burst of calls nor drifts.
VOID CGuiManager::FireTimers() {
  UINT64 Now = ToolkitNowMs();
  for (UINT32 I = 0; I < GUI_TIMER_SLOTS; I++) {
    GuiTimerEntry &Entry = Timers[I];
    if (Entry.Object == NULL || Entry.PeriodMs <= 0) continue;
    INT32 Elapsed = (INT32)((UINT32)Now - (UINT32)Entry.LastMs);
    if (Elapsed < Entry.PeriodMs) continue;
    INT32 Periods = Elapsed / Entry.PeriodMs;
    Entry.LastMs += (UINT64)Periods * (UINT64)Entry.PeriodMs;
    CTimerTarget *Object = Entry.Object;
    Object->OnPeriodicTimer();
  }
}

template <class T> static UINT32 AddToSlots(T **Slots, T *Listener) {
  if (Listener == NULL) return GUI_NO_SLOT;
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++) {
    if (Slots[I] != NULL) continue;
    Slots[I] = Listener;
    return I;
  }
  return GUI_NO_SLOT;
}

template <class T> static VOID RemoveFromSlots(T **Slots, T *Listener) {
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++)
    if (Slots[I] == Listener) Slots[I] = NULL;
}

UINT32 CGuiManager::AddKeyListener(CKeyListener *Listener) { return AddToSlots(KeyListeners, Listener); }
UINT32 CGuiManager::AddPointerListener(CPointerListener *Listener) { return AddToSlots(PointerListeners, Listener); }
VOID CGuiManager::RemoveKeyListener(CKeyListener *Listener) { RemoveFromSlots(KeyListeners, Listener); }
VOID CGuiManager::RemovePointerListener(CPointerListener *Listener) { RemoveFromSlots(PointerListeners, Listener); }

VOID CGuiManager::RunTurn(BOOLEAN Modal) {
  Turns++;
  // 1-3: the passes that were requested.
  if (RenderRequested) {
    RenderRequested = FALSE;
    FireCallbacks(GuiPassRender);
  }
  if (ComposeRequested) {
    ComposeRequested = FALSE;
    FireCallbacks(GuiPassCompose);
  }
  if (AnimateRequested) {
    AnimateRequested = FALSE;
    FireCallbacks(GuiPassAnimate);
  }
  // 4-6: input and timers.
  PollKeyboard();
  PollPointer();
  FireTimers();
  if (!Modal) {
    // 7-8: the deferred page change and the HII package changes.
    if (Hooks.ApplyDeferredPageChange != NULL) Hooks.ApplyDeferredPageChange();
    BOOLEAN Blocked = Hooks.PackageDrainBlocked != NULL && Hooks.PackageDrainBlocked();
    if (!Blocked && Hooks.DrainPackageChanges != NULL) Hooks.DrainPackageChanges();
  }
  // 9: deferred updates.
  CUpdateList *Updates = GetUpdateList();
  if (Updates != NULL) Updates->ProcessUpdateList();
  // 10: the pointer device's per-turn member; its result is not used.
  if (!Modal && PointerObject != NULL && PointerObject->Device != NULL && PointerObject->Device->Turn != NULL)
    PointerObject->Device->Turn(PointerObject->Device);
}

VOID CGuiManager::RunMainLoop() {
  ExitFlag = FALSE;
  do RunTurn(FALSE);
  while (!ExitFlag);
}

VOID CGuiManager::RunModalLoop() {
  ModalExitFlag = FALSE;
  do {
    RunTurn(TRUE);
    if (Hooks.ModalBreakFlag != NULL && *Hooks.ModalBreakFlag == 1) ModalExitFlag = TRUE;
  } while (!ModalExitFlag);
}

VOID CGuiManager::AddFocusElement(CElement *Element, BOOLEAN Enabled) {
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++)
    if (KeyListeners[I] != NULL) KeyListeners[I]->AddOrUpdate(Element, Enabled);
}

VOID CGuiManager::FocusFirstElement() {
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++)
    if (KeyListeners[I] != NULL) KeyListeners[I]->FocusFirst();
}

VOID CGuiManager::ClearFocusChains() {
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++)
    if (KeyListeners[I] != NULL) KeyListeners[I]->Clear();
}

VOID CGuiManager::SetFocusElement(CElement *Element) {
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++)
    if (KeyListeners[I] != NULL) KeyListeners[I]->SetFocus(Element);
}

VOID CGuiManager::ResetPointerDispatchers() {
  for (UINT32 I = 0; I < GUI_LISTENER_SLOTS; I++)
    if (PointerListeners[I] != NULL) PointerListeners[I]->Reset();
}

// The forced release lands far from the forced press position, so it never
// counts as a click.
VOID CGuiManager::CancelPointerListeners() {
  CPointerListener *Dispatcher = PointerListeners[0];
  INT32 SavedX = -1, SavedY = -1;
  BOOLEAN Saved = Dispatcher != NULL && Dispatcher->GetPressPosition(&SavedX, &SavedY);
  if (Dispatcher != NULL) {
    Dispatcher->SetPressPosition(100, 100);
    Dispatcher->OnPrimaryUp(0, 0, 0);
  }
  for (UINT32 I = 1; I < GUI_LISTENER_SLOTS; I++) {
    CPointerListener *Listener = PointerListeners[I];
    if (Listener == NULL) continue;
    if (Dispatcher != NULL) Dispatcher->SetPressPosition(100, 100);
    Listener->OnPrimaryUp(0, 0, 0);
    PointerListeners[I] = NULL;
  }
  if (Saved) Dispatcher->SetPressPosition(SavedX, SavedY);
}
