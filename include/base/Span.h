// A view of Count entries that someone else owns. Reading past the end gets
// NULL from At() rather than another object's bytes.
#pragma once
#include "efi/Base.h"

template <class T>
class Span {
 public:
  Span() = default;
  Span(T *Items, UINTN Count) : Items_(Count != 0 ? Items : NULL), Count_(Items != NULL ? Count : 0) {}

  T *Data() const { return Items_; }
  UINTN Count() const { return Count_; }
  BOOLEAN Empty() const { return Count_ == 0; }
  // Unchecked, for loops bounded by Count().
  T &operator[](UINTN Index) const { return Items_[Index]; }
  // The entry at Index, NULL past the end.
  T *At(UINTN Index) const { return Index < Count_ ? Items_ + Index : NULL; }
  // Up to Count entries from From, cut at the end; empty when From is past it.
  Span Sub(UINTN From, UINTN Count) const {
    if (From >= Count_) return Span();
    return Span(Items_ + From, Count < Count_ - From ? Count : Count_ - From);
  }
  T *begin() const { return Items_; }
  T *end() const { return Items_ + Count_; }

 private:
  T *Items_ = NULL;
  UINTN Count_ = 0;
};
