/*
 * Checks the pair of screen buffers behind the text screen: Live holds what should be shown,
 * Shadow is compared with it so that a flush writes only the cells that differ. Changes to Live
 * reach the console only through a range of dirty rows, so a test that writes cells directly marks
 * the rows before it flushes. Saving returns a copy with a signature of its own, and restoring
 * takes only such a copy, frees it and writes the whole screen again. The last test covers the
 * character widths used to fit text into columns.
 */
#include "TextUiFixture.h"

namespace {

using ScreenBufferTest = TextUiTest;

TEST_F(ScreenBufferTest, AllocateGivesAZeroShadowAndAClearedLiveBuffer) {
  ASSERT_EQ(AllocateScreenBuffers(0x1F), EFI_SUCCESS);
  const SCREEN_BUFFER *Live = gTextScreen.Live, *Shadow = gTextScreen.Shadow;
  ASSERT_NE(Live, nullptr);
  ASSERT_NE(Shadow, nullptr);
  EXPECT_EQ(Live->Signature, SCREEN_BUFFER_LIVE_SIGNATURE);
  // Live starts with spaces and Shadow with zeros, so no cell of the two matches and the first
  // flush of a row has to write all of it.
  for (UINTN I = 0; I < SCREEN_CELL_COUNT; I++) {
    ASSERT_EQ(Live->Cell[I], u' ');
    ASSERT_EQ(Live->Attribute[I], 0x1F);
    ASSERT_EQ(Shadow->Cell[I], 0);
    ASSERT_EQ(Shadow->Attribute[I], 0);
  }
  EXPECT_EQ(gTextScreen.DirtyFirstRow, SCREEN_ROW_NONE);
  EXPECT_EQ(gTextScreen.ScreenColumns, 100);
  EXPECT_EQ(gTextScreen.ScreenRows, 31);
  // Allocating again replaces the pair without leaking it.
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  ASSERT_EQ(AllocateScreenBuffers(EFI_LIGHTGRAY), EFI_SUCCESS);
  // The same number of blocks as before, so the old pair was freed.
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks);
}

TEST_F(ScreenBufferTest, AllocationFailureKeepsNoBuffer) {
  // There is one allocation for each buffer. When the second fails, the first one must not be left
  // behind in gTextScreen.
  for (uint64_t Nth : {1, 2}) {
    host::PoolFailNthAllocation(Nth);
    EXPECT_EQ(AllocateScreenBuffers(EFI_LIGHTGRAY), EFI_OUT_OF_RESOURCES) << Nth;
    EXPECT_EQ(gTextScreen.Live, nullptr);
    EXPECT_EQ(gTextScreen.Shadow, nullptr);
  }
  // Without buffers everything is a harmless no-op.
  InstallConsole();
  ClearScreenBuffer(7);
  MarkScreenRowsDirty(0, 30);
  FlushScreenBuffer();
  EXPECT_EQ(SaveScreenBuffer(), nullptr);
  EXPECT_TRUE(Calls(host::TextCallKind::OutputString).empty());
}

TEST_F(ScreenBufferTest, ClearScreenClearsTheConsoleAndMarksEveryRowButKeepsTheShadow) {
  InstallConsole();
  AllocateBuffers();
  // The two buffers get different marks in the same cell, to tell which of them the clear touches.
  gTextScreen.Live->Cell[5] = u'x';
  gTextScreen.Shadow->Cell[5] = u'y';
  ClearScreen();
  EXPECT_EQ(gTextScreen.Live->Cell[5], u' ');
  EXPECT_EQ(gTextScreen.Shadow->Cell[5], u'y');
  EXPECT_EQ(gTextScreen.DirtyFirstRow, 0);
  EXPECT_EQ(gTextScreen.DirtyLastRow, 30);
  const auto &Log = host::TextCallLog();
  // The order matters: a console clears to the attribute currently set, so the attribute has to
  // come before the clear.
  ASSERT_EQ(Log.size(), 3u);
  EXPECT_EQ(Log[0].Kind, host::TextCallKind::EnableCursor);
  EXPECT_EQ(Log[0].Arg0, 0u);
  EXPECT_EQ(Log[1].Kind, host::TextCallKind::SetAttribute);
  EXPECT_EQ(Log[1].Arg0, 7u);
  EXPECT_EQ(Log[2].Kind, host::TextCallKind::ClearScreen);
}

TEST_F(ScreenBufferTest, MarkScreenRowsDirtyOnlyWidensTheRange) {
  // The steps build on each other. Marking 20 to 25 after 3 to 12 gives 3 to 25, with the unmarked
  // rows between them included, since only one range is kept.
  struct {
    UINTN First, Last;
    UINT16 WantFirst, WantLast;
  } Steps[] = {{10, 12, 10, 12}, {11, 11, 10, 12}, {3, 5, 3, 12}, {20, 25, 3, 25}, {0, 0, 0, 25}};
  for (const auto &S : Steps) {
    MarkScreenRowsDirty(S.First, S.Last);
    EXPECT_EQ(gTextScreen.DirtyFirstRow, S.WantFirst);
    EXPECT_EQ(gTextScreen.DirtyLastRow, S.WantLast);
  }
}

TEST_F(ScreenBufferTest, SaveAndRestoreRoundTripAndRewriteTheWholeScreen) {
  InstallConsole();
  AllocateBuffers();
  gTextScreen.Live->Cell[0] = u'A';
  gTextScreen.Live->Attribute[0] = 0x1E;
  // Cells written directly are not tracked, so without this the flush would have no rows to look
  // at.
  MarkScreenRowsDirty(0, 30);
  FlushScreenBuffer();
  SCREEN_BUFFER *Saved = SaveScreenBuffer();
  ASSERT_NE(Saved, nullptr);
  EXPECT_EQ(Saved->Signature, SCREEN_BUFFER_SAVED_SIGNATURE);
  EXPECT_EQ(gTextScreen.Live->Signature, SCREEN_BUFFER_LIVE_SIGNATURE);

  // Wipes the live buffer, so that the A found below can only come from the saved copy.
  ClearScreenBuffer(7);
  host::ClearTextCallLog();
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  RestoreScreenBuffer(Saved);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks - 1);  // the saved copy is freed
  EXPECT_EQ(gTextScreen.Live->Signature, SCREEN_BUFFER_LIVE_SIGNATURE);
  EXPECT_EQ(gTextScreen.Live->Cell[0], u'A');
  EXPECT_EQ(gTextScreen.DirtyFirstRow, SCREEN_ROW_NONE);
  // Every cell counted as changed, so every row was written again.
  EXPECT_EQ(CharactersWritten(), 31u * 100u - 1u);
  EXPECT_EQ(host::TextRowUtf8(0).substr(0, 1), "A");
  // The attributes are read as two hex digits per cell.
  EXPECT_EQ(host::TextRowAttributes(0).substr(0, 2), "1E");
}

TEST_F(ScreenBufferTest, RestoreIgnoresNullAndUnsavedBuffers) {
  InstallConsole();
  AllocateBuffers();
  RestoreScreenBuffer(nullptr);
  SCREEN_BUFFER *NotSaved = SaveScreenBuffer();
  ASSERT_NE(NotSaved, nullptr);
  // With the live signature the copy no longer counts as a saved one. The restore must then
  // neither use it nor free it.
  NotSaved->Signature = SCREEN_BUFFER_LIVE_SIGNATURE;
  NotSaved->Cell[0] = u'Z';
  RestoreScreenBuffer(NotSaved);
  EXPECT_EQ(gTextScreen.Live->Cell[0], u' ');
  EXPECT_TRUE(host::TextCallLog().empty());
  FreePool(NotSaved);  // still the caller's
}

TEST_F(ScreenBufferTest, WideGlyphsAndTextFitLength) {
  EXPECT_FALSE(IsWideGlyph(u'A'));
  EXPECT_TRUE(IsWideGlyph(u'中'));
  // The terminator takes up no cells.
  EXPECT_EQ(CharacterCells(0), 0u);
  // Want counts characters, not columns, and a wide character is never split. In 3 columns the a
  // and b use two, and the next character needs two more, so 2 fit; with 4 columns it fits as
  // well, which makes 3.
  struct {
    const char16_t *Text;
    UINTN Columns;
    UINT16 Want;
  } Cases[] = {
      {u"abcdef", 4, 4}, {u"abc", 10, 3}, {u"", 5, 0},     {u"ab中文", 3, 2},
      {u"ab中文", 4, 3}, {u"中", 1, 0},   {u"abc", 0, 0},  {u"a中b", 3, 2},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(TextFitLength(C.Text, C.Columns), C.Want) << host::Utf16ToUtf8(C.Text) << " in " << C.Columns;
  EXPECT_EQ(TextFitLength(nullptr, 5), 0);
}

}  // namespace
