/*
 * Checks how POST messages are stored in the live screen buffer, wrapped and scrolled within their
 * area, and later shown on the console below a logo. PrintPostMessage writes at the cursor kept in
 * gPostMessage, and the text stays in the buffer until a redraw sets PostScreenShown; from then on
 * each message also goes straight to the console. The tests therefore print first, then redraw,
 * then look at the buffer, the cursor and the console. PostMessageTest covers the message area
 * itself, and PostScreenTest adds a console and a hook table for the redraw of the whole screen.
 */
#include <string>

#include "LogoImageOracle.h"
#include "TextUiFixture.h"
#include "textui/Console.h"
#include "textui/TextDraw.h"

namespace {

class PostMessageTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    AllocateBuffers();
  }
  // TRUE ends the line after the text, FALSE in AtCursor leaves the cursor right behind it. Both
  // helpers check the status, so a failing print shows up in whichever test made it.
  static void Line(const char16_t *Text) { EXPECT_EQ(PrintPostMessage(Text, TRUE), EFI_SUCCESS); }
  // Each byte becomes one UTF-16 unit, so this overload is only right for ASCII text.
  static void Line(const std::string &Text) {
    std::u16string U(Text.begin(), Text.end());
    Line(U.c_str());
  }
  static void AtCursor(const char16_t *Text) { EXPECT_EQ(PrintPostMessage(Text, FALSE), EFI_SUCCESS); }
  // The area as the driver-initialisation hook leaves it.
  static void DriverInitArea() {
    // The bottom is the last row that belongs to the area, while the right limit is one past the
    // last column: rows 0 to 24 and columns 0 to 79.
    gPostMessage.PostMessageBottom = 24;
    gPostMessage.PostMessageRight = 80;
  }
  // Reads the live buffer, not the console. Trailing spaces are cut so that short texts compare
  // exactly and a blank row gives an empty string.
  static std::string Text(UINTN Row) {
    std::string R = LiveRow(Row);
    while (!R.empty() && R.back() == ' ') R.pop_back();
    return R;
  }
};

TEST_F(PostMessageTest, MessagesAtTheCursorGoSideBySideAndALineEndsThem) {
  AtCursor(u"ab");
  AtCursor(u"cd");
  Line(u"ef");
  Line(u"next");
  EXPECT_EQ(Text(0), "abcdef");
  EXPECT_EQ(Text(1), "next");
  EXPECT_EQ(gPostMessage.PostCursorRow, 2);
  EXPECT_EQ(gPostMessage.PostCursorColumn, 0);
}

TEST_F(PostMessageTest, LineBreaksInsideAMessage) {
  // The J is written over the h, and the rest of the word stays.
  Line(u"hello\rJ");  // a lone CR returns to the start of the same row
  Line(u"a\r\nb\nc");
  EXPECT_EQ(Text(0), "Jello");
  EXPECT_EQ(Text(1), "a");
  EXPECT_EQ(Text(2), "b");
  EXPECT_EQ(Text(3), "c");
  // One row for the first message and three for the second make 4.
  EXPECT_EQ(gPostMessage.PostCursorRow, 4);
  AtCursor(u"x\ny");
  EXPECT_EQ(Text(4), "x");
  EXPECT_EQ(Text(5), "y");
  // Without a final line end the cursor stays behind the y, at row 5, column 1.
  EXPECT_EQ(gPostMessage.PostCursorRow, 5);
  EXPECT_EQ(gPostMessage.PostCursorColumn, 1);
}

TEST_F(PostMessageTest, TheAreaScrollsAndTheOldestLinesGo) {
  DriverInitArea();
  DrawText(90, 10, u"keep", 0x07);  // outside the area's columns
  for (int I = 0; I < 30; I++) Line("line " + std::to_string(I));
  EXPECT_EQ(Text(0).substr(0, 7), "line 5");
  EXPECT_EQ(Text(24).substr(0, 7), "line 29");
  EXPECT_EQ(LiveText(10, 90, 4), "keep");
  // The cursor rests one row past the area. The scroll waits until the next message needs a row,
  // which keeps the last line on row 24 until then.
  EXPECT_EQ(gPostMessage.PostCursorRow, 25);
  // Scrolling leaves the last row's colours as they were.
  gTextScreen.Live->Attribute[24 * 100] = 0x4E;
  ScrollPostMessageArea();
  EXPECT_EQ(Text(24), "");
  EXPECT_EQ(LiveAttr(24, 0), 0x4E);
  EXPECT_EQ(Text(23).substr(0, 7), "line 29");
}

TEST_F(PostMessageTest, LinesPastTheLastRowScrollWithinTheScreen) {
  // The start area reaches row 31, one row past the screen.
  for (int I = 0; I < 40; I++) Line("line " + std::to_string(I));
  EXPECT_EQ(Text(30), "line 39");
  EXPECT_EQ(Text(0), "line 9");
  EXPECT_EQ(gPostMessage.PostCursorRow, 31);
}

TEST_F(PostMessageTest, AMessageTooLongForItsRowWrapsOntoTheNext) {
  DriverInitArea();
  // With the right limit at 80, 120 characters fill one row and leave 40 for the next.
  Line(std::string(120, 'x'));
  EXPECT_EQ(Text(0), std::string(80, 'x'));
  EXPECT_EQ(Text(1), std::string(40, 'x'));
  EXPECT_EQ(gPostMessage.PostCursorRow, 2);
  // At the cursor the whole row is the limit.
  AtCursor(std::u16string(130, u'y').c_str());
  // The same area, yet the break comes at 100 and not at 80: 130 characters split into 100 and 30.
  EXPECT_EQ(Text(2), std::string(100, 'y'));
  EXPECT_EQ(Text(3), std::string(30, 'y'));
  // Wide characters wrap by their cells.
  gPostMessage.PostCursorRow = 10;
  gPostMessage.PostCursorColumn = 0;
  // 45 characters of two cells need 90 cells. Row 10 holds 40 of them in its 80 columns, and the
  // other five cover columns 0 to 9 of row 11, so column 10 is still blank.
  std::u16string Wide(45, u'中');
  Line(Wide.c_str());
  EXPECT_EQ(LiveText(11, 0, 1), "中");
  EXPECT_EQ(LiveText(11, 10, 1), " ");
  EXPECT_EQ(gPostMessage.PostCursorRow, 12);
}

TEST_F(PostMessageTest, AtTheCursorBelowTheAreaScrollsBackIntoIt) {
  DriverInitArea();
  gPostMessage.PostCursorRow = 24;
  // The line break moves the cursor from row 24 to 25, which is outside the area. The area scrolls
  // by one, so the a goes up to row 23 and the b is written on row 24.
  AtCursor(u"a\nb");
  EXPECT_EQ(gPostMessage.PostCursorRow, 24);
  EXPECT_EQ(gPostMessage.PostCursorColumn, 1);
  EXPECT_EQ(Text(23), "a");
}

TEST_F(PostMessageTest, StoredMessagesMoveBelowTheLogoWhenTheScreenIsShown) {
  InstallConsole();
  for (int I = 0; I < 5; I++) Line("boot " + std::to_string(I));
  EXPECT_TRUE(host::TextCallLog().empty());  // nothing is shown while the logo is up
  // The argument is the number of rows the logo takes. The five stored lines move from rows 0 to 4
  // down to rows 3 to 7, and the cursor follows to row 8.
  RedrawPostMessageArea(3);
  EXPECT_TRUE(gPostMessage.PostScreenShown);
  EXPECT_EQ(gPostMessage.PostMessageTop, 3);
  EXPECT_EQ(gPostMessage.PostCursorRow, 8);
  for (UINTN R = 0; R < 3; R++) EXPECT_EQ(Text(R), "") << R;
  EXPECT_EQ(Text(3), "boot 0");
  EXPECT_EQ(Text(7), "boot 4");
  EXPECT_EQ(host::TextRowUtf8(3).substr(0, 6), "boot 0");
  EXPECT_EQ(host::TextRowUtf8(0), std::string(100, ' '));
  // From now on each message is on the console at once, below the logo.
  host::ClearTextCallLog();
  Line(u"later");
  EXPECT_EQ(host::TextRowUtf8(8).substr(0, 5), "later");
  // The log was emptied after the redraw, so the one string in it belongs to the new message; the
  // rows already shown are not sent again.
  ASSERT_EQ(Strings().size(), 1u);
  EXPECT_EQ(Strings()[0].substr(0, 5), "later");
}

TEST_F(PostMessageTest, TheOldestStoredMessagesAreDroppedWhenTheyDoNotFit) {
  for (int I = 0; I < 28; I++) Line("boot " + std::to_string(I));
  // Below a logo of 10 rows there is room for 21 lines, rows 10 to 30. Of the 28 stored ones the
  // first seven go, and boot 7 becomes the top line.
  RedrawPostMessageArea(10);
  EXPECT_EQ(gPostMessage.PostMessageTop, 10);
  EXPECT_EQ(gPostMessage.PostCursorRow, 31);
  EXPECT_EQ(Text(10), "boot 7");
  EXPECT_EQ(Text(30), "boot 27");
  for (UINTN R = 0; R < 10; R++) EXPECT_EQ(Text(R), "") << R;
  // The area's limits are clipped to the screen.
  EXPECT_EQ(gPostMessage.PostMessageBottom, 31);
  EXPECT_EQ(gPostMessage.PostMessageRight, 100);
  // A second call places nothing again; it only flushes.
  RedrawPostMessageArea(2);
  EXPECT_EQ(gPostMessage.PostMessageTop, 10);
}

TEST_F(PostMessageTest, ALogoAsTallAsTheScreenLeavesTheMessageAreaEmpty) {
  // Exactly the screen's height, somewhat more and far more: the top of the area is held at 31 in
  // each case and not taken past the screen.
  for (UINTN LogoRows : {31u, 40u, 1000u}) {
    // Messages are placed only by the first redraw, so each height needs fresh state.
    TextUiTest::ResetState();
    AllocateBuffers();
    for (int I = 0; I < 5; I++) Line("boot " + std::to_string(I));
    RedrawPostMessageArea(LogoRows);
    EXPECT_EQ(gPostMessage.PostMessageTop, 31) << LogoRows;
    // Cursor and top are equal, both one past the last row: the area has no rows at all.
    EXPECT_EQ(gPostMessage.PostCursorRow, 31) << LogoRows;
    for (UINTN R = 0; R < 31; R++) EXPECT_EQ(Text(R), "") << R;
    // New messages have nowhere to go and are not drawn over the logo.
    Line(u"hidden");
    AtCursor(u"hidden");
    for (UINTN R = 0; R < 31; R++) EXPECT_EQ(Text(R), "") << R;
  }
}

TEST_F(PostMessageTest, RepackMovesTheStoredRowsToTheNarrowerStride) {
  Line(u"first");
  // Repacking cuts a row, it does not wrap it again: 80 of the 95 characters stay, and the third
  // line keeps row 2.
  Line(std::string(95, 'w'));
  Line(u"third");
  // Called while ScreenColumns still holds the old width, which is the stride the rows are stored
  // with. Setting the new width first would make the call do nothing, as the one for 90 columns
  // below shows.
  RepackScreenRows(80);
  gTextScreen.ScreenColumns = 80;
  EXPECT_EQ(Text(0), "first");
  EXPECT_EQ(Text(1), std::string(80, 'w'));
  EXPECT_EQ(Text(2), "third");
  // What the old stride held past the new rows is blank.
  for (UINTN I = 3 * 80; I < 3 * 100; I++) EXPECT_EQ(gTextScreen.Live->Cell[I], u' ') << I;
  RepackScreenRows(90);  // not narrower than the geometry: nothing
  EXPECT_EQ(Text(1), std::string(80, 'w'));
}

// The firmware volumes' logo of the text POST screen: a BMP 100 x 40.
EFI_GUID gLogoFileAsked;
const oracle::Picture kTextLogo = oracle::MakePicture(100, 40);
// Stands in for the firmware volume reader and follows its ownership rules: it frees the handle
// buffer it is given and returns the image in pool memory, which the caller has to free.
EFI_STATUS EFIAPI FakeReadRawSection(const EFI_GUID *File, VOID **Buffer, UINTN *Size, UINTN, EFI_HANDLE *Handles) {
  // Kept so that the test can check which file was asked for.
  gLogoFileAsked = *File;
  FreePool(Handles);
  std::vector<uint8_t> Bmp = oracle::MakeBmp(kTextLogo, 24);
  *Buffer = AllocateCopyPool(Bmp.size(), Bmp.data());
  *Size = Bmp.size();
  return EFI_SUCCESS;
}

class PostScreenTest : public PostMessageTest {
 protected:
  void SetUp() override {
    PostMessageTest::SetUp();
    InstallConsole();
    SelectHookTable(HookRecorder::Table());
  }
  // A reference into the table of externals, so a test can both set the POST state and read what
  // the redraw made of it.
  static UINT32 &State() { return *gTextUiExternals.PostState; }
};

TEST_F(PostScreenTest, TheRedrawSetsTheTextStateButKeepsABootLaunch) {
  // States 0, 3 and 5 become 1 and the screen is shown. States 6 and 7 stay as they are, and the
  // message screen is not shown.
  struct {
    UINT32 Before, After;
    bool Shown;
  } Cases[] = {{0, 1, true}, {3, 1, true}, {5, 1, true}, {7, 7, false}, {6, 6, false}};
  for (const auto &C : Cases) {
    // A case that shows the screen leaves this set, which would hide what the next case does.
    gPostMessage.PostScreenShown = FALSE;
    State() = C.Before;
    RedrawPostScreen();
    EXPECT_EQ(State(), C.After) << C.Before;
    EXPECT_EQ(gPostMessage.PostScreenShown != FALSE, C.Shown) << C.Before;
  }
  // Without a console there is nothing to redraw.
  Machine->SystemTable()->ConOut = nullptr;
  // State 3 would become 1 if the redraw did anything, as in the table above.
  State() = 3;
  RedrawPostScreen();
  EXPECT_EQ(State(), 3u);
}

TEST_F(PostScreenTest, TheTextLogoIsDrawnAtTheTextAreaCornerAndTheMessagesGoBelowIt) {
  gTextUiExternals.ReadRawSectionFromFvs = FakeReadRawSection;
  LocateGraphicsOutput();
  Line(u"stored");
  // Counted after the message is stored, so a difference can only come from the redraw, which has
  // the image and the handle buffer to account for.
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  RedrawPostScreen();
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks);  // the logo image is freed
  const EFI_GUID Logo = TEXT_POST_LOGO_FILE_GUID;
  EXPECT_EQ(gLogoFileAsked, Logo);
  // At ((800 - 100 x 8) / 2, (600 - 31 x 19) / 2).
  host::FrameView F = host::CurrentFrame();
  // The corner works out as x = 0 and y = (600 - 589) / 2 = 5, rounded down, which is the 5 added
  // to Y. The mask drops the byte that holds no colour.
  for (uint32_t Y = 0; Y < 40; Y++)
    for (uint32_t X = 0; X < 100; X++)
      ASSERT_EQ(F.Pixels[(5 + Y) * F.PixelsPerScanLine + X] & 0xFFFFFF, kTextLogo.At(X, Y)) << X << "," << Y;
  // A row is 19 pixels high, so 40 pixels reach into a third row, and the messages must start
  // below it.
  EXPECT_EQ(gPostMessage.PostMessageTop, 3);  // 40 pixels are 3 rows
  EXPECT_EQ(host::TextRowUtf8(3).substr(0, 6), "stored");
  // The console is cleared before the logo, not after it.
  EXPECT_EQ(Calls(host::TextCallKind::ClearScreen).size(), 1u);
  EXPECT_EQ(HookRecorder::Log(), std::vector<std::string>{"screen-shown"});
}

TEST_F(PostScreenTest, WithoutALogoTheMessagesStartAtTheTop) {
  LocateGraphicsOutput();
  Line(u"stored");
  RedrawPostScreen();
  EXPECT_EQ(gPostMessage.PostMessageTop, 0);
  EXPECT_EQ(host::TextRowUtf8(0).substr(0, 6), "stored");
  // One clear more than with a logo, where a clear after drawing would wipe the picture.
  EXPECT_EQ(Calls(host::TextCallKind::ClearScreen).size(), 2u);
}

TEST_F(PostScreenTest, ARedrawShowsTheMessagesAgainAfterClearingTheConsole) {
  RedrawPostScreen();
  Line(u"one");
  Line(u"two");
  EXPECT_EQ(host::TextRowUtf8(1).substr(0, 3), "two");
  // The buffer has not changed since the messages were shown, but the console has been cleared, so
  // the rows have to be sent again in full.
  RedrawPostScreen();
  EXPECT_EQ(host::TextRowUtf8(0).substr(0, 3), "one");
  EXPECT_EQ(host::TextRowUtf8(1).substr(0, 3), "two");
}

TEST_F(PostScreenTest, ALargerConsoleIsSetToTheGeometryOnRedraw) {
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  RedrawPostScreen();
  EXPECT_FALSE(Calls(host::TextCallKind::SetMode).empty());
  host::TextConsoleProtocol()->Mode->Mode = 99;  // the current mode cannot be read
  // A geometry that differs from the fallback, so that the 80 x 24 expected below must have been
  // set by the redraw.
  gTextScreen.ScreenColumns = 100;
  gTextScreen.ScreenRows = 31;
  RedrawPostScreen();
  EXPECT_EQ(gTextScreen.ScreenColumns, 80);
  EXPECT_EQ(gTextScreen.ScreenRows, 24);
}

}  // namespace
