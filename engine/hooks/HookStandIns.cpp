// Stand-ins for the hook functions whose owners come later: each does
// nothing (and returns 0), so the hook table is complete and every dispatch
// path runs. A stand-in is deleted when its real definition lands.
#include "engine/hooks/BoardHooks.h"

VOID EFIAPI ShowHighResBootLogo(VOID) {}

UINT8 EFIAPI CheckPasswordAtBoot(VOID) { return 0; }

VOID EFIAPI CheckPasswordAtSetupEntry(VOID) {}

VOID EFIAPI PostDriverInit(VOID) {}

VOID EFIAPI HandlePendingResetRequest(VOID) {}

VOID EFIAPI SignalBoardReadyEvent(VOID) {}

VOID EFIAPI BlankHighResBootLogo(VOID) {}

VOID EFIAPI SetupEntryPlatformHook(VOID) {}

VOID EFIAPI PostKeyPollPlatformHook(VOID *Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
}

VOID EFIAPI SelectGopModeFromEdid(VOID) {}

VOID EFIAPI ClearLegacyRegionHook(VOID) {}

VOID EFIAPI RetryLegacyBootInGroup(VOID) {}

VOID EFIAPI ExitFlagHook(VOID) {}

VOID EFIAPI BeforeEfiBootPlatformHook(VOID) {}

VOID EFIAPI FindWindowsBootManager(VOID) {}

VOID EFIAPI AfterEfiBootPlatformHook(VOID) {}

VOID EFIAPI ClearExtCmos84Bit1(VOID) {}

VOID EFIAPI DisableDriveSettingsPreservation(VOID) {}

VOID EFIAPI ColdResetOnFlashUpdateBoot(VOID) {}

UINT8 EFIAPI CheckUserPasswordHook(VOID) { return 0; }

VOID EFIAPI InstallPostKeyQueryProtocol(VOID) {}

VOID EFIAPI BootFromBootMenuHook(VOID) {}

VOID EFIAPI IncrementUpdateCount(VOID) {}

VOID EFIAPI UpdateSecureVarPresent(VOID) {}

VOID EFIAPI ApplyPcrBitmap(VOID) {}

VOID EFIAPI LoadDefaultsHook(VOID *DefaultsCopy, VOID *Flag) {
  (VOID) DefaultsCopy;
  (VOID) Flag;
}

VOID EFIAPI ApplyBoardItemTables(VOID) {}

VOID EFIAPI CsmPolicyHook(VOID) {}

VOID EFIAPI UpdateBootOptionNames(VOID) {}

VOID EFIAPI ShowBootPopupMenu(VOID) {}

VOID EFIAPI TextBootMenu(VOID) {}

VOID EFIAPI BootChosenEntryThenOthers(VOID) {}

UINT8 EFIAPI RegisterHddSecurityNotify(VOID) { return 0; }

VOID EFIAPI InstallSetupVariableProtocol(VOID) {}

VOID EFIAPI EncodePasswordDefault(VOID *Buffer, VOID *Size) {
  (VOID) Buffer;
  (VOID) Size;
}

VOID EFIAPI InstallDateTimeHandlers(VOID) {}
