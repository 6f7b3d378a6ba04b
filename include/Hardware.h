// Hardware access. Product code reaches I/O ports, memory-mapped registers,
// MSRs, CPUID and the time-stamp counter only through these functions, so a
// simulated board can stand behind them; the real driver build implements them
// with the instructions.
#pragma once
#include "efi/Base.h"

extern "C" {
UINT8 EFIAPI IoRead8(UINT16 Port);
UINT16 EFIAPI IoRead16(UINT16 Port);
UINT32 EFIAPI IoRead32(UINT16 Port);
VOID EFIAPI IoWrite8(UINT16 Port, UINT8 Value);
VOID EFIAPI IoWrite16(UINT16 Port, UINT16 Value);
VOID EFIAPI IoWrite32(UINT16 Port, UINT32 Value);
UINT8 EFIAPI MmioRead8(UINT64 Address);
UINT16 EFIAPI MmioRead16(UINT64 Address);
UINT32 EFIAPI MmioRead32(UINT64 Address);
VOID EFIAPI MmioWrite8(UINT64 Address, UINT8 Value);
VOID EFIAPI MmioWrite16(UINT64 Address, UINT16 Value);
VOID EFIAPI MmioWrite32(UINT64 Address, UINT32 Value);
UINT64 EFIAPI AsmReadMsr64(UINT32 Index);
VOID EFIAPI AsmWriteMsr64(UINT32 Index, UINT64 Value);
VOID EFIAPI AsmCpuid(UINT32 Leaf, UINT32 SubLeaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx);
UINT64 EFIAPI AsmReadTsc(VOID);
}
