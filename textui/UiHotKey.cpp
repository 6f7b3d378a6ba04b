#include "textui/UiHotKey.h"

#include "engine/blob/SetupData.h"
#include "engine/core/DriverLib.h"
#include "textui/KeyInput.h"
#include "textui/UiActionReader.h"
#include "textui/UiApplication.h"

UI_METHOD_TABLE gUiHotKeyMethods = {
    UiHotKeyCreate,          UiHotKeyDestroy, UiHotKeyInitialize, UiReturnZero, UiHotKeyHandleAction,
    UiObjectSetCallbackForward, {NULL},       NULL,               NULL,         NULL,
    NULL,
};

UI_METHOD_TABLE gUiHotClickMethods = {
    UiHotClickCreate,        UiHotKeyDestroy, UiHotClickInitialize, UiReturnZero, UiHotClickHandleAction,
    UiObjectSetCallbackForward, {NULL},       NULL,                 NULL,         NULL,
    NULL,
};

namespace {

// Unlike the controls, hot keys and clicks do not leave a half-made object behind.
EFI_STATUS CreateWhole(VOID **Object, UINTN Size, UI_METHOD_TABLE *Table) {
  if (Object == NULL) return EFI_INVALID_PARAMETER;
  BOOLEAN Allocated = *Object == NULL;
  EFI_STATUS Status = UiCreateObject(Object, Size, gUiObjectMethods.Create, Table);
  if (EFI_ERROR(Status) && Allocated && *Object != NULL) FreePoolAndClear(Object);
  return Status;
}

}  // namespace

EFI_STATUS EFIAPI UiHotKeyCreate(VOID **Object) { return CreateWhole(Object, sizeof(UI_HOT_KEY), &gUiHotKeyMethods); }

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

EFI_STATUS EFIAPI UiHotClickCreate(VOID **Object) {
  return CreateWhole(Object, sizeof(UI_HOT_CLICK), &gUiHotClickMethods);
}

EFI_STATUS EFIAPI UiHotClickInitialize(VOID *Self, VOID *Row) {
  if (Self == NULL || Row == NULL) return EFI_INVALID_PARAMETER;
  const UI_HOT_CLICK_ROW *R = (const UI_HOT_CLICK_ROW *)Row;
  UI_HOT_CLICK *Click = (UI_HOT_CLICK *)Self;
  Click->Left = R->Left;
  Click->Top = R->Top;
  Click->Right = R->Right;
  Click->Bottom = R->Bottom;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiHotClickHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_HOT_CLICK *Click = (UI_HOT_CLICK *)Self;
  if (Click == NULL || Action == NULL || Action->Type != UI_ACTION_POINTER) return EFI_UNSUPPORTED;
  UI_APPLICATION *App = gTextApp.Application;
  if (CurrentUiPage() == NULL || IsPageNoFocus(App->CurrentPage)) return EFI_UNSUPPORTED;
  const UI_POINTER_RECORD &P = Action->Data.Pointer;
  if (P.Column < Click->Left || P.Column > Click->Right || P.Row < Click->Top || P.Row > Click->Bottom)
    return EFI_UNSUPPORTED;
  UiRunCallback(Self, NULL);
  UiClearAction(Action);
  return EFI_SUCCESS;
}
