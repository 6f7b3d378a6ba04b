// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct RuntimeState {};
RuntimeState *NewRuntimeState(const MachineConfig &) { return new RuntimeState; }
void DeleteRuntimeState(RuntimeState *State) { delete State; }

EFI_STATUS EFIAPI RtGetTime(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtSetTime(EFI_TIME *Time) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtGetWakeupTime(BOOLEAN *Enabled, BOOLEAN *Pending, EFI_TIME *Time) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtSetWakeupTime(BOOLEAN Enable, EFI_TIME *Time) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtSetVirtualAddressMap(UINTN MemoryMapSize, UINTN DescriptorSize, UINT32 DescriptorVersion, EFI_MEMORY_DESCRIPTOR *VirtualMap) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtConvertPointer(UINTN DebugDisposition, VOID **Address) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtGetNextHighMonotonicCount(UINT32 *HighCount) {
  return EFI_UNSUPPORTED;
}

VOID EFIAPI RtResetSystem(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize, VOID *ResetData) {
  
}

EFI_STATUS EFIAPI RtUpdateCapsule(EFI_CAPSULE_HEADER **CapsuleHeaderArray, UINTN CapsuleCount, EFI_PHYSICAL_ADDRESS ScatterGatherList) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtQueryCapsuleCapabilities(EFI_CAPSULE_HEADER **CapsuleHeaderArray, UINTN CapsuleCount, UINT64 *MaximumCapsuleSize, EFI_RESET_TYPE *ResetType) {
  return EFI_UNSUPPORTED;
}

}  // namespace host
