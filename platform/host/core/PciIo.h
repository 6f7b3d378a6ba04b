// PCI I/O of the board's PCI functions: configuration reads and writes go to
// the register model's configuration space of the function (core/Hardware.h),
// and GetLocation gives its segment 0, bus, device and function.
//
// Trace: "pci io <bus>:<device>.<function>".
#pragma once
#include <cstdint>

#include "efi/Efi.h"

namespace host {

// Installs PCI I/O for the function on Handle (a controller's handle).
EFI_STATUS InstallPciIo(EFI_HANDLE Handle, uint8_t Bus, uint8_t Device, uint8_t Function);

}  // namespace host
