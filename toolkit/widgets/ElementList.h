// The child list of the list and tree layouts: element pointers in the order
// the children were added, growing 200 entries at a time, with room for a
// null after the last entry.
#pragma once
#include "toolkit/Element.h"

#define ELEMENT_LIST_STEP 200
// The count is kept in 16 bits.
#define ELEMENT_LIST_MAX 0xFFFF

struct ElementList {
  CElement **Entries = NULL;
  UINT16 Count = 0;
  UINT64 Capacity = 0;

  // The first array; FALSE when it cannot be allocated.
  BOOLEAN Init() {
    Entries = (CElement **)ToolkitAllocateZero((ELEMENT_LIST_STEP + 1) * sizeof(CElement *));
    Capacity = Entries != NULL ? ELEMENT_LIST_STEP : 0;
    return Entries != NULL;
  }
  VOID Free() {
    ToolkitFree(Entries);
    Entries = NULL;
    Count = 0;
    Capacity = 0;
  }
  // FALSE when the list is full and cannot grow (the child is then not kept).
  BOOLEAN Append(CElement *E) {
    if (Count >= ELEMENT_LIST_MAX) return FALSE;
    if (Count >= Capacity) {
      CElement **Grown = (CElement **)ToolkitAllocateZero((UINTN)(Capacity + ELEMENT_LIST_STEP + 1) * sizeof(CElement *));
      if (Grown == NULL) return FALSE;
      if (Entries != NULL) ToolkitCopyMem(Grown, Entries, (UINTN)Count * sizeof(CElement *));
      ToolkitFree(Entries);
      Entries = Grown;
      Capacity += ELEMENT_LIST_STEP;
    }
    Entries[Count++] = E;
    Entries[Count] = NULL;
    return TRUE;
  }
  // A child that leaves its element leaves the list, so that a reorder
  // never links a removed (perhaps freed) element back in.
  VOID Remove(const CElement *E) {
    for (UINT16 I = 0; I < Count; I++) {
      if (Entries[I] != E) continue;
      for (UINT16 J = I; J + 1 < Count; J++) Entries[J] = Entries[J + 1];
      Entries[--Count] = NULL;
      return;
    }
  }
  INT32 IndexOf(const CElement *E) const {
    for (UINT16 I = 0; I < Count; I++)
      if (Entries[I] == E) return I;
    return -1;
  }
  // Relinks the element's children in the list's order. Children the list
  // does not hold (created before the layout came) keep their order in
  // front, so a reorder never cuts one out of the tree. Nothing for an
  // empty list.
  VOID Relink(CElement *Element) const {
    if (Count == 0 || Element == NULL) return;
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
    for (UINT16 I = 0; I < Count; I++)
      if (Entries[I]->GetParent() == Element) Link(Entries[I]);
    if (Prev != NULL) Prev->SetNextSibling(NULL);
    Element->SetLastChild(Prev);
  }
};
