// The action reader: what a text-mode loop polls for its next action. It
// holds one pending action (a key, or the timer ticks counted since the last
// timer action) until a handler or the owner clears it; a 100 ms periodic
// timer counts the ticks.
#pragma once
#include "textui/UiObject.h"

struct UI_ACTION_READER;

// Its own four slots; the reader is no UiObject.
struct UI_ACTION_READER_METHODS {
  EFI_STATUS(EFIAPI *Create)(UI_ACTION_READER **Reader);
  EFI_STATUS(EFIAPI *Destroy)(UI_ACTION_READER *Reader, UINT8 Free);
  EFI_STATUS(EFIAPI *GetAction)(UI_ACTION_READER *Reader);
  EFI_STATUS(EFIAPI *ClearAction)(UI_ACTION_READER *Reader);
};

struct UI_ACTION_READER {
  UI_ACTION_READER_METHODS *Methods;
  UI_ACTION Action;
  UINT32 TickCount;  // added to by the timer at TPL_CALLBACK
  EFI_EVENT Timer;
};

// How long a key read waits, and the tick period, in 100 ns units.
#define UI_KEY_WAIT_100NS 500000ULL
#define UI_TICK_PERIOD_100NS 1000000ULL

extern UI_ACTION_READER_METHODS gUiActionReaderMethods;

// Allocates the reader when *Reader is NULL (EFI_OUT_OF_RESOURCES when that
// fails) and starts its timer; a timer that cannot be made is done without.
EFI_STATUS EFIAPI UiActionReaderCreate(UI_ACTION_READER **Reader);
// Closes the timer; frees the reader when Free is set. NULL is ignored.
EFI_STATUS EFIAPI UiActionReaderDestroy(UI_ACTION_READER *Reader, UINT8 Free);
// EFI_SUCCESS with an action pending: the one still pending, else the
// counted ticks, else a key that came within 50 ms. EFI_UNSUPPORTED when none
// came.
EFI_STATUS EFIAPI UiActionReaderGetAction(UI_ACTION_READER *Reader);
EFI_STATUS EFIAPI UiActionReaderClearAction(UI_ACTION_READER *Reader);
VOID EFIAPI UiActionReaderTimerTick(EFI_EVENT Event, VOID *Context);

// Zeroes an action's type and data.
VOID EFIAPI UiClearAction(UI_ACTION *Action);
