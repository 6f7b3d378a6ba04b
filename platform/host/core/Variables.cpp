// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct VariableState {};
VariableState *NewVariableState(const MachineConfig &) { return new VariableState; }
void DeleteVariableState(VariableState *State) { delete State; }

EFI_STATUS EFIAPI RtGetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 *Attributes, UINTN *DataSize, VOID *Data) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtGetNextVariableName(UINTN *VariableNameSize, CHAR16 *VariableName, EFI_GUID *VendorGuid) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtSetVariable(CHAR16 *VariableName, EFI_GUID *VendorGuid, UINT32 Attributes, UINTN DataSize, VOID *Data) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtQueryVariableInfo(UINT32 Attributes, UINT64 *MaximumVariableStorageSize, UINT64 *RemainingVariableStorageSize, UINT64 *MaximumVariableSize) {
  return EFI_UNSUPPORTED;
}

}  // namespace host
