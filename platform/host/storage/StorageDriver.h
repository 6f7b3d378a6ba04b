// The host storage driver's handle: Component Name 2 for the drives, and the
// marker that tells whether the drives known here belong to the current machine.
#pragma once
#include <functional>

#include "efi/Efi.h"

namespace host::storage {

// Names a controller (or a child of it) for Component Name 2; null when the
// pair is not one of the drives'.
using ControllerNameFn = std::function<const CHAR16 *(EFI_HANDLE Controller, EFI_HANDLE Child)>;

// The driver handle of the current machine. When the machine is not the one
// the driver was installed in, OnNewMachine runs first (to forget the old
// drives) and the driver is installed anew. NULL without a machine or when
// the installation failed.
EFI_HANDLE EnsureStorageDriver(const std::function<void()> &OnNewMachine);

// The driver handle when it belongs to the current machine, else NULL.
EFI_HANDLE CurrentStorageDriver();

void SetControllerNameSource(ControllerNameFn Source);

}  // namespace host::storage
