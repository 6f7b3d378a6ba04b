// The GUI manager: keyboard and pointer input, the listeners it is offered
// to, periodic timers, pass callbacks, and the polling main loop with its
// modal variant. Nothing waits on UEFI events: each turn polls the keyboard
// and the pointer, runs what is due and starts the next turn.
#pragma once
#include "toolkit/GuiInterfaces.h"
#include "HookIds.h"
#include "efi/protocols/KeyCodeInput.h"
#include "efi/protocols/SimplePointer.h"
#include "efi/protocols/SimpleTextInputEx.h"

// What the loop calls of the engine and the front end. A NULL entry does
// nothing (KeyToAction then maps every key to action 0).
struct GuiLoopHooks {
  // The engine's key-to-action hook (0xFFFF0007) on a copy of the last key.
  UINT32 (*KeyToAction)(const UI_KEY_RECORD *Key);
  // The front end's deferred page change: shows the requested page, if any.
  VOID (*ApplyDeferredPageChange)(VOID);
  // The engine's drain of the HII package-change queue.
  VOID (*DrainPackageChanges)(VOID);
  // TRUE while the drain must wait (the engine is inside a driver's
  // configuration call and the text pages are draining).
  BOOLEAN (*PackageDrainBlocked)(VOID);
  // The front end's modal break flag: 1 ends the modal loop after its turn.
  const UINT8 *ModalBreakFlag;
};
// The hooks every new GUI manager starts with: the driver's wiring sets them
// (driver/Wiring.cpp); a program that runs the toolkit alone may leave them.
extern GuiLoopHooks gGuiLoopHooks;

#define GUI_LISTENER_SLOTS 5
#define GUI_TIMER_SLOTS 20
#define GUI_CALLBACK_SLOTS 10
#define GUI_NO_SLOT 0xFFFFFFFFU

struct GuiTimerEntry {
  CTimerTarget *Object;
  INT32 PeriodMs;
  UINT64 LastMs;
};

struct GuiCallbackEntry {
  CPassCallback *Object;
  UINT32 Kind;
  UINT32 Parameter;
};

class CGuiManager : public ToolkitObject {
 public:
  BOOLEAN ExitFlag;
  BOOLEAN ModalExitFlag;
  EFI_SIMPLE_POINTER_PROTOCOL *SimplePointer;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *TextInputEx;
  KEY_CODE_INPUT_PROTOCOL *KeyCodeInput;
  EFI_KEY_DATA ExKeyData;
  KEY_CODE_RECORD LastKey;
  BOOLEAN RenderRequested;
  BOOLEAN ComposeRequested;
  BOOLEAN AnimateRequested;
  INT32 PointerX, PointerY;
  UINT32 ResolutionX, ResolutionY;
  BOOLEAN PrimaryHeld, TertiaryHeld, SecondaryHeld;
  CKeyListener *KeyListeners[GUI_LISTENER_SLOTS];
  CPointerListener *PointerListeners[GUI_LISTENER_SLOTS];
  GuiTimerEntry Timers[GUI_TIMER_SLOTS];
  GuiCallbackEntry Callbacks[GUI_CALLBACK_SLOTS];
  PointerState Pointer;
  CPointerObject *PointerObject;
  GuiLoopHooks Hooks;
  // Turns run so far by either loop (for tests and the trace).
  UINT64 Turns;

  // Construction locates Simple Pointer and opens the key-code protocol (or
  // Simple Text Input Ex without it) on the console-in handle.
  CGuiManager();

  VOID SetLoopHooks(const GuiLoopHooks &NewHooks) { Hooks = NewHooks; }
  VOID SetPointerObject(CPointerObject *Object) { PointerObject = Object; }

  // The first free callback slot; its index, or GUI_NO_SLOT when all ten are used.
  UINT32 AddCallback(CPassCallback *Object, UINT32 Kind, UINT32 Parameter);
  VOID RemoveCallback(UINT32 Index);
  // Calls every callback of Kind in slot order.
  VOID FireCallbacks(UINT32 Kind);

  // The first free timer slot, starting now; GUI_NO_SLOT when all twenty are
  // used or the period is not positive.
  UINT32 AddTimer(CTimerTarget *Object, INT32 PeriodMs);
  VOID RemoveTimer(UINT32 Index);

  // The first free listener slot; GUI_NO_SLOT when all five are used.
  UINT32 AddKeyListener(CKeyListener *Listener);
  UINT32 AddPointerListener(CPointerListener *Listener);
  VOID RemoveKeyListener(CKeyListener *Listener);
  VOID RemovePointerListener(CPointerListener *Listener);

  // Runs turns until ExitFlag is set at the end of one.
  VOID RunMainLoop();
  // Runs turns without the page change, the package changes and the pointer
  // device's per-turn call until ModalExitFlag is set at the end of one.
  VOID RunModalLoop();
  // One turn of the main loop (Modal FALSE) or of a modal loop (TRUE).
  VOID RunTurn(BOOLEAN Modal);

  VOID PollKeyboard();
  VOID DispatchKey();
  VOID PollPointer();
  VOID FireTimers();

  VOID CancelPointerListeners();
  VOID AddFocusElement(CElement *Element, BOOLEAN Enabled);
  VOID FocusFirstElement();
  VOID ClearFocusChains();
  VOID SetFocusElement(CElement *Element);
  VOID ResetPointerDispatchers();

  // Pass requests of the render manager and the animation manager.
  VOID RequestRender() { RenderRequested = TRUE; }
  VOID RequestCompose() { ComposeRequested = TRUE; }
  VOID RequestAnimate() { AnimateRequested = TRUE; }

 private:
  VOID ReadKeyCodeKey();
  VOID ReadTextInputExKey();
  VOID PrimaryStep();
  VOID SecondaryStep();
  VOID TertiaryStep();
  VOID NoButtonStep();
  VOID SendToPointerListeners(VOID (CPointerListener::*Operation)(INT32, INT32, UINT32));
};

// The singleton, created on first use; NULL when it cannot be created.
CGuiManager *GetGuiManager();
