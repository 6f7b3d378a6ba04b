// Shows the debug reports that drivers make through the status-code router on
// the serial port, as a board's serial debug output does (on the console when
// the machine has no serial port): the loader registers a status-code handler
// for as long as it runs. The screen stays the drivers' own.
#pragma once
#include "efi/Efi.h"

// Registers the handler. EFI_NOT_FOUND when the firmware has no status-code
// handler protocol, else its status.
EFI_STATUS StatusEchoStart(VOID);
// Unregisters it (before the loader's image goes away).
VOID StatusEchoStop(VOID);
// How many debug reports were shown.
UINTN StatusEchoCount(VOID);
