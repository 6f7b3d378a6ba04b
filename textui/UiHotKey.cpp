#include "textui/UiHotKey.h"

#include "engine/core/DriverLib.h"
#include "textui/KeyInput.h"
#include "textui/UiActionReader.h"

UI_METHOD_TABLE gUiHotKeyMethods = {
    UiHotKeyCreate,          UiHotKeyDestroy, UiHotKeyInitialize, UiReturnZero, UiHotKeyHandleAction,
    UiObjectSetCallbackForward, NULL,         NULL,               NULL,         NULL,
    NULL,
};

EFI_STATUS EFIAPI UiHotKeyCreate(VOID **Object) {
  if (Object == NULL) return EFI_INVALID_PARAMETER;
  BOOLEAN Allocated = *Object == NULL;
  EFI_STATUS Status = UiCreateObject(Object, sizeof(UI_HOT_KEY), gUiObjectMethods.Create, &gUiHotKeyMethods);
  // Unlike the controls, a hot key does not leave a half-made object behind.
  if (EFI_ERROR(Status) && Allocated && *Object != NULL) FreePoolAndClear(Object);
  return Status;
}

EFI_STATUS EFIAPI UiHotKeyDestroy(VOID *Self, UINT8 Free) { return gUiObjectMethods.Destroy(Self, Free); }

EFI_STATUS EFIAPI UiHotKeyInitialize(VOID *Self, VOID *Row) {
  if (Self == NULL || Row == NULL) return EFI_INVALID_PARAMETER;
  const UI_HOT_KEY_ROW *R = (const UI_HOT_KEY_ROW *)Row;
  UI_HOT_KEY *Key = (UI_HOT_KEY *)Self;
  Key->ScanCode = R->ScanCode;
  Key->UnicodeChar = R->UnicodeChar;
  Key->ShiftState = R->ShiftState;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiHotKeyHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_HOT_KEY *Key = (UI_HOT_KEY *)Self;
  if (Key == NULL || Action == NULL || Action->Type != UI_ACTION_KEY) return EFI_UNSUPPORTED;
  const UI_KEY_RECORD &K = Action->Data.Key;
  if (K.ScanCode != Key->ScanCode || K.UnicodeChar != Key->UnicodeChar ||
      !MatchKeyShiftState(K.ShiftState, Key->ShiftState))
    return EFI_UNSUPPORTED;
  UiRunCallback(Self, NULL);
  UiClearAction(Action);
  return EFI_SUCCESS;
}
