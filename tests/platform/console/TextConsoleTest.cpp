#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ConsoleFixture.h"
#include "core/Trace.h"

namespace {

class TextConsoleTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ASSERT_NE(InstallGop(), nullptr);
    ASSERT_NE(host::InstallTextConsole({0}), nullptr);
    Out = Machine->SystemTable()->ConOut;
    ASSERT_NE(Out, nullptr);
  }

  EFI_STATUS Print(const std::u16string &Text) { return Out->OutputString(Out, const_cast<CHAR16 *>(Text.c_str())); }

  // Compares the cell's 8 x 19 pixels (16 x 19 for a wide glyph) with a glyph in two colours.
  ::testing::AssertionResult CellShows(uint32_t Column, uint32_t Row, const host::ConsoleGlyph &G, uint8_t Attr) {
    uint32_t X0 = 0, Y0 = 0;
    host::TextCellOrigin(Column, Row, &X0, &Y0);
    const uint32_t Fg = host::TextColourPixel(Attr & 0x0F), Bg = host::TextColourPixel(Attr >> 4);
    for (uint32_t Y = 0; Y < host::kGlyphHeight; Y++)
      for (uint32_t X = 0; X < G.Cells * host::kGlyphWidth; X++) {
        uint32_t Want = G.Pixel(X, Y) ? Fg : Bg;
        if (Pixel(X0 + X, Y0 + Y) != Want)
          return ::testing::AssertionFailure() << "cell " << Column << "," << Row << " pixel " << X << "," << Y
                                               << " is " << std::hex << Pixel(X0 + X, Y0 + Y) << " not " << Want;
      }
    return ::testing::AssertionSuccess();
  }

  std::string Row(uint32_t R) { return host::TextRowUtf8(R); }

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = nullptr;
};

TEST_F(TextConsoleTest, InstallSetsTheSystemTableConsole) {
  EFI_SYSTEM_TABLE *St = Machine->SystemTable();
  EXPECT_EQ(St->ConOut, host::TextConsoleProtocol());
  EXPECT_EQ(St->StdErr, host::TextConsoleProtocol());
  EXPECT_EQ(St->ConsoleOutHandle, host::TextConsoleHandle());
  EXPECT_EQ(St->StandardErrorHandle, host::TextConsoleHandle());
  UINT32 Saved = St->Hdr.CRC32, Crc = 0;
  St->Hdr.CRC32 = 0;
  Bs->CalculateCrc32(St, St->Hdr.HeaderSize, &Crc);
  St->Hdr.CRC32 = Saved;
  EXPECT_EQ(Crc, Saved);

  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID, TextGuid = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(host::TextConsoleHandle(), &PathGuid, &Interface), EFI_SUCCESS);
  EXPECT_EQ(Bs->HandleProtocol(host::TextConsoleHandle(), &TextGuid, &Interface), EFI_SUCCESS);
  EXPECT_EQ(Interface, Out);

  const SIMPLE_TEXT_OUTPUT_MODE *M = Out->Mode;
  EXPECT_EQ(M->MaxMode, 3);
  EXPECT_EQ(M->Mode, 0);
  EXPECT_EQ(M->Attribute, 0x07);
  EXPECT_EQ(M->CursorColumn, 0);
  EXPECT_EQ(M->CursorRow, 0);
  EXPECT_TRUE(M->CursorVisible);
  EXPECT_EQ(host::TextColumns(), 80u);
  EXPECT_EQ(host::TextRows(), 25u);
}

TEST_F(TextConsoleTest, UninstallClearsTheSystemTable) {
  ASSERT_EQ(host::UninstallTextConsole(), EFI_SUCCESS);
  EXPECT_EQ(Machine->SystemTable()->ConOut, nullptr);
  EXPECT_EQ(Machine->SystemTable()->StdErr, nullptr);
  EXPECT_EQ(Machine->SystemTable()->ConsoleOutHandle, nullptr);
}

TEST_F(TextConsoleTest, QueryModeDependsOnTheGraphicsMode) {
  struct Case {
    UINT32 GopMode;
    bool Fits[3];
  } Cases[] = {{0, {true, false, false}},  // 640 x 480
               {1, {true, false, true}},   // 800 x 600
               {2, {true, false, true}},   // 1024 x 768
               {3, {true, true, true}}};   // 1280 x 1024
  const UINTN Sizes[3][2] = {{80, 25}, {80, 50}, {100, 31}};
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = host::DisplayGop();
  for (const Case &C : Cases) {
    ASSERT_EQ(Gop->SetMode(Gop, C.GopMode), EFI_SUCCESS);
    for (UINTN Mode = 0; Mode < 3; Mode++) {
      UINTN Columns = 0, Rows = 0;
      EFI_STATUS Status = Out->QueryMode(Out, Mode, &Columns, &Rows);
      EXPECT_EQ(Status, C.Fits[Mode] ? EFI_SUCCESS : EFI_UNSUPPORTED) << "gop " << C.GopMode << " text " << Mode;
      EXPECT_EQ(Out->SetMode(Out, Mode), C.Fits[Mode] ? EFI_SUCCESS : EFI_UNSUPPORTED);
      if (C.Fits[Mode]) {
        EXPECT_EQ(Columns, Sizes[Mode][0]);
        EXPECT_EQ(Rows, Sizes[Mode][1]);
        EXPECT_EQ(Out->Mode->Mode, INT32(Mode));
      }
    }
  }
  UINTN Columns = 0, Rows = 0;
  EXPECT_EQ(Out->QueryMode(Out, 3, &Columns, &Rows), EFI_UNSUPPORTED);
  EXPECT_EQ(Out->SetMode(Out, 3), EFI_UNSUPPORTED);
  EXPECT_EQ(Out->QueryMode(Out, 0, nullptr, &Rows), EFI_INVALID_PARAMETER);
}

TEST_F(TextConsoleTest, SetModeResizesClearsAndHomes) {
  Print(u"text");
  ASSERT_EQ(Out->SetMode(Out, 2), EFI_SUCCESS);
  EXPECT_EQ(host::TextColumns(), 100u);
  EXPECT_EQ(host::TextRows(), 31u);
  EXPECT_EQ(host::TextGrid().size(), 3100u);
  EXPECT_EQ(Row(0), std::string(100, ' '));
  EXPECT_EQ(Out->Mode->CursorColumn, 0);
  EXPECT_EQ(Out->Mode->CursorRow, 0);
  // 100 x 31 cells at 800 x 600: the text area starts 5 pixels down.
  uint32_t X = 0, Y = 0;
  host::TextCellOrigin(0, 0, &X, &Y);
  EXPECT_EQ(X, 0u);
  EXPECT_EQ(Y, 5u);
  EXPECT_EQ(Out->SetMode(Out, 1), EFI_UNSUPPORTED);
  EXPECT_EQ(Out->Mode->Mode, 2);
}

TEST_F(TextConsoleTest, OutputStringFillsCellsWithTheAttribute) {
  ASSERT_EQ(Out->SetAttribute(Out, EFI_TEXT_ATTR(EFI_YELLOW, EFI_BLUE)), EFI_SUCCESS);
  ASSERT_EQ(Print(u"Hi"), EFI_SUCCESS);
  ASSERT_EQ(Out->SetAttribute(Out, 0x07), EFI_SUCCESS);
  ASSERT_EQ(Print(u" there"), EFI_SUCCESS);
  EXPECT_EQ(Row(0).substr(0, 10), "Hi there  ");
  std::vector<host::TextCell> Grid = host::TextGrid();
  EXPECT_EQ(Grid[0].Ch, u'H');
  EXPECT_EQ(Grid[0].Attr, 0x1E);
  EXPECT_EQ(Grid[1].Attr, 0x1E);
  EXPECT_EQ(Grid[2].Attr, 0x07);
  EXPECT_EQ(host::TextRowAttributes(0).substr(0, 8), "1E1E0707");
  EXPECT_EQ(Out->Mode->CursorColumn, 8);
  EXPECT_EQ(Out->Mode->CursorRow, 0);
}

TEST_F(TextConsoleTest, ControlCharactersMoveTheCursor) {
  struct Case {
    const char16_t *Text;
    const char *Row0;
    const char *Row1;
    INT32 Column, RowIndex;
  } Cases[] = {
      {u"AB\bC", "AC", "", 2, 0},
      {u"\b\bX", "X", "", 1, 0},  // no movement at the left edge
      {u"abc\rX", "Xbc", "", 1, 0},
      {u"ab\r\ncd", "ab", "cd", 2, 1},
      {u"ab\ncd", "ab", "  cd", 4, 1},  // LF alone keeps the column
  };
  for (const Case &C : Cases) {
    ASSERT_EQ(Out->ClearScreen(Out), EFI_SUCCESS);
    EXPECT_EQ(Print(C.Text), EFI_SUCCESS);
    EXPECT_EQ(Row(0).substr(0, std::string(C.Row0).size()), C.Row0);
    EXPECT_EQ(Row(0).find_first_not_of(' ', std::string(C.Row0).size()), std::string::npos);
    EXPECT_EQ(Row(1).substr(0, std::string(C.Row1).size()), C.Row1);
    EXPECT_EQ(Out->Mode->CursorColumn, C.Column);
    EXPECT_EQ(Out->Mode->CursorRow, C.RowIndex);
  }
}

TEST_F(TextConsoleTest, WrapsAtTheRightEdge) {
  Print(std::u16string(80, u'a'));
  EXPECT_EQ(Out->Mode->CursorColumn, 0);
  EXPECT_EQ(Out->Mode->CursorRow, 1);
  Print(u"bcdef");
  EXPECT_EQ(Row(0), std::string(80, 'a'));
  EXPECT_EQ(Row(1).substr(0, 6), "bcdef ");
  EXPECT_EQ(Out->Mode->CursorColumn, 5);
  EXPECT_EQ(Out->Mode->CursorRow, 1);
}

TEST_F(TextConsoleTest, ScrollsAtTheBottomInCellsAndPixels) {
  Out->EnableCursor(Out, FALSE);
  for (int I = 0; I < 25; I++) Print(std::u16string(1, char16_t(u'A' + I)) + (I < 24 ? u"\r\n" : u""));
  EXPECT_EQ(Row(24)[0], 'Y');
  ASSERT_TRUE(CellShows(0, 1, *host::FindConsoleGlyph(u'B'), 0x07));
  ASSERT_EQ(Out->SetAttribute(Out, EFI_TEXT_ATTR(EFI_WHITE, EFI_RED)), EFI_SUCCESS);
  Print(u"\r\n");
  EXPECT_EQ(Row(0)[0], 'B');
  EXPECT_EQ(Row(23)[0], 'Y');
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(host::TextGrid()[24 * 80].Attr, 0x4F);  // the new row takes the attribute in force
  EXPECT_EQ(Out->Mode->CursorRow, 24);
  EXPECT_TRUE(CellShows(0, 0, *host::FindConsoleGlyph(u'B'), 0x07));
  EXPECT_TRUE(CellShows(0, 23, *host::FindConsoleGlyph(u'Y'), 0x07));
  EXPECT_TRUE(CellShows(0, 24, *host::FindConsoleGlyph(u' '), 0x4F));
  // Writing the bottom-right cell scrolls as well.
  Out->SetCursorPosition(Out, 79, 24);
  Print(u"z");
  EXPECT_EQ(Row(23)[79], 'z');
  EXPECT_EQ(Out->Mode->CursorRow, 24);
  EXPECT_EQ(Out->Mode->CursorColumn, 0);
}

TEST_F(TextConsoleTest, DrawsAKnownGlyphAtAKnownPlace) {
  host::SelectConsoleFont("");  // the built-in glyphs, whatever the system has
  Out->EnableCursor(Out, FALSE);
  Out->SetCursorPosition(Out, 10, 3);
  Out->SetAttribute(Out, EFI_TEXT_ATTR(EFI_LIGHTGREEN, EFI_MAGENTA));
  Print(u"A");
  uint32_t X = 0, Y = 0;
  host::TextCellOrigin(10, 3, &X, &Y);
  EXPECT_EQ(X, 80u + 80u);  // the 640 x 475 text area is centred in 800 x 600
  EXPECT_EQ(Y, 62u + 57u);
  const uint32_t Fg = 0x55FF55, Bg = 0xAA00AA;
  // The built-in 'A': its apex pixel on the fourth glyph row (one pad row above the file's rows).
  EXPECT_EQ(Pixel(X + 3, Y + 4), Fg);
  EXPECT_EQ(Pixel(X + 2, Y + 4), Bg);
  EXPECT_EQ(Pixel(X + 1, Y + 9), Fg);  // the crossbar
  EXPECT_EQ(Pixel(X + 5, Y + 9), Fg);
  EXPECT_EQ(Pixel(X + 0, Y + 0), Bg);
  EXPECT_EQ(Pixel(X + 7, Y + 18), Bg);
  EXPECT_TRUE(CellShows(10, 3, *host::BuiltinGlyph(u'A'), 0x5A));
  // Neighbouring cells keep the cleared background.
  EXPECT_EQ(Pixel(X - 1, Y), 0u);
  EXPECT_EQ(Pixel(X + 8, Y), 0u);
}

TEST_F(TextConsoleTest, FullBlockAndBoxDrawingJoin) {
  Out->EnableCursor(Out, FALSE);
  ASSERT_EQ(Print(u"\u250C\u2500\u2510\r\n\u2502\u2588\u2502\r\n\u2514\u2500\u2518"), EFI_SUCCESS);
  EXPECT_EQ(Row(0).substr(0, 9), "\u250C\u2500\u2510");
  EXPECT_EQ(Row(1).substr(0, 9), "\u2502\u2588\u2502");
  for (char16_t Ch : {u'\u250C', u'\u2500', u'\u2510'}) EXPECT_NE(host::FindConsoleGlyph(Ch), nullptr);
  uint32_t X = 0, Y = 0;
  host::TextCellOrigin(0, 0, &X, &Y);
  const uint32_t Grey = host::TextColourPixel(EFI_LIGHTGRAY);
  // The left edge runs unbroken from the corner's centre to the lower corner's centre.
  for (uint32_t Dy = 9; Dy < 19 + 19 + 10; Dy++) EXPECT_EQ(Pixel(X + 3, Y + Dy), Grey) << Dy;
  EXPECT_EQ(Pixel(X + 3, Y + 8), 0u);  // nothing above the top-left corner
  // The top edge runs unbroken across the three cells' centre row.
  for (uint32_t Dx = 3; Dx < 8 + 8 + 4; Dx++) EXPECT_EQ(Pixel(X + Dx, Y + 9), Grey) << Dx;
  // The full block fills its cell.
  for (uint32_t Dy = 0; Dy < 19; Dy++)
    for (uint32_t Dx = 0; Dx < 8; Dx++) ASSERT_EQ(Pixel(X + 8 + Dx, Y + 19 + Dy), Grey);
}

TEST_F(TextConsoleTest, UnknownCharactersDrawTheReplacementAndWarn) {
  Out->EnableCursor(Out, FALSE);
  EXPECT_EQ(Print(u"a\u0001b\uE000"), EFI_WARN_UNKNOWN_GLYPH);
  std::vector<host::TextCell> Grid = host::TextGrid();
  EXPECT_EQ(Grid[0].Ch, u'a');
  EXPECT_EQ(Grid[1].Ch, u'\uFFFD');
  EXPECT_EQ(Grid[2].Ch, u'b');
  EXPECT_EQ(Grid[3].Ch, u'\uFFFD');
  EXPECT_EQ(Out->Mode->CursorColumn, 4);
  EXPECT_TRUE(CellShows(1, 0, host::ReplacementGlyph(), 0x07));
  EXPECT_EQ(Out->TestString(Out, const_cast<CHAR16 *>(u"ok\r\n\b")), EFI_SUCCESS);
  EXPECT_EQ(Out->TestString(Out, const_cast<CHAR16 *>(u"no\uE000")), EFI_UNSUPPORTED);
  EXPECT_EQ(Out->TestString(Out, const_cast<CHAR16 *>(u"\u2554\u2550\u2557\u2191\u25B2")), EFI_SUCCESS);
}

TEST_F(TextConsoleTest, SetCursorPositionStaysInsideTheMode) {
  struct Case {
    UINTN Column, Row;
    EFI_STATUS Status;
  } Cases[] = {{79, 24, EFI_SUCCESS}, {80, 0, EFI_UNSUPPORTED}, {0, 25, EFI_UNSUPPORTED},
               {~UINTN(0), 0, EFI_UNSUPPORTED}, {0, 0, EFI_SUCCESS}, {12, 7, EFI_SUCCESS}};
  INT32 LastColumn = 0, LastRow = 0;
  for (const Case &C : Cases) {
    EXPECT_EQ(Out->SetCursorPosition(Out, C.Column, C.Row), C.Status) << C.Column << "," << C.Row;
    if (C.Status == EFI_SUCCESS) {
      LastColumn = INT32(C.Column);
      LastRow = INT32(C.Row);
    }
    EXPECT_EQ(Out->Mode->CursorColumn, LastColumn);
    EXPECT_EQ(Out->Mode->CursorRow, LastRow);
  }
}

TEST_F(TextConsoleTest, SetAttributeTakesSevenBits) {
  EXPECT_EQ(Out->SetAttribute(Out, 0x7F), EFI_SUCCESS);
  EXPECT_EQ(Out->Mode->Attribute, 0x7F);
  EXPECT_EQ(Out->SetAttribute(Out, 0x80), EFI_UNSUPPORTED);
  EXPECT_EQ(Out->SetAttribute(Out, 0x107), EFI_UNSUPPORTED);
  EXPECT_EQ(Out->Mode->Attribute, 0x7F);
}

TEST_F(TextConsoleTest, ClearScreenPaintsTheWholeScreenInTheBackground) {
  Print(u"abc");
  Out->SetAttribute(Out, EFI_TEXT_ATTR(EFI_WHITE, EFI_BLUE));
  ASSERT_EQ(Out->ClearScreen(Out), EFI_SUCCESS);
  EXPECT_EQ(Row(0), std::string(80, ' '));
  EXPECT_EQ(host::TextGrid()[5].Attr, 0x1F);
  EXPECT_EQ(Out->Mode->CursorColumn, 0);
  EXPECT_EQ(Pixel(0, 0), host::TextColourPixel(EFI_BLUE));  // the border round the text area too
  EXPECT_EQ(Pixel(799, 599), host::TextColourPixel(EFI_BLUE));
}

TEST_F(TextConsoleTest, ResetRestoresModeZeroAndGrey) {
  Out->SetMode(Out, 2);
  Out->SetAttribute(Out, 0x1F);
  Print(u"x");
  ASSERT_EQ(Out->Reset(Out, FALSE), EFI_SUCCESS);
  EXPECT_EQ(Out->Mode->Mode, 0);
  EXPECT_EQ(Out->Mode->Attribute, 0x07);
  EXPECT_EQ(host::TextColumns(), 80u);
  EXPECT_EQ(Row(0), std::string(80, ' '));
}

TEST_F(TextConsoleTest, TheCursorIsAnUnderlineThatFollows) {
  Out->SetAttribute(Out, EFI_TEXT_ATTR(EFI_WHITE, EFI_BLACK));
  ASSERT_EQ(Out->ClearScreen(Out), EFI_SUCCESS);
  Print(u"ab");
  uint32_t X = 0, Y = 0;
  host::TextCellOrigin(2, 0, &X, &Y);
  EXPECT_EQ(Pixel(X, Y + 18), 0xFFFFFFu);
  EXPECT_EQ(Pixel(X + 7, Y + 17), 0xFFFFFFu);
  EXPECT_EQ(Pixel(X, Y + 16), 0u);
  ASSERT_EQ(Out->EnableCursor(Out, FALSE), EFI_SUCCESS);
  EXPECT_FALSE(Out->Mode->CursorVisible);
  EXPECT_EQ(Pixel(X, Y + 18), 0u);
  Out->EnableCursor(Out, TRUE);
  Out->SetCursorPosition(Out, 0, 0);
  EXPECT_EQ(Pixel(X, Y + 18), 0u);  // gone from the old place
  EXPECT_TRUE(Out->Mode->CursorVisible);
}

TEST_F(TextConsoleTest, CallLogRecordsEveryCall) {
  host::ClearTextCallLog();
  EXPECT_TRUE(host::TextCallLog().empty());
  Out->SetAttribute(Out, 0x1F);
  Out->SetCursorPosition(Out, 3, 4);
  Print(u"hey");
  Out->SetCursorPosition(Out, 99, 4);
  Out->EnableCursor(Out, FALSE);
  Out->ClearScreen(Out);
  const std::vector<host::TextCall> &Log = host::TextCallLog();
  ASSERT_EQ(Log.size(), 6u);
  EXPECT_EQ(Log[0].Kind, host::TextCallKind::SetAttribute);
  EXPECT_EQ(Log[0].Arg0, 0x1Fu);
  EXPECT_EQ(Log[1].Kind, host::TextCallKind::SetCursorPosition);
  EXPECT_EQ(Log[1].Arg0, 3u);
  EXPECT_EQ(Log[1].Arg1, 4u);
  EXPECT_EQ(Log[2].Kind, host::TextCallKind::OutputString);
  EXPECT_EQ(Log[2].Text, u"hey");
  EXPECT_EQ(Log[2].Status, EFI_SUCCESS);
  EXPECT_EQ(Log[3].Status, EFI_UNSUPPORTED);
  EXPECT_EQ(Log[4].Kind, host::TextCallKind::EnableCursor);
  EXPECT_EQ(Log[4].Arg0, 0u);
  EXPECT_STREQ(host::TextCallKindName(Log[5].Kind), "ClearScreen");
  host::ClearTextCallLog();
  EXPECT_TRUE(host::TextCallLog().empty());
}

TEST_F(TextConsoleTest, TracesTextModeChanges) {
  Out->SetMode(Out, 2);
  std::vector<std::string> Lines = host::TraceLinesOfKind("console");
  ASSERT_FALSE(Lines.empty());
  EXPECT_NE(Lines.back().find("text mode 2 (100x31)"), std::string::npos) << Lines.back();
}

TEST_F(TextConsoleTest, WideGlyphsTakeTwoCells) {
  std::string Path = ::testing::TempDir() + "wide_glyph_test_" + std::to_string(::getpid()) + ".hex";
  std::ofstream(Path) << "4E00:" << std::string(64, 'F') << "\n";
  host::SelectConsoleFont(Path);
  Out->EnableCursor(Out, FALSE);
  ASSERT_EQ(Print(u"a\u4E00b"), EFI_SUCCESS);
  std::vector<host::TextCell> Grid = host::TextGrid();
  EXPECT_EQ(Grid[1].Ch, u'\u4E00');
  EXPECT_EQ(Grid[2].Ch, host::kWideGlyphTail);
  EXPECT_EQ(Grid[3].Ch, u'b');
  EXPECT_EQ(Row(0).substr(0, 5), "a\u4E00b");
  EXPECT_EQ(Out->Mode->CursorColumn, 4);
  EXPECT_TRUE(CellShows(1, 0, *host::FindConsoleGlyph(u'\u4E00'), 0x07));  // 16 pixels across

  // A wide glyph does not straddle the right edge.
  Out->SetCursorPosition(Out, 79, 1);
  Print(u"\u4E00");
  EXPECT_EQ(host::TextGrid()[2 * 80].Ch, u'\u4E00');
  EXPECT_EQ(Out->Mode->CursorColumn, 2);
  EXPECT_EQ(Out->Mode->CursorRow, 2);

  // Overwriting the right half leaves a space in the left half.
  Out->SetCursorPosition(Out, 2, 0);
  Print(u"x");
  Grid = host::TextGrid();
  EXPECT_EQ(Grid[1].Ch, u' ');
  EXPECT_EQ(Grid[2].Ch, u'x');
  EXPECT_TRUE(CellShows(1, 0, *host::FindConsoleGlyph(u' '), 0x07));
  std::remove(Path.c_str());
}

// A driver woken by the console's arrival finds the system table already naming it.
struct ArrivalSeen {
  EFI_SYSTEM_TABLE *St;
  bool Ran = false;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut = nullptr;
  EFI_HANDLE Handle = nullptr;
};

VOID EFIAPI OnConsoleArrival(EFI_EVENT, VOID *Context) {
  auto *P = static_cast<ArrivalSeen *>(Context);
  P->Ran = true;
  P->ConOut = P->St->ConOut;
  P->Handle = P->St->ConsoleOutHandle;
}

TEST(TextConsoleArrival, TheSystemTableIsSetWhenTheNotifyRuns) {
  host::Machine M(host::MachineConfig{});
  ArrivalSeen S{M.SystemTable()};
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(M.BootServices()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnConsoleArrival, &S, &Event), EFI_SUCCESS);
  EFI_GUID Guid = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID;
  VOID *Registration = nullptr;
  ASSERT_EQ(M.BootServices()->RegisterProtocolNotify(&Guid, Event, &Registration), EFI_SUCCESS);
  EFI_HANDLE Handle = host::InstallTextConsole({0});
  ASSERT_NE(Handle, nullptr);
  EXPECT_TRUE(S.Ran);
  EXPECT_EQ(S.ConOut, host::TextConsoleProtocol());
  EXPECT_EQ(S.Handle, Handle);
  host::UninstallTextConsole();
}

// Like a graphics console, the console starts in the widest mode the display fits.
TEST(TextConsoleStart, StartsInTheWidestModeThatFits) {
  struct Case {
    uint32_t GopMode;
    INT32 TextMode;
  } Cases[] = {{0, 0}, {1, 2}, {3, 2}, {5, 2}};
  for (const Case &C : Cases) {
    host::Machine M(host::MachineConfig{});
    host::DisplayConfig Config;
    Config.InitialMode = C.GopMode;
    ASSERT_NE(host::InstallDisplay(Config), nullptr);
    ASSERT_NE(host::InstallTextConsole(), nullptr);
    EXPECT_EQ(M.SystemTable()->ConOut->Mode->Mode, C.TextMode) << "graphics mode " << C.GopMode;
    host::UninstallTextConsole();
    host::UninstallDisplay();
  }
  // A mode the display cannot show is refused at install.
  host::Machine M(host::MachineConfig{});
  host::DisplayConfig Config;
  Config.InitialMode = 0;
  ASSERT_NE(host::InstallDisplay(Config), nullptr);
  EXPECT_EQ(host::InstallTextConsole({2}), nullptr);
  EXPECT_EQ(M.SystemTable()->ConOut, nullptr);
  host::UninstallDisplay();
}

// Without a display the console keeps its grid, and every mode is there.
TEST(TextConsoleHeadless, KeepsTheGridWithoutADisplay) {
  host::Machine M(host::MachineConfig{});
  ASSERT_NE(host::InstallTextConsole({2}), nullptr);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = M.SystemTable()->ConOut;
  UINTN Columns = 0, Rows = 0;
  EXPECT_EQ(Out->QueryMode(Out, 1, &Columns, &Rows), EFI_SUCCESS);
  EXPECT_EQ(host::TextColumns(), 100u);
  Out->OutputString(Out, const_cast<CHAR16 *>(u"headless"));
  EXPECT_EQ(host::TextRowUtf8(0).substr(0, 8), "headless");
  EXPECT_EQ(host::UninstallTextConsole(), EFI_SUCCESS);
}

}  // namespace
