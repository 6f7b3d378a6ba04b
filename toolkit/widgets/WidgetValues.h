// Widget values and their texts: the sixteen value types a widget shows (its
// text format), the conversions between a typed value and its UTF-16 text,
// the digit counts that size numeric fields, and the release of a widget's
// value record by its value kind (its edit format).
//
// Every text or value returned is a new pool buffer that the caller owns.
// Allocation failures give NULL; nothing is reported.
#pragma once
#include "efi/Efi.h"

enum WidgetValueType : UINT32 {
  ValueUInt8 = 101,
  ValueUInt16 = 102,
  ValueUInt32 = 103,
  ValueUInt64 = 104,  // read as a signed 64-bit number
  ValueString = 105,
  ValueStringAlt = 106,
  ValueBoolean = 107,
  ValueDate = 108,  // u16 year, u8 month, u8 day: the first fields of an EFI_TIME
  ValueTime = 109,  // an EFI_TIME: hour, minute and second at bytes 4, 5 and 6
  ValueInt8 = 110,
  ValueInt16 = 111,
  ValueInt32 = 112,
  ValueInt64 = 113,
  ValuePassword = 114,
  ValueStringShown = 115,  // shown like a string, never parsed back
  ValueHourMinute = 116,   // an EFI_TIME shown as hour and minute
};

// The display flags of a UEFI numeric question: the base of the texts.
enum WidgetDisplayBase : UINT8 {
  BaseSignedDecimal = 0,
  BaseUnsignedDecimal = 16,
  BaseHex = 32,
};

// Value kinds: the records that tell a widget what it may edit. Kinds 201
// and 205 are one pool buffer; 202 says by the flag at byte 4 whether the
// pointer at byte 8 is its own buffer; the widget frees no other kind.
enum WidgetValueKind : UINT32 {
  ValueKindBuffer = 201,  // EditLengthRecord
  ValueKindFlagged = 202,
  ValueKindOption = 203,
  ValueKindSigned8 = 204,  // the signed ranges, by the field's width
  ValueKindSigned16 = 205,
  ValueKindSigned32 = 206,
  ValueKindSigned64 = 207,
  ValueKindUnsigned8 = 208,  // the unsigned ranges, decimal or hexadecimal
  ValueKindUnsigned16 = 209,
  ValueKindUnsigned32 = 210,
  ValueKindUnsigned64 = 211,
};

// The lengths of a text field (201).
struct EditLengthRecord {
  UINT32 Kind;
  UINT16 Minimum;
  UINT16 Maximum;
};
// The ranges of numeric fields of 1, 2, 4 and 8 bytes (204-211).
struct EditRange8Record {
  UINT32 Kind;
  UINT8 Minimum, Maximum, Step, Base;
};
struct EditRange16Record {
  UINT32 Kind;
  UINT16 Minimum, Maximum;
  UINT8 Step, Base;
};
struct EditRange32Record {
  UINT32 Kind;
  UINT32 Minimum, Maximum;
  UINT16 Step;
  UINT8 Base;
};
struct EditRange64Record {
  UINT32 Kind;
  UINT64 Minimum, Maximum;
  UINT32 Step;
  UINT8 Base;
};

// A numeric range read from its record: the bounds sign-extended for the
// signed kinds, zero-extended for the unsigned ones.
struct EditRange {
  INT64 Minimum, Maximum;
  UINT64 Step;
  UINT8 Base;
};
// FALSE (Out untouched) when the record is not one of the range kinds.
BOOLEAN ReadEditRange(const VOID *Record, EditRange *Out);

// Characters FormatDecimalDigits may write, the terminator included.
#define DECIMAL_DIGITS_CHARS 21

BOOLEAN IsIntegerValueType(UINT32 ValueType);
BOOLEAN IsSignedValueType(UINT32 ValueType);

// Reads an integer value type into 64 bits: unsigned types zero-extend,
// signed ones sign-extend. FALSE (Out untouched) for any other type.
BOOLEAN ReadTypedInteger(const VOID *Value, INT64 *Out, UINT32 ValueType);

// The decimal text of Value, '-' first for a negative one, terminated, into
// a buffer of at least DECIMAL_DIGITS_CHARS characters.
VOID FormatDecimalDigits(INT64 Value, CHAR16 *Buffer);

// The text of a typed value, or NULL when the type has no text form or an
// allocation fails.
VOID FormatTypedValue(const VOID *Value, CHAR16 **OutText, UINT32 ValueType, UINT8 BaseFlag);
VOID FormatIntegerValue(const VOID *Value, CHAR16 **OutText, UINT32 ValueType, UINT8 BaseFlag);
VOID FormatTimeValue(const VOID *Value, CHAR16 **OutText, UINT32 ValueType);

// A new buffer with the value the text gives: an 8-byte signed value for the
// integer types, a copy for the parsed string types. NULL when the text does
// not parse or the type has no parsed form; for the boolean, date and time
// types OutValue is left untouched.
VOID ParseTypedValue(const CHAR16 *Text, VOID **OutValue, UINT32 ValueType, UINT8 BaseFlag);

// The text's hexadecimal value as a new 8-byte buffer. FALSE (OutValue
// untouched) when a character is not a hexadecimal digit, the value does not
// fit in 64 bits or the buffer cannot be had; an empty text gives 0.
BOOLEAN ParseHexDigits(const CHAR16 *Text, VOID **OutValue);

// The characters of the value's integer text: decimal digits and a minus
// sign for base 0, decimal (16) or hexadecimal (32) digits of the unsigned
// 64-bit value otherwise; 0 for the value 0 and for other bases.
UINT16 CountValueDigits(const VOID *Value, UINT8 BaseFlag, UINT32 ValueType);

// Frees a value record as its kind says; NULL is ignored.
VOID ReleaseValue(VOID *Record, UINT32 ValueKind);
