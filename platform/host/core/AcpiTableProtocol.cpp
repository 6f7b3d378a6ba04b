/*
 * Answers the firmware's ACPI table calls by handing the work to AddAcpiTable and RemoveAcpiTable
 * and tracing what came of it. One static interface serves whichever machine is current, and both
 * entries refuse a This that is not its address. A boot graphics table gets extra trace text, read
 * from the caller's buffer once the install has succeeded. InstallAcpiTableProtocol uses the
 * current machine's boot services, so a machine must exist first.
 */
#include "core/AcpiTableProtocol.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ConfigTable.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/AcpiTable.h"

namespace host {
namespace {

EFI_ACPI_TABLE_PROTOCOL gProtocol;

// The signature as text, unprintable bytes as '?'.
std::string SignatureText(const void *Table) {
  // Four bytes are read whatever the table's length, so the caller checks the size first.
  char Signature[4];
  std::memcpy(Signature, Table, 4);
  std::string Text;
  // The cast matters: isprint is undefined for the negative values a plain char can hold.
  for (char C : Signature) Text += std::isprint(static_cast<unsigned char>(C)) ? C : '?';
  return Text;
}

// Builds the value byte by byte, so P needs no alignment: 78 56 34 12 gives 0x12345678.
uint32_t Le32(const uint8_t *P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }

// What a boot graphics resource table says: whether the logo is displayed,
// where it was drawn, and the BMP it names (its size and a 64-bit FNV-1a
// hash of its file bytes), so a run's trace shows what an operating system
// would keep on screen.
std::string BgrtText(const void *Table, UINTN Size) {
  // The last field read is the 32-bit one at offset 52, which ends at byte 56.
  if (Size < 56) return "";
  const uint8_t *T = static_cast<const uint8_t *>(Table);
  uint64_t Address = 0;
  std::memcpy(&Address, T + 40, 8);
  char Text[160];
  std::snprintf(Text, sizeof Text, " status=%u at=(%u,%u)", T[38], Le32(T + 48), Le32(T + 52));
  std::string Out = Text;
  const uint8_t *Bmp = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(Address));
  uint64_t Block = 0;
  // The address comes from the table, so it must prove to be a live pool block before a byte is
  // read through it. The 54 byte minimum covers the fields at 18 and 22, and the size at offset 2
  // may not exceed the block, which keeps the hash loop inside it. The order of these tests
  // matters.
  if (Bmp == nullptr || !IsLivePoolBlock(Bmp, &Block) || Block < 54 || Bmp[0] != 'B' || Bmp[1] != 'M' ||
      Le32(Bmp + 2) > Block)
    return Out + " image=none";
  uint64_t Hash = 0xCBF29CE484222325ULL;
  for (uint32_t I = 0; I < Le32(Bmp + 2); I++) Hash = (Hash ^ Bmp[I]) * 0x100000001B3ULL;
  std::snprintf(Text, sizeof Text, " image=%ux%u bmp bytes=%u fnv=%016llX", Le32(Bmp + 18), Le32(Bmp + 22),
                Le32(Bmp + 2), static_cast<unsigned long long>(Hash));
  return Out + Text;
}

EFI_STATUS EFIAPI InstallAcpiTable(EFI_ACPI_TABLE_PROTOCOL *This, VOID *Buffer, UINTN Size, UINTN *Key) {
  if (This != &gProtocol || Buffer == nullptr || Key == nullptr) {
    TraceLine("acpi", "install refused: invalid parameter");
    return EFI_INVALID_PARAMETER;
  }
  std::string Signature = Size >= 4 ? SignatureText(Buffer) : std::string("?");
  // The key lands in a local first, so a refused install leaves the caller's *Key as it was.
  UINTN NewKey = 0;
  EFI_STATUS Status = AddAcpiTable(Buffer, Size, &NewKey);
  if (EFI_ERROR(Status)) {
    TraceLine("acpi", "install %s refused: status=0x%llX", Signature.c_str(), static_cast<unsigned long long>(Status));
    return Status;
  }
  *Key = NewKey;
  std::string Details = Signature == "BGRT" ? BgrtText(Buffer, Size) : "";
  TraceLine("acpi", "install %s key=%llu%s", Signature.c_str(), static_cast<unsigned long long>(NewKey),
            Details.c_str());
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
