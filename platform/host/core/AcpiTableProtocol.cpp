#include "core/AcpiTableProtocol.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/ConfigTable.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/AcpiTable.h"

namespace host {
namespace {

EFI_ACPI_TABLE_PROTOCOL gProtocol;

// The signature as text, unprintable bytes as '?'.
std::string SignatureText(const void *Table) {
  char Signature[4];
  std::memcpy(Signature, Table, 4);
  std::string Text;
  for (char C : Signature) Text += std::isprint(static_cast<unsigned char>(C)) ? C : '?';
  return Text;
}

EFI_STATUS EFIAPI InstallAcpiTable(EFI_ACPI_TABLE_PROTOCOL *This, VOID *Buffer, UINTN Size, UINTN *Key) {
  if (This != &gProtocol || Buffer == nullptr || Key == nullptr) {
    TraceLine("acpi", "install refused: invalid parameter");
    return EFI_INVALID_PARAMETER;
  }
  std::string Signature = Size >= 4 ? SignatureText(Buffer) : std::string("?");
  UINTN NewKey = 0;
  EFI_STATUS Status = AddAcpiTable(Buffer, Size, &NewKey);
  if (EFI_ERROR(Status)) {
    TraceLine("acpi", "install %s refused: status=0x%llX", Signature.c_str(), static_cast<unsigned long long>(Status));
    return Status;
  }
  *Key = NewKey;
  TraceLine("acpi", "install %s key=%llu", Signature.c_str(), static_cast<unsigned long long>(NewKey));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UninstallAcpiTable(EFI_ACPI_TABLE_PROTOCOL *This, UINTN Key) {
  if (This != &gProtocol) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = RemoveAcpiTable(Key);
  if (EFI_ERROR(Status)) {
    TraceLine("acpi", "uninstall key=%llu refused: status=0x%llX", static_cast<unsigned long long>(Key),
              static_cast<unsigned long long>(Status));
    return Status;
  }
  TraceLine("acpi", "uninstall key=%llu", static_cast<unsigned long long>(Key));
  return EFI_SUCCESS;
}

}  // namespace

EFI_HANDLE InstallAcpiTableProtocol() {
  gProtocol = {InstallAcpiTable, UninstallAcpiTable};
  EFI_GUID Guid = EFI_ACPI_TABLE_PROTOCOL_GUID;
  RegisterGuidName(Guid, "AcpiTable");
  EFI_HANDLE Handle = nullptr;
  if (EFI_ERROR(Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gProtocol)))
    return nullptr;
  return Handle;
}

}  // namespace host
