// The shapes of the objects that the GUI manager drives: pass callbacks,
// periodic timers, key and pointer listeners and the front end's pointer
// object. Every operation has a do-nothing default, so a listener overrides
// only what it handles.
#pragma once
#include "toolkit/ToolkitRuntime.h"
#include "efi/protocols/FirmwarePointer.h"

class CElement;

// Callback kinds of the main loop's passes.
enum GuiPassKind : UINT32 {
  GuiPassRender = 1,   // elements re-render their cached content
  GuiPassCompose = 2,  // the dirty rectangles are composed and copied to the screen
  GuiPassAnimate = 3,  // animations step
};

class CPassCallback {
 public:
  virtual VOID OnPassEvent(UINT32 Kind, UINT32 Parameter) = 0;

 protected:
  virtual ~CPassCallback() {}
};

class CTimerTarget {
 public:
  virtual VOID OnPeriodicTimer() = 0;

 protected:
  virtual ~CTimerTarget() {}
};

// A key listener has the operations of the focus dispatcher; the manager
// uses DispatchKey, AddOrUpdate, FocusFirst, Clear and SetFocus.
class CKeyListener {
 public:
  virtual VOID DispatchKey(UINT32 Action) { (VOID) Action; }
  virtual VOID Reserved1() {}
  virtual VOID AddOrUpdate(CElement *Element, BOOLEAN Enabled) {
    (VOID) Element;
    (VOID) Enabled;
  }
  virtual VOID FocusFirst() {}
  virtual VOID Reorder(CElement **Elements, UINT32 Count) {
    (VOID) Elements;
    (VOID) Count;
  }
  virtual VOID InsertAfter(CElement *After, CElement **Elements, UINT32 Count) {
    (VOID) After;
    (VOID) Elements;
    (VOID) Count;
  }
  virtual VOID RemoveRange(CElement *After, CElement **Elements, UINT32 Count) {
    (VOID) After;
    (VOID) Elements;
    (VOID) Count;
  }
  virtual VOID Clear() {}
  virtual VOID EnsureFocus() {}
  virtual VOID SetFocus(CElement *Element) { (VOID) Element; }
  virtual VOID ClearFocus(CElement *Element) { (VOID) Element; }
  virtual VOID GetNeighbour(UINT32 Kind, CElement **Out) {
    (VOID) Kind;
    (VOID) Out;
  }

 protected:
  virtual ~CKeyListener() {}
};

// Pointer listeners get screen pixels; Buttons is always 0.
class CPointerListener {
 public:
  virtual VOID OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID OnPrimaryDown(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID OnPrimaryUp(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID OnSecondaryDown(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID OnSecondaryUp(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID OnTertiaryButton(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID Reserved6(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID Reserved7(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID Reserved8(INT32 X, INT32 Y, UINT32 Buttons) { Ignore(X, Y, Buttons); }
  virtual VOID Reset() {}
  // The press position of a listener that tells clicks from drags; the
  // manager moves it out of the way when it cancels the listeners.
  virtual BOOLEAN GetPressPosition(INT32 *X, INT32 *Y) {
    (VOID) X;
    (VOID) Y;
    return FALSE;
  }
  virtual VOID SetPressPosition(INT32 X, INT32 Y) { Ignore(X, Y, 0); }

 protected:
  virtual ~CPointerListener() {}

 private:
  static VOID Ignore(INT32, INT32, UINT32) {}
};

// One reading of the front end's pointer object; at most one flag is set.
struct PointerState {
  INT32 X;
  INT32 Y;
  UINT8 Primary;
  UINT8 Secondary;
  UINT8 Tertiary;
  UINT8 WheelUp;
  UINT8 WheelDown;
};

// The front end's pointer object: it fills a PointerState from the firmware
// pointer device (EFI_NOT_READY when nothing changed) and names the device,
// whose per-turn member the main loop calls.
class CPointerObject {
 public:
  virtual EFI_STATUS GetMousePointerState(PointerState *State) = 0;
  POINTER_DEVICE_PROTOCOL *Device = NULL;

 protected:
  virtual ~CPointerObject() {}
};
