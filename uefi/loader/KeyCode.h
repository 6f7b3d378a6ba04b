// The firmware's key-code keyboard protocol of the board's firmware, which
// this firmware lacks: without it the driver's POST hot keys read nothing.
// The loader installs one on the console-in handle for as long as it runs,
// handing out the keys of the handle's Simple Text Input Ex one record each.
#pragma once
#include "efi/Efi.h"

// EFI_ALREADY_STARTED when the firmware has one; the lookup of Simple Text
// Input Ex's failure; else the install's status.
EFI_STATUS KeyCodeStart(VOID);
// Removes it again (before the loader's image goes away).
EFI_STATUS KeyCodeStop(VOID);
