// The board's setup drivers, which a board's firmware carries and this
// firmware does not: one driver per formset of the board-form table
// (include/BoardFormTable.h) that the build embeds. Each is a handle with a
// vendor device path and a Config Access protocol, and its package list in
// the firmware's HII database under that handle. ExtractConfig and
// RouteConfig serve the stores from UEFI variables through the firmware's
// HII Config Routing protocol (BlockToConfig and ConfigToBlock); a name/value
// store keeps each value in a UEFI variable of the value's name.
//
// At start each store variable that does not exist yet is created from the
// forms' defaults. One of another size is logged and kept: its bytes stand
// over the defaults, those past the store are left out, and the next save
// writes it at the store's size.
//
// Freestanding: every service comes from the tables it is given, so the
// host tests run it on the simulated firmware.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/HiiConfigAccess.h"

struct BOARD_FORMS_SERVICES {
  EFI_BOOT_SERVICES *Bs;
  EFI_RUNTIME_SERVICES *Rt;
  VOID (*Log)(const CHAR8 *Line);  // one line, without its line end; may be NULL
};

// Checks the whole table, then installs its drivers in order. Returns
// EFI_VOLUME_CORRUPTED for a table that does not hold together (nothing is
// installed then), EFI_ALREADY_STARTED while drivers are installed, else the
// first failure of a driver (those before it stay installed; see
// BoardFormsCount).
EFI_STATUS BoardFormsStart(const BOARD_FORMS_SERVICES *Services, const UINT8 *Table, UINTN Size);
// Removes the package lists and uninstalls the handles, last driver first.
// Fails, and keeps the drivers not yet removed, when an uninstall is refused.
EFI_STATUS BoardFormsStop(VOID);

// The drivers installed, and what each has.
UINTN BoardFormsCount(VOID);
EFI_HANDLE BoardFormsHandle(UINTN Index);
EFI_HII_HANDLE BoardFormsHiiHandle(UINTN Index);
EFI_HII_CONFIG_ACCESS_PROTOCOL *BoardFormsAccess(UINTN Index);
