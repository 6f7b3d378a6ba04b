// Class identity without run-time type information: every toolkit class has
// one static record, and an object names its class by pointing at it.
#pragma once
#include "efi/Base.h"

struct ClassRecord {
  const CHAR16 *Name;
  const ClassRecord *Base;  // the record of the class it derives from, or NULL
};

// TRUE when Record is Class itself or one of the classes it derives from.
inline BOOLEAN ClassDerivesFrom(const ClassRecord *Record, const ClassRecord *Class) {
  if (Class == NULL) return FALSE;
  for (; Record != NULL; Record = Record->Base)
    if (Record == Class) return TRUE;
  return FALSE;
}

// Declares and defines the record of a class: TOOLKIT_CLASS_RECORD(CView, NULL)
// gives `const ClassRecord CViewClass = {u"CView", NULL};`.
#define TOOLKIT_CLASS_RECORD(Name, BaseRecord) const ClassRecord Name##Class = {u## #Name, BaseRecord}
