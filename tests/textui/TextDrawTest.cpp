#include "TextUiFixture.h"
#include "textui/TextDraw.h"

namespace {

class TextDrawTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    AllocateBuffers();
  }
  static void Draw(UINTN Column, UINTN Row, const char16_t *Text, UINT8 Attribute) {
    DrawText(Column, Row, Text, Attribute);
  }
  // Fills the cells from Index to the buffer's end with a mark.
  static void MarkFrom(UINTN Index) {
    for (UINTN I = Index; I < SCREEN_CELL_COUNT; I++) gTextScreen.Live->Cell[I] = u'#';
  }
  static bool MarkedFrom(UINTN Index) {
    for (UINTN I = Index; I < SCREEN_CELL_COUNT; I++)
      if (gTextScreen.Live->Cell[I] != u'#') return false;
    return true;
  }
};

TEST_F(TextDrawTest, ParseColourEscapeReturnsTheIndexOfItsEndAndTheFieldsItGives) {
  constexpr UINT8 N = COLOUR_ESCAPE_FIELD_ABSENT;
  struct {
    const char16_t *Text;
    UINTN Want;
    UINT8 P1, P2, P3;
  } Cases[] = {
      {u"\x1b[1;32;40mA", 9, 1, 32, 40},
      {u"\x1b[33m", 4, N, N, 33},      // one number is a background
      {u"\x1b[;34;m", 6, N, 34, N},    // empty fields are absent
      {u"\x1b[1;2;3;4m", 9, 1, 2, 34},  // a third ';' is ignored
      {u"\x1b[m", 2, N, N, N},
      {u"\x1b[01;31;41m", 10, 1, 31, 41},     // eight parameter characters
      {u"\x1b[001;31;41m", 0, N, N, N},       // nine are too many
      {u"\x1b[1;31", 0, N, N, N},             // no "m"
      {u"\x1b[", 0, N, N, N},
      {u"\x1bA", 0, N, N, N},
      {u"A\x1b[1m", 0, N, N, N},              // not at the start
      {u"\x1b[300;31m", 8, 44, 31, N},        // 8-bit accumulation: 300 mod 256
      {u"\x1b[a;31m", 6, 49, 31, N},          // other characters count by their code
  };
  for (const auto &C : Cases) {
    UINT8 P1 = N, P2 = N, P3 = N;
    EXPECT_EQ(ParseColourEscape(C.Text, &P1, &P2, &P3), C.Want) << host::Utf16ToUtf8(C.Text + 1);
    EXPECT_EQ(P1, C.P1) << host::Utf16ToUtf8(C.Text + 1);
    EXPECT_EQ(P2, C.P2) << host::Utf16ToUtf8(C.Text + 1);
    EXPECT_EQ(P3, C.P3) << host::Utf16ToUtf8(C.Text + 1);
  }
  EXPECT_EQ(ParseColourEscape(nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST_F(TextDrawTest, EscapesChangeTheAttributeOfWhatFollows) {
  struct {
    const char16_t *Text;
    UINT8 Given;
    const char *Drawn;
    UINT8 Want;  // the attribute of the first drawn cell
  } Cases[] = {
      {u"\x1b[1;32;40mA", 0x07, "A", 0x0A},
      {u"\x1b[33mA", 0x17, "A", 0x07},       // background 0, foreground kept
      {u"\x1b[;34;mA", 0x1F, "A", 0x11},     // foreground 1 and bit 3 cleared
      {u"\x1b[0;37;44mA", 0x0F, "A", 0x17},
      {u"\x1b[1;2;3;4mA", 0x1F, "A", 0x08},  // codes outside the tables give 0
      {u"\x1b[mA", 0x1F, "A", 0x1F},
      {u"\x1b[2;37mA", 0x07, "A", 0x17},     // the intensity shifted by 3, as given
      {u"\x1b[1;35mA", 0x00, "A", 0x0D},     // an escape colours even over attribute 0
      {u"\x1b[123456789mA", 0x07, "\x1b[123456789mA", 0x07},  // drawn as characters
      {u"\x1b[1;31", 0x07, "\x1b[1;31", 0x07},
  };
  for (const auto &C : Cases) {
    ClearScreenBuffer(0x4E);
    Draw(0, 0, C.Text, C.Given);
    std::string Drawn = C.Drawn;
    EXPECT_EQ(LiveText(0, 0, Drawn.size()), Drawn) << host::Utf16ToUtf8(C.Text + 1);
    EXPECT_EQ(LiveAttr(0, 0), C.Want == 0x00 ? 0x4E : C.Want) << host::Utf16ToUtf8(C.Text + 1);
  }
}

TEST_F(TextDrawTest, EachEscapeStartsAgainFromTheGivenAttribute) {
  Draw(0, 0, u"\x1b[1;31mA\x1b[;32mB", 0x17);
  EXPECT_EQ(LiveText(0, 0, 2), "AB");
  EXPECT_EQ(LiveAttr(0, 0), 0x1C);
  EXPECT_EQ(LiveAttr(0, 1), 0x12);  // not bright: the first escape does not carry over
  // The given attribute covers as many cells as the text measures, escape included.
  EXPECT_EQ(LiveAttr(0, 2), 0x17);
  EXPECT_EQ(LiveAttr(0, 14), 0x17);
  EXPECT_EQ(LiveAttr(0, 15), 0x07);
}

TEST_F(TextDrawTest, AttributeZeroKeepsTheColoursUnderTheText) {
  ClearScreenBuffer(0x1F);
  Draw(3, 2, u"abc", 0);
  EXPECT_EQ(LiveText(2, 3, 3), "abc");
  for (UINTN C = 3; C < 6; C++) EXPECT_EQ(LiveAttr(2, C), 0x1F);
}

TEST_F(TextDrawTest, MarkersTakeNoCellAndWideGlyphsTakeTwo) {
  Draw(0, 0, u"a\uFFF0b\uFFF1c", 0x07);
  EXPECT_EQ(LiveText(0, 0, 4), "abc ");
  gTextScreen.Live->Cell[101] = u'x';
  Draw(0, 1, u"中a", 0x07);
  EXPECT_EQ(LiveText(1, 0, 3), "中xa");  // the second half is not written
}

TEST_F(TextDrawTest, TextGoesOnInTheNextRowButNeverPastTheScreen) {
  Draw(98, 0, u"abcd", 0x07);
  EXPECT_EQ(LiveText(0, 98, 2), "ab");
  EXPECT_EQ(LiveText(1, 0, 2), "cd");
  // A title far longer than the screen stops at its last cell.
  std::u16string Long(5000, u'L');
  Draw(95, 30, Long.c_str(), 0x1F);
  EXPECT_EQ(LiveText(30, 95, 5), "LLLLL");
  // With 80 x 24 the cells past the screen are not the screen's.
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  MarkFrom(80 * 24);
  Draw(75, 23, Long.c_str(), 0x1F);
  std::u16string Wide(45, u'中');
  Draw(0, 23, Wide.c_str(), 0x1F);
  EXPECT_TRUE(MarkedFrom(80 * 24));
  // A position off the screen draws nothing, rather than somewhere else.
  Draw(80, 0, u"off", 0x1F);
  Draw(0, 24, u"off", 0x1F);
  EXPECT_NE(LiveText(1, 0, 3), "off");
  EXPECT_TRUE(MarkedFrom(80 * 24));
  Draw(0, 0, nullptr, 0x1F);
  Draw(0, 0, u"", 0x1F);
}

TEST_F(TextDrawTest, AlignedTextIsPlacedInItsSpan) {
  struct {
    UINTN Start, End, Alignment;
    const char16_t *Text;
    UINTN WantColumn;
    const char *WantText;
  } Cases[] = {
      {10, 30, ALIGN_CENTRE, u"abcd", 18, "abcd"},
      {10, 30, ALIGN_RIGHT, u"abcd", 26, "abcd"},
      {10, 30, 1, u"abcd", 10, "abcd"},
      {10, 30, ALIGN_CENTRE, u"0123456789ABCDEFGHIJKLMN", 10, "0123456789ABCDEFGHIJ "},  // cut to the span
      {2, 5, ALIGN_RIGHT, u"abcdefg", 2, "abcdefg"},    // wider than the end: from the start
      {10, 12, ALIGN_RIGHT, u"abcd", 10, "abcd"},       // never left of the start
      {10, 15, ALIGN_CENTRE, u"中文中文中文", 10, "中 文  "},  // cut to the span's cells, not characters
      {40, 40, ALIGN_CENTRE, u"abc", 40, "    "},         // an empty span shows nothing
  };
  for (const auto &C : Cases) {
    ClearScreenBuffer(7);
    DrawAlignedText(C.Start, C.End, 4, C.Alignment, C.Text, 0x1F);
    std::string Want = C.WantText;
    std::string Got;
    for (UINTN I = 0; I < Want.size() && C.WantColumn + I < 100; I++) {
      char16_t Cell[2] = {gTextScreen.Live->Cell[4 * 100 + C.WantColumn + I], 0};
      Got += host::Utf16ToUtf8(Cell);
      if (Got.size() >= Want.size()) break;
    }
    EXPECT_EQ(Got, Want) << host::Utf16ToUtf8(C.Text) << " " << C.Start << ".." << C.End;
    if (C.WantColumn > 0) {
      EXPECT_EQ(gTextScreen.Live->Cell[4 * 100 + C.WantColumn - 1], u' ');
    }
  }
  DrawAlignedText(0, 10, 4, ALIGN_CENTRE, u"", 0x1F);
  DrawAlignedText(0, 10, 4, ALIGN_CENTRE, nullptr, 0x1F);
}

TEST_F(TextDrawTest, DrawCellWritesOneBrightCellOnTheScreenOnly) {
  DrawCell(u'Q', 205);
  EXPECT_EQ(LiveText(2, 5, 1), "Q");
  EXPECT_EQ(LiveAttr(2, 5), 0x0F);
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  MarkFrom(80 * 24);
  DrawCell(u'Q', 80 * 24);
  DrawCell(u'Q', 1000000);
  EXPECT_TRUE(MarkedFrom(80 * 24));
}

TEST_F(TextDrawTest, FillRectStopsShortOfTheLastRowAndColumn) {
  ClearScreenBuffer(0x4E);
  for (UINTN I = 0; I < SCREEN_CELL_COUNT; I++) gTextScreen.Live->Cell[I] = u'.';
  FillRect(2, 3, 4, 2, 0x1F);
  EXPECT_EQ(LiveText(3, 1, 6), ".    .");
  EXPECT_EQ(LiveText(4, 1, 6), ".    .");
  EXPECT_EQ(LiveText(5, 2, 4), "....");
  EXPECT_EQ(LiveAttr(3, 2), 0x1F);
  EXPECT_EQ(LiveAttr(3, 6), 0x4E);
  // Reaching the bottom row leaves it; reaching the last column leaves it.
  FillRect(0, 28, 10, 3, 0x2F);
  EXPECT_EQ(LiveText(29, 0, 10), std::string(10, ' '));
  EXPECT_EQ(LiveText(30, 0, 10), std::string(10, '.'));
  FillRect(95, 0, 5, 1, 0x2F);
  EXPECT_EQ(LiveText(0, 94, 6), ".    .");
}

TEST_F(TextDrawTest, FillRectOfAnySizeStaysOnTheScreen) {
  for (UINTN I = 0; I < SCREEN_CELL_COUNT; I++) gTextScreen.Live->Cell[I] = u'.';
  FillRect(0, 0, ~(UINTN)0, ~(UINTN)0, 0x1F);
  EXPECT_EQ(LiveText(29, 98, 2), " .");
  EXPECT_EQ(LiveText(30, 0, 1), ".");
  FillRect(99, 5, 10, 10, 0x2F);  // only the last column: nothing
  FillRect(100, 5, 10, 10, 0x2F);
  FillRect(5, 31, 10, 10, 0x2F);
  EXPECT_EQ(LiveAttr(5, 99), 0x07);
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  MarkFrom(80 * 24);
  FillRect(70, 20, 500, 500, 0x1F);
  EXPECT_TRUE(MarkedFrom(80 * 24));
}

TEST_F(TextDrawTest, FillRectBlanksAWideGlyphJustLeftOfIt) {
  gTextScreen.Shadow->Cell[104] = u'中';
  gTextScreen.Live->Cell[104] = u'中';
  gTextScreen.Live->Cell[204] = u'中';  // the shadow has no glyph in that row
  FillRect(5, 1, 3, 2, 0x1F);
  EXPECT_EQ(gTextScreen.Live->Cell[104], u' ');
  EXPECT_EQ(gTextScreen.Live->Cell[204], u'中');
}

TEST_F(TextDrawTest, BoxBordersUseTheBoxDrawingCharacters) {
  ClearScreenBuffer(0x1F);
  DrawBoxBorder(10, 5, 6, 4);
  EXPECT_EQ(LiveText(5, 10, 6), "┌────┐");
  EXPECT_EQ(LiveText(6, 10, 6), "│    │");
  EXPECT_EQ(LiveText(7, 10, 6), "│    │");
  EXPECT_EQ(LiveText(8, 10, 6), "└────┘");
  EXPECT_EQ(LiveAttr(5, 10), 0x1F);  // colours kept
  DrawBoxBorder(30, 5, 2, 2);
  EXPECT_EQ(LiveText(5, 30, 2), "┌┐");
  EXPECT_EQ(LiveText(6, 30, 2), "└┘");
  // No height, or a width too small for both corners: nothing.
  DrawBoxBorder(40, 5, 6, 0);
  DrawBoxBorder(40, 5, 1, 3);
  DrawBoxBorder(40, 5, 0, 3);
  EXPECT_EQ(LiveText(5, 39, 3), "   ");
}

TEST_F(TextDrawTest, BoxesWiderThanTheScreenAreClippedNotWrapped) {
  DrawBoxBorder(90, 29, 20, 5);
  EXPECT_EQ(LiveText(29, 90, 10), "┌─────────");
  EXPECT_EQ(LiveText(30, 90, 1), "│");
  EXPECT_EQ(LiveText(30, 0, 10), std::string(10, ' '));  // nothing wrapped into the next row
  EXPECT_EQ(LiveText(0, 0, 10), std::string(10, ' '));
  EXPECT_EQ(LiveText(30, 99, 1), " ");

  ClearScreenBuffer(7);
  DrawBox(50, 10, 200, 5, 0x1F, TRUE, TRUE);
  EXPECT_EQ(LiveText(10, 48, 3), "  ┌");
  EXPECT_EQ(LiveText(10, 99, 1), "─");
  EXPECT_EQ(LiveText(11, 0, 50), std::string(50, ' '));
  EXPECT_EQ(LiveText(14, 50, 2), "└─");
  EXPECT_EQ(LiveAttr(11, 49), 0x07);
  EXPECT_EQ(LiveAttr(11, 51), 0x1F);
  EXPECT_EQ(LiveAttr(15, 52), 0x00);  // the shadow's last row
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  MarkFrom(80 * 24);
  DrawBox(0, 0, 500, 500, 0x1F, TRUE, TRUE);
  DrawBox(79, 23, 500, 500, 0x1F, TRUE, TRUE);
  EXPECT_TRUE(MarkedFrom(80 * 24));
}

TEST_F(TextDrawTest, BoxesFillThenShadowThenBorder) {
  DrawBox(10, 5, 6, 3, 0x1F, TRUE, TRUE);
  EXPECT_EQ(LiveText(5, 10, 6), "┌────┐");
  EXPECT_EQ(LiveText(7, 10, 6), "└────┘");
  EXPECT_EQ(LiveAttr(6, 11), 0x1F);
  // The shadow shows right of and below the box, black.
  EXPECT_EQ(LiveAttr(6, 16), 0x00);
  EXPECT_EQ(LiveAttr(6, 17), 0x00);
  EXPECT_EQ(LiveAttr(8, 12), 0x00);
  EXPECT_EQ(LiveAttr(8, 11), 0x07);
  EXPECT_EQ(LiveAttr(5, 16), 0x07);
  // Without border or shadow: only the fill.
  ClearScreenBuffer(7);
  DrawBox(10, 5, 6, 3, 0x2E, FALSE, FALSE);
  EXPECT_EQ(LiveText(5, 10, 6), std::string(6, ' '));
  EXPECT_EQ(LiveAttr(5, 10), 0x2E);
  EXPECT_EQ(LiveAttr(6, 16), 0x07);
}

}  // namespace
