// Bitmaps: shapes, caller-owned pixels with a stride, copies.
#include "GfxTestSupport.h"

TEST(GfxBitmap, WrappedPixelsAreWrittenWithTheCallersStride) {
  // A 5 x 3 screen whose rows are 8 pixels apart; the padding must stay untouched.
  const UINT32 Sentinel = 0xDEADBEEF;
  std::vector<UINT32> Buffer(8 * 3 + 1, Sentinel);
  CGfxBitmap *B = CGfxBitmap::CreateWrapping(Buffer.data(), 5, 3, 8 * 4);
  ASSERT_NE(nullptr, B);
  EXPECT_FALSE(B->OwnsPixels());
  CGfxCanvas *C = CGfxCanvas::Create(B);
  ASSERT_NE(nullptr, C);
  C->Clear(0xFF000000);
  CGfxPaint P;
  P.SetColor(0xFF00FF00);
  C->DrawRect(CGfxRect::MakeLTRB(1, 1, 4, 3), P);
  delete C;
  delete B;
  for (int Y = 0; Y < 3; Y++)
    for (int X = 0; X < 8; X++) {
      UINT32 Want = X >= 5 ? Sentinel : (X >= 1 && X < 4 && Y >= 1) ? 0xFF00FF00 : 0xFF000000;
      EXPECT_EQ(Want, Buffer[Y * 8 + X]) << X << "," << Y;
    }
  EXPECT_EQ(Sentinel, Buffer[24]);  // nothing past the last row
}

TEST(GfxBitmap, ShapesThatCannotBeDrawnAreRefused) {
  UINT32 Pixels[16];
  EXPECT_EQ(nullptr, CGfxBitmap::CreateWrapping(nullptr, 4, 4, 16));
  EXPECT_EQ(nullptr, CGfxBitmap::CreateWrapping(Pixels, 4, 4, 12));  // shorter than a row
  EXPECT_EQ(nullptr, CGfxBitmap::CreateWrapping(Pixels, 4, 4, 18));  // not whole pixels
  CGfxBitmap B;
  EXPECT_FALSE(B.SetConfig(GfxConfigARGB8888, -1, 4));
  EXPECT_FALSE(B.SetConfig(GfxConfigARGB8888, kGfxMaxBitmapSide + 1, 1));
  EXPECT_FALSE(B.SetConfig(GfxConfigARGB8888, kGfxMaxBitmapSide, kGfxMaxBitmapSide));  // too many pixels
  EXPECT_FALSE(B.SetConfig(GfxConfigNone, 4, 4));
  EXPECT_TRUE(B.SetConfig(GfxConfigA8, 5, 2));
  EXPECT_EQ(5u, B.RowBytes());
  EXPECT_FALSE(B.ReadyToDraw());
  // A canvas needs an ARGB bitmap with pixels.
  CGfxCanvas C;
  EXPECT_FALSE(C.SetBitmap(&B));
  EXPECT_FALSE(C.IsValid());
}

TEST(GfxBitmap, CopyPixelsFromCopiesAllOrNothing) {
  CGfxBitmap B;
  ASSERT_TRUE(B.SetConfig(GfxConfigARGB8888, 2, 2));
  ASSERT_TRUE(B.AllocPixels());
  const UINT32 Src[4] = {1, 2, 3, 4};
  EXPECT_FALSE(B.CopyPixelsFrom(Src, sizeof(Src) - 1));
  EXPECT_EQ(0u, B.GetPixel(0, 0));
  EXPECT_TRUE(B.CopyPixelsFrom(Src, sizeof(Src)));
  EXPECT_EQ(4u, B.GetPixel(1, 1));
  // A longer source stride skips the source's padding.
  const UINT32 Strided[6] = {7, 8, 0, 9, 10, 0};
  EXPECT_TRUE(B.CopyPixelsFrom(Strided, sizeof(Strided) - 4, 12));
  EXPECT_EQ(9u, B.GetPixel(0, 1));
  CGfxBitmap Copy;
  ASSERT_TRUE(B.CopyTo(&Copy));
  B.EraseColor(0);
  EXPECT_EQ(10u, Copy.GetPixel(1, 1));
  EXPECT_TRUE(Copy.OwnsPixels());
}

TEST(GfxBitmap, EraseStoresPremultipliedAndOutsideReadsZero) {
  CGfxBitmap B;
  ASSERT_TRUE(B.SetConfig(GfxConfigARGB8888, 3, 1));
  ASSERT_TRUE(B.AllocPixels());
  B.EraseColor(0x80FF0000);
  EXPECT_EQ(0x80800000u, B.GetPixel(2, 0));
  EXPECT_EQ(0u, B.GetPixel(3, 0));
  EXPECT_EQ(nullptr, B.GetAddr32(-1, 0));
  B.Reset();
  EXPECT_TRUE(B.IsNull());
  EXPECT_EQ(0, B.Width());
}

// The tests run four pixels at a time and then one at a time: a single
// pixel that breaks the answer is found at every place of a row, in rows
// longer than the stride's used part.
TEST(GfxBitmap, AllPixelsOpaqueAndSameFindEveryPixelThatIsNot) {
  for (int W : {1, 3, 4, 5, 8, 11}) {
    CGfxBitmap B;
    ASSERT_TRUE(B.SetConfig(GfxConfigARGB8888, W, 3, (UINT32)(W + 2) * 4));
    ASSERT_TRUE(B.AllocPixels());
    for (int Y = 0; Y < 3; Y++)
      for (int X = 0; X < W + 2; X++) ((UINT32 *)B.GetPixels())[Y * (W + 2) + X] = X < W ? 0xFF102030u : 0;
    BOOLEAN One = FALSE;
    EXPECT_TRUE(B.AllPixelsOpaque(&One)) << W;
    EXPECT_TRUE(One) << W;
    EXPECT_TRUE(B.AllPixelsSame()) << W;
    for (int Y = 0; Y < 3; Y++)
      for (int X = 0; X < W; X++) {
        SCOPED_TRACE("width " + std::to_string(W) + ", pixel " + std::to_string(X) + ", " + std::to_string(Y));
        UINT32 *P = B.GetAddr32(X, Y);
        *P = 0xFE102030u;
        EXPECT_FALSE(B.AllPixelsOpaque(&One));
        EXPECT_FALSE(B.AllPixelsSame());
        *P = 0xFF102031u;
        EXPECT_TRUE(B.AllPixelsOpaque(&One));
        EXPECT_FALSE(One);
        EXPECT_FALSE(B.AllPixelsSame());
        *P = 0xFF102030u;
      }
  }
}
