// UiHotKey: a UiObject that takes one key (scan code and character, with a
// shift-state pattern) and calls its callback for it.
#pragma once
#include "textui/UiObject.h"

// A row of a function-key table: the key, the handler it runs and a flag.
struct UI_HOT_KEY_ROW {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  VOID *Handler;
  UINT8 Flag;
};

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
