#include "textui/Bgrt.h"

#include "efi/protocols/AcpiTable.h"
#include "engine/core/DriverLib.h"

constinit BgrtState gBgrt = {NULL, 0, BGRT_OEM_ID};

namespace {

EFI_ACPI_TABLE_PROTOCOL *LocateAcpiTable() {
  if (Bs() == NULL) return NULL;
  EFI_GUID Guid = EFI_ACPI_TABLE_PROTOCOL_GUID;
  EFI_ACPI_TABLE_PROTOCOL *Acpi = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Acpi))) return NULL;
  return Acpi;
}

// Copies Source up to its terminator, at most Size characters; the rest of
// the field stays zero.
VOID CopyIdField(CHAR8 *Field, UINTN Size, const CHAR8 *Source) {
  ZeroMem(Field, Size);
  for (UINTN I = 0; Source != NULL && I < Size && Source[I] != 0; I++) Field[I] = Source[I];
}

}  // namespace

UINT8 EFIAPI AcpiChecksum(const VOID *Table, UINTN Length) {
  UINT8 Sum = 0;
  for (UINTN I = 0; I < Length; I++) Sum = (UINT8)(Sum + ((const UINT8 *)Table)[I]);
  return (UINT8)(0 - Sum);
}

EFI_STATUS EFIAPI BuildBgrtTable(BGRT_TABLE **Table, UINTN *Size, UINT64 ImageAddress, UINT32 OffsetX,
                                 UINT32 OffsetY, BOOLEAN Displayed) {
  if (Table == NULL || Size == NULL) return EFI_INVALID_PARAMETER;
  BGRT_TABLE *T = (BGRT_TABLE *)AllocateZeroPool(sizeof(BGRT_TABLE));
  *Table = T;
  if (T == NULL) return EFI_OUT_OF_RESOURCES;
  T->Signature = BGRT_SIGNATURE;
  T->Length = sizeof(BGRT_TABLE);
  T->Revision = 1;
  CopyIdField(T->OemId, sizeof T->OemId, gBgrt.OemId);
  CopyIdField(T->OemTableId, sizeof T->OemTableId, BGRT_OEM_TABLE_ID);
  T->OemRevision = BGRT_OEM_REVISION;
  T->CreatorId = BGRT_CREATOR_ID;
  T->CreatorRevision = BGRT_CREATOR_REVISION;
  T->Version = 1;
  T->Status = Displayed ? BGRT_STATUS_DISPLAYED : 0;
  T->ImageType = 0;
  T->ImageAddress = ImageAddress;
  T->ImageOffsetX = OffsetX;
  T->ImageOffsetY = OffsetY;
  T->Checksum = AcpiChecksum(T, sizeof(BGRT_TABLE));
  *Size = sizeof(BGRT_TABLE);
  return EFI_SUCCESS;
}

// The operating system expects one BGRT, so a table installed again by a
// later logo replaces the earlier one.
EFI_STATUS EFIAPI InstallBgrtTable(UINT64 ImageAddress, UINT32 OffsetX, UINT32 OffsetY, BOOLEAN Displayed) {
  EFI_ACPI_TABLE_PROTOCOL *Acpi = LocateAcpiTable();
  if (Acpi == NULL) return EFI_NOT_FOUND;
  PoolPtr<BGRT_TABLE> Table;
  UINTN Size = 0;
  EFI_STATUS Status = BuildBgrtTable((BGRT_TABLE **)Table.Out(), &Size, ImageAddress, OffsetX, OffsetY, Displayed);
  if (EFI_ERROR(Status)) return Status;
  UINTN Key = 0;
  Status = Acpi->InstallAcpiTable(Acpi, Table, Size, &Key);
  if (EFI_ERROR(Status)) return Status;
  if (gBgrt.Table != NULL) {
    Acpi->UninstallAcpiTable(Acpi, gBgrt.TableKey);
    FreePool(gBgrt.Table);
  }
  gBgrt.Table = Table.Release();
  gBgrt.TableKey = Key;
  return EFI_SUCCESS;
}

VOID EFIAPI ClearBgrtDisplayedStatus(VOID) {
  BGRT_TABLE *T = gBgrt.Table;
  if (T == NULL) return;
  T->Checksum = (UINT8)(T->Checksum + T->Status);
  T->Status = 0;
  EFI_ACPI_TABLE_PROTOCOL *Acpi = LocateAcpiTable();
  if (Acpi == NULL || EFI_ERROR(Acpi->UninstallAcpiTable(Acpi, gBgrt.TableKey))) return;
  UINTN Key = 0;
  if (!EFI_ERROR(Acpi->InstallAcpiTable(Acpi, T, sizeof(BGRT_TABLE), &Key))) gBgrt.TableKey = Key;
}

VOID EFIAPI RemoveBgrt(VOID) {
  if (gBgrt.Table == NULL) return;
  EFI_ACPI_TABLE_PROTOCOL *Acpi = LocateAcpiTable();
  if (Acpi == NULL || EFI_ERROR(Acpi->UninstallAcpiTable(Acpi, gBgrt.TableKey))) return;
  FreePool((VOID *)(UINTN)gBgrt.Table->ImageAddress);
  FreePoolAndClear(&gBgrt.Table);
  gBgrt.TableKey = 0;
}

VOID EFIAPI ForgetBgrt(VOID) {
  FreePoolAndClear(&gBgrt.Table);
  gBgrt.TableKey = 0;
  gBgrt.OemId = BGRT_OEM_ID;
}
