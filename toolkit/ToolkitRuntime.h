// What the toolkit needs of the firmware environment: the service tables, pool
// memory, memory helpers, and the list of singletons to release when the
// graphical setup is torn down.
//
// The toolkit does not link the engine, so it keeps the tables it was given
// itself. Every toolkit object comes from the pool through ToolkitObject, so
// `new` yields NULL instead of throwing when the pool is exhausted.
#pragma once
#include "efi/Efi.h"

struct ToolkitRuntimeState {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_BOOT_SERVICES *BootServices;
  // Set while ToolkitShutdown runs: the singleton getters then return what
  // exists (or NULL) and never create anything.
  BOOLEAN ShuttingDown;
  UINT32 ShutdownCount;
  VOID (*ShutdownFns[24])(VOID);
};
extern ToolkitRuntimeState gToolkitRuntime;

// Keeps the tables for the toolkit. Returns EFI_INVALID_PARAMETER without a
// system table or boot services.
EFI_STATUS ToolkitInitialize(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// Releases every singleton created since ToolkitInitialize, newest first, and
// forgets the tables. The toolkit is usable again after the next
// ToolkitInitialize.
VOID ToolkitShutdown(VOID);

// A singleton getter registers its release here when it creates its object.
// Returns FALSE when the list is full (the object then lives on).
BOOLEAN ToolkitRegisterShutdown(VOID (*Release)(VOID));

// TRUE while singletons may be created.
inline BOOLEAN ToolkitCanCreate() { return gToolkitRuntime.BootServices != NULL && !gToolkitRuntime.ShuttingDown; }

// Boot-services pool; NULL without tables or when the pool is exhausted.
VOID *ToolkitAllocate(UINTN Size);
VOID *ToolkitAllocateZero(UINTN Size);
VOID ToolkitFree(VOID *Buffer);  // NULL is ignored

inline VOID ToolkitCopyMem(VOID *Destination, const VOID *Source, UINTN Length) {
  __builtin_memmove(Destination, Source, Length);
}
inline VOID ToolkitZeroMem(VOID *Buffer, UINTN Length) { __builtin_memset(Buffer, 0, Length); }

// Locates the first instance of a protocol; NULL when there is none.
VOID *ToolkitLocateProtocol(const EFI_GUID &Guid);
// The protocol on a handle; NULL when the handle does not carry it.
VOID *ToolkitHandleProtocol(EFI_HANDLE Handle, const EFI_GUID &Guid);

// The pool of the shared containers (base/PoolArray.h) in the toolkit,
// which does not link the driver library's.
struct ToolkitPool {
  static VOID *EFIAPI Allocate(UINTN Size) { return ToolkitAllocateZero(Size); }
  static VOID EFIAPI Free(VOID *Buffer) { ToolkitFree(Buffer); }
};

// Base of every pool-allocated toolkit class.
struct ToolkitObject {
  static void *operator new(__SIZE_TYPE__ Size) noexcept { return ToolkitAllocateZero(Size); }
  static void operator delete(void *Object) noexcept { ToolkitFree(Object); }
};

// Placement construction without <new>.
enum class ToolkitPlaceTag { Value };
inline void *operator new(__SIZE_TYPE__, void *Where, ToolkitPlaceTag) noexcept { return Where; }
inline void operator delete(void *, void *, ToolkitPlaceTag) noexcept {}

template <class T> inline T ToolkitMin(T A, T B) { return A < B ? A : B; }
template <class T> inline T ToolkitMax(T A, T B) { return A > B ? A : B; }
template <class T> inline T ToolkitAbs(T A) { return A < 0 ? -A : A; }
