// The legacy (BBS) device order: each legacy boot option stands for a group
// of BBS devices of one type, whose order and disabled devices live in
// LegacyDevOrder. This module keeps that variable consistent with BootOrder
// and the Legacy BIOS's BBS table, names the devices, turns the order into
// BBS priorities before a legacy boot and edits the current group through
// the engine's cached copy (engine variable 8).
//
// Without the Legacy BIOS protocol nothing here does anything.
#pragma once
#include "LegacyDevOrder.h"
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/protocols/LegacyBios.h"
#include "engine/store/StoreExternals.h"

// A device name holds at most this many characters.
#define LEGACY_DEVICE_NAME_CHARS 50

// The names of the BBS device types.
#define STR_BBS_FDD 8
#define STR_BBS_HDD 9
#define STR_BBS_CDROM 10
#define STR_BBS_NETWORK 11
#define STR_BBS_BEV 12
#define STR_BBS_USB 84

struct LegacyOrderState {
  // The group whose order the setup page edits; NULL when none.
  BOOT_OPTION_RECORD *CurrentLegacyGroup;
};
extern LegacyOrderState gLegacyOrder;

// The BBS table of the Legacy BIOS; the locate or GetBbsInfo failure, and
// EFI_NOT_FOUND for a table without entries.
EFI_STATUS EFIAPI GetBbsTable(BBS_TABLE **Table, UINT16 *Count);
// The EFI handle kept in BBS entry BbsIndex; EFI_UNSUPPORTED without the
// Legacy BIOS, EFI_NOT_FOUND past the table or without a handle.
EFI_STATUS EFIAPI BbsDeviceHandle(UINT16 BbsIndex, EFI_HANDLE *Handle);

// The menus' name of a BBS device into Name (LEGACY_DEVICE_NAME_CHARS + 1
// characters): the entry's description, else "<path description> <type>"
// with "Unknown" for either that is missing, then the drive's size.
VOID EFIAPI GetLegacyDeviceName(const BBS_TABLE *Entry, CHAR16 *Name);

// Rebuilds LegacyDevOrder and BootOrder together from the stored ones: each
// legacy option of BootOrder takes the first unused stored group of its type
// that fits its device, the others are dropped; LegacyDev and LegacyGroup
// follow. A damaged stored order writes nothing (EFI_VOLUME_CORRUPTED).
EFI_STATUS EFIAPI BuildLegacyGroups(VOID);
// A legacy order built from Source (an image of LegacyDevOrder, the defaults)
// in the order of BootOrder's legacy options; *Order a new pool buffer of
// SourceSize bytes. EFI_VOLUME_CORRUPTED for a damaged source.
EFI_STATUS EFIAPI BuildLegacyDevOrderFromBootOrder(VOID **Order, UINT64 *OrderSize, const VOID *Source,
                                                   UINT64 SourceSize);

// The name shown for a legacy option: its first device's in the cached order,
// "Disabled in BBS Order" when that entry is the disabled marker; NULL when
// the cached group does not read soundly.
const CHAR16 *EFIAPI GetLegacyGroupName(const BOOT_OPTION_RECORD *Record);
BOOLEAN EFIAPI IsLegacyDeviceDisabled(const BOOT_OPTION_RECORD *Record, UINT16 Device, BOOLEAN FromCache);

// The group the setup page edits, and its change.
BOOT_OPTION_RECORD *EFIAPI CurrentLegacyGroup(VOID);
VOID EFIAPI SetCurrentLegacyGroup(BOOT_OPTION_RECORD *Record);
// The N-th legacy option of the boot list becomes the current group (kept
// when there is none); its device count.
UINT16 EFIAPI SelectLegacyBootGroup(UINT16 N);
// The N-th legacy option of the boot list, hidden options not counted while
// they are hidden; NULL when there is none.
BOOT_OPTION_RECORD *EFIAPI GetLegacyBootGroup(UINT16 N);
// The BBS device type of a legacy option's group; 0 when its path is too
// short to hold one.
UINT16 EFIAPI LegacyGroupBbsType(const BOOT_OPTION_RECORD *Record);

// The BBS priorities before a legacy boot: Record's group from 0, or with an
// order (Count entries of BootOrder) every legacy option's group in turn.
EFI_STATUS EFIAPI PrepareLegacyBootPriorities(const BOOT_OPTION_RECORD *Record, const UINT16 *Order, UINTN Count);
// Device Device of Record gets priority 0, the other groups' devices follow
// from 1 in BootOrder's order. EFI_INVALID_PARAMETER for a device past the group.
EFI_STATUS EFIAPI MoveLegacyDeviceFirst(const BOOT_OPTION_RECORD *Record, UINT16 Device);

// The value one step up (Previous) or down from the entry of the current
// group at the control's offset; EFI_NOT_FOUND when there is none.
EFI_STATUS EFIAPI GetBbsOrderStepValue(const CONTROL_INFO *Control, BOOLEAN Previous, UINT16 *Value);
// Writes the entry *Value at Offset of the cached legacy order into the
// current group; the whole new order (a new pool buffer) and its size.
EFI_STATUS EFIAPI SetBbsOrderEntry(const VOID *Value, UINT64 Offset, UINT64 *Size, VOID **Buffer);

// Forgets the current group (the boot list it pointed into is gone).
VOID EFIAPI ResetLegacyOrderState(VOID);
