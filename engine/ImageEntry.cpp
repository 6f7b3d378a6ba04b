// The driver's image entry. Until the engine's start-up lands it only keeps the
// service tables, so the simulator and the real firmware can load it.
#include "efi/Efi.h"

namespace {
struct ImageState {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_BOOT_SERVICES *BootServices;
  EFI_RUNTIME_SERVICES *RuntimeServices;
};
ImageState gImage;
}  // namespace

extern "C" EFI_STATUS EFIAPI DriverImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (ImageHandle == NULL || SystemTable == NULL || SystemTable->BootServices == NULL) {
    return EFI_INVALID_PARAMETER;
  }
  gImage.ImageHandle = ImageHandle;
  gImage.SystemTable = SystemTable;
  gImage.BootServices = SystemTable->BootServices;
  gImage.RuntimeServices = SystemTable->RuntimeServices;
  return EFI_SUCCESS;
}
