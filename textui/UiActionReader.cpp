#include "textui/UiActionReader.h"

#include "engine/core/DriverLib.h"
#include "textui/KeyInput.h"
#include "engine/core/TextUtil.h"

UI_ACTION_READER_METHODS gUiActionReaderMethods = {
    UiActionReaderCreate,
    UiActionReaderDestroy,
    UiActionReaderGetAction,
    UiActionReaderClearAction,
};

namespace {

// A key that comes within 50 ms: the key event or the timer, whichever first.
EFI_STATUS ReadKeyWithin50Ms(UI_KEY_RECORD *Key) {
  KEY_CODE_INPUT_PROTOCOL *Input = NULL;
  EFI_STATUS Status = LocateKeyCodeInput(&Input);
  if (EFI_ERROR(Status)) return Status;
  EFI_EVENT Timer = NULL;
  Status = CreateTimerEvent(&Timer, NULL, NULL, TimerRelative, UI_KEY_WAIT_100NS, TPL_CALLBACK);
  if (EFI_ERROR(Status)) return Status;
  EFI_EVENT Events[2] = {Input->WaitForKey, Timer};
  UINTN Index = 0;
  Status = Bs()->WaitForEvent(2, Events, &Index);
  CloseEventAndClear(&Timer);
  if (EFI_ERROR(Status)) return Status;
  if (Index == 1) return EFI_NOT_READY;
  KEY_CODE_RECORD Record;
  Status = ReadFirstKey(Input, &Record);
  if (EFI_ERROR(Status)) return Status;
  static_assert(sizeof(Record) == sizeof(*Key), "one key record");
  CopyMem(Key, &Record, sizeof(*Key));
  return EFI_SUCCESS;
}

}  // namespace

VOID EFIAPI UiClearAction(UI_ACTION *Action) {
  if (Action != NULL) ZeroMem(Action, sizeof(*Action));
}

VOID EFIAPI UiActionReaderTimerTick(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  UI_ACTION_READER *Reader = (UI_ACTION_READER *)Context;
  if (Reader != NULL) Reader->TickCount++;
}

EFI_STATUS EFIAPI UiActionReaderCreate(UI_ACTION_READER **Reader) {
  if (Reader == NULL) return EFI_INVALID_PARAMETER;
  if (*Reader == NULL) {
    *Reader = (UI_ACTION_READER *)AllocateZeroPool(sizeof(UI_ACTION_READER));
    if (*Reader == NULL) return EFI_OUT_OF_RESOURCES;
  }
  (*Reader)->Methods = &gUiActionReaderMethods;
  // Without the timer the reader still reads keys; it only never ticks.
  CreateTimerEvent(&(*Reader)->Timer, UiActionReaderTimerTick, *Reader, TimerPeriodic, UI_TICK_PERIOD_100NS,
                   TPL_CALLBACK);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiActionReaderDestroy(UI_ACTION_READER *Reader, UINT8 Free) {
  if (Reader == NULL) return EFI_SUCCESS;
  CloseEventAndClear(&Reader->Timer);
  if (Free != 0) FreePool(Reader);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiActionReaderGetAction(UI_ACTION_READER *Reader) {
  if (Reader == NULL) return EFI_INVALID_PARAMETER;
  // 1. A pending action stays until it is cleared.
  if (Reader->Action.Type != UI_ACTION_NONE) return EFI_SUCCESS;
  // 2. Ticks that came while no one polled make one timer action.
  if (Reader->TickCount != 0) {
    Reader->Action.Data.Ticks = Reader->TickCount;
    Reader->TickCount = 0;
    Reader->Action.Type = UI_ACTION_TIMER;
    return EFI_SUCCESS;
  }
  // 3.
  UI_KEY_RECORD Key;
  ZeroMem(&Key, sizeof Key);
  if (EFI_ERROR(ReadKeyWithin50Ms(&Key))) return EFI_UNSUPPORTED;
  Reader->Action.Type = UI_ACTION_KEY;
  Reader->Action.Data.Key = Key;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiActionReaderClearAction(UI_ACTION_READER *Reader) {
  if (Reader == NULL) return EFI_INVALID_PARAMETER;
  UiClearAction(&Reader->Action);
  return EFI_SUCCESS;
}
