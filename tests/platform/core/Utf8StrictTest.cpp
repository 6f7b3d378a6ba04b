#include <gtest/gtest.h>

#include <random>

#include "core/Strings.h"

namespace {

TEST(Utf8Strict, DecodesCodePointsAndNamesTheFirstBadSequence) {
  struct Case {
    std::string In;
    bool Ok;
    std::u32string Want;  // when Ok
    size_t BadAt;         // otherwise
  } Cases[] = {
      {"", true, U"", 0},
      {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, U"A\u00E9\u20AC\U0001F600", 0},
      {"\xF4\x8F\xBF\xBF", true, U"\U0010FFFF", 0},
      {"ab\x80", false, U"", 2},               // a stray continuation byte
      {"\xFFz", false, U"", 0},                // no lead byte at all
      {"\xC0\xAF", false, U"", 0},             // overlong '/'
      {"x\xED\xA0\x80", false, U"", 1},        // an encoded surrogate
      {"\xF4\x90\x80\x80", false, U"", 0},     // past U+10FFFF
      {"ok\xE2\x82", false, U"", 2},           // cut short at the end
      {"ok\xE2\x82z", false, U"", 2},          // cut short by the next character
      {"\xE2\x82\xAC\xC3", false, U"", 3},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.In));
    std::u32string Out = U"untouched";
    size_t Bad = 77;
    ASSERT_EQ(host::Utf8ToUtf32Strict(C.In, &Out, &Bad), C.Ok);
    if (C.Ok) {
      EXPECT_EQ(Out, C.Want);
      EXPECT_EQ(host::Utf32ToUtf8(Out), C.In);
    } else {
      EXPECT_EQ(Bad, C.BadAt);
      EXPECT_EQ(Out, U"untouched");
    }
  }
}

TEST(Utf8Strict, NextStepsOneSequenceAndStopsAtTheEnd) {
  const std::string Text = "a\xE2\x82\xAC";
  size_t Pos = 0;
  char32_t C = 0;
  ASSERT_TRUE(host::NextUtf8(Text, &Pos, &C));
  EXPECT_EQ(C, U'a');
  ASSERT_TRUE(host::NextUtf8(Text, &Pos, &C));
  EXPECT_EQ(C, U'\u20AC');
  EXPECT_EQ(Pos, Text.size());
  EXPECT_FALSE(host::NextUtf8(Text, &Pos, &C));
  EXPECT_EQ(Pos, Text.size());
  Pos = 2;  // inside the euro sign
  EXPECT_FALSE(host::NextUtf8(Text, &Pos, &C));
  EXPECT_EQ(Pos, 2u);
}

TEST(Utf8Strict, EncodesEachLengthAtItsBounds) {
  EXPECT_EQ(host::Utf32ToUtf8(U"\x7F\x80\u07FF\u0800\uFFFF\U00010000\U0010FFFF"),
            "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
  std::string Out = "x";
  host::AppendUtf8(&Out, 0xD800);  // a lone surrogate value as three bytes, as Utf16ToUtf8 writes it
  EXPECT_EQ(Out, "x\xED\xA0\x80");
  EXPECT_EQ(host::Utf16ToUtf8(u"\xD800"), "\xED\xA0\x80");
}

// A lead byte whose sequence is cut short by the next character loses only
// itself; one cut short by the end of the text is one replacement.
TEST(Utf8Lenient, KeepsWhatFollowsACutSequence) {
  EXPECT_EQ(host::Utf8ToUtf16("x\xE2" "A"), u"x\uFFFDA");
  EXPECT_EQ(host::Utf8ToUtf16("\xF0\x9F" "ab"), u"\uFFFD\uFFFDab");
  EXPECT_EQ(host::Utf8ToUtf16("a\xF0\x9F\x98"), u"a\uFFFD");
}

// The strict decoder refuses exactly what the lenient one replaces: text it
// accepts converts losslessly both ways, text it refuses never round-trips.
TEST(Utf8Strict, AgreesWithTheLenientDecoder) {
  std::mt19937 Rng(7);
  const char Bytes[] = {'a', '\x7F', '\x80', '\xBF', '\xC0', '\xC3', '\xE0', '\xED', '\xEF', '\xF0', '\xF4', '\xF8'};
  for (int Round = 0; Round < 5000; Round++) {
    std::string S;
    for (int K = (int)(Rng() % 7); K > 0; K--) S += Bytes[Rng() % sizeof Bytes];
    std::u32string Codes;
    bool Ok = host::Utf8ToUtf32Strict(S, &Codes);
    std::string RoundTrip = host::Utf16ToUtf8(host::Utf8ToUtf16(S));
    if (Ok) {
      EXPECT_EQ(host::Utf32ToUtf8(Codes), S);
      EXPECT_EQ(RoundTrip, S);
    } else {
      EXPECT_NE(RoundTrip, S) << testing::PrintToString(S);
    }
  }
}

}  // namespace
