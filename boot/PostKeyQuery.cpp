// The POST key query protocol for other drivers (hot keys, the key-poll
// timer, the drives' freeze lock), whether the boot password is asked at all,
// and the marker of a boot from the graphical boot menu.
#include "BoardPlatform.h"
#include "PostKeyQueryProtocol.h"
#include "SetupGuids.h"
#include "boot/BoardHooks.h"
#include "boot/DriveSecurity.h"
#include "boot/Handshake.h"
#include "boot/PasswordPrompt.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "textui/Console.h"

constinit PostKeyQueryState gPostKeyQuery = {};

namespace {

#define BBS_POPUP_CALLED_MARK 0x55AA55AAU

POST_KEY_QUERY_PROTOCOL kPostKeyQueryProtocol = {QueryPostHotKeys, ClosePostKeyTimer, FreezeLockAllDrives};

// The CheckUserPSW byte; 0 when it cannot be read.
UINT8 CheckUserPsw(VOID) {
  EFI_GUID Guid = CHECK_USER_PASSWORD_VARIABLE_GUID;
  UINT8 Value = 0;
  UINTN Size = sizeof Value;
  if (EFI_ERROR(Rt()->GetVariable((CHAR16 *)u"CheckUserPSW", &Guid, NULL, &Size, &Value))) return 0;
  return Value;
}

}  // namespace

VOID EFIAPI ResetPostKeyQueryState(VOID) { gPostKeyQuery = {}; }

VOID EFIAPI FreePostKeyQueryState(VOID) {
  if (gPostKeyQuery.Handle != NULL) {
    EFI_GUID Guid = POST_KEY_QUERY_PROTOCOL_GUID;
    LOG_IF_FAILED(Bs()->UninstallProtocolInterface(gPostKeyQuery.Handle, &Guid, &kPostKeyQueryProtocol));
  }
  ResetPostKeyQueryState();
}

VOID EFIAPI InstallPostKeyQueryProtocol(VOID) {
  EFI_GUID Guid = POST_KEY_QUERY_PROTOCOL_GUID;
  EFI_HANDLE Handle = NULL;
  EFI_STATUS Status = Bs()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &kPostKeyQueryProtocol);
  LOG_IF_FAILED(Status);
  gPostKeyQuery.Handle = EFI_ERROR(Status) ? NULL : Handle;
  EFI_GUID Policy = BOOT_TIME_POLICY_PROTOCOL_GUID;
  VOID *Record = NULL;
  gPostKeyQuery.BootTimePolicy =
      !EFI_ERROR(Bs()->LocateProtocol(&Policy, NULL, &Record)) ? (const UINT8 *)Record : NULL;
}

EFI_STATUS EFIAPI QueryPostHotKeys(UINT8 *SetupRequested, UINT32 *BootFlow) {
  InvokeHookWithArgs(HOOK_POST_KEY_POLL, PollPostHotKeys, NULL, NULL);
  if (SetupRequested != NULL) *SetupRequested = gHandshake.EnterSetupRequest;
  if (BootFlow != NULL) *BootFlow = gHandshake.CurrentBootFlow;
  return gHandshake.EnterSetupRequest != 0 || gHandshake.CurrentBootFlow != 0 ? EFI_SUCCESS : EFI_NOT_READY;
}

VOID EFIAPI ClosePostKeyTimer(VOID) { StopPostTimer(); }

UINT8 EFIAPI CheckUserPasswordHook(VOID) {
  const UINT8 *Policy = gPostKeyQuery.BootTimePolicy;
  BOOLEAN Ask = Policy == NULL || Policy[BOOT_TIME_POLICY_ENABLED] == 0 ||
                Policy[BOOT_TIME_POLICY_ASK_PASSWORD] == 1 || CheckUserPsw() != 0;
  return Ask ? CheckPasswordAtBoot() : 0;
}

VOID EFIAPI BootFromBootMenuHook(VOID) {
  EFI_GUID Guid = BBS_POPUP_CALLED_VARIABLE_GUID;
  UINT32 Mark = BBS_POPUP_CALLED_MARK;
  LOG_IF_FAILED(
      Rt()->SetVariable((CHAR16 *)u"BbsPopupCalled", &Guid, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof Mark, &Mark));
  gBoardHookLinks.BootChosenEntryThenOthers();
}
