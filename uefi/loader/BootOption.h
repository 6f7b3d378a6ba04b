// The boot manager's part that a platform does before the end of POST: it
// makes the OS stand-in on the loader's drive the first boot option, so the
// handshake's boot of the first option shows on the serial console.
#pragma once
#include "efi/Efi.h"

#define STAND_IN_BOOT_OPTION 0x0900

// Writes Boot0900 (active, "X900 OS stand-in", the loader's own drive and
// FileName) and puts it first in BootOrder, keeping the other options in
// their order. EFI_NOT_FOUND when the file is not on the loader's drive; the
// variable services' status when a write fails.
EFI_STATUS AddStandInBootOption(EFI_HANDLE LoaderImage, const CHAR16 *FileName);
