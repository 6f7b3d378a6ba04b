#include "engine/core/DriverLib.h"

#include "base/Pool.h"
#include "engine/core/DebugLog.h"

DriverLibState gDriverLib;

VOID *EFIAPI GetConfigurationTable(const EFI_GUID *Guid) {
  EFI_SYSTEM_TABLE *System = gDriverLib.SystemTable;
  if (System == NULL || System->ConfigurationTable == NULL || Guid == NULL) return NULL;
  for (UINTN I = 0; I < System->NumberOfTableEntries; I++)
    if (System->ConfigurationTable[I].VendorGuid == *Guid) return System->ConfigurationTable[I].VendorTable;
  return NULL;
}

EFI_STATUS EFIAPI DriverLibConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (ImageHandle == NULL || SystemTable == NULL || SystemTable->BootServices == NULL ||
      SystemTable->RuntimeServices == NULL)
    return EFI_INVALID_PARAMETER;
  gDriverLib.ImageHandle = ImageHandle;
  gDriverLib.SystemTable = SystemTable;
  gDriverLib.BootServices = SystemTable->BootServices;
  gDriverLib.RuntimeServices = SystemTable->RuntimeServices;
  const EFI_GUID HobListGuid = EFI_HOB_LIST_GUID;
  gDriverLib.HobList = GetConfigurationTable(&HobListGuid);
  return EFI_SUCCESS;
}

VOID EFIAPI DriverLibDestructor(VOID) { gDriverLib = DriverLibState{}; }

VOID EFIAPI FreePool(VOID *Buffer) {
  if (Buffer != NULL && gDriverLib.BootServices != NULL) LOG_IF_FAILED(gDriverLib.BootServices->FreePool(Buffer));
}

VOID *EFIAPI DriverPool::Allocate(UINTN Size) { return AllocateZeroPool(Size); }
VOID EFIAPI DriverPool::Free(VOID *Buffer) { FreePool(Buffer); }

EFI_STATUS EFIAPI FreePoolAndClear(VOID **Address) {
  if (Address == NULL || *Address == NULL || gDriverLib.BootServices == NULL) return EFI_SUCCESS;
  EFI_STATUS Status = gDriverLib.BootServices->FreePool(*Address);
  *Address = NULL;
  return Status;
}
