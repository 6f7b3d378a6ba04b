// C++ support for the images: static construction and destruction, the
// global allocation operators over the boot-services pool, and the
// pure-virtual trap.
#include "Runtime.h"

typedef void (*StaticConstructor)(void);

// The compiler lists the constructors of static objects in .CRT$XCU; the
// linker sorts the .CRT$XC* sections by name, so these two bracket the list.
extern "C" {
__attribute__((section(".CRT$XCA"), used)) const StaticConstructor __xc_a[] = {NULL};
__attribute__((section(".CRT$XCZ"), used)) const StaticConstructor __xc_z[] = {NULL};
}

namespace {

// Destructors of static objects, registered by their constructors.
struct ExitTable {
  void (*Functions[64])(void);
  UINTN Count;
};
ExitTable gExit;

// A static object of this file whose construction cannot be folded into
// constant data (it reads a volatile), so the entry can tell that the
// constructor list really runs.
volatile UINT32 gProbeSeed = 0x58393030;
struct ConstructorProbe {
  UINT32 Value;
  ConstructorProbe() : Value(gProbeSeed) {}
};
ConstructorProbe gProbe;

VOID *PoolOrTrap(__SIZE_TYPE__ Size) {
  VOID *Buffer = NULL;
  EFI_BOOT_SERVICES *Services = gUefiRuntime.BootServices;
  if (Services == NULL || EFI_ERROR(Services->AllocatePool(EfiBootServicesData, Size == 0 ? 1 : Size, &Buffer)) ||
      Buffer == NULL)
    UefiTrap(u"operator new: the pool is exhausted (allocate through the pool helpers, which can fail)");
  return Buffer;
}

VOID PoolFree(VOID *Buffer) {
  if (Buffer != NULL && gUefiRuntime.BootServices != NULL) gUefiRuntime.BootServices->FreePool(Buffer);
}

}  // namespace

UINTN UefiRunStaticConstructors(VOID) {
  UINTN Ran = 0;
  // Walked by address: the bounds are separate objects to the compiler.
  UINTN End = (UINTN)__xc_z;
  for (UINTN At = (UINTN)__xc_a + sizeof(StaticConstructor); At < End; At += sizeof(StaticConstructor)) {
    StaticConstructor F = *(const StaticConstructor *)At;
    if (F == NULL) continue;  // the linker may pad the list
    F();
    Ran++;
  }
  if (gProbe.Value != 0x58393030) UefiTrap(u"static constructors did not run: the image's constructor list is broken");
  return Ran;
}

VOID UefiRunStaticDestructors(VOID) {
  while (gExit.Count > 0) {
    void (*F)(void) = gExit.Functions[--gExit.Count];
    F();
  }
}

extern "C" int atexit(void (*Function)(void)) {
  if (Function == NULL || gExit.Count >= ARRAY_SIZE(gExit.Functions)) return -1;
  gExit.Functions[gExit.Count++] = Function;
  return 0;
}

// Product code allocates through factories that can fail; the global
// operators cannot return NULL to a constructor, so exhaustion traps.
void *operator new(__SIZE_TYPE__ Size) { return PoolOrTrap(Size); }
void *operator new[](__SIZE_TYPE__ Size) { return PoolOrTrap(Size); }
void operator delete(void *Object) noexcept { PoolFree(Object); }
void operator delete[](void *Object) noexcept { PoolFree(Object); }
void operator delete(void *Object, __SIZE_TYPE__) noexcept { PoolFree(Object); }
void operator delete[](void *Object, __SIZE_TYPE__) noexcept { PoolFree(Object); }

extern "C" int _purecall(void) { UefiTrap(u"pure virtual function called"); }
