// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct ImageState {};
ImageState *NewImageState(const MachineConfig &) { return new ImageState; }
void DeleteImageState(ImageState *State) { delete State; }

EFI_STATUS EFIAPI BsLoadImage(BOOLEAN BootPolicy, EFI_HANDLE ParentImageHandle, EFI_DEVICE_PATH_PROTOCOL *DevicePath, VOID *SourceBuffer, UINTN SourceSize, EFI_HANDLE *ImageHandle) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsStartImage(EFI_HANDLE ImageHandle, UINTN *ExitDataSize, CHAR16 **ExitData) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsExit(EFI_HANDLE ImageHandle, EFI_STATUS ExitStatus, UINTN ExitDataSize, CHAR16 *ExitData) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsUnloadImage(EFI_HANDLE ImageHandle) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsExitBootServices(EFI_HANDLE ImageHandle, UINTN MapKey) {
  return EFI_UNSUPPORTED;
}

}  // namespace host
