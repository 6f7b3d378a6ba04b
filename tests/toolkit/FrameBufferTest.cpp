// The frame buffer's copies to and from the screen, and the toolkit clock.
#include "ToolkitFixture.h"
#include "core/Clock.h"
#include "core/Pool.h"
#include "toolkit/Clock.h"

namespace {

// Checks the frame buffer's whole-screen read and flush, its copying of separate rectangles, and
// the conversion of counter ticks to milliseconds. Fill paints the screen directly, the frame
// buffer then reads or writes it, and the outcome is taken from Screen for pixels and BltCalls for
// the copies made. Fill also empties that record, so a test counts only the copies that come after
// it.
class FrameBufferTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    Fb = GetFrameBuffer();
    ASSERT_NE(Fb, nullptr);
    ASSERT_EQ(Fb->SetGraphicsOutput(Gop), EFI_SUCCESS);
  }
  void Fill(uint32_t Colour) {
    std::vector<uint32_t> P(1024 * 768, Colour);
    Gop->Blt(Gop, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)P.data(), EfiBltBufferToVideo, 0, 0, 0, 0, 1024, 768, 1024 * 4);
    ClearBlts();
  }
  CFrameBuffer *Fb = nullptr;
};

TEST_F(FrameBufferTest, SetUpTakesTheModeAndClearsTheFrontEndsFields) {
  EXPECT_EQ(Fb->Width, 1024u);
  EXPECT_EQ(Fb->Height, 768u);
  EXPECT_EQ(Fb->TableA[0], -1);
  EXPECT_EQ(Fb->TableB[255], -1);
  EXPECT_EQ(Fb->SetGraphicsOutput(nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(FrameBufferTest, TheScreenIsReadAndWrittenBackWhole) {
  Fill(0x00112233);
  ASSERT_EQ(Fb->ReadScreenToFrameBuffer(), EFI_SUCCESS);
  ASSERT_NE(Fb->Buffer, nullptr);
  // Row 5, column 7. The mask drops the top byte, which is not part of the colour.
  EXPECT_EQ(Fb->Buffer[5 * 1024 + 7] & 0xFFFFFF, 0x112233u);
  // White has to be replaced by the flush for the old colour to show again. This call also removes
  // the read's own copy from the record, leaving one to count.
  Fill(0x00FFFFFF);
  ASSERT_EQ(Fb->FlushFrameBuffer(), EFI_SUCCESS);
  EXPECT_EQ(Screen(7, 5), 0x112233u);
  ASSERT_EQ(BltCalls().size(), 1u);
  EXPECT_EQ(BltCalls()[0].Width, 1024u);
  EXPECT_EQ(BltCalls()[0].Delta, 1024u * 4);
}

TEST_F(FrameBufferTest, AFailedAllocationLeavesNoBufferAndFlushDoesNothing) {
  // The limit is 1 MiB, while the whole screen needs 1024 * 768 * 4 bytes, which is 3 MiB.
  host::PoolFailAllocationsAbove(1 << 20);
  EXPECT_EQ(Fb->ReadScreenToFrameBuffer(), EFI_OUT_OF_RESOURCES);
  host::PoolClearFailures();
  EXPECT_EQ(Fb->Buffer, nullptr);
  EXPECT_EQ(Fb->FlushFrameBuffer(), EFI_SUCCESS);
  EXPECT_TRUE(BltCalls().empty());
}

TEST_F(FrameBufferTest, FlushRectsCopiesEachNonEmptyRectangleCutToBufferAndScreen) {
  Fill(0);
  // A 600 x 400 buffer: smaller than the screen, as a smaller root would be.
  std::vector<uint32_t> Pixels(600 * 400);
  // Each pixel holds its own index, so a value on the screen tells where it came from: (12, 21)
  // must show 21 * 600 + 12 = 12612.
  for (size_t I = 0; I < Pixels.size(); I++) Pixels[I] = 0xFF000000u | uint32_t(I);
  // The values are left, top, right and bottom, with the right and bottom edges outside: 10 to 30
  // is 20 wide.
  const CGfxRect Rects[] = {
      {10, 20, 30, 25},       // inside
      {0, 0, 0, 0},           // empty: no Blt
      {590, 390, 700, 500},   // cut to the buffer
      {-5, -5, 3, 2},         // cut at the origin
      {2000, 0, 2100, 10},    // nothing left
  };
  ASSERT_EQ(Fb->FlushRects(5, Rects, Pixels.data(), 600, 400), EFI_SUCCESS);
  ASSERT_EQ(BltCalls().size(), 3u);
  EXPECT_EQ(BltCalls()[0].X, 10u);
  EXPECT_EQ(BltCalls()[0].Width, 20u);
  EXPECT_EQ(BltCalls()[0].Height, 5u);
  // Rows are 600 pixels apart in the source, not the screen's 1024; a wrong step would slant the
  // picture.
  EXPECT_EQ(BltCalls()[0].Delta, 600u * 4);
  EXPECT_EQ(BltCalls()[1].Width, 10u);
  EXPECT_EQ(BltCalls()[1].Height, 10u);
  EXPECT_EQ(BltCalls()[2].X, 0u);
  EXPECT_EQ(BltCalls()[2].Width, 3u);
  EXPECT_EQ(Screen(12, 21), (21u * 600 + 12) & 0xFFFFFF);
  EXPECT_EQ(Screen(599, 399), (399u * 600 + 599) & 0xFFFFFF);
  // The first pixel to the right of the buffer keeps the black from Fill.
  EXPECT_EQ(Screen(600, 399), 0u);
}

TEST_F(FrameBufferTest, TheClockConvertsCounterTicksToMilliseconds) {
  const UINT64 F = host::kTscHz;
  EXPECT_EQ(TscToMilliseconds(F), 1000u);
  EXPECT_EQ(TscToMilliseconds(0), 0u);
  EXPECT_EQ(TscToMilliseconds(F / 2), 500u);
  EXPECT_EQ(TscToMilliseconds(F * 3 + F / 4), 3250u);
  // Large readings do not overflow the product.
  EXPECT_EQ(TscToMilliseconds(F * 1000000 + F - 1), 1000000u * 1000 + 999);
  UINT64 Before = ToolkitNowMs();
  // Time advances in units of 100 ns, so 10000 of them make a millisecond.
  host::AdvanceTime(250 * 10000);
  EXPECT_EQ(ToolkitNowMs() - Before, 250u);
}

}  // namespace
