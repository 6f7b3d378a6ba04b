// The board's handlers while POST shows its screen: a reset another driver
// asked for, the board-ready event, the blanked high-resolution logo, and the
// board platform's calls at setup entry, on every key poll and around every
// UEFI boot.
#include "BoardPlatform.h"
#include "SetupGuids.h"
#include "boot/BoardHooks.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "textui/PostImage.h"

constinit BoardHooksState gBoardHooks = {};
BoardHookLinks gBoardHookLinks;

namespace {

// The interface of a board protocol; NULL when it is absent.
template <class T>
T *LocateBoardProtocol(EFI_GUID Guid) {
  T *Interface = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Interface))) return NULL;
  return Interface;
}

VOID EFIAPI NoOperationNotify(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
}

}  // namespace

VOID EFIAPI ResetBoardHooksState(VOID) { gBoardHooks = {}; }

VOID EFIAPI FreeBoardHooksState(VOID) {
  if (gBoardHooks.ConInEvent != NULL) LOG_IF_FAILED(Bs()->CloseEvent(gBoardHooks.ConInEvent));
  ResetBoardHooksState();
}

VOID EFIAPI HandlePendingResetRequest(VOID) {
  RESET_REQUEST_RECORD *Request = LocateBoardProtocol<RESET_REQUEST_RECORD>(RESET_REQUEST_PROTOCOL_GUID);
  if (Request == NULL || Request->Requested == 0) return;
  Request->Requested = 0;
  // A platform-specific reset needs data of its own, which the record has not.
  EFI_RESET_TYPE Type = Request->ResetType <= EfiResetShutdown ? (EFI_RESET_TYPE)Request->ResetType : EfiResetCold;
  DebugLog(DEBUG_INFO, "Reset requested by the platform: type %d\n", (INT32)Type);
  Rt()->ResetSystem(Type, EFI_SUCCESS, 0, NULL);
  // ResetSystem does not come back; if it does, nothing may run after it.
  for (;;) LOG_IF_FAILED(Bs()->Stall(1000000));
}

VOID EFIAPI SignalBoardReadyEvent(VOID) {
  if (St()->ConIn == NULL) {
    SignalBoardReadyOnConIn(NULL, NULL);
    return;
  }
  EFI_GUID Group = BOARD_READY_EVENT_GROUP_GUID;
  EFI_EVENT Event = NULL;
  EFI_STATUS Status = Bs()->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NoOperationNotify, NULL, &Group, &Event);
  if (EFI_ERROR(Status)) {
    DebugLog(DEBUG_ERROR, "Board-ready event: %r\n", Status);
    return;
  }
  LOG_IF_FAILED(Bs()->SignalEvent(Event));
  LOG_IF_FAILED(Bs()->CloseEvent(Event));
}

VOID EFIAPI SignalBoardReadyOnConIn(EFI_EVENT Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  BoardHooksState &S = gBoardHooks;
  if (S.BoardReadySignalled) return;
  if (St()->ConIn == NULL) {
    if (S.ConInEvent != NULL) return;  // already waiting
    EFI_GUID Guid = EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID;
    EFI_STATUS Status = Bs()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SignalBoardReadyOnConIn, NULL, &S.ConInEvent);
    if (!EFI_ERROR(Status)) Status = Bs()->RegisterProtocolNotify(&Guid, S.ConInEvent, &S.ConInRegistration);
    if (EFI_ERROR(Status)) {
      DebugLog(DEBUG_ERROR, "Board-ready event: no wait for console input: %r\n", Status);
      if (S.ConInEvent != NULL) LOG_IF_FAILED(Bs()->CloseEvent(S.ConInEvent));
      S.ConInEvent = NULL;
    }
    return;
  }
  S.BoardReadySignalled = TRUE;
  if (S.ConInEvent != NULL) {
    LOG_IF_FAILED(Bs()->CloseEvent(S.ConInEvent));
    S.ConInEvent = NULL;
  }
  SignalBoardReadyEvent();
}

VOID EFIAPI BlankHighResBootLogo(VOID) {
  if (!IsHighResScreen()) return;
  UINT8 Switch = 1;
  if (!ReadBoardItemSwitch(&Switch) || Switch != 0) return;
  EFI_GUID File = HIGH_RES_LOGO_FILE_GUID;
  PoolPtr<UINT8> Image;
  UINTN Size = 0;
  if (EFI_ERROR(ReadLogoFile(&File, (VOID **)Image.Out(), &Size)) || Size <= LOGO_BMP_HEADER_SIZE) return;
  // The same picture in black covers the logo that was drawn.
  ZeroMem(Image.Get() + LOGO_BMP_HEADER_SIZE, Size - LOGO_BMP_HEADER_SIZE);
  LOG_IF_FAILED(DrawHighResLogo(Image, Size));
}

VOID EFIAPI SetupEntryPlatformHook(VOID) {
  BOARD_SETUP_PLATFORM_PROTOCOL *P = LocateBoardProtocol<BOARD_SETUP_PLATFORM_PROTOCOL>(BOARD_SETUP_PLATFORM_PROTOCOL_GUID);
  if (P != NULL && P->SetupEntry != NULL) P->SetupEntry();
}

VOID EFIAPI PostKeyPollPlatformHook(VOID *Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  BOARD_KEY_POLL_PROTOCOL *P = LocateBoardProtocol<BOARD_KEY_POLL_PROTOCOL>(BOARD_KEY_POLL_PROTOCOL_GUID);
  if (P != NULL && P->Poll != NULL) P->Poll(P, 0);
}

VOID EFIAPI BeforeEfiBootPlatformHook(VOID) {
  BOARD_EFI_BOOT_PROTOCOL *P = LocateBoardProtocol<BOARD_EFI_BOOT_PROTOCOL>(BOARD_EFI_BOOT_PROTOCOL_GUID);
  if (P != NULL && P->BeforeEfiBoot != NULL) P->BeforeEfiBoot();
}

VOID EFIAPI AfterEfiBootPlatformHook(VOID) {
  BOARD_EFI_BOOT_PROTOCOL *P = LocateBoardProtocol<BOARD_EFI_BOOT_PROTOCOL>(BOARD_EFI_BOOT_PROTOCOL_GUID);
  if (P != NULL && P->AfterEfiBoot != NULL) P->AfterEfiBoot();
}
