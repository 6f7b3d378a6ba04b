// A stable sort of plain records in place, for tables that are built once
// and then searched: a bottom-up merge through one scratch buffer from the
// pool, so entries that compare equal keep the order they were appended in.
#pragma once
#include "base/Pool.h"
#include "efi/Base.h"

// Sorts Items[0..Count) by Less(a, b) ("a goes before b"). EFI_OUT_OF_RESOURCES,
// and the items as they were, when the scratch buffer cannot be allocated.
template <class T, class LessFn, class Pool = DriverPool>
EFI_STATUS StableSort(T *Items, UINTN Count, LessFn Less) {
  static_assert(__is_trivially_copyable(T), "entries are moved by copying their bytes");
  if (Count < 2) return EFI_SUCCESS;
  if (Items == NULL || Count > ((UINTN)-1) / sizeof(T)) return EFI_INVALID_PARAMETER;
  T *Scratch = (T *)Pool::Allocate(Count * sizeof(T));
  if (Scratch == NULL) return EFI_OUT_OF_RESOURCES;
  T *From = Items;
  T *To = Scratch;
  for (UINTN Width = 1; Width < Count; Width = Width < Count - Width ? Width * 2 : Count) {
    for (UINTN Left = 0; Left < Count; Left += 2 * Width) {
      UINTN Middle = Left + Width < Count ? Left + Width : Count;
      UINTN Right = Middle + Width < Count ? Middle + Width : Count;
      UINTN A = Left, B = Middle, Out = Left;
      // An entry of the right run goes first only when it is strictly less.
      while (A < Middle && B < Right) To[Out++] = Less(From[B], From[A]) ? From[B++] : From[A++];
      while (A < Middle) To[Out++] = From[A++];
      while (B < Right) To[Out++] = From[B++];
    }
    T *Swap = From;
    From = To;
    To = Swap;
  }
  if (From != Items) __builtin_memcpy((VOID *)Items, (const VOID *)From, Count * sizeof(T));
  Pool::Free(Scratch);
  return EFI_SUCCESS;
}
