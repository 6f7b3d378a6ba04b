// The exit-page actions: save every setup variable to NVRAM (the boot, driver
// and legacy orders through their own paths), discard the changes, load
// defaults from a defaults copy, and save or restore the user defaults. Other
// drivers hear about each by phase signals.
#pragma once
#include "SetupGuids.h"
#include "engine/store/VariableStore.h"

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
