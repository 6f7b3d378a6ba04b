// The firmware's ACPI Table protocol: InstallAcpiTable copies a table into the
// machine's ACPI tables (checksum set, listed in the XSDT) and returns its key;
// UninstallAcpiTable removes it by that key. Both show in the trace as
// "acpi install <signature> key=N" and "acpi uninstall key=N".
#pragma once
#include "efi/Efi.h"

namespace host {

// Installs the protocol on a new handle of the current machine; a firmware
// without it is tested by not calling this. Returns the handle, or null.
EFI_HANDLE InstallAcpiTableProtocol();

}  // namespace host
