// The texts of widget values: a value of one of the value types (101-116)
// formatted as the UTF-16 text a control shows.
#pragma once
#include "efi/Base.h"

// Value types.
enum WidgetValueType : UINT32 {
  ValueU8 = 101,
  ValueU16 = 102,
  ValueU32 = 103,
  ValueU64 = 104,
  ValueString = 105,
  ValueString2 = 106,
  ValueBoolean = 107,
  ValueI8 = 110,
  ValueI16 = 111,
  ValueI32 = 112,
  ValueI64 = 113,
  ValueString3 = 114,
  ValueString4 = 115,
};

// Display flags of numeric values: decimal (0, 16) or hexadecimal (32).
#define VALUE_BASE_HEX 32

// *Out := a new pool text of the value (the caller frees it), or NULL for a
// type without a text form here or when the pool is exhausted.
VOID FormatTypedValue(const VOID *Value, CHAR16 **Out, UINT32 ValueType, UINT32 BaseFlag = 0);
