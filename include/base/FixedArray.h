// An array of at most N entries inside its owner, for hot paths that must
// not allocate: a full array refuses an append with a status instead of
// growing.
#pragma once
#include "base/Span.h"
#include "efi/Base.h"

template <class T, UINTN N>
class FixedArray {
 public:
  UINTN Count() const { return Count_; }
  static constexpr UINTN Capacity() { return N; }
  BOOLEAN Empty() const { return Count_ == 0; }
  BOOLEAN Full() const { return Count_ == N; }
  T *Data() { return Items_; }
  const T *Data() const { return Items_; }
  // Unchecked, for loops bounded by Count().
  T &operator[](UINTN Index) { return Items_[Index]; }
  const T &operator[](UINTN Index) const { return Items_[Index]; }
  // The entry at Index, NULL past the end.
  T *At(UINTN Index) { return Index < Count_ ? Items_ + Index : NULL; }
  Span<T> View() { return Span<T>(Items_, Count_); }
  Span<const T> View() const { return Span<const T>(Items_, Count_); }
  T *begin() { return Items_; }
  T *end() { return Items_ + Count_; }

  // EFI_BUFFER_TOO_SMALL, and nothing changed, when the array is full.
  EFI_STATUS Append(const T &Entry) {
    if (Count_ == N) return EFI_BUFFER_TOO_SMALL;
    Items_[Count_++] = Entry;
    return EFI_SUCCESS;
  }
  // Removes the entry at Index, moving the later ones down.
  VOID RemoveAt(UINTN Index) {
    if (Index >= Count_) return;
    Count_--;
    for (UINTN I = Index; I < Count_ && I + 1 < N; I++) Items_[I] = Items_[I + 1];
  }
  VOID Clear() { Count_ = 0; }

 private:
  T Items_[N] = {};
  UINTN Count_ = 0;
};
