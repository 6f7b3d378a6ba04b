// ACPI Table protocol: installs ACPI tables into the firmware's ACPI tables
// (which copies the table and sets its checksum) and removes them by key.
#pragma once
#include "../Base.h"

#define EFI_ACPI_TABLE_PROTOCOL_GUID \
  { 0xFFE06BDD, 0x6107, 0x46A6, { 0x7B, 0xB2, 0x5A, 0x9C, 0x7E, 0xC5, 0x27, 0x5C } }

struct EFI_ACPI_TABLE_PROTOCOL;

// EFI_INVALID_PARAMETER for a NULL buffer or key, or a size that is not the
// Length of the table's header; EFI_OUT_OF_RESOURCES; EFI_ACCESS_DENIED.
typedef EFI_STATUS(EFIAPI *EFI_ACPI_TABLE_INSTALL_ACPI_TABLE)(EFI_ACPI_TABLE_PROTOCOL *This, VOID *AcpiTableBuffer,
                                                              UINTN AcpiTableBufferSize, UINTN *TableKey);
// EFI_NOT_FOUND for a key that names no installed table.
typedef EFI_STATUS(EFIAPI *EFI_ACPI_TABLE_UNINSTALL_ACPI_TABLE)(EFI_ACPI_TABLE_PROTOCOL *This, UINTN TableKey);

struct EFI_ACPI_TABLE_PROTOCOL {
  EFI_ACPI_TABLE_INSTALL_ACPI_TABLE InstallAcpiTable;
  EFI_ACPI_TABLE_UNINSTALL_ACPI_TABLE UninstallAcpiTable;
};
