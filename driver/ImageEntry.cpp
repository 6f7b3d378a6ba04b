// The driver's image entry: the library constructor, then the driver's
// start-up; when start-up fails the firmware unloads the image, so the
// library forgets its tables first.
#include "efi/Efi.h"
#include "engine/core/DriverLib.h"
#include "driver/Startup.h"

extern "C" EFI_STATUS EFIAPI DriverImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  EFI_STATUS Status = DriverLibConstructor(ImageHandle, SystemTable);
  if (EFI_ERROR(Status)) return Status;
  Status = SetupDriverInit(ImageHandle, SystemTable);
  if (EFI_ERROR(Status)) DriverLibDestructor();
  return Status;
}
