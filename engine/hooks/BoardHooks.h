// The functions that the hook table names: the board's handlers and the
// callers' defaults. Until the code that owns each one exists, the engine
// carries a stand-in that does nothing (engine/hooks/HookStandIns.cpp); the owner's
// definition replaces it.
#pragma once
#include "HookIds.h"
#include "efi/Efi.h"

// The empty function of each shape: what a group without board handlers holds.
VOID EFIAPI HookNoOperation(VOID);
VOID EFIAPI HookNoOperationArgs(VOID *First, VOID *Second);

// POST logo, prompt, hot keys, key map and passwords.
VOID EFIAPI ShowBootLogoAndPrompt(VOID);
VOID EFIAPI ShowHighResBootLogo(VOID);
UINT8 EFIAPI CheckPasswordAtBoot(VOID);
VOID EFIAPI CheckPasswordAtSetupEntry(VOID);
VOID EFIAPI PostDriverInit(VOID);  // text geometry and the OS's boot-to-setup request
UINT32 EFIAPI MapKeyToAction(UI_KEY_RECORD *Key);
VOID EFIAPI PollPostHotKeys(VOID *Event, VOID *Context);
EFI_STATUS EFIAPI GetTextUiColors(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7,
                                  UINT8 *C8, UINT8 *C9, UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14,
                                  UINT8 *C15);
UINT32 EFIAPI MapClickToAction(VOID *EventRecord);

// Board hooks at POST, boot and reset.
VOID EFIAPI HandlePendingResetRequest(VOID);
VOID EFIAPI SignalBoardReadyEvent(VOID);
VOID EFIAPI BlankHighResBootLogo(VOID);
VOID EFIAPI SetupEntryPlatformHook(VOID);
VOID EFIAPI PostKeyPollPlatformHook(VOID *Event, VOID *Context);
VOID EFIAPI SelectGopModeFromEdid(VOID);
VOID EFIAPI ClearLegacyRegionHook(VOID);
VOID EFIAPI RetryLegacyBootInGroup(VOID);
VOID EFIAPI ExitFlagHook(VOID);
VOID EFIAPI BeforeEfiBootPlatformHook(VOID);
VOID EFIAPI FindWindowsBootManager(VOID);
VOID EFIAPI AfterEfiBootPlatformHook(VOID);
VOID EFIAPI ClearExtCmos84Bit1(VOID);
VOID EFIAPI DisableDriveSettingsPreservation(VOID);
VOID EFIAPI ColdResetOnFlashUpdateBoot(VOID);

// POST key query protocol and boot-time policies.
UINT8 EFIAPI CheckUserPasswordHook(VOID);
VOID EFIAPI InstallPostKeyQueryProtocol(VOID);
VOID EFIAPI BootFromBootMenuHook(VOID);

// Board hooks on setup data.
VOID EFIAPI IncrementUpdateCount(VOID);
VOID EFIAPI UpdateSecureVarPresent(VOID);
VOID EFIAPI ApplyPcrBitmap(VOID);
VOID EFIAPI LoadDefaultsHook(VOID *DefaultsCopy, VOID *Flag);
VOID EFIAPI ApplyBoardItemTables(VOID);
VOID EFIAPI CsmPolicyHook(VOID);

// Boot-option names, boot menus, drive security, the setup-variable protocol.
VOID EFIAPI UpdateBootOptionNames(VOID);
VOID EFIAPI ShowBootPopupMenu(VOID);
VOID EFIAPI TextBootMenu(VOID);
VOID EFIAPI BootChosenEntryThenOthers(VOID);
UINT8 EFIAPI RegisterHddSecurityNotify(VOID);
VOID EFIAPI InstallSetupVariableProtocol(VOID);

// Engine and text-mode routines that the table names.
VOID EFIAPI EncodePasswordDefault(VOID *Buffer, VOID *Size);  // Size is a UINTN byte count
VOID EFIAPI InstallDateTimeHandlers(VOID);
