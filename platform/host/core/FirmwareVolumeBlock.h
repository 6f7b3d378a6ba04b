// Firmware Volume Block 2 on an installed firmware volume: its mapped
// address and block layout, for callers that read a whole volume.
#pragma once
#include "efi/Efi.h"

namespace host {

// Installs the protocol on the handle of a volume that InstallFirmwareVolume
// made. EFI_NOT_FOUND for another handle, else the installation's status.
EFI_STATUS InstallFirmwareVolumeBlock(EFI_HANDLE FvHandle);

}  // namespace host
