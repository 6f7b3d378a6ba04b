// The board's hook handlers that the boot code carries: the hook table of the
// driver lists them (driver/HookTable.cpp), and the boot code names them as
// the defaults of the ids it invokes. A board handler never reports a failure
// to the user: a missing protocol, variable or table makes it do nothing.
#pragma once
#include "HookIds.h"
#include "efi/Efi.h"
#include "efi/protocols/GraphicsOutput.h"

// Byte 7 of SIBoardItemControl: the setup prompt is drawn, and the
// high-resolution logo kept, only while it is not 0.
#define BOARD_ITEM_LOGO_SWITCH 7
// Screens of this class get the high-resolution logo and no prompt.
#define HIGH_RES_SCREEN_WIDTH 3840
#define HIGH_RES_SCREEN_HEIGHT 2160

// What the board's handlers hand on to other boot routines. Set by the
// driver's wiring; tests put fakes here.
struct BoardHookLinks {
  // Boots the entry the boot menu chose, then every other enabled entry.
  VOID(EFIAPI *BootChosenEntryThenOthers)(VOID);
};
extern BoardHookLinks gBoardHookLinks;

// The POST screen (LogoHook's handlers).
// The boot logo and the setup prompt (LogoHook's first handler and default).
VOID EFIAPI ShowBootLogoAndPrompt(VOID);
// The high-resolution logo on screens of the 3840 x 2160 class.
VOID EFIAPI ShowHighResBootLogo(VOID);
// The same logo with its pixels blacked out, when the board's switch says so.
VOID EFIAPI BlankHighResBootLogo(VOID);
// Carries out a reset another driver asked for.
VOID EFIAPI HandlePendingResetRequest(VOID);
// Signals the board-ready event group once console input exists (also
// PostScreenShownHook's handler).
VOID EFIAPI SignalBoardReadyEvent(VOID);
// The notify function that waits for console input; Context unused.
VOID EFIAPI SignalBoardReadyOnConIn(EFI_EVENT Event, VOID *Context);

// What the logo handlers share. The raw section of a firmware file from the
// first volume that has it, in a new pool buffer; the lookup's or the read's
// failure (EFI_NOT_FOUND when no volume has it).
EFI_STATUS EFIAPI ReadLogoFile(const EFI_GUID *File, VOID **Image, UINTN *Size);
// Draws a high-resolution logo at the bottom centre (0, 0), the mode allowed
// to switch, outside the full-screen mode; the draw's status.
EFI_STATUS EFIAPI DrawHighResLogo(VOID *Image, UINTN Size);
// Byte 80 of ELBZOPSetup is 2.
BOOLEAN EFIAPI FullScreenLogoMode(VOID);
// Byte 7 of SIBoardItemControl; FALSE when the variable cannot be read or is
// too short.
BOOLEAN EFIAPI ReadBoardItemSwitch(UINT8 *Value);
// The current mode is at least 3840 wide or 2160 high.
BOOLEAN EFIAPI IsHighResScreen(VOID);

// The POST hot keys (PostKeyPollHook's first handler and default), and the
// board platform's call on every poll.
VOID EFIAPI PollPostHotKeys(VOID *Event, VOID *Context);
VOID EFIAPI PostKeyPollPlatformHook(VOID *Event, VOID *Context);

// The key, pointer and colour maps of the POST side (KeyToActionHook,
// PointerToActionHook and TextColorsHook's first handlers and defaults).
UINT32 EFIAPI MapKeyToAction(UI_KEY_RECORD *Key);
UINT32 EFIAPI MapClickToAction(VOID *EventRecord);
EFI_STATUS EFIAPI GetTextUiColors(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7,
                                  UINT8 *C8, UINT8 *C9, UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14,
                                  UINT8 *C15);

// Driver start (DriverInitHook): the POST message area put back, then the
// operating system's boot-to-setup request.
VOID EFIAPI ResetPostScreenState(VOID);
// OsIndicationsSupported written; an OsIndications boot-to-firmware-UI bit
// becomes BootFlow 4 and is cleared. The first write's failure, else
// EFI_SUCCESS.
EFI_STATUS EFIAPI HandleOsIndications(VOID);

// The POST key query protocol (DriverInitHook's handler) and its slots, the
// boot password policy (PostPasswordHook's handler) and the boot from the
// graphical boot menu (BootMenuHook's handler).
struct PostKeyQueryState {
  EFI_HANDLE Handle;            // where the protocol was installed
  const UINT8 *BootTimePolicy;  // the platform's record, located at driver start; NULL when absent
};
extern PostKeyQueryState gPostKeyQuery;
VOID EFIAPI ResetPostKeyQueryState(VOID);
// Uninstalls the protocol too (an image that fails its entry leaves nothing behind).
VOID EFIAPI FreePostKeyQueryState(VOID);
VOID EFIAPI InstallPostKeyQueryProtocol(VOID);
EFI_STATUS EFIAPI QueryPostHotKeys(UINT8 *SetupRequested, UINT32 *BootFlow);
VOID EFIAPI ClosePostKeyTimer(VOID);
UINT8 EFIAPI CheckUserPasswordHook(VOID);
VOID EFIAPI BootFromBootMenuHook(VOID);

// Setup entry: the board platform's call.
VOID EFIAPI SetupEntryPlatformHook(VOID);

// Around each boot.
// The Graphics Output mode that suits the monitor's EDID (also the full-screen
// logo's).
VOID EFIAPI SelectGopModeFromEdid(VOID);
// Legacy-region copies of the ACPI and SMBIOS entry points before a UEFI
// boot; EFI_NOT_FOUND without an ACPI table, else the last copy's status.
EFI_STATUS EFIAPI CopyTablesToLegacyRegion(VOID);
VOID EFIAPI ExitFlagHook(VOID);
// Before a legacy boot: the RSDP copy cleared when CSM is enabled.
VOID EFIAPI ClearLegacyRegionHook(VOID);
// Opens (TRUE) or closes the E0000-FFFFF segments to writes.
VOID EFIAPI SetLegacyRegionMtrrs(BOOLEAN Open);
VOID EFIAPI BeforeEfiBootPlatformHook(VOID);
VOID EFIAPI AfterEfiBootPlatformHook(VOID);
// Boots the operating system's boot manager directly when the board asks.
VOID EFIAPI FindWindowsBootManager(VOID);
// After a legacy boot returned: the rest of its group is tried.
VOID EFIAPI RetryLegacyBootInGroup(VOID);
// A boot by index in the flash-update boot mode resets the machine.
VOID EFIAPI ColdResetOnFlashUpdateBoot(VOID);

// Before a reset.
VOID EFIAPI ClearExtCmos84Bit1(VOID);
VOID EFIAPI DisableDriveSettingsPreservation(VOID);

// The bilinear scaler of the POST logo routines: 8.8 fixed point, the fourth
// byte of each destination pixel left alone; nothing for an empty destination.
VOID EFIAPI ScaleImageBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Source, UINTN SourceWidth, UINTN SourceHeight,
                               EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Destination, UINTN DestinationWidth,
                               UINTN DestinationHeight);

// What the board's handlers keep between calls.
struct BoardHooksState {
  BOOLEAN BoardReadySignalled;  // SignalBoardReadyOnConIn did its one signal
  EFI_EVENT ConInEvent;         // waiting for Simple Text Input; NULL when none
  VOID *ConInRegistration;
  UINT64 LegacyRegionAddress;   // the RSDP copy; 0 before one was made
  UINT64 LegacyRegionSize;
  UINT64 SavedMtrrs[4];         // the fixed-range MTRRs while the region is open
};
extern BoardHooksState gBoardHooks;
VOID EFIAPI ResetBoardHooksState(VOID);
// Closes the wait for console input too.
VOID EFIAPI FreeBoardHooksState(VOID);
