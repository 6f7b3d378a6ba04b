// The memory primitives that the compiler emits calls to for copies and
// fills of objects, and that CopyMem and SetMem reach for lengths it does not
// know. The bodies are in MemoryPrimitives.h, where the host's tests reach them.
#include "MemoryPrimitives.h"

extern "C" {

void *memcpy(void *Destination, const void *Source, __SIZE_TYPE__ Count) {
  uefimem::CopyUp(Destination, Source, Count);
  return Destination;
}

void *memmove(void *Destination, const void *Source, __SIZE_TYPE__ Count) {
  uefimem::Move(Destination, Source, Count);
  return Destination;
}

void *memset(void *Destination, int Value, __SIZE_TYPE__ Count) {
  uefimem::Fill(Destination, (UINT8)Value, Count);
  return Destination;
}

int memcmp(const void *A, const void *B, __SIZE_TYPE__ Count) { return uefimem::Compare(A, B, Count); }

// The Microsoft x64 ABI has an object that uses floating point refer to this
// symbol; UEFI enables the floating-point unit for boot-service code.
int _fltused = 0;

}  // extern "C"
