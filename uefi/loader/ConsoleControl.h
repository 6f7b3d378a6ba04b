// The Console Control protocol of the board's firmware, which this firmware
// lacks: the driver's POST screen starts only once it is there. The loader
// installs a minimal one for as long as it runs: it keeps the mode it is
// given (this firmware's console shows text and graphics alike) and has no
// input lock.
#pragma once
#include "efi/Efi.h"

// Installs the protocol on a new handle unless the firmware has one.
// EFI_ALREADY_STARTED when it has; else the install's status.
EFI_STATUS ConsoleControlStart(VOID);
// Removes it again (before the loader's image goes away).
EFI_STATUS ConsoleControlStop(VOID);
