// The boot and driver option lists built from Boot####, Driver#### and
// Key#### at the end of POST, the orders normalised from them, and the
// boot list the menus show (one entry per option, one per device of a
// legacy group).
//
// Boot#### and Key#### are written by operating systems: every field is
// checked against the variable's size before it is read.
#pragma once
#include "base/PoolArray.h"
#include "efi/Efi.h"
#include "engine/store/StoreExternals.h"

static_assert(sizeof(BOOT_OPTION_RECORD) == 72, "boot option record layout");

// One valid Key#### hot key.
struct BOOT_OPTION_HOT_KEY {
  UINT16 ScanCode;
  UINT16 UnicodeChar;
  UINT32 ShiftState;  // bit 31: valid
  UINT32 ToggleState;
  UINT16 BootOption;
  UINT32 BootOptionCrc;
};

// The lists grow by this many records (or hot keys) at a time.
#define BOOT_LIST_GROWTH 10

typedef PoolArray<BOOT_OPTION_RECORD, BOOT_LIST_GROWTH> BOOT_OPTION_RECORDS;

// The build's setting: options with the hidden attribute give no name in the
// boot list, are passed over by the legacy group selection and go behind the
// other options in the orders.
#define HIDE_HIDDEN_BOOT_OPTIONS 0

struct BootOptionsState {
  // The lists the engine reads; their records and count are always those of
  // the arrays below.
  BOOT_OPTION_LIST Boot;
  BOOT_OPTION_LIST Driver;
  BOOT_OPTION_RECORDS BootRecords;
  BOOT_OPTION_RECORDS DriverRecords;
  PoolArray<BOOT_OPTION_HOT_KEY, BOOT_LIST_GROWTH> HotKeys;
  BOOLEAN Built;
  UINT8 HideHiddenBootOptions = HIDE_HIDDEN_BOOT_OPTIONS;  // kept across rebuilds of the lists
};
extern BootOptionsState gBootOptions;

// The lists once EnumerateBootOptions built them; NULL before.
const BOOT_OPTION_LIST *EFIAPI BuiltBootOptionList(VOID);
const BOOT_OPTION_LIST *EFIAPI BuiltDriverOptionList(VOID);

// The fields of a load option as they lie in the variable. Pointers point
// into the variable's data.
struct LOAD_OPTION_VIEW {
  UINT32 Attributes;
  UINT16 FilePathListLength;
  const CHAR16 *Description;  // terminated within the variable
  UINTN DescriptionChars;     // without the terminator
  const EFI_DEVICE_PATH_PROTOCOL *FilePathList;
  const UINT8 *OptionalData;  // NULL when there is none
  UINTN OptionalDataSize;
};

// Checks and splits a load option. EFI_INVALID_PARAMETER (Data NULL or View
// NULL) or EFI_VOLUME_CORRUPTED when any field runs past Size, the
// description has no terminator, the path list is empty, or a device-path
// node is shorter than its header or runs past the list.
EFI_STATUS EFIAPI ParseLoadOption(const UINT8 *Data, UINTN Size, LOAD_OPTION_VIEW *View);

// The number of a name of Prefix followed by four hex digits (prefix matched
// without regard to case, name exactly that long); FALSE when it does not match.
BOOLEAN EFIAPI MatchOptionName(const CHAR16 *Name, const CHAR16 *Prefix, UINT16 *Number);

// Builds both lists and the hot-key list and (unless BootFlow is 7) rewrites
// the orders. EFI_UNSUPPORTED when a list cannot grow; the lookup's status
// without a Unicode collation protocol to match the names with.
EFI_STATUS EFIAPI EnumerateBootOptions(VOID);
BOOT_OPTION_RECORD *EFIAPI FindBootOption(UINT16 Number);
BOOT_OPTION_RECORD *EFIAPI FindDriverOption(UINT16 Number);
BOOLEAN EFIAPI IsLegacyBootOption(const BOOT_OPTION_RECORD *Record);
const CHAR16 *EFIAPI GetBootOptionName(const BOOT_OPTION_RECORD *Record);

UINT16 EFIAPI GetBootListEntryCount(VOID);
// The record of boot-list entry N in list order and the device index inside
// a legacy group; NULL past the end.
BOOT_OPTION_RECORD *EFIAPI GetBootListEntryRecord(UINT16 N, UINT16 *DeviceIndex);
// The name of entry N: in list order, or (InBootOrder) in the order of the
// cached boot order with the options it leaves out written from its disabled
// marker on. NULL past the end, without a readable cached order, and for a
// hidden option while hidden options are hidden.
const CHAR16 *EFIAPI GetBootListEntryName(UINT16 N, UINTN Ignored, BOOLEAN InBootOrder);
// Whether entry N (walked as above) is disabled: its option inactive (or,
// FromCache, missing from the cached order), or its legacy device disabled.
// FALSE past the end; TRUE when InBootOrder and the cached order is unreadable.
BOOLEAN EFIAPI IsBootListEntryDisabled(UINT16 N, UINTN Ignored, BOOLEAN InBootOrder, BOOLEAN FromCache);
BOOLEAN EFIAPI IsBootOptionDisabled(const BOOT_OPTION_RECORD *Record, BOOLEAN FromCache);
// With hidden options hidden, each hidden number of Order trades places with
// the first shown one after it.
VOID EFIAPI MoveHiddenOptionsBack(UINT16 *Order, UINTN Count);

// The size suffix " (NNNMB) " of the whole disk behind the first storage node
// of Path (PathSize bytes), a new pool text; NULL when none applies.
CHAR16 *EFIAPI GetStorageSizeSuffix(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN PathSize);

EFI_STATUS EFIAPI NormalizeBootOrder(VOID);
EFI_STATUS EFIAPI NormalizeDriverOrder(VOID);

// The hot-key list: the Key#### variable of Name, skipped when it is short,
// its boot option is missing or the CRC differs.
EFI_STATUS EFIAPI AddBootOptionHotKey(const CHAR16 *Name);
EFI_STATUS EFIAPI LoadBootOptionHotKeys(VOID);

// Takes the record of option Number out of the boot (or driver) list into
// *Record, which then owns what the record owned; the records after it move
// up and the current legacy group follows its record. EFI_NOT_FOUND without one.
EFI_STATUS EFIAPI TakeOptionRecord(BOOLEAN Driver, UINT16 Number, BOOT_OPTION_RECORD *Record);

// Frees what one record owns and clears it.
VOID EFIAPI FreeBootOptionRecord(BOOT_OPTION_RECORD *Record);
// Frees both lists and the hot keys (tests, shutdown).
VOID EFIAPI FreeBootOptions(VOID);
