#include "toolkit/ToolkitRuntime.h"

#include "toolkit/gfx/GfxTypeface.h"
#include "toolkit/gfx/GfxTypes.h"
#include "toolkit/platform/FileLayer.h"

ToolkitRuntimeState gToolkitRuntime;

EFI_STATUS ToolkitInitialize(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == NULL || SystemTable->BootServices == NULL) return EFI_INVALID_PARAMETER;
  gToolkitRuntime.ImageHandle = ImageHandle;
  gToolkitRuntime.SystemTable = SystemTable;
  gToolkitRuntime.BootServices = SystemTable->BootServices;
  gToolkitRuntime.ShuttingDown = FALSE;
  GfxSetBootServices(SystemTable->BootServices);
  // The drawing library reads its files, the built-in font first, through the file layer.
  InstallFileLayer();
  return EFI_SUCCESS;
}

VOID ToolkitShutdown(VOID) {
  gToolkitRuntime.ShuttingDown = TRUE;
  // A release may register nothing new (creation is off), so the count only falls.
  while (gToolkitRuntime.ShutdownCount > 0) {
    UINT32 Index = --gToolkitRuntime.ShutdownCount;
    VOID (*Release)(VOID) = gToolkitRuntime.ShutdownFns[Index];
    gToolkitRuntime.ShutdownFns[Index] = NULL;
    if (Release != NULL) Release();
  }
  // The default typeface's blocks come from this start's pool.
  CGfxTypeface::ResetDefault();
  GfxReleaseFontCaches();
  ShutDownFileLayer();
  gToolkitRuntime.ImageHandle = NULL;
  gToolkitRuntime.SystemTable = NULL;
  gToolkitRuntime.BootServices = NULL;
  gToolkitRuntime.ShuttingDown = FALSE;
}

BOOLEAN ToolkitRegisterShutdown(VOID (*Release)(VOID)) {
  const UINT32 Capacity = sizeof(gToolkitRuntime.ShutdownFns) / sizeof(gToolkitRuntime.ShutdownFns[0]);
  if (Release == NULL || gToolkitRuntime.ShutdownCount >= Capacity) return FALSE;
  gToolkitRuntime.ShutdownFns[gToolkitRuntime.ShutdownCount++] = Release;
  return TRUE;
}

VOID *ToolkitAllocate(UINTN Size) {
  EFI_BOOT_SERVICES *Bs = gToolkitRuntime.BootServices;
  if (Bs == NULL || Size == 0) return NULL;
  VOID *Buffer = NULL;
  if (EFI_ERROR(Bs->AllocatePool(EfiBootServicesData, Size, &Buffer))) return NULL;
  return Buffer;
}

VOID *ToolkitAllocateZero(UINTN Size) {
  VOID *Buffer = ToolkitAllocate(Size);
  if (Buffer != NULL) ToolkitZeroMem(Buffer, Size);
  return Buffer;
}

VOID ToolkitFree(VOID *Buffer) {
  if (Buffer != NULL && gToolkitRuntime.BootServices != NULL) gToolkitRuntime.BootServices->FreePool(Buffer);
}

VOID *ToolkitLocateProtocol(const EFI_GUID &Guid) {
  EFI_BOOT_SERVICES *Bs = gToolkitRuntime.BootServices;
  if (Bs == NULL) return NULL;
  EFI_GUID Copy = Guid;
  VOID *Interface = NULL;
  if (EFI_ERROR(Bs->LocateProtocol(&Copy, NULL, &Interface))) return NULL;
  return Interface;
}

VOID *ToolkitHandleProtocol(EFI_HANDLE Handle, const EFI_GUID &Guid) {
  EFI_BOOT_SERVICES *Bs = gToolkitRuntime.BootServices;
  if (Bs == NULL || Handle == NULL) return NULL;
  EFI_GUID Copy = Guid;
  VOID *Interface = NULL;
  if (EFI_ERROR(Bs->HandleProtocol(Handle, &Copy, &Interface))) return NULL;
  return Interface;
}
