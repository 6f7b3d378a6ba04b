// Two small services of the boot side: the compact text of a device path
// that driver health names controllers with, and deleting a boot or driver
// option from setup. A deletion changes the in-memory lists and the engine's
// cached orders only; the save writes the orders and deletes the options'
// variables.
#pragma once
#include "base/PoolArray.h"
#include "efi/Efi.h"
#include "engine/store/StoreExternals.h"

#define STR_DELETE_SUCCESS_TITLE u"SUCCESS"

struct OptionDeletionState {
  // The records taken out of the lists, with what they own.
  PoolArray<BOOT_OPTION_RECORD, 1> BootRecords;
  PoolArray<BOOT_OPTION_RECORD, 1> DriverRecords;
  BOOT_OPTION_LIST Boot;  // views of the arrays for the save
  BOOT_OPTION_LIST Driver;
};
extern OptionDeletionState gOptionDeletion;

// A new text (caller frees) of the nodes of Path up to its end node, at most
// 511 characters: "PCI(1F|2)\", "USB(3,0)\", "HD(Part1,Sig...)"...; NULL
// for a malformed path or an exhausted pool.
CHAR16 *EFIAPI DevicePathToDisplayText(const EFI_DEVICE_PATH_PROTOCOL *Path);

// Takes boot option Number out of the boot list and the cached boot order
// and tells the user. The POST services' lookup failure; EFI_NOT_FOUND
// without such an option or a cached boot order; EFI_UNSUPPORTED for a legacy
// group, which stays.
EFI_STATUS EFIAPI DeleteBootOption(UINT16 Number);
// The same for a driver option and the cached driver order.
EFI_STATUS EFIAPI DeleteDriverOption(UINT16 Number);
// The options deleted since the lists were built (NULL before any).
const BOOT_OPTION_LIST *EFIAPI DeletedBootOptionList(VOID);
const BOOT_OPTION_LIST *EFIAPI DeletedDriverOptionList(VOID);

// Frees the deleted records (tests, shutdown).
VOID EFIAPI FreeDeletedOptions(VOID);
