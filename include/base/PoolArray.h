// A growable array in pool memory, for tables that grow while they are
// built: it grows in explicit steps (the first allocation and each later
// one), so the sizes a table is allocated in stay what its format asks for.
// Every operation that may allocate returns a status; when the pool is
// exhausted the array is left as it was.
//
// Entries are plain records, moved by copying their bytes. The array is
// itself a plain record: all zeros is an empty array, so it can live in a
// module's state and be reset with it, and it frees nothing by itself
// (Free() does; ScopedPoolArray frees when it goes out of scope). With Wipe,
// storage is zeroed before it is given back and removed entries are zeroed,
// for arrays that may hold secrets.
#pragma once
#include "base/Pool.h"
#include "base/Span.h"
#include "efi/Base.h"

template <class T, UINTN Step, BOOLEAN Wipe = FALSE, class Pool = DriverPool>
class PoolArray {
  static_assert(Step > 0, "a growth step of at least one entry");
  static_assert(__is_trivially_copyable(T), "entries are moved by copying their bytes");

 public:
  UINTN Count() const { return Count_; }
  UINTN Capacity() const { return Capacity_; }
  BOOLEAN Empty() const { return Count_ == 0; }
  T *Data() { return Items_; }
  const T *Data() const { return Items_; }
  // Unchecked, for loops bounded by Count().
  T &operator[](UINTN Index) { return Items_[Index]; }
  const T &operator[](UINTN Index) const { return Items_[Index]; }
  // The entry at Index, NULL past the end.
  T *At(UINTN Index) { return Index < Count_ ? Items_ + Index : NULL; }
  const T *At(UINTN Index) const { return Index < Count_ ? Items_ + Index : NULL; }
  Span<T> View() { return Span<T>(Items_, Count_); }
  Span<const T> View() const { return Span<const T>(Items_, Count_); }
  T *begin() { return Items_; }
  T *end() { return Items_ + Count_; }
  const T *begin() const { return Items_; }
  const T *end() const { return Items_ + Count_; }

  // Room for at least Needed entries. An array without storage starts at
  // First entries; it then grows by GrowBy entries at a time until Needed
  // fit. EFI_OUT_OF_RESOURCES when the pool (or the address space) cannot
  // hold that many.
  EFI_STATUS Reserve(UINTN Needed, UINTN First = Step, UINTN GrowBy = Step) {
    if (Items_ != NULL && Needed <= Capacity_) return EFI_SUCCESS;
    UINTN NewCapacity = Items_ != NULL ? Capacity_ : First;
    if (NewCapacity < Needed) {
      if (GrowBy == 0) GrowBy = 1;
      UINTN Short = Needed - NewCapacity;
      UINTN Steps = Short / GrowBy + (Short % GrowBy != 0 ? 1 : 0);
      if (Steps > (((UINTN)-1) - NewCapacity) / GrowBy) return EFI_OUT_OF_RESOURCES;
      NewCapacity += Steps * GrowBy;
    }
    if (NewCapacity == 0) return EFI_SUCCESS;
    return MoveTo(NewCapacity);
  }

  // Adds Entry at the end, growing by Step entries when full.
  EFI_STATUS Append(const T &Entry) {
    T *Slot = NULL;
    EFI_STATUS Status = AppendZeroed(&Slot);
    if (!EFI_ERROR(Status)) __builtin_memcpy((VOID *)Slot, (const VOID *)&Entry, sizeof(T));
    return Status;
  }
  // Adds a zeroed entry at the end; *Entry, when given, points at it.
  EFI_STATUS AppendZeroed(T **Entry = NULL) {
    EFI_STATUS Status = Reserve(Count_ + 1);
    if (EFI_ERROR(Status)) return Status;
    T *Slot = Items_ + Count_++;
    __builtin_memset((VOID *)Slot, 0, sizeof(T));
    if (Entry != NULL) *Entry = Slot;
    return EFI_SUCCESS;
  }
  // Adds N entries copied from Entries at the end.
  EFI_STATUS AppendArray(const T *Entries, UINTN N) {
    if (N == 0) return EFI_SUCCESS;
    const UINTN Most = ((UINTN)-1) / sizeof(T);
    if (Entries == NULL || N > Most || Count_ > Most - N) return EFI_INVALID_PARAMETER;
    EFI_STATUS Status = Reserve(Count_ + N);
    if (EFI_ERROR(Status)) return Status;
    __builtin_memcpy((VOID *)(Items_ + Count_), (const VOID *)Entries, N * sizeof(T));
    Count_ += N;
    return EFI_SUCCESS;
  }
  // N entries: new ones are zeroed, dropped ones forgotten (wiped with Wipe).
  EFI_STATUS Resize(UINTN N) {
    if (N > Count_) {
      EFI_STATUS Status = Reserve(N);
      if (EFI_ERROR(Status)) return Status;
      __builtin_memset((VOID *)(Items_ + Count_), 0, (N - Count_) * sizeof(T));
    }
    SetCount(N);
    return EFI_SUCCESS;
  }
  // Sets the count within the storage, for entries written in place after a
  // Reserve; a count past the capacity is cut to it.
  VOID SetCount(UINTN N) {
    if (N > Capacity_) N = Capacity_;
    if (Wipe && N < Count_) __builtin_memset((VOID *)(Items_ + N), 0, (Count_ - N) * sizeof(T));
    Count_ = N;
  }
  // Removes the last entry, copying it to *Entry when given. EFI_NOT_FOUND
  // when the array is empty.
  EFI_STATUS RemoveLast(T *Entry = NULL) {
    if (Count_ == 0) return EFI_NOT_FOUND;
    if (Entry != NULL) __builtin_memcpy((VOID *)Entry, (const VOID *)(Items_ + Count_ - 1), sizeof(T));
    SetCount(Count_ - 1);
    return EFI_SUCCESS;
  }
  // Storage of exactly Count() entries (none when empty).
  EFI_STATUS ShrinkToFit() {
    if (Items_ == NULL || Count_ == Capacity_) return EFI_SUCCESS;
    if (Count_ == 0) {
      Free();
      return EFI_SUCCESS;
    }
    return MoveTo(Count_);
  }
  // Empty, keeping the storage.
  VOID Clear() { SetCount(0); }
  // Empty, giving the storage back.
  VOID Free() {
    if (Items_ != NULL) {
      if (Wipe) __builtin_memset((VOID *)Items_, 0, Capacity_ * sizeof(T));
      Pool::Free(Items_);
    }
    Items_ = NULL;
    Count_ = 0;
    Capacity_ = 0;
  }
  // Takes over a pool buffer of Capacity entries whose first Count are used,
  // giving back what the array held.
  VOID Adopt(T *Items, UINTN Count, UINTN Capacity) {
    Free();
    if (Items == NULL) return;
    Items_ = Items;
    Capacity_ = Capacity;
    Count_ = Count < Capacity ? Count : Capacity;
  }
  // Hands the storage over to the caller, who frees it; the array is empty.
  T *Release() {
    T *Items = Items_;
    Items_ = NULL;
    Count_ = 0;
    Capacity_ = 0;
    return Items;
  }

 private:
  // New storage of Capacity entries holding the used ones; the old storage
  // is kept when the pool has none.
  EFI_STATUS MoveTo(UINTN Capacity) {
    if (Capacity > ((UINTN)-1) / sizeof(T)) return EFI_OUT_OF_RESOURCES;
    T *Items = (T *)Pool::Allocate(Capacity * sizeof(T));
    if (Items == NULL) return EFI_OUT_OF_RESOURCES;
    UINTN Kept = Count_ < Capacity ? Count_ : Capacity;
    if (Items_ != NULL) {
      __builtin_memcpy((VOID *)Items, (const VOID *)Items_, Kept * sizeof(T));
      if (Wipe) __builtin_memset((VOID *)Items_, 0, Capacity_ * sizeof(T));
      Pool::Free(Items_);
    }
    Items_ = Items;
    Count_ = Kept;
    Capacity_ = Capacity;
    return EFI_SUCCESS;
  }

  T *Items_ = NULL;
  UINTN Count_ = 0;
  UINTN Capacity_ = 0;
};

// A PoolArray that frees its storage when it goes out of scope, for arrays
// that a function builds and drops (or hands over with Release()).
template <class T, UINTN Step, BOOLEAN Wipe = FALSE, class Pool = DriverPool>
class ScopedPoolArray : public PoolArray<T, Step, Wipe, Pool> {
 public:
  ScopedPoolArray() = default;
  ~ScopedPoolArray() { this->Free(); }
  ScopedPoolArray(const ScopedPoolArray &) = delete;
  ScopedPoolArray &operator=(const ScopedPoolArray &) = delete;
};
