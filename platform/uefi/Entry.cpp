#include "Runtime.h"

UefiRuntimeState gUefiRuntime;

namespace {

// An application is unloaded when its entry returns; a driver that succeeds
// stays loaded and keeps its static objects.
BOOLEAN IsApplication(EFI_HANDLE ImageHandle) {
  EFI_GUID Guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
  EFI_LOADED_IMAGE_PROTOCOL *Image = NULL;
  if (EFI_ERROR(gUefiRuntime.BootServices->HandleProtocol(ImageHandle, &Guid, (VOID **)&Image)) || Image == NULL)
    return FALSE;
  return Image->ImageCodeType == EfiLoaderCode ? TRUE : FALSE;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI X900EfiEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (ImageHandle == NULL || SystemTable == NULL || SystemTable->BootServices == NULL) return EFI_INVALID_PARAMETER;
  gUefiRuntime.ImageHandle = ImageHandle;
  gUefiRuntime.SystemTable = SystemTable;
  gUefiRuntime.BootServices = SystemTable->BootServices;
  gUefiRuntime.StaticConstructors = UefiRunStaticConstructors();
  EFI_STATUS Status = X900ImageMain(ImageHandle, SystemTable);
  if (EFI_ERROR(Status) || IsApplication(ImageHandle)) UefiRunStaticDestructors();
  return Status;
}

[[noreturn]] VOID UefiTrap(const CHAR16 *Message) {
  EFI_SYSTEM_TABLE *System = gUefiRuntime.SystemTable;
  if (System != NULL && System->ConOut != NULL && Message != NULL) {
    System->ConOut->OutputString(System->ConOut, (CHAR16 *)u"\r\nX900 runtime trap: ");
    System->ConOut->OutputString(System->ConOut, (CHAR16 *)Message);
    System->ConOut->OutputString(System->ConOut, (CHAR16 *)u"\r\n");
  }
  for (;;) __asm__ volatile("cli; hlt");
}
