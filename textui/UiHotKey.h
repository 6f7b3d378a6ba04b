// UiHotKey: a UiObject that takes one key (scan code and character, with a
// shift-state pattern) and calls its callback for it; UiHotClick: one that
// takes a pointer action inside a rectangle of the screen.
#pragma once
#include "textui/UiObject.h"

// A row of a function-key table: the key, the handler it runs and a flag.
struct UI_HOT_KEY_ROW {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UI_CALLBACK Handler;
  UINT64 Flag;
};
static_assert(sizeof(UI_HOT_KEY_ROW) == 24, "function-key row");

// A row of a click-region table: inclusive cell bounds, the handler and an id.
struct UI_HOT_CLICK_ROW {
  UINT32 Left, Top, Right, Bottom;
  UI_CALLBACK Handler;
  UINT64 Id;
};
static_assert(sizeof(UI_HOT_CLICK_ROW) == 32, "click-region row");

struct UI_HOT_KEY {
  UI_OBJECT Object;
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;  // the pattern the key's shift state must match
};

extern UI_METHOD_TABLE gUiHotKeyMethods;

EFI_STATUS EFIAPI UiHotKeyCreate(VOID **Object);
EFI_STATUS EFIAPI UiHotKeyDestroy(VOID *Self, UINT8 Free);
// Takes the key of a UI_HOT_KEY_ROW.
EFI_STATUS EFIAPI UiHotKeyInitialize(VOID *Self, VOID *Row);
// A key action of the stored key whose shift state matches: the callback
// runs, the action is cleared, EFI_SUCCESS; anything else EFI_UNSUPPORTED.
EFI_STATUS EFIAPI UiHotKeyHandleAction(VOID *Self, UI_ACTION *Action);

struct UI_HOT_CLICK {
  UI_OBJECT Object;
  UINT32 Left, Top, Right, Bottom;  // inclusive
};

extern UI_METHOD_TABLE gUiHotClickMethods;

EFI_STATUS EFIAPI UiHotClickCreate(VOID **Object);
// Takes the bounds of a UI_HOT_CLICK_ROW.
EFI_STATUS EFIAPI UiHotClickInitialize(VOID *Self, VOID *Row);
// A pointer action inside the bounds while the application's current page
// exists and takes clicks: the callback runs, the action is cleared,
// EFI_SUCCESS; anything else EFI_UNSUPPORTED.
EFI_STATUS EFIAPI UiHotClickHandleAction(VOID *Self, UI_ACTION *Action);
