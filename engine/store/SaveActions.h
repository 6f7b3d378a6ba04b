// The exit-page actions: save every setup variable to NVRAM (the boot, driver
// and legacy orders through their own paths), discard the changes, load
// defaults from a defaults copy, and save or restore the user defaults. Other
// drivers hear about each by phase signals.
#pragma once
#include "engine/store/VariableStore.h"

// Phase signals.
#define BEFORE_SAVE_SIGNAL_GUID \
  { 0xF7AE935C, 0xE0CF, 0x42C6, { 0xA6, 0x34, 0xE9, 0x2D, 0x73, 0xAE, 0xB1, 0x07 } }
#define AFTER_SAVE_SIGNAL_GUID \
  { 0xD84BEFF0, 0x159A, 0x4B60, { 0x9A, 0xB9, 0xAC, 0x5C, 0x47, 0x4B, 0xD3, 0xB1 } }
#define BOOT_ORDER_CHANGED_SIGNAL_GUID \
  { 0x1B6BC809, 0xC986, 0x4937, { 0x93, 0x4F, 0x1E, 0xA5, 0x86, 0x22, 0xFE, 0x50 } }
#define CHANGES_DISCARDED_SIGNAL_GUID \
  { 0xAD138458, 0xC1BF, 0x4D2A, { 0xA8, 0x06, 0x6D, 0xFD, 0xA0, 0x04, 0x02, 0x4F } }
#define DEFAULTS_LOADED_SIGNAL_GUID \
  { 0x855FBEB3, 0x0535, 0x4A69, { 0x9B, 0x6C, 0x2A, 0x90, 0xE5, 0x73, 0x97, 0x07 } }
// DisabledDevs: the device paths of the disabled legacy devices.
#define DISABLED_DEVS_GUID \
  { 0xB4909CF3, 0x7B93, 0x4751, { 0x9B, 0xD8, 0x5B, 0xA8, 0x22, 0x0B, 0x9B, 0xB2 } }

struct SaveActionsState {
  BOOLEAN SetupResetRequired;  // a reset follows the end of setup
  BOOLEAN SetupExitRequested;
  BOOLEAN LoadingDefaults;     // set while LoadDefaults runs
  EFI_STATUS LastSaveStatus;   // of the last save that ran
};
extern SaveActionsState gSaveActions;

// A confirmation box: two strings of the system's own package.
struct CONFIRM_BOX {
  UINT16 TitleId;
  UINT16 TextId;
};
extern const CONFIRM_BOX ConfirmLoadPreviousValues;     // 32 / 33
extern const CONFIRM_BOX ConfirmLoadFailSafeDefaults;   // 34 / 36
extern const CONFIRM_BOX ConfirmLoadOptimizedDefaults;  // 37 / 39
extern const CONFIRM_BOX ConfirmSaveSetupValues;        // 46 / 47
extern const CONFIRM_BOX ConfirmSaveAndExitSetup;       // 40 / 42
extern const CONFIRM_BOX ConfirmExitWithoutSaving;      // 48 / 49
extern const CONFIRM_BOX ConfirmSaveAndReset;           // 43 / 45
extern const CONFIRM_BOX ConfirmResetWithoutSaving;     // 50 / 51
extern const CONFIRM_BOX ConfirmSaveUserDefaults;       // 52 / 47
extern const CONFIRM_BOX ConfirmRestoreUserDefaults;    // 53 / 54

// Saves without confirmation. EFI_ABORTED when the no-submit check refuses
// (nothing is written or signalled); otherwise the first write failure, with
// every variable at its old or its new value; EFI_SUCCESS.
EFI_STATUS EFIAPI SaveAllVariables(VOID);
// Saves after the box (when given) is confirmed; TRUE when everything was
// saved. The save's status is in gSaveActions.LastSaveStatus.
BOOLEAN EFIAPI SaveChanges(const CONFIRM_BOX *Box);
// SaveChanges with the save-and-reset box; a completed save requests the exit
// and the reset.
BOOLEAN EFIAPI SaveChangesAndExit(VOID);
// Reloads the cache from NVRAM and puts the language back; 0 when it
// discarded, else the box's answer.
UINTN EFIAPI DiscardChanges(BOOLEAN Confirm);
BOOLEAN EFIAPI DiscardChangesAndExit(VOID);
// Copies the defaults of every control from Copy into the cache (the
// language, the user-defaults snapshot, the drive-security state, the
// passwords and the variables 9, 10, 13, 15, 24 and 25 excepted).
VOID EFIAPI LoadDefaults(SETUP_VARIABLE_ARRAY *Copy, const CONFIRM_BOX *Box);
// The user-defaults snapshot (variable 3) of the cache, without the orders,
// the passwords and the drive-security state; returns the write's status.
EFI_STATUS EFIAPI SaveUserDefaults(VOID);
VOID EFIAPI RestoreUserDefaults(VOID);

// The save of the cached legacy order: LegacyDevOrder with disabled devices
// as index | 0xFF00, and DisabledDevs. Exposed for tests.
EFI_STATUS EFIAPI SaveLegacyDevOrder(SETUP_VARIABLE_ENTRY *Entry);

// A user-defaults snapshot entry: UINT32 index, UINT16 size, GUID, 80-byte
// name, then the data.
#define USER_DEFAULTS_ENTRY_HEAD 102
