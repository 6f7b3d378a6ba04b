// The firmware's Device Path To Text protocol, over the host's own device
// path text (core/Strings.h). Display-only and shortcut forms are not
// offered: both flags are accepted and give the full text. Conversions show
// in the trace as "devpath-text <text>".
#pragma once
#include "efi/Efi.h"

namespace host {

// Installs the protocol on a new handle of the current machine; a firmware
// without it is tested by not calling this. Returns the handle, or null.
EFI_HANDLE InstallDevicePathToTextProtocol();

}  // namespace host
