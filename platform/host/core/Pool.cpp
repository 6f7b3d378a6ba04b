// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct PoolState {};
PoolState *NewPoolState(const MachineConfig &) { return new PoolState; }
void DeletePoolState(PoolState *State) { delete State; }

EFI_STATUS EFIAPI BsAllocatePages(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, UINTN Pages, EFI_PHYSICAL_ADDRESS *Memory) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsFreePages(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsGetMemoryMap(UINTN *MemoryMapSize, EFI_MEMORY_DESCRIPTOR *MemoryMap, UINTN *MapKey, UINTN *DescriptorSize, UINT32 *DescriptorVersion) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsFreePool(VOID *Buffer) {
  return EFI_UNSUPPORTED;
}

VOID EFIAPI BsCopyMem(VOID *Destination, VOID *Source, UINTN Length) {
  
}

VOID EFIAPI BsSetMem(VOID *Buffer, UINTN Size, UINT8 Value) {
  
}

EFI_STATUS EFIAPI BsCalculateCrc32(VOID *Data, UINTN DataSize, UINT32 *Crc32) {
  return EFI_UNSUPPORTED;
}

}  // namespace host
