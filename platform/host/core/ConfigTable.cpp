// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct ConfigState {};
ConfigState *NewConfigState(const MachineConfig &) { return new ConfigState; }
void DeleteConfigState(ConfigState *State) { delete State; }

EFI_STATUS EFIAPI BsInstallConfigurationTable(EFI_GUID *Guid, VOID *Table) {
  return EFI_UNSUPPORTED;
}

}  // namespace host
