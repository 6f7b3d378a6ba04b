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

VOID EFIAPI CopyMem(VOID *Destination, const VOID *Source, UINTN Length) {
  UINT8 *D = (UINT8 *)Destination;
  const UINT8 *S = (const UINT8 *)Source;
  if (D == S || Length == 0) return;
  if (D < S || D >= S + Length) {
    for (UINTN I = 0; I < Length; I++) D[I] = S[I];
  } else {
    for (UINTN I = Length; I > 0; I--) D[I - 1] = S[I - 1];
  }
}

VOID EFIAPI SetMem(VOID *Buffer, UINTN Length, UINT8 Value) {
  UINT8 *B = (UINT8 *)Buffer;
  for (UINTN I = 0; I < Length; I++) B[I] = Value;
}

VOID EFIAPI ZeroMem(VOID *Buffer, UINTN Length) { SetMem(Buffer, Length, 0); }

INTN EFIAPI CompareMem(const VOID *A, const VOID *B, UINTN Length) {
  const UINT8 *X = (const UINT8 *)A;
  const UINT8 *Y = (const UINT8 *)B;
  for (UINTN I = 0; I < Length; I++)
    if (X[I] != Y[I]) return (INTN)X[I] - (INTN)Y[I];
  return 0;
}

VOID *EFIAPI AllocatePool(UINTN Size) {
  EFI_BOOT_SERVICES *Services = gDriverLib.BootServices;
  if (Services == NULL) return NULL;
  VOID *Buffer = NULL;
  if (EFI_ERROR(Services->AllocatePool(EfiBootServicesData, Size, &Buffer))) return NULL;
  return Buffer;
}

VOID *EFIAPI AllocateZeroPool(UINTN Size) {
  VOID *Buffer = AllocatePool(Size);
  if (Buffer != NULL) ZeroMem(Buffer, Size);
  return Buffer;
}

VOID *EFIAPI AllocateCopyPool(UINTN Size, const VOID *Source) {
  VOID *Buffer = AllocatePool(Size);
  if (Buffer == NULL) return NULL;
  if (Source != NULL)
    CopyMem(Buffer, Source, Size);
  else
    ZeroMem(Buffer, Size);
  return Buffer;
}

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
