#include "toolkit/widgets/WidgetValue.h"

#include "toolkit/ToolkitRuntime.h"

namespace {
const UINTN kIntegerTextChars = 21;

BOOLEAN ReadInteger(const VOID *Value, UINT32 Type, INT64 *Out) {
  switch (Type) {
    case ValueU8: *Out = *(const UINT8 *)Value; return TRUE;
    case ValueU16: *Out = *(const UINT16 *)Value; return TRUE;
    case ValueU32: *Out = *(const UINT32 *)Value; return TRUE;
    case ValueU64:
    case ValueI64: *Out = *(const INT64 *)Value; return TRUE;
    case ValueI8: *Out = *(const INT8 *)Value; return TRUE;
    case ValueI16: *Out = *(const INT16 *)Value; return TRUE;
    case ValueI32: *Out = *(const INT32 *)Value; return TRUE;
    default: return FALSE;
  }
}

// Digits from the least significant one, then reversed in place.
VOID WriteInteger(INT64 V, UINT32 BaseFlag, CHAR16 *Text) {
  UINT32 N = 0;
  if (BaseFlag == VALUE_BASE_HEX) {
    UINT64 U = (UINT64)V;
    do Text[N++] = (CHAR16)"0123456789ABCDEF"[U % 16];
    while ((U /= 16) != 0);
  } else if (BaseFlag == 0 || BaseFlag == 16) {
    // The magnitude of the most negative value does not fit a signed number.
    UINT64 U = V < 0 ? 0 - (UINT64)V : (UINT64)V;
    do Text[N++] = (CHAR16)(u'0' + U % 10);
    while ((U /= 10) != 0);
    if (V < 0) Text[N++] = u'-';
  }
  Text[N] = 0;
  for (UINT32 I = 0; I < N / 2; I++) {
    CHAR16 T = Text[I];
    Text[I] = Text[N - 1 - I];
    Text[N - 1 - I] = T;
  }
}
}  // namespace

VOID FormatTypedValue(const VOID *Value, CHAR16 **Out, UINT32 ValueType, UINT32 BaseFlag) {
  if (Out == NULL) return;
  *Out = NULL;
  if (Value == NULL) return;
  INT64 Integer = 0;
  if (ReadInteger(Value, ValueType, &Integer)) {
    CHAR16 *Text = (CHAR16 *)ToolkitAllocateZero(kIntegerTextChars * sizeof(CHAR16));
    if (Text != NULL) WriteInteger(Integer, BaseFlag, Text);
    *Out = Text;
    return;
  }
  switch (ValueType) {
    case ValueString:
    case ValueString2:
    case ValueString3:
    case ValueString4: {
      const CHAR16 *S = (const CHAR16 *)Value;
      UINTN Length = 0;
      while (S[Length] != 0) Length++;
      CHAR16 *Copy = (CHAR16 *)ToolkitAllocate((Length + 1) * sizeof(CHAR16));
      if (Copy != NULL) ToolkitCopyMem(Copy, S, (Length + 1) * sizeof(CHAR16));
      *Out = Copy;
      return;
    }
    case ValueBoolean: {
      CHAR16 *Text = (CHAR16 *)ToolkitAllocateZero(2 * sizeof(CHAR16));
      if (Text != NULL) Text[0] = *(const UINT8 *)Value != 0 ? u'1' : u'0';
      *Out = Text;
      return;
    }
    default: return;
  }
}
