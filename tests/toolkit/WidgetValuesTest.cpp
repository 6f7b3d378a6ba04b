// Widget values: the round trip of every value type through its text, the
// bases, the hexadecimal and decimal parsers' limits, texts of fields wider
// than their format, digit counts and the release of value records.
#include <cstring>
#include <string>

#include "ToolkitFixture.h"
#include "core/Pool.h"
#include "toolkit/widgets/WidgetValues.h"

namespace {

class WidgetValuesTest : public ToolkitFixture {
 protected:
  // The text of a value, "(null)" for none; the text is freed.
  static std::u16string Text(const void *Value, UINT32 Type, UINT8 Base) {
    CHAR16 *Out = (CHAR16 *)1;
    FormatTypedValue(Value, &Out, Type, Base);
    if (Out == nullptr) return u"(null)";
    std::u16string S((const char16_t *)Out);
    ToolkitFree(Out);
    return S;
  }
  enum class Parsed { Null, Untouched, Integer, Text };
  struct ParseResult {
    Parsed Kind;
    INT64 Integer;
    std::u16string String;
  };
  static ParseResult Parse(const char16_t *Text, UINT32 Type, UINT8 Base) {
    VOID *Sentinel = (VOID *)&Sentinel;
    VOID *Out = Sentinel;
    ParseTypedValue((const CHAR16 *)Text, &Out, Type, Base);
    if (Out == Sentinel) return {Parsed::Untouched, 0, u""};
    if (Out == nullptr) return {Parsed::Null, 0, u""};
    ParseResult R;
    if (IsIntegerValueType(Type)) {
      R = {Parsed::Integer, 0, u""};
      std::memcpy(&R.Integer, Out, 8);
    } else {
      R = {Parsed::Text, 0, std::u16string((const char16_t *)Out)};
    }
    ToolkitFree(Out);
    return R;
  }
};

TEST_F(WidgetValuesTest, EveryValueTypeRoundTripsThroughItsText) {
  UINT8 U8 = 200, Bool = 1, S8 = 0x80;
  UINT16 U16 = 255;
  INT16 S16 = -300;
  UINT32 U32 = 0xFFFFFFFF;
  INT32 S32 = -70000;
  UINT64 U64 = 0xFFFFFFFFFFFFFFFFULL;
  INT64 S64 = INT64_MIN, Zero = 0;
  EFI_TIME Time = {};
  Time.Year = 2024;
  Time.Month = 3;
  Time.Day = 9;
  Time.Hour = 7;
  Time.Minute = 5;
  Time.Second = 0;
  const char16_t *Str = u"Hello";
  struct Case {
    UINT32 Type;
    const void *Value;
    UINT8 Base;
    const char16_t *Text;
    Parsed Back;
    INT64 Integer;  // the parsed integer
  } Cases[] = {
      {ValueUInt8, &U8, 0, u"200", Parsed::Integer, 200},
      {ValueUInt16, &U16, 32, u"FF", Parsed::Integer, 255},
      {ValueUInt32, &U32, 32, u"FFFFFFFF", Parsed::Integer, 0xFFFFFFFF},
      {ValueUInt32, &U32, 0, u"4294967295", Parsed::Integer, 0xFFFFFFFF},
      {ValueUInt64, &U64, 0, u"-1", Parsed::Integer, -1},
      {ValueUInt64, &U64, 32, u"FFFFFFFFFFFFFFFF", Parsed::Integer, -1},
      {ValueString, Str, 0, u"Hello", Parsed::Text, 0},
      {ValueStringAlt, Str, 0, u"Hello", Parsed::Text, 0},
      {ValueBoolean, &Bool, 0, u"1", Parsed::Untouched, 0},
      {ValueDate, &Time, 0, u"03/09/2024", Parsed::Untouched, 0},
      {ValueTime, &Time, 0, u"07:05:00", Parsed::Untouched, 0},
      {ValueInt8, &S8, 0, u"-128", Parsed::Integer, -128},
      {ValueInt16, &S16, 0, u"-300", Parsed::Integer, -300},
      {ValueInt32, &S32, 16, u"-70000", Parsed::Integer, -70000},
      {ValueInt64, &S64, 0, u"-9223372036854775808", Parsed::Integer, INT64_MIN},
      {ValueInt64, &Zero, 0, u"0", Parsed::Integer, 0},
      {ValuePassword, Str, 0, u"Hello", Parsed::Text, 0},
      {ValueStringShown, Str, 0, u"Hello", Parsed::Null, 0},
      {ValueHourMinute, &Time, 0, u"07:05", Parsed::Null, 0},
      {117, &U8, 0, u"(null)", Parsed::Null, 0},
      {100, &U8, 0, u"(null)", Parsed::Null, 0},
  };
  for (const Case &C : Cases) {
    std::u16string T = Text(C.Value, C.Type, C.Base);
    EXPECT_EQ(T, C.Text) << C.Type;
    ParseResult R = Parse(T.c_str(), C.Type, C.Base);
    EXPECT_EQ(R.Kind, C.Back) << C.Type;
    if (C.Back == Parsed::Integer) {
      EXPECT_EQ(R.Integer, C.Integer) << C.Type;
    }
    if (C.Back == Parsed::Text) {
      EXPECT_EQ(R.String, T) << C.Type;
    }
  }
  // A false boolean; a base that is neither decimal nor hexadecimal gives an empty text.
  UINT8 False = 0;
  EXPECT_EQ(Text(&False, ValueBoolean, 0), u"0");
  EXPECT_EQ(Text(&U8, ValueUInt8, 8), u"");
  EXPECT_EQ(Text(&S8, ValueInt8, 32), u"FFFFFFFFFFFFFF80") << "the sign-extended 64 bits";
  EXPECT_EQ(Text(nullptr, ValueUInt8, 0), u"(null)");
}

TEST_F(WidgetValuesTest, TheBaseChoosesTheParser) {
  struct {
    const char16_t *Text;
    UINT32 Type;
    UINT8 Base;
    Parsed Kind;
    INT64 Value;
  } Cases[] = {
      {u"1A", ValueUInt32, 32, Parsed::Integer, 26},
      {u"1a", ValueUInt32, 32, Parsed::Integer, 26},
      {u"1G", ValueUInt32, 32, Parsed::Null, 0},
      {u"", ValueUInt32, 32, Parsed::Integer, 0},
      {u"1A", ValueUInt32, 0, Parsed::Integer, 1},
      {u"  -42", ValueInt32, 0, Parsed::Integer, -42},
      {u"\t+17x", ValueInt32, 16, Parsed::Integer, 17},
      {u"abc", ValueInt32, 0, Parsed::Integer, 0},
      {u"", ValueInt32, 0, Parsed::Integer, 0},
      {u"1A", ValueUInt32, 8, Parsed::Integer, 26},
      {u"1G", ValueUInt32, 8, Parsed::Untouched, 0},
      // A character beyond ASCII is not a digit, whatever its low byte.
      {u"1\u0131", ValueUInt32, 0, Parsed::Integer, 1},
  };
  for (const auto &C : Cases) {
    ParseResult R = Parse(C.Text, C.Type, C.Base);
    EXPECT_EQ(R.Kind, C.Kind) << (int)C.Base;
    if (C.Kind == Parsed::Integer) {
      EXPECT_EQ(R.Integer, C.Value) << (int)C.Base;
    }
  }
  EXPECT_EQ(Parse(nullptr, ValueUInt32, 0).Kind, Parsed::Null);
  EXPECT_EQ(Parse(nullptr, ValueDate, 0).Kind, Parsed::Untouched);
}

TEST_F(WidgetValuesTest, HexadecimalTextsKeepEveryBitUpTo64) {
  struct {
    const char16_t *Text;
    bool Parses;
    UINT64 Value;
  } Cases[] = {
      {u"20000000000001", true, 0x20000000000001ULL},  // above 2^53: a double would lose the last bit
      {u"FFFFFFFFFFFFFFFF", true, 0xFFFFFFFFFFFFFFFFULL},
      {u"123456789ABCDEF1", true, 0x123456789ABCDEF1ULL},
      {u"0000FFFFFFFFFFFFFFFF", true, 0xFFFFFFFFFFFFFFFFULL},
      {u"10000000000000000", false, 0},
      {u"-1", false, 0},
      {u"F F", false, 0},
  };
  for (const auto &C : Cases) {
    VOID *Out = nullptr;
    EXPECT_EQ(ParseHexDigits((const CHAR16 *)C.Text, &Out) != 0, C.Parses);
    EXPECT_EQ(Out != nullptr, C.Parses);
    if (Out != nullptr) {
      UINT64 V;
      std::memcpy(&V, Out, 8);
      EXPECT_EQ(V, C.Value);
      ToolkitFree(Out);
    }
  }
}

TEST_F(WidgetValuesTest, DecimalTextsStopAtTheLimitsOfTheirType) {
  struct {
    const char16_t *Text;
    UINT32 Type;
    UINT64 Bits;
  } Cases[] = {
      {u"9223372036854775807", ValueInt64, 0x7FFFFFFFFFFFFFFFULL},
      {u"9223372036854775808", ValueInt64, 0x7FFFFFFFFFFFFFFFULL},
      {u"-9223372036854775809", ValueInt64, 0x8000000000000000ULL},
      {u"99999999999999999999999", ValueInt8, 0x7FFFFFFFFFFFFFFFULL},
      {u"18446744073709551615", ValueUInt64, 0xFFFFFFFFFFFFFFFFULL},
      {u"18446744073709551616", ValueUInt64, 0xFFFFFFFFFFFFFFFFULL},
      {u"-5", ValueUInt8, 0xFFFFFFFFFFFFFFFBULL},
  };
  for (const auto &C : Cases) {
    ParseResult R = Parse(C.Text, C.Type, 0);
    ASSERT_EQ(R.Kind, Parsed::Integer);
    EXPECT_EQ((UINT64)R.Integer, C.Bits) << C.Type;
  }
}

TEST_F(WidgetValuesTest, DateAndTimeTextsFitFieldsWiderThanTheirFormat) {
  EFI_TIME T = {};
  T.Year = 65535;
  T.Month = 255;
  T.Day = 255;
  T.Hour = 255;
  T.Minute = 255;
  T.Second = 255;
  EXPECT_EQ(Text(&T, ValueDate, 0), u"255/255/65535");
  EXPECT_EQ(Text(&T, ValueTime, 0), u"255:255:255");
  EXPECT_EQ(Text(&T, ValueHourMinute, 0), u"255:255");
  T.Year = 7;
  T.Month = 1;
  T.Day = 2;
  EXPECT_EQ(Text(&T, ValueDate, 0), u"01/02/0007");
}

TEST_F(WidgetValuesTest, DigitCountsFollowTheBase) {
  INT64 Zero = 0, MinusFive = -5, Min = INT64_MIN;
  UINT8 Byte255 = 255;
  UINT32 Big = 0x10000;
  INT8 MinusOne = -1;
  struct {
    const void *Value;
    UINT32 Type;
    UINT8 Base;
    UINT16 Count;
  } Cases[] = {
      {&Zero, ValueInt64, 0, 0},         {&MinusFive, ValueInt64, 0, 2},  {&Byte255, ValueUInt8, 32, 2},
      {&Byte255, ValueUInt8, 16, 3},     {&Byte255, ValueUInt8, 0, 3},    {&Big, ValueUInt32, 32, 5},
      {&Min, ValueInt64, 0, 20},         {&MinusOne, ValueInt8, 16, 20},  {&Byte255, ValueUInt8, 8, 0},
      {&Byte255, ValueString, 0, 0},
  };
  for (const auto &C : Cases) EXPECT_EQ(CountValueDigits(C.Value, C.Base, C.Type), C.Count) << C.Type << " " << (int)C.Base;
}

TEST_F(WidgetValuesTest, DecimalDigitsOfTheExtremes) {
  CHAR16 Buffer[DECIMAL_DIGITS_CHARS];
  FormatDecimalDigits(INT64_MIN, Buffer);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"-9223372036854775808");
  FormatDecimalDigits(INT64_MAX, Buffer);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"9223372036854775807");
  FormatDecimalDigits(0, Buffer);
  EXPECT_EQ(std::u16string((const char16_t *)Buffer), u"0");
}

TEST_F(WidgetValuesTest, ValueRecordsAreReleasedByTheirKind) {
  auto Live = [] { return host::GetPoolStats().LiveBlocks; };
  struct Flagged {
    UINT32 Head;
    UINT8 Owns;
    UINT8 Pad[3];
    VOID *Inner;
  };
  struct {
    UINT32 Kind;
    bool Inner;      // the record carries an inner buffer (kind 202)
    UINT8 Owns;      // its flag
    uint64_t Freed;  // blocks the release frees
  } Cases[] = {
      {ValueKindBuffer, false, 0, 1}, {ValueKindSigned16, false, 0, 1}, {ValueKindFlagged, true, 1, 2},
      {ValueKindFlagged, true, 0, 1}, {203, false, 0, 0},                  {211, false, 0, 0},
  };
  for (const auto &C : Cases) {
    Flagged *R = (Flagged *)ToolkitAllocateZero(sizeof(Flagged));
    VOID *Inner = C.Inner ? ToolkitAllocate(4) : nullptr;
    R->Owns = C.Owns;
    R->Inner = Inner;
    uint64_t Before = Live();
    ReleaseValue(R, C.Kind);
    EXPECT_EQ(Before - Live(), C.Freed) << C.Kind;
    if (C.Freed == 0) ToolkitFree(R);
    if (C.Inner && C.Owns == 0) ToolkitFree(Inner);
  }
  ReleaseValue(nullptr, ValueKindBuffer);
}

TEST_F(WidgetValuesTest, AnAllocationFailureGivesNoText) {
  UINT32 V = 5;
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(Text(&V, ValueUInt32, 0), u"(null)");
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(Parse(u"5", ValueUInt32, 0).Kind, Parsed::Null);
  host::PoolFailNthAllocation(1);
  EXPECT_EQ(Parse(u"5", ValueUInt32, 32).Kind, Parsed::Null);
  host::PoolClearFailures();
}

}  // namespace
