// The hardware access of include/Hardware.h on a real machine: port I/O,
// memory-mapped registers, MSRs, CPUID and the time-stamp counter, each the
// one instruction it names.
#include "Hardware.h"

extern "C" {

UINT8 EFIAPI IoRead8(UINT16 Port) {
  UINT8 Value;
  __asm__ volatile("inb %w1, %b0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

UINT16 EFIAPI IoRead16(UINT16 Port) {
  UINT16 Value;
  __asm__ volatile("inw %w1, %w0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

UINT32 EFIAPI IoRead32(UINT16 Port) {
  UINT32 Value;
  __asm__ volatile("inl %w1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}

VOID EFIAPI IoWrite8(UINT16 Port, UINT8 Value) { __asm__ volatile("outb %b0, %w1" : : "a"(Value), "Nd"(Port)); }

VOID EFIAPI IoWrite16(UINT16 Port, UINT16 Value) { __asm__ volatile("outw %w0, %w1" : : "a"(Value), "Nd"(Port)); }

VOID EFIAPI IoWrite32(UINT16 Port, UINT32 Value) { __asm__ volatile("outl %0, %w1" : : "a"(Value), "Nd"(Port)); }

// Registers are read and written once, at their own width: volatile keeps the
// compiler from merging, splitting or dropping the access.
UINT8 EFIAPI MmioRead8(UINT64 Address) { return *(volatile UINT8 *)(UINTN)Address; }
UINT16 EFIAPI MmioRead16(UINT64 Address) { return *(volatile UINT16 *)(UINTN)Address; }
UINT32 EFIAPI MmioRead32(UINT64 Address) { return *(volatile UINT32 *)(UINTN)Address; }
VOID EFIAPI MmioWrite8(UINT64 Address, UINT8 Value) { *(volatile UINT8 *)(UINTN)Address = Value; }
VOID EFIAPI MmioWrite16(UINT64 Address, UINT16 Value) { *(volatile UINT16 *)(UINTN)Address = Value; }
VOID EFIAPI MmioWrite32(UINT64 Address, UINT32 Value) { *(volatile UINT32 *)(UINTN)Address = Value; }

UINT64 EFIAPI AsmReadMsr64(UINT32 Index) {
  UINT32 Low, High;
  __asm__ volatile("rdmsr" : "=a"(Low), "=d"(High) : "c"(Index));
  return ((UINT64)High << 32) | Low;
}

VOID EFIAPI AsmWriteMsr64(UINT32 Index, UINT64 Value) {
  __asm__ volatile("wrmsr" : : "c"(Index), "a"((UINT32)Value), "d"((UINT32)(Value >> 32)) : "memory");
}

VOID EFIAPI AsmCpuid(UINT32 Leaf, UINT32 SubLeaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx) {
  UINT32 A, B, C, D;
  __asm__ volatile("cpuid" : "=a"(A), "=b"(B), "=c"(C), "=d"(D) : "a"(Leaf), "c"(SubLeaf));
  if (Eax != NULL) *Eax = A;
  if (Ebx != NULL) *Ebx = B;
  if (Ecx != NULL) *Ecx = C;
  if (Edx != NULL) *Edx = D;
}

UINT64 EFIAPI AsmReadTsc(VOID) {
  UINT32 Low, High;
  __asm__ volatile("rdtsc" : "=a"(Low), "=d"(High));
  return ((UINT64)High << 32) | Low;
}

}  // extern "C"
