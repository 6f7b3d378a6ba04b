// The firmware's Unicode Collation 2 protocol for English ("en"): case
// mapping of ASCII and Latin-1 letters, case-insensitive comparison and
// pattern matching, and 8.3 FAT name conversion.
#pragma once
#include "efi/Efi.h"

namespace host {

// Installs the protocol on a new handle of the current machine; a firmware
// without it is tested by not calling this. Returns the handle, or null.
EFI_HANDLE InstallUnicodeCollationProtocol();

}  // namespace host
