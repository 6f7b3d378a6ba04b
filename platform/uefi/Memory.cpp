// The memory primitives that the compiler emits calls to for copies and
// fills of objects. Written with string instructions so the optimiser cannot
// turn them back into calls to themselves.
#include "efi/Base.h"

extern "C" {

void *memcpy(void *Destination, const void *Source, __SIZE_TYPE__ Count) {
  void *D = Destination;
  __asm__ volatile("rep movsb" : "+D"(D), "+S"(Source), "+c"(Count) : : "memory");
  return Destination;
}

void *memmove(void *Destination, const void *Source, __SIZE_TYPE__ Count) {
  UINT8 *D = (UINT8 *)Destination;
  const UINT8 *S = (const UINT8 *)Source;
  if (D <= S || D >= S + Count) return memcpy(Destination, Source, Count);
  // Overlap with the destination above the source: copy from the top down.
  D += Count - 1;
  S += Count - 1;
  __asm__ volatile("std; rep movsb; cld" : "+D"(D), "+S"(S), "+c"(Count) : : "memory");
  return Destination;
}

void *memset(void *Destination, int Value, __SIZE_TYPE__ Count) {
  void *D = Destination;
  __asm__ volatile("rep stosb" : "+D"(D), "+c"(Count) : "a"(Value) : "memory");
  return Destination;
}

int memcmp(const void *A, const void *B, __SIZE_TYPE__ Count) {
  const volatile UINT8 *X = (const volatile UINT8 *)A;
  const volatile UINT8 *Y = (const volatile UINT8 *)B;
  for (__SIZE_TYPE__ I = 0; I < Count; I++)
    if (X[I] != Y[I]) return (int)X[I] - (int)Y[I];
  return 0;
}

// The Microsoft x64 ABI has an object that uses floating point refer to this
// symbol; UEFI enables the floating-point unit for boot-service code.
int _fltused = 0;

}  // extern "C"
