/*
 * Checks where console glyphs come from: lines of a hex font file, a built-in set, and box and
 * block shapes drawn by rule. The first tests call the parser, the built-in table and the drawing
 * directly and look at single pixels of the 8 by 19 cell. The later ones go through the lookup
 * that combines them, where box drawing is never taken from the file and the built-in set fills
 * what the file lacks. The selected font is global state, so tests that change it select the
 * default path again at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "console/ConsoleFont.h"

namespace {

// A glyph may be one or two cells wide, so the width follows Cells; each set pixel adds one.
unsigned CountPixels(const host::ConsoleGlyph &G) {
  unsigned N = 0;
  for (unsigned Y = 0; Y < host::kGlyphHeight; Y++)
    for (unsigned X = 0; X < G.Cells * host::kGlyphWidth; X++) N += G.Pixel(X, Y);
  return N;
}

host::ConsoleGlyph Box(char16_t Ch) {
  host::ConsoleGlyph G{};
  // A helper that returns a value cannot use ASSERT, so a failed draw is recorded and the test
  // goes on with whatever is in the glyph.
  EXPECT_TRUE(host::DrawBoxGlyph(Ch, &G));
  return G;
}

class ConsoleFontTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The default is selected before the file is removed, so the temporary path is no longer the
    // selected font.
    host::SelectConsoleFont(host::kDefaultConsoleFontPath);
    if (!FontPath.empty()) std::remove(FontPath.c_str());
  }
  void UseFontFile(const std::string &Text) {
    // The process id keeps test processes running at the same time from writing each other's file.
    FontPath = ::testing::TempDir() + "console_font_test_" + std::to_string(::getpid()) + ".hex";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // font is selected. Binary mode keeps the line ends as the test wrote them.
    std::ofstream(FontPath, std::ios::binary) << Text;
    host::SelectConsoleFont(FontPath);
  }
  std::string FontPath;
};

TEST(HexFontLine, ParsesNarrowAndWideGlyphsPaddedToNineteenRows) {
  uint32_t Code = 0;
  host::ConsoleGlyph G{};
  // Thirty-two digits are 16 rows of two digits. One blank row above and two below make up the 19
  // rows of a cell.
  const char *Narrow = "0041:0000000018242442427E424242420000";
  ASSERT_TRUE(host::ParseHexFontLine(Narrow, std::strlen(Narrow), &Code, &G));
  EXPECT_EQ(Code, 0x41u);
  EXPECT_EQ(G.Cells, 1);
  EXPECT_EQ(G.Rows[0], 0);       // the blank row above
  // A narrow row sits in the upper byte, so 18 becomes 0x1800. Column 0 is the top bit, which puts
  // the set pixels at columns 3 and 4.
  EXPECT_EQ(G.Rows[5], 0x1800);  // file row 4
  EXPECT_EQ(G.Rows[10], 0x7E00);
  EXPECT_EQ(G.Rows[17], 0);  // the two blank rows below
  EXPECT_EQ(G.Rows[18], 0);
  EXPECT_TRUE(G.Pixel(3, 5));
  EXPECT_FALSE(G.Pixel(2, 5));

  // A wide row takes four digits, so 28 zeros are seven rows and fffe is file row 7, cell row 8.
  // Only its lowest bit is clear, which is column 15. Lower-case digits and a CR LF ending are
  // accepted too.
  std::string Wide = "4e00:" + std::string(28, '0') + "fffe" + std::string(32, '0') + "\r\n";
  ASSERT_TRUE(host::ParseHexFontLine(Wide.c_str(), Wide.size(), &Code, &G));
  EXPECT_EQ(Code, 0x4E00u);
  EXPECT_EQ(G.Cells, 2);
  EXPECT_EQ(G.Rows[8], 0xFFFE);
  EXPECT_TRUE(G.Pixel(14, 8));
  EXPECT_FALSE(G.Pixel(15, 8));
}

TEST(HexFontLine, RefusesMalformedLines) {
  // A complete narrow bitmap, so that each line using it whole is refused for its own fault and
  // not for missing digits.
  const std::string Bits(32, '0');
  const std::string Cases[] = {
      "",
      "0041",
      "0041:",
      ":" + Bits,
      "10041:" + Bits,           // beyond the 16-bit range
      "0041" + Bits,             // no colon
      "0041:" + Bits.substr(1),  // 31 digits
      "0041:" + Bits + "0",      // 33 digits
      "0041:" + Bits.substr(2) + "xx",
      "0041:" + Bits + " junk",
      "00G1:" + Bits,
  };
  for (const std::string &Line : Cases) {
    uint32_t Code = 0;
    host::ConsoleGlyph G{};
    EXPECT_FALSE(host::ParseHexFontLine(Line.c_str(), Line.size(), &Code, &G)) << Line;
  }
  // The length bounds the read: a valid line cut short is refused.
  std::string Line = "0041:" + Bits;
  uint32_t Code = 0;
  host::ConsoleGlyph G{};
  // One character less leaves 31 digits inside the length, although the 32nd is still there in
  // memory.
  EXPECT_FALSE(host::ParseHexFontLine(Line.c_str(), Line.size() - 1, &Code, &G));
}

TEST(BuiltinFont, CoversPrintableAsciiAndTheConsoleSymbols) {
  for (char16_t Ch = 0x20; Ch < 0x7F; Ch++) {
    const host::ConsoleGlyph *G = host::BuiltinGlyph(Ch);
    ASSERT_NE(G, nullptr) << int(Ch);
    EXPECT_EQ(G->Cells, 1);
    // The space must be blank and every other printable character must have at least one pixel.
    EXPECT_EQ(CountPixels(*G) == 0, Ch == u' ') << char(Ch);
  }
  for (char16_t Ch : {u'\u2190', u'\u2191', u'\u2192', u'\u2193', u'\u25B2', u'\u25BA', u'\u25BC', u'\u25C4'})
    EXPECT_NE(host::BuiltinGlyph(Ch), nullptr) << int(Ch);
  // The built-in set does not reach accented letters, so a caller has to expect null.
  EXPECT_EQ(host::BuiltinGlyph(u'\u00E9'), nullptr);
}

TEST(BoxGlyphs, LinesReachTheCellEdgesTheyPointTo) {
  // Light lines sit on column 3 and row 9.
  host::ConsoleGlyph H = Box(u'\u2500'), V = Box(u'\u2502');
  for (unsigned X = 0; X < 8; X++) EXPECT_TRUE(H.Pixel(X, 9));
  // The count rules out stray pixels: all 8 columns of row 9 are set, so nothing else can be.
  EXPECT_EQ(CountPixels(H), 8u);
  for (unsigned Y = 0; Y < 19; Y++) EXPECT_TRUE(V.Pixel(3, Y));
  EXPECT_EQ(CountPixels(V), 19u);

  // Each arm is probed at the last pixel before the cell edge, (3, 0), (7, 9), (3, 18) and (0, 9),
  // because neighbouring cells join only if the lines run right up to it.
  struct Case {
    char16_t Ch;
    bool Up, Right, Down, Left;
  } Cases[] = {{u'\u250C', false, true, true, false}, {u'\u2510', false, false, true, true},
               {u'\u2514', true, true, false, false}, {u'\u2518', true, false, false, true},
               {u'\u251C', true, true, true, false},  {u'\u2524', true, false, true, true},
               {u'\u252C', false, true, true, true},  {u'\u2534', true, true, false, true},
               {u'\u253C', true, true, true, true}};
  for (const Case &C : Cases) {
    host::ConsoleGlyph G = Box(C.Ch);
    EXPECT_EQ(G.Pixel(3, 0), C.Up) << int(C.Ch);
    EXPECT_EQ(G.Pixel(7, 9), C.Right) << int(C.Ch);
    EXPECT_EQ(G.Pixel(3, 18), C.Down) << int(C.Ch);
    EXPECT_EQ(G.Pixel(0, 9), C.Left) << int(C.Ch);
    EXPECT_TRUE(G.Pixel(3, 9)) << int(C.Ch);  // every arm meets the centre
  }
}

TEST(BoxGlyphs, DoubleLinesJoinAsFrames) {
  // Double lines: columns 1 and 5, rows 7 and 11.
  host::ConsoleGlyph TopLeft = Box(u'\u2554');  // ╔
  EXPECT_TRUE(TopLeft.Pixel(1, 7));    // outer corner
  EXPECT_TRUE(TopLeft.Pixel(7, 7));
  EXPECT_TRUE(TopLeft.Pixel(1, 18));
  EXPECT_TRUE(TopLeft.Pixel(5, 11));   // inner corner
  EXPECT_TRUE(TopLeft.Pixel(7, 11));
  EXPECT_TRUE(TopLeft.Pixel(5, 18));
  EXPECT_FALSE(TopLeft.Pixel(1, 6));   // nothing above or left of the frame
  EXPECT_FALSE(TopLeft.Pixel(0, 7));
  EXPECT_FALSE(TopLeft.Pixel(3, 11));  // the inner line does not cross the inside
  host::ConsoleGlyph Horizontal = Box(u'\u2550'), Vertical = Box(u'\u2551');
  for (unsigned X = 0; X < 8; X++) EXPECT_TRUE(Horizontal.Pixel(X, 7) && Horizontal.Pixel(X, 11));
  for (unsigned Y = 0; Y < 19; Y++) EXPECT_TRUE(Vertical.Pixel(1, Y) && Vertical.Pixel(5, Y));
  // ╠: the outer line is whole, the inner one breaks for the arm.
  host::ConsoleGlyph Tee = Box(u'\u2560');
  for (unsigned Y = 0; Y < 19; Y++) EXPECT_TRUE(Tee.Pixel(1, Y));
  // Row 9 lies between the arm's two lines at rows 7 and 11, where the inner line at column 5 must
  // be open.
  EXPECT_FALSE(Tee.Pixel(5, 9));
  EXPECT_TRUE(Tee.Pixel(7, 7) && Tee.Pixel(7, 11));
  // ╤: a single line hangs from the lower of the double lines.
  host::ConsoleGlyph Mixed = Box(u'\u2564');
  // Row 12 is the first below the lower line at row 11, so the stem starts without a gap, while
  // row 9 between the two lines stays empty.
  EXPECT_TRUE(Mixed.Pixel(3, 12) && Mixed.Pixel(3, 18));
  EXPECT_FALSE(Mixed.Pixel(3, 9));
}

TEST(BoxGlyphs, BlockElementsTileTheCell) {
  host::ConsoleGlyph Full = Box(u'\u2588'), Upper = Box(u'\u2580'), Lower = Box(u'\u2584');
  EXPECT_EQ(CountPixels(Full), 8u * 19u);
  // Nineteen rows cannot be halved evenly, so the sum is checked and not each half. Together with
  // the pixel loop it shows that the halves neither overlap nor leave a gap.
  EXPECT_EQ(CountPixels(Upper) + CountPixels(Lower), 8u * 19u);
  for (unsigned Y = 0; Y < 19; Y++)
    for (unsigned X = 0; X < 8; X++) EXPECT_NE(Upper.Pixel(X, Y), Lower.Pixel(X, Y));
  host::ConsoleGlyph Left = Box(u'\u258C'), Right = Box(u'\u2590');
  EXPECT_TRUE(Left.Pixel(3, 0) && !Left.Pixel(4, 0) && Right.Pixel(4, 0) && !Right.Pixel(3, 0));
  // The shades are exact fractions of the 152 pixels in a cell: 38 for the light one and 76 for
  // the medium one.
  EXPECT_EQ(CountPixels(Box(u'\u2591')), 8u * 19u / 4);
  EXPECT_EQ(CountPixels(Box(u'\u2592')), 8u * 19u / 2);
  // Quadrants: ▚ is upper left and lower right.
  host::ConsoleGlyph Diagonal = Box(u'\u259A');
  EXPECT_TRUE(Diagonal.Pixel(0, 0) && Diagonal.Pixel(7, 18) && !Diagonal.Pixel(7, 0) && !Diagonal.Pixel(0, 18));
  // Every box-drawing and block code has a glyph; the rest do not come from here.
  host::ConsoleGlyph G{};
  for (char16_t Ch = 0x2500; Ch <= 0x259F; Ch++) EXPECT_TRUE(host::DrawBoxGlyph(Ch, &G)) << int(Ch);
  // The codes just outside each end pin the range to 0x2500 through 0x259F.
  EXPECT_FALSE(host::DrawBoxGlyph(0x24FF, &G));
  EXPECT_FALSE(host::DrawBoxGlyph(0x25A0, &G));
}

TEST_F(ConsoleFontTest, BuiltinFontWithoutAFile) {
  // A path that cannot be opened is not an error; lookups then rest on the built-in set and the
  // drawn shapes.
  host::SelectConsoleFont("/nonexistent/font.hex");
  EXPECT_FALSE(host::ConsoleFontFromFile());
  ASSERT_NE(host::FindConsoleGlyph(u'A'), nullptr);
  EXPECT_EQ(std::memcmp(host::FindConsoleGlyph(u'A'), host::BuiltinGlyph(u'A'), sizeof(host::ConsoleGlyph)), 0);
  EXPECT_NE(host::FindConsoleGlyph(u'\u2551'), nullptr);
  EXPECT_EQ(host::FindConsoleGlyph(u'\u4E00'), nullptr);
  // Control codes, a lone surrogate and 0xFFFF have no glyph, so whoever looks them up must handle
  // null.
  for (char16_t Ch : {char16_t(0x0000), char16_t(0x0007), char16_t(0x001B), char16_t(0x007F), char16_t(0x0085),
                      char16_t(0xD800), char16_t(0xFFFF)})
    EXPECT_EQ(host::FindConsoleGlyph(Ch), nullptr) << int(Ch);
}

TEST_F(ConsoleFontTest, FileGlyphsWinExceptForBoxDrawing) {
  const std::string Ones(32, 'F');
  // A malformed line is skipped without ending the load. The entry for 0042 has only two digits,
  // so B must still come from the built-in set.
  UseFontFile("0041:" + Ones + "\n" +                                    // a solid 'A'
              "4E00:" + std::string(64, 'F') + "\r\n" +                  // a wide glyph
              "2500:" + Ones + "\n" +                                    // box drawing stays by rule
              "garbage line\n0042:12\n" +                                // skipped
              "0001:" + Ones + "\n");                                    // controls never have glyphs
  EXPECT_TRUE(host::ConsoleFontFromFile());
  const host::ConsoleGlyph *A = host::FindConsoleGlyph(u'A');
  ASSERT_NE(A, nullptr);
  // The file supplies 16 solid rows of 8 pixels; the three padding rows stay blank, giving 128 and
  // not 152.
  EXPECT_EQ(CountPixels(*A), 8u * 16u);
  const host::ConsoleGlyph *Wide = host::FindConsoleGlyph(u'\u4E00');
  ASSERT_NE(Wide, nullptr);
  EXPECT_EQ(Wide->Cells, 2);
  EXPECT_EQ(CountPixels(*Wide), 16u * 16u);
  // The file's solid bitmap would give 128 pixels; 8 shows that the drawn line was used.
  EXPECT_EQ(CountPixels(*host::FindConsoleGlyph(u'\u2500')), 8u);
  // What the file lacks comes from the built-in set.
  EXPECT_EQ(std::memcmp(host::FindConsoleGlyph(u'B'), host::BuiltinGlyph(u'B'), sizeof(host::ConsoleGlyph)), 0);
  EXPECT_EQ(host::FindConsoleGlyph(u'\u0001'), nullptr);
}

TEST(SystemFont, LoadsWhenInstalled) {
  host::SelectConsoleFont(host::kDefaultConsoleFontPath);
  // Whether the font file exists depends on the system running the test, so its absence skips the
  // test and does not fail it.
  if (!host::ConsoleFontFromFile()) GTEST_SKIP() << "no font file at " << host::kDefaultConsoleFontPath;
  const host::ConsoleGlyph *Han = host::FindConsoleGlyph(u'\u4E00');
  ASSERT_NE(Han, nullptr);
  EXPECT_EQ(Han->Cells, 2);
  EXPECT_EQ(host::FindConsoleGlyph(u'\u00E9')->Cells, 1);
  EXPECT_EQ(host::FindConsoleGlyph(u'\uE000'), nullptr);  // private use has no glyph
}

}  // namespace
