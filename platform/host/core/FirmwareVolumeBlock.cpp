#include "core/FirmwareVolumeBlock.h"

#include <memory>
#include <vector>

#include "core/FirmwareVolume.h"
#include "core/Machine.h"
#include "efi/protocols/FirmwareVolumeBlock.h"

namespace host {
namespace {

struct FvbInstance {
  EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL Protocol{};
  const uint8_t *Base = nullptr;
  FvView View;
};

struct FvbState {
  Machine *Owner = nullptr;
  std::vector<std::unique_ptr<FvbInstance>> Volumes;
};
FvbState gFvb;

FvbInstance *From(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This) {
  for (auto &V : gFvb.Volumes)
    if (&V->Protocol == This) return V.get();
  return nullptr;
}

EFI_STATUS EFIAPI GetAttributes(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, UINT64 *Attributes) {
  FvbInstance *F = From(This);
  if (F == nullptr || Attributes == nullptr) return EFI_INVALID_PARAMETER;
  *Attributes = F->View.Attributes;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetAttributes(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *, UINT64 *) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI GetPhysicalAddress(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_PHYSICAL_ADDRESS *Address) {
  FvbInstance *F = From(This);
  if (F == nullptr || Address == nullptr) return EFI_INVALID_PARAMETER;
  *Address = (EFI_PHYSICAL_ADDRESS)(uintptr_t)F->Base;
  return EFI_SUCCESS;
}

// The run of equal blocks of the block map that holds Lba, from Lba on.
EFI_STATUS EFIAPI GetBlockSize(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN *BlockSize,
                               UINTN *NumberOfBlocks) {
  FvbInstance *F = From(This);
  if (F == nullptr || BlockSize == nullptr || NumberOfBlocks == nullptr) return EFI_INVALID_PARAMETER;
  EFI_LBA First = 0;
  for (const EFI_FV_BLOCK_MAP_ENTRY &Entry : F->View.BlockMap) {
    if (Lba < First + Entry.NumBlocks) {
      *BlockSize = Entry.Length;
      *NumberOfBlocks = (UINTN)(First + Entry.NumBlocks - Lba);
      return EFI_SUCCESS;
    }
    First += Entry.NumBlocks;
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI Read(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *, EFI_LBA, UINTN, UINTN *, UINT8 *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI Write(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *, EFI_LBA, UINTN, UINTN *, UINT8 *) {
  return EFI_ACCESS_DENIED;
}
EFI_STATUS EFIAPI EraseBlocks(EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *, ...) { return EFI_ACCESS_DENIED; }

}  // namespace

EFI_STATUS InstallFirmwareVolumeBlock(EFI_HANDLE FvHandle) {
  if (gFvb.Owner != &Current()) gFvb = FvbState{&Current(), {}};
  const uint8_t *Base = nullptr;
  size_t Size = 0;
  if (!FirmwareVolumeMemory(FvHandle, &Base, &Size)) return EFI_NOT_FOUND;
  auto F = std::make_unique<FvbInstance>();
  F->Base = Base;
  if (EFI_ERROR(ParseFirmwareVolume(Base, Size, &F->View, nullptr))) return EFI_NOT_FOUND;
  EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL &P = F->Protocol;
  P.GetAttributes = GetAttributes;
  P.SetAttributes = SetAttributes;
  P.GetPhysicalAddress = GetPhysicalAddress;
  P.GetBlockSize = GetBlockSize;
  P.Read = Read;
  P.Write = Write;
  P.EraseBlocks = EraseBlocks;
  FvbInstance *Raw = F.get();
  gFvb.Volumes.push_back(std::move(F));
  EFI_GUID Guid = EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL_GUID;
  EFI_HANDLE Handle = FvHandle;
  return Current().BootServices()->InstallMultipleProtocolInterfaces(&Handle, &Guid, &Raw->Protocol, nullptr);
}

}  // namespace host
