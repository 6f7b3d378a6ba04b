// List values for the item list and drop-down tests, built in the pool as
// the front end builds them: the record and its entry array are the value's,
// each entry's text goes to the row that shows it.
#pragma once
#include <string>
#include <vector>

#include "toolkit/widgets/ItemList.h"
#include "toolkit/widgets/WidgetValues.h"

inline CHAR16 *PoolText16(const std::u16string &T) {
  CHAR16 *B = (CHAR16 *)ToolkitAllocateZero((T.size() + 1) * sizeof(CHAR16));
  for (size_t I = 0; I < T.size(); I++) B[I] = T[I];
  return B;
}

inline ListValue *MakeListValue(const std::vector<std::u16string> &Texts) {
  ListValue *V = (ListValue *)ToolkitAllocateZero(sizeof(ListValue));
  V->Count = (UINT8)Texts.size();
  V->Entries = (ListEntry *)ToolkitAllocateZero(sizeof(ListEntry) * (Texts.size() + 1));
  for (size_t I = 0; I < Texts.size(); I++) {
    V->Entries[I].ValueType = ValueString;
    V->Entries[I].Data = PoolText16(Texts[I]);
  }
  return V;
}

inline INT16 *PoolIndex(INT16 I) {
  INT16 *B = (INT16 *)ToolkitAllocate(sizeof(INT16));
  *B = I;
  return B;
}
