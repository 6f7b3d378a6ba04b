// Stand-in until this module is written.
#include "core/Services.h"

namespace host {

struct HardwareState {};
HardwareState *NewHardwareState(const MachineConfig &) { return new HardwareState; }
void DeleteHardwareState(HardwareState *State) { delete State; }

}  // namespace host

#include "Hardware.h"
extern "C" {
UINT8 EFIAPI IoRead8(UINT16) { return 0xFF; }
UINT16 EFIAPI IoRead16(UINT16) { return 0xFFFF; }
UINT32 EFIAPI IoRead32(UINT16) { return 0xFFFFFFFF; }
VOID EFIAPI IoWrite8(UINT16, UINT8) {}
VOID EFIAPI IoWrite16(UINT16, UINT16) {}
VOID EFIAPI IoWrite32(UINT16, UINT32) {}
UINT8 EFIAPI MmioRead8(UINT64) { return 0xFF; }
UINT16 EFIAPI MmioRead16(UINT64) { return 0xFFFF; }
UINT32 EFIAPI MmioRead32(UINT64) { return 0xFFFFFFFF; }
VOID EFIAPI MmioWrite8(UINT64, UINT8) {}
VOID EFIAPI MmioWrite16(UINT64, UINT16) {}
VOID EFIAPI MmioWrite32(UINT64, UINT32) {}
UINT64 EFIAPI AsmReadMsr64(UINT32) { return 0; }
VOID EFIAPI AsmWriteMsr64(UINT32, UINT64) {}
VOID EFIAPI AsmCpuid(UINT32, UINT32, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx) {
  *Eax = *Ebx = *Ecx = *Edx = 0;
}
UINT64 EFIAPI AsmReadTsc(VOID) { return 0; }
}
