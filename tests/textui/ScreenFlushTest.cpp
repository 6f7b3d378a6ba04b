#include <random>

#include "TextUiFixture.h"
#include "textui/TextDraw.h"

namespace {

class ScreenFlushTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    InstallConsole();
    AllocateBuffers();
    // The console and the shadow agree from here on.
    MarkScreenRowsDirty(0, 30);
    FlushScreenBuffer();
    host::ClearTextCallLog();
  }
  static void Put(UINTN Row, UINTN Column, const char16_t *Text, UINT8 Attribute = 0) {
    DrawText(Column, Row, Text, Attribute);
  }
  static void Flush(UINTN First, UINTN Last) {
    MarkScreenRowsDirty(First, Last);
    FlushScreenBuffer();
  }
  static std::vector<std::pair<uint64_t, uint64_t>> CursorMoves() {
    std::vector<std::pair<uint64_t, uint64_t>> Out;
    for (const host::TextCall &C : Calls(host::TextCallKind::SetCursorPosition)) Out.push_back({C.Arg0, C.Arg1});
    return Out;
  }
};

TEST_F(ScreenFlushTest, TheFirstFlushWritesEveryCellButTheBottomRightOne) {
  TextUiTest::ResetState();
  AllocateBuffers();
  host::ClearTextCallLog();
  Flush(0, 30);
  EXPECT_EQ(CharactersWritten(), 31u * 100u - 1u);
  // The shadow still takes the last cell.
  EXPECT_EQ(gTextScreen.Shadow->Cell[SCREEN_CELL_COUNT - 1], u' ');
}

TEST_F(ScreenFlushTest, NothingDirtyOrNothingChangedWritesNothing) {
  FlushScreenBuffer();
  EXPECT_TRUE(host::TextCallLog().empty());
  Flush(0, 30);
  EXPECT_TRUE(host::TextCallLog().empty());
  EXPECT_EQ(gTextScreen.DirtyFirstRow, SCREEN_ROW_NONE);
  EXPECT_EQ(gTextScreen.DirtyLastRow, SCREEN_ROW_NONE);
  // A change outside the dirty range waits for its own mark.
  Put(9, 0, u"late");
  Flush(3, 4);
  EXPECT_TRUE(Strings().empty());
  Flush(9, 9);
  EXPECT_EQ(Strings(), std::vector<std::string>{"late"});
}

TEST_F(ScreenFlushTest, AnUnchangedHeadOfMoreThanTenCellsIsLeftOut) {
  Put(5, 20, u"hello");
  Flush(0, 30);
  EXPECT_EQ(Strings(), std::vector<std::string>{"hello"});
  ASSERT_FALSE(CursorMoves().empty());
  EXPECT_EQ(CursorMoves().back(), std::make_pair(uint64_t(20), uint64_t(5)));
  EXPECT_EQ(host::TextRowUtf8(5), Pad(std::string(20, ' ') + "hello", 100));
}

// Where one changed cell in an otherwise unchanged row leads to: the part
// written starts at the row start or the changed cell and runs to the cell
// or the row end, by the ten-cell rule.
TEST_F(ScreenFlushTest, ChangedCellsAreWrittenWithTheirShortHeadsAndTails) {
  struct {
    UINTN Column;
    const char16_t *Text;
    UINTN WantColumn;
    size_t WantLength;
  } Cases[] = {
      {0, u"abc", 0, 3},     // head 0, tail 97: only the change
      {10, u"x", 0, 11},     // a head of exactly 10 cells is written with it
      {11, u"x", 11, 1},     // 11 unchanged cells are not
      {92, u"y", 92, 8},     // the run from the change has 8 cells: written whole
      {88, u"z", 88, 1},     // a tail of 11 cells is cut off
      {89, u"w", 89, 11},    // a tail of 10 is written
  };
  UINTN Row = 1;
  for (const auto &C : Cases) {
    host::ClearTextCallLog();
    Put(Row, C.Column, C.Text);
    Flush(Row, Row);
    auto S = Strings();
    ASSERT_EQ(S.size(), 1u) << C.Column;
    EXPECT_EQ(S[0].size(), C.WantLength) << C.Column;
    EXPECT_EQ(CursorMoves().back(), std::make_pair(uint64_t(C.WantColumn), uint64_t(Row))) << C.Column;
    Row++;
  }
  // Two changes far apart in one run: written from the first to the last.
  host::ClearTextCallLog();
  Put(20, 5, u"a");
  Put(20, 60, u"b");
  Flush(20, 20);
  ASSERT_EQ(Strings().size(), 1u);
  EXPECT_EQ(Strings()[0], "     a" + std::string(54, ' ') + "b");
}

TEST_F(ScreenFlushTest, ShortRunsOfAChangedRowAreAllRewritten) {
  // Twenty runs of five cells, colours alternating.
  for (UINTN C = 0; C < 100; C += 5) Put(3, C, u"abcde", (C / 5) % 2 ? 0x1F : 0x07);
  Flush(3, 3);
  host::ClearTextCallLog();
  Put(3, 42, u"Z");
  Flush(3, 3);
  auto S = Strings();
  ASSERT_EQ(S.size(), 20u);
  EXPECT_EQ(CharactersWritten(), 100u);
  EXPECT_EQ(S[8], "abZde");
  // The row start is set, then the runs follow one another without moves.
  EXPECT_EQ(CursorMoves().size(), 2u);
  EXPECT_EQ(Calls(host::TextCallKind::SetAttribute).size(), 20u);
}

TEST_F(ScreenFlushTest, AttributesAndCursorPositionsAreSentOnlyWhenTheyChange) {
  Put(6, 0, u"ab", 0x1F);
  Put(6, 2, u"cd", 0x2E);
  Put(7, 0, u"ef", 0x2E);
  Flush(6, 7);
  EXPECT_EQ(Strings(), (std::vector<std::string>{"ab", "cd", "ef"}));
  std::vector<uint64_t> Attributes;
  for (const host::TextCall &C : Calls(host::TextCallKind::SetAttribute)) Attributes.push_back(C.Arg0);
  EXPECT_EQ(Attributes, (std::vector<uint64_t>{0x1F, 0x2E}));
  // Row 6: its start twice (row start, then the first run), none before "cd";
  // row 7: its start twice again.
  EXPECT_EQ(CursorMoves().size(), 4u);
  EXPECT_EQ(host::TextRowAttributes(6).substr(0, 10), "1F1F2E2E07");
}

TEST_F(ScreenFlushTest, TheOriginIsAlwaysSetExplicitly) {
  Put(0, 0, u"xy");
  Flush(0, 0);
  auto Moves = CursorMoves();
  ASSERT_EQ(Moves.size(), 2u);
  EXPECT_EQ(Moves[0], std::make_pair(uint64_t(0), uint64_t(0)));
  EXPECT_EQ(Moves[1], std::make_pair(uint64_t(0), uint64_t(0)));
}

TEST_F(ScreenFlushTest, TheBottomRightCellIsNeverWrittenButReachesTheShadow) {
  DrawCell(u'Y', 30 * 100 + 98);
  DrawCell(u'Z', 30 * 100 + 99);
  Flush(30, 30);
  auto S = Strings();
  ASSERT_FALSE(S.empty());
  for (const std::string &Text : S) EXPECT_EQ(Text.find('Z'), std::string::npos);
  EXPECT_EQ(S.back().back(), 'Y');
  EXPECT_EQ(gTextScreen.Shadow->Cell[SCREEN_CELL_COUNT - 1], u'Z');
  EXPECT_EQ(host::TextRowUtf8(30).back(), ' ');
  // A wide glyph that would cover the bottom-right cell is not written either.
  host::ClearTextCallLog();
  Put(30, 98, u"中");
  Flush(30, 30);
  for (const std::string &Text : Strings()) EXPECT_EQ(Text.find("中"), std::string::npos);
  // The raw path keeps to the same rule.
  host::ClearTextCallLog();
  DrawScreenRowsRaw(30, 30);
  EXPECT_EQ(Strings().size(), 99u);
}

TEST_F(ScreenFlushTest, ReplacingAWideGlyphRewritesTheCellItsSecondHalfCovered) {
  Put(4, 40, u"中");
  Flush(4, 4);
  EXPECT_EQ(host::TextRowUtf8(4).substr(40, 3), "中");
  host::ClearTextCallLog();
  Put(4, 40, u"a");
  Flush(4, 4);
  EXPECT_EQ(Strings(), std::vector<std::string>{"a "});
  EXPECT_EQ(host::TextRowUtf8(4), std::string(100, ' ').replace(40, 1, "a"));

  // A new wide glyph over the first half of an old one that starts a cell later.
  Put(8, 40, u"a中");
  Flush(8, 8);
  host::ClearTextCallLog();
  Put(8, 40, u"文");
  Flush(8, 8);
  EXPECT_EQ(Strings(), std::vector<std::string>{"文 "});
  EXPECT_EQ(host::TextRowUtf8(8).substr(40, 4), "文 ");
}

TEST_F(ScreenFlushTest, AnUnchangedRunEndingInAWideGlyphDoesNotBreakIt) {
  // The escape colours the glyph, not its second half: a run ends inside it.
  Put(9, 0, u"\x1b[0;34mabcdefghijklmnopqrst中", 0x07);
  Flush(9, 9);
  EXPECT_EQ(LiveAttr(9, 20), 0x01);
  EXPECT_EQ(LiveAttr(9, 21), 0x07);
  host::ClearTextCallLog();
  Put(9, 22, u"x");
  Flush(9, 9);
  EXPECT_EQ(Strings(), std::vector<std::string>{"x"});
  EXPECT_EQ(host::TextRowUtf8(9).substr(20, 4), "中x");
}

TEST_F(ScreenFlushTest, WithoutMemoryTheRowsAreWrittenCellByCellAndStayDirty) {
  Put(7, 0, u"raw");
  MarkScreenRowsDirty(7, 7);
  host::PoolFailNthAllocation(1);
  FlushScreenBuffer();
  EXPECT_EQ(Calls(host::TextCallKind::OutputString).size(), 100u);
  EXPECT_EQ(host::TextRowUtf8(7).substr(0, 3), "raw");
  EXPECT_EQ(gTextScreen.DirtyFirstRow, 7);
  EXPECT_EQ(gTextScreen.Shadow->Cell[7 * 100], u' ');
  // The next flush writes the same row again, differentially.
  host::ClearTextCallLog();
  FlushScreenBuffer();
  EXPECT_EQ(Strings(), std::vector<std::string>{"raw"});
}

TEST_F(ScreenFlushTest, NoConsoleOrAReversedRangeIsHandled) {
  Put(2, 0, u"later");
  MarkScreenRowsDirty(2, 2);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Saved = Machine->SystemTable()->ConOut;
  Machine->SystemTable()->ConOut = nullptr;
  FlushScreenBuffer();
  Machine->SystemTable()->ConOut = Saved;
  EXPECT_EQ(gTextScreen.DirtyFirstRow, 2);
  gTextScreen.DirtyFirstRow = 5;
  gTextScreen.DirtyLastRow = 1;
  FlushScreenBuffer();
  EXPECT_EQ(Strings(), std::vector<std::string>{"later"});
  // A first row below the screen flushes nothing.
  Put(3, 0, u"x");
  gTextScreen.DirtyFirstRow = 31;
  gTextScreen.DirtyLastRow = 40;
  host::ClearTextCallLog();
  FlushScreenBuffer();
  EXPECT_TRUE(host::TextCallLog().empty());
}

// Random drawing and flushing: the console must always show what the live
// buffer holds, read the way the flush reads it (a wide glyph covers the
// next cell), except the bottom-right cell. Texts are made of two-cell units
// drawn at even columns, so no text starts on the second half of a glyph.
TEST_F(ScreenFlushTest, TheConsoleAlwaysShowsTheLiveBuffer) {
  std::mt19937 Random(1234);
  const char16_t Narrow[] = u"abcXYZ -.";
  const char16_t Wide[] = u"中文字";
  const UINT8 Attributes[] = {0x07, 0x1F, 0x4E, 0x00};
  for (int Step = 0; Step < 400; Step++) {
    std::u16string Text;
    if (Random() % 4 == 0) Text = u"\x1b[1;31m";
    UINTN Units = 1 + Random() % 15;
    for (UINTN I = 0; I < Units; I++) {
      if (Random() % 3 == 0) {
        Text.push_back(Wide[Random() % 3]);
      } else {
        Text.push_back(Narrow[Random() % 9]);
        Text.push_back(Narrow[Random() % 9]);
      }
    }
    UINTN Row = Random() % 31, Column = 2 * (Random() % ((98 - 2 * Units) / 2));
    DrawText(Column, Row, reinterpret_cast<const CHAR16 *>(Text.c_str()), Attributes[Random() % 4]);
    // The attributes of an escape's own characters may reach the next row.
    MarkScreenRowsDirty(Row, Row + 1);
    if (Random() % 3 != 0) continue;
    FlushScreenBuffer();
    std::vector<host::TextCell> Grid = host::TextGrid();
    for (UINTN R = 0; R < 31; R++) {
      for (UINTN C = 0; C < 100;) {
        UINTN I = R * 100 + C;
        if (I == SCREEN_CELL_COUNT - 1) break;
        CHAR16 Ch = gTextScreen.Live->Cell[I];
        ASSERT_EQ(Grid[I].Ch, Ch) << "step " << Step << " cell " << R << "," << C;
        ASSERT_EQ(Grid[I].Attr, gTextScreen.Live->Attribute[I]) << "step " << Step << " cell " << R << "," << C;
        if (IsWideGlyph(Ch)) {
          ASSERT_EQ(Grid[I + 1].Ch, host::kWideGlyphTail) << "step " << Step << " cell " << R << "," << C;
          C += 2;
        } else {
          C++;
        }
      }
    }
  }
}

}  // namespace
