// The POST information box: shown at once, left on screen while the caller
// goes on, and closed by its own timer.
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "textui/PostBoxes.h"
#include "engine/core/TextUtil.h"

namespace {

// A box is drawn with a shadow 2 columns right and 1 row down.
#define SHADOW_COLUMNS 2
#define SHADOW_ROWS 1

// Takes the box off the screen: the cells it and its shadow covered are put
// back as they were, so what others drew meanwhile stays.
VOID CloseInfoBox(VOID) {
  PostBoxState &S = gPostBoxes;
  if (S.InfoBox == NULL) return;
  UI_CONTROL C = S.InfoBox->Window.Control;
  UiMethods(S.InfoBox)->Destroy(S.InfoBox, 1);
  S.InfoBox = NULL;
  RestoreScreenArea(S.InfoSaved, C.Left, C.Top, (UINTN)C.Width + SHADOW_COLUMNS, (UINTN)C.Height + SHADOW_ROWS);
  FreePoolAndClear(&S.InfoSaved);
}

// The context is the number of the box the timer was set for: a later box
// is not this timer's to close.
VOID EFIAPI OnInfoBoxTimeout(EFI_EVENT Event, VOID *Context) {
  if ((UINTN)Context == gPostBoxes.InfoSerial) CloseInfoBox();
  if (Bs() != NULL) Bs()->CloseEvent(Event);
}

}  // namespace

EFI_STATUS EFIAPI ShowInfoBoxWithTimeout(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *Event) {
  PostBoxState &S = gPostBoxes;
  DebugLog(DEBUG_INFO, "POST information box for %d s: [%S] %S\n", (INT32)TimeoutSeconds, Title, Message);
  // 1. A box still on screen makes way for the new one.
  CloseInfoBox();
  S.InfoSerial++;
  if (!SetBoxStrings(&S.InfoRecord, Title, Message)) return POST_INFO_BOX_NOT_SHOWN;
  VOID *Box = NULL;
  EFI_STATUS Created = UiMessageBoxCreate(&Box);
  if (EFI_ERROR(Created)) {
    if (Box != NULL) UiMethods(Box)->Destroy(Box, 1);
    return POST_INFO_BOX_NOT_SHOWN;
  }
  // 2.
  S.InfoBox = UiBoxOf(Box);
  UI_METHOD_TABLE *M = UiMethods(Box);
  CONTROL_INFO Info;
  UiBoxControlInfo(&Info, &S.InfoRecord);
  M->Initialize(Box, &Info);
  ((UI_MESSAGE_BOX_METHODS *)M)->SetType(Box, UI_BOX_NONE);
  S.InfoSaved = SaveScreenBuffer();
  M->Draw(Box);
  if (TimeoutSeconds == 0) return Created;
  // 3.
  EFI_EVENT Timer = NULL;
  EFI_STATUS Status = CreateTimerEvent(&Timer, OnInfoBoxTimeout, (VOID *)S.InfoSerial, TimerRelative,
                                       (UINT64)(UINT32)TimeoutSeconds * 10000000ULL, TPL_CALLBACK);
  if (Event != NULL) *Event = Timer;
  return Status;
}
