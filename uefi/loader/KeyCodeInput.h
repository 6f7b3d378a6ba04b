// The board firmware's key-code input on the console-in handle, which this
// firmware lacks: the driver reads its POST hot keys and setup's keys from it.
// The loader installs one over the console's extended text input for as long
// as it runs.
#pragma once
#include "efi/Efi.h"

// Installs the protocol on the console-in handle unless it is there.
// EFI_ALREADY_STARTED when it is; EFI_UNSUPPORTED without an extended text
// input on that handle; else the install's status.
EFI_STATUS KeyCodeInputStart(VOID);
// Removes it again (before the loader's image goes away).
EFI_STATUS KeyCodeInputStop(VOID);
