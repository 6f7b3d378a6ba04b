#include "TextUiFixture.h"
#include "engine/core/Support.h"
#include "textui/TextDraw.h"

namespace {

using TextWrapTest = TextUiTest;

// The wrapped text as UTF-8 and its line count; "(null)" for no result.
std::string Wrap(const char16_t *Text, UINTN Width, UINT16 *Lines = nullptr) {
  UINT16 Count = 0xBEEF;
  CHAR16 *Out = WrapText(Text, Width, &Count);
  if (Lines != nullptr) *Lines = Count;
  if (Out == nullptr) return "(null)";
  std::string Result = host::Utf16ToUtf8(Out);
  FreePool(Out);
  return Result;
}

std::string Strip(const char16_t *Text) {
  CHAR16 *Out = StripColourEscapes(Text);
  if (Out == nullptr) return "(null)";
  std::string Result = host::Utf16ToUtf8(Out);
  FreePool(Out);
  return Result;
}

TEST_F(TextWrapTest, WrapsAtSpacesAndBreaksLongWords) {
  struct {
    const char16_t *Text;
    UINTN Width;
    const char *Want;
    UINT16 Lines;
  } Cases[] = {
      {u"ab cde", 3, "ab\ncde\n", 2},
      {u"abcdefgh", 3, "abc\ndef\ngh\n", 3},
      {u"abc def", 3, "abc\n de\nf\n", 3},  // a space right after the fitting part is no break
      {u"the quick brown fox", 10, "the quick\nbrown fox\n", 2},
      {u"short", 40, "short\n", 1},
      {u"", 10, "", 0},
      {u"one\ntwo", 10, "one\ntwo\n", 2},
      {u"one\r\ntwo\rthree", 10, "one\ntwo\nthree\n", 3},
      {u"a\n\nb", 10, "a\n\nb\n", 3},
      {u"abc", 0, "a\nb\nc\n", 3},         // no width: one character a line, not for ever
      {u"中文", 1, "中\n文\n", 2},          // a glyph wider than the width still moves on
      {u"ab中文", 3, "ab\n中\n文\n", 3},
  };
  for (const auto &C : Cases) {
    UINT16 Lines = 0;
    EXPECT_EQ(Wrap(C.Text, C.Width, &Lines), C.Want) << host::Utf16ToUtf8(C.Text) << " at " << C.Width;
    EXPECT_EQ(Lines, C.Lines) << host::Utf16ToUtf8(C.Text) << " at " << C.Width;
  }
  UINT16 Lines = 7;
  EXPECT_EQ(WrapText(nullptr, 10, &Lines), nullptr);
  EXPECT_EQ(Lines, 0);
}

TEST_F(TextWrapTest, ContinuationLinesStartWithTheEscapeInForce) {
  EXPECT_EQ(Wrap(u"\x1b[1;31mab cd ef", 12), "\x1b[1;31mab\n\x1b[1;31mcd ef\n");
  // A line that opens with its own escape gets no carried one, and its own is carried on.
  EXPECT_EQ(Wrap(u"\x1b[1;31mab \x1b[0;32mcd ef gh", 12), "\x1b[1;31mab\n\x1b[0;32mcd\n\x1b[0;32mef gh\n");
  // The escape of the last line that had one is the one carried.
  EXPECT_EQ(Wrap(u"\x1b[1;31ma\x1b[1;34mb cd", 17), "\x1b[1;31ma\x1b[1;34mb\n\x1b[1;34mcd\n");
}

TEST_F(TextWrapTest, ManyLinesWithCarriedEscapesFitTheResult) {
  // Far more lines than the screen has rows, each getting the escape again:
  // the result must be sized for all of them.
  std::u16string Text = u"\x1b[1;31m";
  for (int I = 0; I < 600; I++) Text += u"ab ";
  UINT16 Lines = 0;
  CHAR16 *Out = WrapText(reinterpret_cast<const CHAR16 *>(Text.c_str()), 9, &Lines);
  ASSERT_NE(Out, nullptr);
  std::u16string Result = reinterpret_cast<const char16_t *>(Out);
  FreePool(Out);
  EXPECT_EQ(Lines, 201);
  size_t Words = 0, LineCount = 0;
  for (size_t Start = 0; Start < Result.size(); LineCount++) {
    size_t End = Result.find(u'\n', Start);
    ASSERT_NE(End, std::u16string::npos);
    std::u16string Line = Result.substr(Start, End - Start);
    EXPECT_EQ(Line.substr(0, 7), u"\x1b[1;31m") << LineCount;
    std::u16string Visible = Line.substr(7);
    EXPECT_LE(Visible.size(), 9u) << LineCount;
    for (size_t P = Visible.find(u"ab"); P != std::u16string::npos; P = Visible.find(u"ab", P + 2)) Words++;
    Start = End + 1;
  }
  EXPECT_EQ(LineCount, 201u);
  EXPECT_EQ(Words, 600u);
}

TEST_F(TextWrapTest, OutOfMemoryGivesNoText) {
  for (uint64_t Nth : {1, 2}) {
    host::PoolFailNthAllocation(Nth);
    EXPECT_EQ(Wrap(u"some words to wrap", 5), "(null)") << Nth;
  }
  host::PoolClearFailures();
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  EXPECT_EQ(Wrap(u"some words to wrap", 5), "some\nwords\n to\nwrap\n");
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks);
}

TEST_F(TextWrapTest, ExtractColourEscapeKeepsTheLastWholeEscape) {
  struct {
    const char16_t *Text;
    const char *Want;
  } Cases[] = {
      {u"a\x1b[1;31mb\x1b[0;32mc", "\x1b[0;32m"},
      {u"plain", "keep"},
      {u"\x1b[1;31", "keep"},            // no "m": not an escape
      {u"\x1b[123456789m", "keep"},      // too long for the carried buffer
      {u"\x1b[01;31;41m", "\x1b[01;31;41m"},  // the longest that fits
      {u"\x1b[1;31m\x1b[1;31", "\x1b[1;31m"},
  };
  for (const auto &C : Cases) {
    CHAR16 Carried[CARRIED_ESCAPE_CHARS] = {u'k', u'e', u'e', u'p', 0};
    ExtractColourEscape(C.Text, Carried);
    EXPECT_EQ(host::Utf16ToUtf8(Carried), C.Want) << host::Utf16ToUtf8(C.Text + 1);
    EXPECT_EQ(Carried[CARRIED_ESCAPE_CHARS - 1], 0);
  }
  ExtractColourEscape(nullptr, nullptr);
}

TEST_F(TextWrapTest, StripColourEscapesRemovesRealAndWrittenOutEscapes) {
  struct {
    const char16_t *Text;
    const char *Want;
  } Cases[] = {
      {u"a\x1b[1;31m\x1b[0mb", "ab"},
      {u"text\x1b[1m", "text"},
      {u"\\x1b[1;31mred\\x1b[0m", "red"},
      {u"no escape", "no escape"},
      {u"a\x1b[123456789012mb", "ab"},      // no length limit here
      {u"\x1b[1;31 open", "\x1b[1;31 open"},  // without its "m" it stays
      {u"\\x1b", "\\x1b"},
      {u"\\x1b[", "\\x1b["},
      {u"", ""},
  };
  for (const auto &C : Cases) EXPECT_EQ(Strip(C.Text), C.Want) << host::Utf16ToUtf8(C.Text);
  EXPECT_EQ(StripColourEscapes(nullptr), nullptr);
}

TEST_F(TextWrapTest, MultiLineTextDrawsOneWrappedLinePerRow) {
  AllocateBuffers();
  DrawMultiLineText(2, 3, 8, 5, u"one two three", 0x1F);
  EXPECT_EQ(LiveText(3, 2, 8), "one two ");
  EXPECT_EQ(LiveText(4, 2, 6), "three ");
  EXPECT_EQ(LiveAttr(3, 2), 0x1F);
  // At most MaxLines rows.
  ClearScreenBuffer(7);
  DrawMultiLineText(2, 3, 8, 1, u"one two three", 0x1F);
  EXPECT_EQ(LiveText(4, 2, 5), "     ");
  // An empty line keeps its row.
  ClearScreenBuffer(7);
  DrawMultiLineText(0, 0, 10, 5, u"a\n\nb", 0x07);
  EXPECT_EQ(LiveText(0, 0, 1), "a");
  EXPECT_EQ(LiveText(1, 0, 1), " ");
  EXPECT_EQ(LiveText(2, 0, 1), "b");
  // The carried escape colours the continuation line.
  ClearScreenBuffer(7);
  DrawMultiLineText(0, 0, 10, 5, u"\x1b[1;31mab cd", 0x07);
  EXPECT_EQ(LiveText(0, 0, 2), "ab");
  EXPECT_EQ(LiveText(1, 0, 2), "cd");
  EXPECT_EQ(LiveAttr(0, 0), 0x0C);
  EXPECT_EQ(LiveAttr(1, 0), 0x0C);
  DrawMultiLineText(0, 0, 10, 5, nullptr, 0x07);
}

}  // namespace
