/*
 * Serves PCI configuration space to drivers through protocol records kept in one process-wide
 * table. InstallPciIo builds a record for a bus, device and function, puts its protocol on the
 * handle and then files it in the table. The protocol's callbacks get only the protocol pointer
 * back, so they look the record up there before touching the register model. Reads and writes
 * share one argument check and work on a copy of the function's whole space.
 */
#include "core/PciIo.h"

#include <cstring>
#include <map>
#include <memory>

#include "core/Hardware.h"
#include "core/Machine.h"
#include "core/Trace.h"
#include "efi/protocols/PciIo.h"

namespace host {
namespace {

struct PciFunction {
  EFI_PCI_IO_PROTOCOL Protocol{};
  const Machine *Owner = nullptr;
  uint8_t Bus = 0, Device = 0, Function = 0;
};

// The records sit behind unique_ptr because their protocol address is both the key and the
// interface drivers hold, so it must not move.
std::map<const EFI_PCI_IO_PROTOCOL *, std::unique_ptr<PciFunction>> &Functions() {
  static std::map<const EFI_PCI_IO_PROTOCOL *, std::unique_ptr<PciFunction>> F;
  return F;
}

// The pointer is only compared, not read, so an unknown one gives NULL. So does a record installed
// under a machine other than the current one.
PciFunction *FromThis(EFI_PCI_IO_PROTOCOL *This) {
  auto It = Functions().find(This);
  return It == Functions().end() || It->second->Owner != &Current() ? nullptr : It->second.get();
}

// 0 marks a width that is not served, such as the FIFO and fill variants; Access refuses it.
size_t WidthBytes(EFI_PCI_IO_PROTOCOL_WIDTH Width) {
  switch (Width) {
    case EfiPciIoWidthUint8: return 1;
    case EfiPciIoWidthUint16: return 2;
    case EfiPciIoWidthUint32: return 4;
    case EfiPciIoWidthUint64: return 8;
  }
  return 0;
}

// The function of a configuration access of Count values of Width at
// Offset inside its 4 KiB, and the access's bytes; NULL for a bad access.
PciFunction *Access(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset, UINTN Count,
                    VOID *Buffer, size_t *Bytes) {
  PciFunction *F = FromThis(This);
  size_t Unit = WidthBytes(Width);
  // Count is bounded before the multiplication, so the sum cannot wrap. With 4-byte units at
  // offset 0xFFC, one value ends at 4096 and passes; two end at 4100 and are refused.
  if (F == nullptr || Buffer == nullptr || Unit == 0 || Count > 4096 || Offset + Unit * Count > 4096) return nullptr;
  *Bytes = Unit * Count;
  return F;
}

// Absent functions read all ones.
EFI_STATUS EFIAPI ConfigRead(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset, UINTN Count,
                             VOID *Buffer) {
  size_t Bytes = 0;
  PciFunction *F = Access(This, Width, Offset, Count, Buffer, &Bytes);
  if (F == nullptr) return EFI_INVALID_PARAMETER;
  std::vector<uint8_t> Space = GetPciConfig(F->Bus, F->Device, F->Function);
  // A shorter, non-empty space reads as zero past its end: with 256 bytes stored, offset 0x100
  // gives 0.
  if (Space.size() < 4096) Space.resize(4096, Space.empty() ? 0xFF : 0);
  std::memcpy(Buffer, Space.data() + Offset, Bytes);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConfigWrite(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset, UINTN Count,
                              VOID *Buffer) {
  size_t Bytes = 0;
  PciFunction *F = Access(This, Width, Offset, Count, Buffer, &Bytes);
  if (F == nullptr) return EFI_INVALID_PARAMETER;
  // The model takes a whole space, so the new bytes are merged into a copy that keeps the rest.
  std::vector<uint8_t> Space = GetPciConfig(F->Bus, F->Device, F->Function);
  Space.resize(4096, 0);
  std::memcpy(Space.data() + Offset, Buffer, Bytes);
  SetPciConfig(F->Bus, F->Device, F->Function, Space);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetLocation(EFI_PCI_IO_PROTOCOL *This, UINTN *Segment, UINTN *Bus, UINTN *Device, UINTN *Function) {
  PciFunction *F = FromThis(This);
  if (F == nullptr || Segment == nullptr || Bus == nullptr || Device == nullptr || Function == nullptr)
    return EFI_INVALID_PARAMETER;
  *Segment = 0;
  *Bus = F->Bus;
  *Device = F->Device;
  *Function = F->Function;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS InstallPciIo(EFI_HANDLE Handle, uint8_t Bus, uint8_t Device, uint8_t Function) {
  // A NULL handle would make InstallProtocolInterface create a new one that the caller never sees.
  if (Handle == nullptr || Device > 31 || Function > 7) return EFI_INVALID_PARAMETER;
  auto F = std::make_unique<PciFunction>();
  F->Owner = &Current();
  F->Bus = Bus;
  F->Device = Device;
  F->Function = Function;
  F->Protocol.Pci.Read = ConfigRead;
  F->Protocol.Pci.Write = ConfigWrite;
  F->Protocol.GetLocation = GetLocation;
  EFI_GUID Guid = EFI_PCI_IO_PROTOCOL_GUID;
  EFI_STATUS Status =
      Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &F->Protocol);
  // F still owns the record here, so a failed install frees it and leaves no table entry.
  if (EFI_ERROR(Status)) return Status;
  TraceLine("pci", "io %02x:%02x.%x", (unsigned)Bus, (unsigned)Device, (unsigned)Function);
  EFI_PCI_IO_PROTOCOL *Key = &F->Protocol;
  Functions()[Key] = std::move(F);
  return EFI_SUCCESS;
}

}  // namespace host
