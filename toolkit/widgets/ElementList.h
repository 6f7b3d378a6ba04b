// The child list of the list and tree layouts: element pointers in the order
// the children were added, in the shared pool array, growing 200 entries at
// a time.
#pragma once
#include "base/PoolArray.h"
#include "toolkit/Element.h"

#define ELEMENT_LIST_STEP 200
// The count is kept in 16 bits.
#define ELEMENT_LIST_MAX 0xFFFF

struct ElementList {
  PoolArray<CElement *, ELEMENT_LIST_STEP, FALSE, ToolkitPool> Entries;

  // The first array; FALSE when it cannot be allocated.
  BOOLEAN Init() { return !EFI_ERROR(Entries.Reserve(ELEMENT_LIST_STEP)); }
  VOID Free() { Entries.Free(); }
  UINT16 Count() const { return (UINT16)Entries.Count(); }
  CElement *operator[](UINT16 Index) const { return Entries[Index]; }
  // FALSE when the list is full or cannot grow (the child is then not kept).
  BOOLEAN Append(CElement *E) { return Entries.Count() < ELEMENT_LIST_MAX && !EFI_ERROR(Entries.Append(E)); }
  // A child that leaves its element leaves the list, so that a reorder
  // never links a removed (perhaps freed) element back in.
  VOID Remove(const CElement *E) {
    INT32 At = IndexOf(E);
    if (At < 0) return;
    for (UINTN J = (UINTN)At; J + 1 < Entries.Count(); J++) Entries[J] = Entries[J + 1];
    Entries.RemoveLast();
  }
  INT32 IndexOf(const CElement *E) const {
    for (UINTN I = 0; I < Entries.Count(); I++)
      if (Entries[I] == E) return (INT32)I;
    return -1;
  }
  // Relinks the element's children in the list's order. Children the list
  // does not hold (created before the layout came) keep their order in
  // front, so a reorder never cuts one out of the tree. Nothing for an
  // empty list.
  VOID Relink(CElement *Element) const {
    if (Entries.Empty() || Element == NULL) return;
    CElement *Prev = NULL;
    auto Link = [&](CElement *C) {
      C->SetPrevSibling(Prev);
      if (Prev != NULL) Prev->SetNextSibling(C);
      else Element->SetFirstChild(C);
      Prev = C;
    };
    // Each link only rewrites nodes whose next link was read already.
    for (CElement *C = Element->GetFirstChild(); C != NULL;) {
      CElement *Next = C->GetNextSibling();
      if (IndexOf(C) < 0) Link(C);
      C = Next;
    }
    for (UINTN I = 0; I < Entries.Count(); I++)
      if (Entries[I]->GetParent() == Element) Link(Entries[I]);
    if (Prev != NULL) Prev->SetNextSibling(NULL);
    Element->SetLastChild(Prev);
  }
};
