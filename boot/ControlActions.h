// The actions of special setup controls: a control whose condition tests a
// variable named in the blob's special-control list boots a boot-list entry,
// a firmware file or a file on some volume, runs a board action (firmware
// update, the exit-page confirmations), selects a legacy group, refreshes the
// drive-security copy or acts on a driver-health line.
//
// What the actions need from the boot launch, the front end, the firmware
// update, the legacy order, the drive-security code and the popups comes
// through gSpecialActionExternals, set by the driver's wiring; tests put fakes
// there. Callers never check for NULL.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"

// The special-control record, by byte offset: the GUID at 0 (the keyed
// variable's, also the firmware file of the firmware-file action), the file
// paths (CHAR16, "|"-separated, ending at a terminator or at offset 96), the
// flags byte at 96 and the 32-bit kind at 100.
#define SPECIAL_RECORD_GUID_OFFSET 0
#define SPECIAL_RECORD_PATHS_OFFSET 16
#define SPECIAL_RECORD_PATHS_END 96
#define SPECIAL_RECORD_FLAGS_OFFSET 96
#define SPECIAL_RECORD_KIND_OFFSET 100
// Bytes a record needs before any of its fields is read.
#define SPECIAL_RECORD_MIN_SIZE 104
// Characters of the path field, and so of one path.
#define SPECIAL_RECORD_PATH_CHARS ((SPECIAL_RECORD_PATHS_END - SPECIAL_RECORD_PATHS_OFFSET) / 2)
#define SPECIAL_PATH_SEPARATOR u'|'

// Flags.
#define SPECIAL_FLAG_BY_KIND 0x01
#define SPECIAL_FLAG_FIRMWARE_FILE 0x02
#define SPECIAL_FLAG_FILE_PATHS 0x04

// Kinds of the act-by-kind flag; they also name the setup pages' dynamic lists.
#define SPECIAL_KIND_BOOT_ENTRY 1
#define SPECIAL_KIND_BOARD_ACTION 2
#define SPECIAL_KIND_CHANGED_CALLBACK 3
#define SPECIAL_KIND_LANGUAGE 5
#define SPECIAL_KIND_LEGACY_GROUP 7
#define SPECIAL_KIND_DRIVE_SECURITY 8
#define SPECIAL_KIND_OTHER_DRIVER_PAGES 14
#define SPECIAL_KIND_DRIVER_HEALTH 16
#define SPECIAL_KIND_HEALTH_NODE 17
#define SPECIAL_KIND_DRIVER_ORDER 18

// The value a control's condition compares with when it is not special.
#define SPECIAL_VALUE_NONE 0xFFFE

// Board action codes.
#define BOARD_ACTION_SAVE_AND_EXIT 1
#define BOARD_ACTION_EXIT_WITHOUT_SAVING 2
#define BOARD_ACTION_SAVE_VALUES 3
#define BOARD_ACTION_LOAD_PREVIOUS_VALUES 4
#define BOARD_ACTION_LOAD_OPTIMIZED_DEFAULTS 5
#define BOARD_ACTION_SAVE_USER_DEFAULTS 6
#define BOARD_ACTION_RESTORE_USER_DEFAULTS 7
#define BOARD_ACTION_SAVE_EXIT_POPUP 9
#define BOARD_ACTION_RESET_WITHOUT_SAVING 10
#define BOARD_ACTION_FIRMWARE_UPDATE 0x27
#define BOARD_ACTION_END 0xFF

// The box after a launch that failed: its title and text in the system's
// own package.
#define STR_LAUNCH_WARNING_TITLE 72
#define STR_LAUNCH_WARNING_TEXT 73

typedef VOID(EFIAPI *SPECIAL_BOARD_ACTION)(VOID);

struct SpecialActionExternals {
  // The launches.
  EFI_STATUS(EFIAPI *LaunchBootListEntry)(UINT16 N, UINTN Ignored);
  EFI_STATUS(EFIAPI *LaunchFirmwareFile)(const EFI_GUID *FileGuid);
  EFI_STATUS(EFIAPI *LaunchFileFromAnyVolume)(const CHAR16 *FilePath);

  // The board actions: the firmware update from a file.
  SPECIAL_BOARD_ACTION LaunchJxFlash;
  // The front end's confirmations: each asks its box and, when confirmed,
  // runs the engine's exit action.
  SPECIAL_BOARD_ACTION ConfirmSaveAndExit;
  SPECIAL_BOARD_ACTION ConfirmExitWithoutSaving;
  SPECIAL_BOARD_ACTION ShowSaveExitPopup;
  SPECIAL_BOARD_ACTION ConfirmResetWithoutSaving;
  SPECIAL_BOARD_ACTION ConfirmSaveSetupValues;
  SPECIAL_BOARD_ACTION ConfirmLoadPreviousValues;
  SPECIAL_BOARD_ACTION ConfirmLoadOptimizedDefaults;
  SPECIAL_BOARD_ACTION ConfirmSaveUserDefaults;
  SPECIAL_BOARD_ACTION ConfirmRestoreUserDefaults;

  // Makes the N-th legacy group of the boot list current (unchanged when
  // there is none) and gives the device count of the current group (0 with
  // none).
  UINT16(EFIAPI *SelectLegacyBootGroup)(UINT16 N);
  // Fills the drive-security copy Config (engine variable 6, Size bytes)
  // for drive Index.
  VOID(EFIAPI *GetHddSecurityStatus)(VOID *Config, UINTN Size, UINT16 Index);
  // A modal message box with two strings of the system's own package.
  VOID(EFIAPI *ShowMessageBox)(UINT16 TitleId, UINT16 TextId);
};
extern SpecialActionExternals gSpecialActionExternals;

// One row of the board action table: a key and the slot it runs.
struct BOARD_ACTION_ROW {
  UINT8 Key;
  SPECIAL_BOARD_ACTION SpecialActionExternals::*Action;
};
// The rows in table order, ending with the key BOARD_ACTION_END.
extern const BOARD_ACTION_ROW gBoardActionTable[];
// The slot of board action Code; NULL for a code without a row.
SPECIAL_BOARD_ACTION EFIAPI FindBoardAction(UINT16 Code);

// The bytes of the blob that a special-control record may take: up to the
// next record or table that begins after it, or the blob's end. 0 for a
// record that does not lie in the loaded blob.
UINTN EFIAPI SpecialRecordSize(const UINT8 *Record);

// Path number Index (from 0) of the record's path field, without the
// separators, into Path (SPECIAL_RECORD_PATH_CHARS + 1 characters). Empty
// paths are skipped in the count. FALSE when there is no such path. Record
// holds at least SPECIAL_RECORD_PATHS_END bytes.
BOOLEAN EFIAPI GetSpecialRecordPath(const UINT8 *Record, UINTN Index, CHAR16 *Path);

// The action of a special control (see the file comment). FALSE for a
// control that is not special, for a record too short to hold its fields,
// and for the kinds whose result is not a launch or a board action; TRUE
// when a boot entry or board action ran, when setup was left or kept
// instead of a launch, or when a launch succeeded. A launch that failed
// puts the screen back and shows the warning box once.
BOOLEAN EFIAPI RunSpecialControlAction(CONTROL_INFO *Control);
