// Widget values and their texts (WidgetValues.h).
#include "toolkit/widgets/WidgetValues.h"

#include "toolkit/ToolkitRuntime.h"

namespace {

// Room for the longest date or time text: three fields of up to five digits
// and their separators.
const UINTN kClockTextChars = 24;

UINTN TextLength(const CHAR16 *Text) {
  UINTN N = 0;
  while (Text[N] != 0) N++;
  return N;
}

CHAR16 *CopyText(const CHAR16 *Text, UINTN Length) {
  CHAR16 *Copy = (CHAR16 *)ToolkitAllocate((Length + 1) * sizeof(CHAR16));
  if (Copy == NULL) return NULL;
  ToolkitCopyMem(Copy, Text, Length * sizeof(CHAR16));
  Copy[Length] = 0;
  return Copy;
}

VOID *NewInteger(UINT64 Value) {
  UINT64 *Buffer = (UINT64 *)ToolkitAllocate(sizeof(UINT64));
  if (Buffer != NULL) *Buffer = Value;
  return Buffer;
}

// Appends Value with at least MinDigits digits (zeros in front) while it fits
// before the last character of the buffer; the text stays terminated.
VOID AppendPadded(CHAR16 *Buffer, UINTN Capacity, UINTN *At, UINT32 Value, UINT32 MinDigits) {
  CHAR16 Digits[10];
  UINT32 Count = 0;
  do {
    Digits[Count++] = (CHAR16)(u'0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  while (Count < MinDigits && Count < 10) Digits[Count++] = u'0';
  while (Count > 0 && *At + 1 < Capacity) Buffer[(*At)++] = Digits[--Count];
  Buffer[*At] = 0;
}

VOID AppendChar(CHAR16 *Buffer, UINTN Capacity, UINTN *At, CHAR16 C) {
  if (*At + 1 < Capacity) Buffer[(*At)++] = C;
  Buffer[*At] = 0;
}

// The text of up to three fields with a separator, allocated at its length.
CHAR16 *FormatFields(const UINT32 *Values, const UINT32 *Widths, UINT32 Count, CHAR16 Separator) {
  CHAR16 Text[kClockTextChars];
  UINTN At = 0;
  Text[0] = 0;
  for (UINT32 I = 0; I < Count; I++) {
    if (I != 0) AppendChar(Text, kClockTextChars, &At, Separator);
    AppendPadded(Text, kClockTextChars, &At, Values[I], Widths[I]);
  }
  return CopyText(Text, At);
}

INT32 HexDigitValue(CHAR16 C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

BOOLEAN IsSpace(CHAR16 C) { return C == u' ' || (C >= u'\t' && C <= u'\r'); }

// The decimal number at the start of the text after white space and an
// optional sign, up to the first other character (0 when there is none).
// Signed types saturate at the limits of a signed 64-bit value; unsigned
// ones take the full 64 bits, a minus sign giving the two's complement.
UINT64 ParseDecimal(const CHAR16 *Text, BOOLEAN Signed) {
  while (IsSpace(*Text)) Text++;
  BOOLEAN Negative = FALSE;
  if (*Text == u'+' || *Text == u'-') Negative = *Text++ == u'-';
  UINT64 Magnitude = 0;
  BOOLEAN Overflow = FALSE;
  for (; *Text >= u'0' && *Text <= u'9'; Text++) {
    UINT64 Digit = (UINT64)(*Text - u'0');
    if (Magnitude > (0xFFFFFFFFFFFFFFFFULL - Digit) / 10) Overflow = TRUE;
    else Magnitude = Magnitude * 10 + Digit;
  }
  const UINT64 kSignedLimit = 0x8000000000000000ULL;  // the magnitude of the most negative value
  if (Signed) {
    if (Negative) return Overflow || Magnitude >= kSignedLimit ? kSignedLimit : (UINT64)(-(INT64)Magnitude);
    return Overflow || Magnitude >= kSignedLimit ? kSignedLimit - 1 : Magnitude;
  }
  if (Overflow) Magnitude = 0xFFFFFFFFFFFFFFFFULL;
  return Negative ? (UINT64)0 - Magnitude : Magnitude;
}

}  // namespace

BOOLEAN IsIntegerValueType(UINT32 ValueType) {
  return (ValueType >= ValueUInt8 && ValueType <= ValueUInt64) || (ValueType >= ValueInt8 && ValueType <= ValueInt64);
}

BOOLEAN IsSignedValueType(UINT32 ValueType) { return ValueType >= ValueInt8 && ValueType <= ValueInt64; }

BOOLEAN ReadTypedInteger(const VOID *Value, INT64 *Out, UINT32 ValueType) {
  if (Value == NULL || Out == NULL) return FALSE;
  switch (ValueType) {
    case ValueUInt8: *Out = *(const UINT8 *)Value; break;
    case ValueUInt16: *Out = *(const UINT16 *)Value; break;
    case ValueUInt32: *Out = *(const UINT32 *)Value; break;
    case ValueUInt64:
    case ValueInt64: *Out = *(const INT64 *)Value; break;
    case ValueInt8: *Out = *(const INT8 *)Value; break;
    case ValueInt16: *Out = *(const INT16 *)Value; break;
    case ValueInt32: *Out = *(const INT32 *)Value; break;
    default: return FALSE;
  }
  return TRUE;
}

VOID FormatDecimalDigits(INT64 Value, CHAR16 *Buffer) {
  // The magnitude in unsigned arithmetic, so the most negative value has one too.
  UINT64 Magnitude = Value < 0 ? (UINT64)0 - (UINT64)Value : (UINT64)Value;
  UINTN N = 0;
  do {
    Buffer[N++] = (CHAR16)(u'0' + Magnitude % 10);
    Magnitude /= 10;
  } while (Magnitude != 0);
  if (Value < 0) Buffer[N++] = u'-';
  Buffer[N] = 0;
  for (UINTN I = 0, J = N - 1; I < J; I++, J--) {
    CHAR16 T = Buffer[I];
    Buffer[I] = Buffer[J];
    Buffer[J] = T;
  }
}

VOID FormatIntegerValue(const VOID *Value, CHAR16 **OutText, UINT32 ValueType, UINT8 BaseFlag) {
  if (OutText == NULL) return;
  *OutText = NULL;
  INT64 Number = 0;
  if (!ReadTypedInteger(Value, &Number, ValueType)) return;
  CHAR16 *Text = (CHAR16 *)ToolkitAllocateZero(DECIMAL_DIGITS_CHARS * sizeof(CHAR16));
  if (Text == NULL) return;
  if (BaseFlag == BaseSignedDecimal || BaseFlag == BaseUnsignedDecimal) {
    FormatDecimalDigits(Number, Text);
  } else if (BaseFlag == BaseHex) {
    static const CHAR16 kHex[] = u"0123456789ABCDEF";
    UINT64 Bits = (UINT64)Number;
    UINTN Digits = 1;
    for (UINT64 Rest = Bits >> 4; Rest != 0; Rest >>= 4) Digits++;
    for (UINTN I = Digits; I > 0; I--, Bits >>= 4) Text[I - 1] = kHex[Bits & 0xF];
  }
  *OutText = Text;
}

VOID FormatTimeValue(const VOID *Value, CHAR16 **OutText, UINT32 ValueType) {
  if (OutText == NULL) return;
  *OutText = NULL;
  if (Value == NULL) return;
  const EFI_TIME *Time = (const EFI_TIME *)Value;
  const UINT32 Fields[3] = {Time->Hour, Time->Minute, Time->Second};
  const UINT32 Widths[3] = {2, 2, 2};
  if (ValueType == ValueTime) *OutText = FormatFields(Fields, Widths, 3, u':');
  else if (ValueType == ValueHourMinute) *OutText = FormatFields(Fields, Widths, 2, u':');
}

VOID FormatTypedValue(const VOID *Value, CHAR16 **OutText, UINT32 ValueType, UINT8 BaseFlag) {
  if (OutText == NULL) return;
  *OutText = NULL;
  if (Value == NULL) return;
  if (IsIntegerValueType(ValueType)) {
    FormatIntegerValue(Value, OutText, ValueType, BaseFlag);
    return;
  }
  switch (ValueType) {
    case ValueString:
    case ValueStringAlt:
    case ValuePassword:
    case ValueStringShown: {
      const CHAR16 *Text = (const CHAR16 *)Value;
      *OutText = CopyText(Text, TextLength(Text));
      break;
    }
    case ValueBoolean: *OutText = CopyText(*(const UINT8 *)Value != 0 ? u"1" : u"0", 1); break;
    case ValueDate: {
      // Each field is as wide as it needs: the text is sized to it.
      const EFI_TIME *Date = (const EFI_TIME *)Value;
      const UINT32 Fields[3] = {Date->Month, Date->Day, Date->Year};
      const UINT32 Widths[3] = {2, 2, 4};
      *OutText = FormatFields(Fields, Widths, 3, u'/');
      break;
    }
    case ValueTime:
    case ValueHourMinute: FormatTimeValue(Value, OutText, ValueType); break;
    default: break;
  }
}

BOOLEAN ParseHexDigits(const CHAR16 *Text, VOID **OutValue) {
  if (Text == NULL || OutValue == NULL) return FALSE;
  UINT64 Value = 0;
  for (; *Text != 0; Text++) {
    INT32 Digit = HexDigitValue(*Text);
    if (Digit < 0 || (Value >> 60) != 0) return FALSE;
    Value = Value << 4 | (UINT64)Digit;
  }
  VOID *Buffer = NewInteger(Value);
  if (Buffer == NULL) return FALSE;
  *OutValue = Buffer;
  return TRUE;
}

VOID ParseTypedValue(const CHAR16 *Text, VOID **OutValue, UINT32 ValueType, UINT8 BaseFlag) {
  if (OutValue == NULL) return;
  // 4: nothing is parsed for these, and the out value is not written.
  if (ValueType == ValueBoolean || ValueType == ValueDate || ValueType == ValueTime) return;
  if (Text == NULL) {
    *OutValue = NULL;
    return;
  }
  // 2.
  if (IsIntegerValueType(ValueType)) {
    if (BaseFlag == BaseHex) {
      if (!ParseHexDigits(Text, OutValue)) *OutValue = NULL;
    } else if (BaseFlag == BaseSignedDecimal || BaseFlag == BaseUnsignedDecimal) {
      *OutValue = NewInteger(ParseDecimal(Text, IsSignedValueType(ValueType)));
    } else {
      ParseHexDigits(Text, OutValue);
    }
    return;
  }
  // 3.
  if (ValueType == ValueString || ValueType == ValueStringAlt || ValueType == ValuePassword)
    *OutValue = CopyText(Text, TextLength(Text));
  else
    *OutValue = NULL;
}

UINT16 CountValueDigits(const VOID *Value, UINT8 BaseFlag, UINT32 ValueType) {
  INT64 Number = 0;
  if (!ReadTypedInteger(Value, &Number, ValueType)) return 0;
  UINT64 Magnitude;
  UINT32 Radix;
  UINT16 Count = 0;
  if (BaseFlag == BaseSignedDecimal) {
    Magnitude = Number < 0 ? (UINT64)0 - (UINT64)Number : (UINT64)Number;
    Radix = 10;
    if (Number < 0) Count = 1;
  } else if (BaseFlag == BaseUnsignedDecimal || BaseFlag == BaseHex) {
    Magnitude = (UINT64)Number;
    Radix = BaseFlag == BaseHex ? 16 : 10;
  } else {
    return 0;
  }
  for (; Magnitude != 0; Magnitude /= Radix) Count++;
  return Count;
}

VOID ReleaseValue(VOID *Record, UINT32 ValueKind) {
  if (Record == NULL) return;
  switch (ValueKind) {
    case ValueKindBuffer:
    case ValueKindSigned16: ToolkitFree(Record); break;
    case ValueKindFlagged: {
      UINT8 *Bytes = (UINT8 *)Record;
      if (Bytes[4] != 0) {
        VOID *Inner = NULL;
        ToolkitCopyMem(&Inner, Bytes + 8, sizeof Inner);
        ToolkitFree(Inner);
      }
      ToolkitFree(Record);
      break;
    }
    default: break;
  }
}

namespace {
// The bounds read at the record's width, then widened as signed (Signed) or unsigned.
template <class Record, class SignedField> VOID ReadRange(const VOID *Bytes, BOOLEAN Signed, EditRange *Out) {
  const Record *R = (const Record *)Bytes;
  INT64 Min = Signed ? (INT64)(SignedField)R->Minimum : (INT64)R->Minimum;
  INT64 Max = Signed ? (INT64)(SignedField)R->Maximum : (INT64)R->Maximum;
  *Out = {Min, Max, R->Step, R->Base};
}
}  // namespace

BOOLEAN ReadEditRange(const VOID *Record, EditRange *Out) {
  if (Record == NULL || Out == NULL) return FALSE;
  UINT32 Kind = *(const UINT32 *)Record;
  switch (Kind) {
    case ValueKindSigned8:
    case ValueKindUnsigned8: ReadRange<EditRange8Record, INT8>(Record, Kind == ValueKindSigned8, Out); return TRUE;
    case ValueKindSigned16:
    case ValueKindUnsigned16: ReadRange<EditRange16Record, INT16>(Record, Kind == ValueKindSigned16, Out); return TRUE;
    case ValueKindSigned32:
    case ValueKindUnsigned32: ReadRange<EditRange32Record, INT32>(Record, Kind == ValueKindSigned32, Out); return TRUE;
    case ValueKindSigned64:
    case ValueKindUnsigned64: ReadRange<EditRange64Record, INT64>(Record, TRUE, Out); return TRUE;
    default: return FALSE;
  }
}
