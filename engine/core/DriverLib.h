// The driver's library base: the image handle and service tables kept by the
// library constructor, the HOB list, memory routines, pool ownership helpers
// and pool-backed object allocation.
//
// Product code is freestanding, so everything here is written on the boot
// services and compiler built-ins only.
#pragma once
#include "efi/Efi.h"

struct DriverLibState {
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  EFI_BOOT_SERVICES *BootServices;
  EFI_RUNTIME_SERVICES *RuntimeServices;
  VOID *HobList;  // from the configuration table; NULL when there is none
};
extern DriverLibState gDriverLib;

inline EFI_SYSTEM_TABLE *St() { return gDriverLib.SystemTable; }
inline EFI_BOOT_SERVICES *Bs() { return gDriverLib.BootServices; }
inline EFI_RUNTIME_SERVICES *Rt() { return gDriverLib.RuntimeServices; }

// Keeps the image handle and the tables, and finds the HOB list. Returns
// EFI_INVALID_PARAMETER for a missing handle, system table or service table.
EFI_STATUS EFIAPI DriverLibConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
// Forgets what the constructor kept.
VOID EFIAPI DriverLibDestructor(VOID);

// The vendor table of a configuration-table entry, or NULL.
VOID *EFIAPI GetConfigurationTable(const EFI_GUID *Guid);

// The memory routines are the compiler's own: a copy or fill of a known small
// size becomes a few moves, a longer one a call of the C runtime's primitive
// (the host's, or the driver image's word-wide ones). A zero length touches
// neither buffer, so NULL is fine with it.
inline VOID EFIAPI CopyMem(VOID *Destination, const VOID *Source, UINTN Length) {  // overlapping ranges allowed
  if (Length != 0) __builtin_memmove(Destination, Source, Length);
}
inline VOID EFIAPI SetMem(VOID *Buffer, UINTN Length, UINT8 Value) {
  if (Length != 0) __builtin_memset(Buffer, Value, Length);
}
inline VOID EFIAPI ZeroMem(VOID *Buffer, UINTN Length) { SetMem(Buffer, Length, 0); }
// <0, 0 or >0 as the first differing byte compares.
inline INTN EFIAPI CompareMem(const VOID *A, const VOID *B, UINTN Length) {
  return Length == 0 ? 0 : (INTN)__builtin_memcmp(A, B, Length);
}

// Pool of type EfiBootServicesData; NULL when there is no pool or none left.
// Inline, so that the pool sees the allocating function as its caller (the
// host's pool report lists blocks by that address).
__attribute__((always_inline)) inline VOID *EFIAPI AllocatePool(UINTN Size) {
  EFI_BOOT_SERVICES *Services = gDriverLib.BootServices;
  VOID *Buffer = NULL;
  if (Services == NULL || EFI_ERROR(Services->AllocatePool(EfiBootServicesData, Size, &Buffer))) return NULL;
  return Buffer;
}
__attribute__((always_inline)) inline VOID *EFIAPI AllocateZeroPool(UINTN Size) {
  VOID *Buffer = AllocatePool(Size);
  if (Buffer != NULL) ZeroMem(Buffer, Size);
  return Buffer;
}
__attribute__((always_inline)) inline VOID *EFIAPI AllocateCopyPool(UINTN Size, const VOID *Source) {
  VOID *Buffer = AllocatePool(Size);
  if (Buffer == NULL) return NULL;
  if (Source != NULL)
    CopyMem(Buffer, Source, Size);
  else
    ZeroMem(Buffer, Size);
  return Buffer;
}
VOID EFIAPI FreePool(VOID *Buffer);  // NULL is ignored

// Frees *Address with FreePool and clears it, returning FreePool's status;
// does nothing and returns 0 when the address or the pointer is NULL.
EFI_STATUS EFIAPI FreePoolAndClear(VOID **Address);
template <class T>
EFI_STATUS FreePoolAndClear(T **Address) {
  if (Address == NULL) return EFI_SUCCESS;
  VOID *P = (VOID *)*Address;
  EFI_STATUS Status = FreePoolAndClear(&P);
  *Address = (T *)P;
  return Status;
}

// Owns one pool buffer and frees it when it goes out of scope, so an early
// return never leaks. Release() hands the buffer over.
template <class T = VOID>
class PoolPtr {
 public:
  PoolPtr() = default;
  explicit PoolPtr(T *Buffer) : P_((VOID *)Buffer) {}
  ~PoolPtr() { FreePoolAndClear(&P_); }
  PoolPtr(const PoolPtr &) = delete;
  PoolPtr &operator=(const PoolPtr &) = delete;

  T *Get() const { return (T *)P_; }
  operator T *() const { return (T *)P_; }
  T *operator->() const { return (T *)P_; }
  explicit operator bool() const { return P_ != NULL; }
  // Frees what it holds and takes Buffer.
  VOID Reset(T *Buffer = NULL) {
    FreePoolAndClear(&P_);
    P_ = (VOID *)Buffer;
  }
  T *Release() {
    VOID *P = P_;
    P_ = NULL;
    return (T *)P;
  }
  // For services that return a pool buffer through a VOID ** argument.
  VOID **Out() {
    FreePoolAndClear(&P_);
    return &P_;
  }

 private:
  VOID *P_ = NULL;
};

// Runs a callable at the end of the scope unless dismissed.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F Fn) : Fn_(Fn) {}
  ~ScopeExit() {
    if (Armed_) Fn_();
  }
  ScopeExit(const ScopeExit &) = delete;
  ScopeExit &operator=(const ScopeExit &) = delete;
  VOID Dismiss() { Armed_ = FALSE; }

 private:
  F Fn_;
  BOOLEAN Armed_ = TRUE;
};

// Objects of classes that derive from this come from the pool: `new T(...)`
// yields NULL, without running the constructor, when the pool is exhausted.
struct PoolAllocated {
  static void *operator new(__SIZE_TYPE__ Size) noexcept { return AllocateZeroPool(Size); }
  static void *operator new[](__SIZE_TYPE__ Size) noexcept { return AllocateZeroPool(Size); }
  static void operator delete(void *Object) noexcept { FreePool(Object); }
  static void operator delete[](void *Object) noexcept { FreePool(Object); }
};

// Placement construction without <new>: `new (Where, InPlace) T(...)`.
enum class InPlaceTag { Value };
inline constexpr InPlaceTag InPlace = InPlaceTag::Value;
inline void *operator new(__SIZE_TYPE__, void *Where, InPlaceTag) noexcept { return Where; }
inline void operator delete(void *, void *, InPlaceTag) noexcept {}

// Construction in a new zeroed pool block, for types that do not derive from
// PoolAllocated; PoolDelete runs the destructor and frees the block.
template <class T>
struct RemoveReference {
  typedef T Type;
};
template <class T>
struct RemoveReference<T &> {
  typedef T Type;
};
template <class T>
struct RemoveReference<T &&> {
  typedef T Type;
};
template <class T>
constexpr T &&Forward(typename RemoveReference<T>::Type &Value) noexcept {
  return static_cast<T &&>(Value);
}
template <class T, class... Args>
T *PoolNew(Args &&...Arguments) {
  VOID *Block = AllocateZeroPool(sizeof(T));
  if (Block == NULL) return NULL;
  return new (Block, InPlace) T(Forward<Args>(Arguments)...);
}
template <class T>
VOID PoolDelete(T *Object) {
  if (Object == NULL) return;
  Object->~T();
  FreePool((VOID *)Object);
}
