// The driver's image entry: the library constructor, then the driver's
// start-up. When start-up fails the firmware unloads the image without
// freeing what it allocated, so the modules free their states first and the
// library forgets its tables last.
#include "driver/ModuleStates.h"
#include "driver/Startup.h"
#include "efi/Efi.h"
#include "engine/core/DriverLib.h"

extern "C" EFI_STATUS EFIAPI DriverImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  EFI_STATUS Status = DriverLibConstructor(ImageHandle, SystemTable);
  if (EFI_ERROR(Status)) return Status;
  Status = SetupDriverInit(ImageHandle, SystemTable);
  if (EFI_ERROR(Status)) FreeModuleStates();
  return Status;
}
