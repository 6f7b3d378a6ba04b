// The driver's image entry. Until the engine's start-up lands it only runs the
// library constructor, so the simulator and the real firmware can load it.
#include "efi/Efi.h"
#include "engine/DriverLib.h"

extern "C" EFI_STATUS EFIAPI DriverImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  return DriverLibConstructor(ImageHandle, SystemTable);
}
