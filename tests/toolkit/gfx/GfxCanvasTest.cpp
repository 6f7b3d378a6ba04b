// Canvas drawing where nothing is smoothed: exact pixels.
#include "GfxTestSupport.h"

namespace {

const UINT32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

CGfxPaint Solid(UINT32 Color, BOOLEAN AntiAlias = FALSE) {
  CGfxPaint P;
  P.SetColor(Color);
  P.SetAntiAlias(AntiAlias);
  return P;
}

// Sets no stroke width: the default one is drawn as a line one pixel thick. Tests that need a
// thick line call SetStrokeWidth on the returned paint.
CGfxPaint Hairline(UINT32 Color, BOOLEAN AntiAlias = FALSE) {
  CGfxPaint P = Solid(Color, AntiAlias);
  P.SetStyle(GfxStyleStroke);
  return P;
}

}  // namespace

// Edges on whole pixels leave no partly covered pixels, so smoothing must not change the result.
TEST(GfxCanvas, FillOnIntegerBoundsIsExactWithAndWithoutSmoothing) {
  for (BOOLEAN AntiAlias : {FALSE, TRUE}) {
    TestSurface S(12, 10);
    S.Canvas.DrawRect(CGfxRect::MakeLTRB(2, 3, 9, 7), Solid(kRed, AntiAlias));
    EXPECT_TRUE(S.ExactlyRect({2, 3, 9, 7}, kRed, 0)) << "anti-alias " << (int)AntiAlias;
  }
}

TEST(GfxCanvas, UnsmoothedFillCoversPixelCentresInside) {
  struct Case {
    CGfxRect R;
    CGfxIRect Pixels;
  } Cases[] = {
      {{1.4f, 1.6f, 4.5f, 3.49f}, {1, 2, 5, 3}},
      {{0.51f, 0.49f, 1.49f, 2.5f}, {1, 0, 1, 3}},  // no column centre inside: nothing
      {{-3, -3, 2.2f, 1.8f}, {0, 0, 2, 2}},
      {{5, 4, 2, 1}, {2, 1, 5, 4}},  // edges given in the wrong order
  };
  for (const Case &C : Cases) {
    TestSurface S(8, 8);
    S.Canvas.DrawRect(C.R, Solid(kRed));
    EXPECT_TRUE(S.ExactlyRect(C.Pixels, kRed, 0)) << S.Picture(0);
  }
}

TEST(GfxCanvas, HairlineRectangleIsOnePixelOutlineIncludingRightAndBottom) {
  for (BOOLEAN AntiAlias : {FALSE, TRUE}) {
    TestSurface S(10, 10);
    S.Canvas.DrawRect(CGfxRect::MakeLTRB(2, 2, 6, 5), Hairline(kRed, AntiAlias));
    for (int Y = 0; Y < 10; Y++)
      for (int X = 0; X < 10; X++) {
        // The outline includes column 6 and row 5, where a fill of the same rectangle would stop
        // at column 5 and row 4.
        bool Edge = (X >= 2 && X <= 6 && (Y == 2 || Y == 5)) || (Y >= 2 && Y <= 5 && (X == 2 || X == 6));
        EXPECT_EQ(Edge ? kRed : 0u, S.At(X, Y)) << X << "," << Y << "\n" << S.Picture(0);
      }
  }
}

// The pixel left out is the one at the larger coordinate, whichever way the line runs: from (2, 5)
// up to (2, 1) rows 1 to 4 are drawn. For the sloped line, the row is that of the line's height at
// the column's centre. In column 3 the height is 0.5 + 3 * 0.5 = 2, in column 4 it is 2.5, and
// both give row 2.
TEST(GfxCanvas, HairlinesLeaveOutTheirLastPixelAndAreNeverSmoothed) {
  struct Case {
    float X0, Y0, X1, Y1;
    std::vector<std::pair<int, int>> Pixels;
  } Cases[] = {
      {1, 3, 6, 3, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {1, 3.5f, 4, 3.5f, {{1, 3}, {2, 3}, {3, 3}}},
      {2, 5, 2, 1, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0.5f, 0.5f, 6.5f, 3.5f, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {3, 3, 3, 3, {}},
  };
  for (const Case &C : Cases) {
    for (BOOLEAN AntiAlias : {FALSE, TRUE}) {
      TestSurface S(8, 8);
      S.Canvas.DrawLine(C.X0, C.Y0, C.X1, C.Y1, Hairline(kBlue, AntiAlias));
      // The expected pixels are set by hand on a second surface, so that a failure prints both
      // pictures.
      TestSurface Want(8, 8);
      for (auto [X, Y] : C.Pixels) *Want.Bitmap.GetAddr32(X, Y) = kBlue;
      EXPECT_EQ(Want.Picture(0), S.Picture(0)) << C.X0 << "," << C.Y0 << " -> " << C.X1 << "," << C.Y1;
      // The picture only tells drawn pixels from background ones, so the colour is checked here.
      for (auto [X, Y] : C.Pixels) EXPECT_EQ(kBlue, S.At(X, Y));
    }
  }
}

// The first segment leaves out (5, 0), which the second one then draws as its first pixel. The
// final point (5, 5) stays empty, and no segment leads back to the start.
TEST(GfxCanvas, HairlinePolygonJoinsSegmentsWithoutGaps) {
  TestSurface S(8, 8);
  CGfxPoint Points[] = {{0, 0}, {5, 0}, {5, 5}};
  S.Canvas.DrawPoints(GfxPointsPolygon, 3, Points, Hairline(kRed));
  EXPECT_EQ("######..\n"
            ".....#..\n"
            ".....#..\n"
            ".....#..\n"
            ".....#..\n"
            "........\n"
            "........\n"
            "........\n",
            S.Picture(0));
  TestSurface Dots(4, 4);
  // A point fills the pixel that contains it, so coordinates are cut, not rounded: (3.5, 3.99)
  // gives (3, 3). The point (9, 9) is off the surface and must be ignored.
  CGfxPoint Single[] = {{0.9f, 0.2f}, {3.5f, 3.99f}, {9, 9}};
  Dots.Canvas.DrawPoints(GfxPointsPoints, 3, Single, Hairline(kRed));
  EXPECT_EQ("#...\n....\n....\n...#\n", Dots.Picture(0));
}

// Width 2 puts one pixel on each side of the line, so y = 5 covers rows 4 and 5. Without a cap the
// ends stay at 0 and 10.
TEST(GfxCanvas, AxisAlignedThickLineWithoutSmoothingIsARectangle) {
  TestSurface S(12, 10);
  CGfxPaint P = Hairline(kRed);
  P.SetStrokeWidth(2);
  S.Canvas.DrawLine(0, 5, 10, 5, P);
  EXPECT_TRUE(S.ExactlyRect({0, 4, 10, 6}, kRed, 0)) << S.Picture(0);
  TestSurface Square(12, 10);
  // A square cap adds half the width at both ends, so 2..6 grows to 1..7.
  P.SetStrokeCap(GfxCapSquare);
  Square.Canvas.DrawLine(3, 2, 3, 6, P);
  EXPECT_TRUE(Square.ExactlyRect({2, 1, 4, 7}, kRed, 0)) << Square.Picture(0);
}

TEST(GfxCanvas, ClipRectLimitsDrawingAndRestoreBringsItBack) {
  TestSurface S(10, 10);
  EXPECT_EQ(1, S.Canvas.GetSaveCount());
  // Save returns the count from before the call, and the count starts at 1 with nothing saved.
  EXPECT_EQ(1, S.Canvas.Save());
  EXPECT_TRUE(S.Canvas.ClipRect(CGfxRect::MakeLTRB(2, 2, 5, 5)));
  S.Canvas.DrawPaint(Solid(kRed));
  EXPECT_TRUE(S.ExactlyRect({2, 2, 5, 5}, kRed, 0));
  CGfxIRect Clip;
  EXPECT_TRUE(S.Canvas.GetDeviceClipBounds(&Clip));
  EXPECT_EQ(2, Clip.Left);
  EXPECT_EQ(5, Clip.Bottom);
  // TRUE means that the rectangle lies wholly outside the clip, so a caller may skip drawing it.
  EXPECT_TRUE(S.Canvas.QuickReject(CGfxRect::MakeLTRB(6, 6, 8, 8)));
  EXPECT_FALSE(S.Canvas.ClipRect(CGfxRect::MakeLTRB(6, 6, 8, 8)));  // now empty
  // Brings back the clip from before Save, although the clip had become empty in between. The blue
  // square below lies outside the first clip and proves it.
  S.Canvas.Restore();
  EXPECT_EQ(1, S.Canvas.GetSaveCount());
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(8, 8, 10, 10), Solid(kBlue));
  EXPECT_EQ(kBlue, S.At(9, 9));
  S.Canvas.Restore();  // nothing saved: no effect
  EXPECT_EQ(1, S.Canvas.GetSaveCount());
}

TEST(GfxCanvas, ClipOpsRoundingDifferenceAndReplace) {
  TestSurface S(10, 10);
  // Edges round as they do for unsmoothed fills, with halves going up: 1.5 to 2, 1.4 to 1, 4.49 to
  // 4 and 3.5 to 4.
  S.Canvas.ClipRect(CGfxRect::MakeLTRB(1.5f, 1.4f, 4.49f, 3.5f));  // rounds to 2,1,4,4
  S.Canvas.DrawPaint(Solid(kRed));
  EXPECT_TRUE(S.ExactlyRect({2, 1, 4, 4}, kRed, 0));

  TestSurface D(6, 6);
  // Removes the 4 x 4 middle from the clip, so drawing reaches only the one pixel border: 36 - 16
  // = 20 pixels.
  D.Canvas.ClipRect(CGfxRect::MakeLTRB(1, 1, 5, 5), GfxClipDifference);
  D.Canvas.DrawPaint(Solid(kRed));
  EXPECT_EQ(0u, D.At(1, 1));
  EXPECT_EQ(0u, D.At(4, 4));
  EXPECT_EQ(kRed, D.At(0, 0));
  EXPECT_EQ(kRed, D.At(5, 3));
  EXPECT_EQ(6 * 6 - 16, D.CountNot(0));

  TestSurface R(6, 6);
  R.Canvas.ClipRect(CGfxRect::MakeLTRB(0, 0, 2, 2));
  // The two rectangles do not meet, so if the second were intersected with the first nothing could
  // be drawn.
  R.Canvas.ClipRect(CGfxRect::MakeLTRB(3, 3, 5, 5), GfxClipReplace);
  R.Canvas.DrawPaint(Solid(kRed));
  EXPECT_TRUE(R.ExactlyRect({3, 3, 5, 5}, kRed, 0));
}

TEST(GfxCanvas, MatrixMovesScalesAndTurnsExactly) {
  TestSurface T(10, 10);
  T.Canvas.Translate(3, 4);
  T.Canvas.DrawRect(CGfxRect::MakeLTRB(0, 0, 2, 2), Solid(kRed));
  EXPECT_TRUE(T.ExactlyRect({3, 4, 5, 6}, kRed, 0));

  TestSurface Sc(10, 10);
  Sc.Canvas.Scale(2, 3);
  // Both corners are scaled: 1..2 becomes 2..4 across and 3..6 down.
  Sc.Canvas.DrawRect(CGfxRect::MakeLTRB(1, 1, 2, 2), Solid(kRed));
  EXPECT_TRUE(Sc.ExactlyRect({2, 3, 4, 6}, kRed, 0));

  // A quarter turn about (4, 4): (x, y) goes to (8 - y, x).
  TestSurface R(8, 8);
  R.Canvas.RotateAbout(90, 4, 4);
  // By that rule x 0..4 turns into y 0..4, and y 0..2 turns into x 8..6, which gives the rectangle
  // 6,0,8,4.
  R.Canvas.DrawRect(CGfxRect::MakeLTRB(0, 0, 4, 2), Solid(kRed));
  EXPECT_TRUE(R.ExactlyRect({6, 0, 8, 4}, kRed, 0)) << R.Picture(0);
  CGfxMatrix M;
  R.Canvas.GetTotalMatrix(&M);
  // Exactly 0, not the tiny remainder that a floating point cosine of 90 degrees leaves.
  EXPECT_EQ(0.0f, M.GetScaleX());
  R.Canvas.ResetMatrix();
  R.Canvas.GetTotalMatrix(&M);
  EXPECT_TRUE(M.IsIdentity());
}

// A scale of 0 flattens everything to a line and cannot be inverted. Even DrawPaint, which takes
// no geometry, must then draw nothing, and Restore has to bring back a usable matrix.
TEST(GfxCanvas, SingularMatrixDrawsNothingUntilRestored) {
  TestSurface S(6, 6);
  S.Canvas.Save();
  S.Canvas.Scale(0, 1);
  S.Canvas.DrawPaint(Solid(kRed));
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(0, 0, 4, 4), Solid(kRed));
  EXPECT_EQ(0, S.CountNot(0));
  S.Canvas.Restore();
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(0, 0, 1, 1), Solid(kRed));
  EXPECT_EQ(kRed, S.At(0, 0));
}

TEST(GfxCanvas, PremultipliedSourceOverAndBlendModes) {
  TestSurface S(4, 1, kBlue);
  // Half red over opaque blue: red 128 + blue 255 x 127 / 255.
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(0, 0, 1, 1), Solid(0x80FF0000));
  EXPECT_TRUE(NearPixel(S.At(0, 0), 0xFF80007F, 1));
  CGfxPaint Src = Solid(0x80FF0000);
  // Src replaces the pixel instead of blending, so no blue remains and the half red is stored
  // premultiplied.
  Src.SetBlendMode(GfxBlendSrc);
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(1, 0, 2, 1), Src);
  EXPECT_TRUE(NearPixel(S.At(1, 0), 0x80800000, 1));
  CGfxPaint Clear = Solid(kRed);
  Clear.SetBlendMode(GfxBlendClear);
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(2, 0, 3, 1), Clear);
  EXPECT_EQ(0u, S.At(2, 0));
  EXPECT_EQ(kBlue, S.At(3, 0));
  // Clear overwrites too. Blending this colour over the blue pixel would have left most of the
  // blue.
  S.Canvas.Clear(0x40000000);
  EXPECT_TRUE(NearPixel(S.At(3, 0), 0x40000000, 1));
}

TEST(GfxCanvas, LayerIsComposedWithItsAlphaOnRestore) {
  TestSurface S(4, 4);
  // Drawing goes to a separate layer until the matching Restore, which puts it on the surface at
  // 128 / 255 of its strength. Opaque red thus arrives as 0x80800000.
  S.Canvas.SaveLayerAlpha(nullptr, 128);
  S.Canvas.DrawPaint(Solid(kRed));
  EXPECT_EQ(0u, S.At(0, 0));  // still in the layer
  S.Canvas.Restore();
  EXPECT_TRUE(NearPixel(S.At(2, 2), 0x80800000, 1));
  // The bounds limit the layer.
  TestSurface B(4, 4);
  CGfxRect Bounds = CGfxRect::MakeLTRB(0, 0, 2, 4);
  // Alpha 255 leaves the colour as it is, so only the effect of the bounds shows.
  B.Canvas.SaveLayerAlpha(&Bounds, 255);
  B.Canvas.DrawPaint(Solid(kRed));
  B.Canvas.Restore();
  EXPECT_TRUE(B.ExactlyRect({0, 0, 2, 4}, kRed, 0));
}

TEST(GfxCanvas, BitmapCopyKeepsPremultipliedPixelsAndBlendsThem) {
  CGfxBitmap Src;
  ASSERT_TRUE(Src.SetConfig(GfxConfigARGB8888, 2, 2));
  ASSERT_TRUE(Src.AllocPixels());
  // These values are already premultiplied: 0x80400000 is alpha 128 with red 64. Onto an empty
  // surface they must arrive unchanged, and the third pixel draws nothing.
  const UINT32 Pixels[4] = {0xFFFF0000, 0x80400000, 0x00000000, 0xFF00FF00};
  ASSERT_TRUE(Src.CopyPixelsFrom(Pixels, sizeof(Pixels)));

  TestSurface Clear(6, 6);
  Clear.Canvas.DrawBitmap(Src, 2, 3);
  EXPECT_EQ(0xFFFF0000u, Clear.At(2, 3));
  EXPECT_EQ(0x80400000u, Clear.At(3, 3));
  EXPECT_EQ(0u, Clear.At(2, 4));
  EXPECT_EQ(0xFF00FF00u, Clear.At(3, 4));
  EXPECT_EQ(3, Clear.CountNot(0));

  TestSurface Blue(6, 6, kBlue);
  Blue.Canvas.DrawBitmap(Src, 0, 0);
  // Red 64 is added as it is, and the blue below keeps 255 * 127 / 255 = 127, which is 0x7F.
  EXPECT_TRUE(NearPixel(Blue.At(1, 0), 0xFF40007F, 1));
  EXPECT_EQ(kBlue, Blue.At(0, 1));

  TestSurface Faded(6, 6);
  CGfxPaint Half;
  // The paint's alpha scales the whole bitmap, so opaque red and opaque green both end at alpha
  // 128.
  Half.SetAlpha(128);
  Faded.Canvas.DrawBitmap(Src, 0, 0, &Half);
  EXPECT_TRUE(NearPixel(Faded.At(0, 0), 0x80800000, 1));
  EXPECT_TRUE(NearPixel(Faded.At(1, 1), 0x80008000, 1));
  EXPECT_EQ(0u, Faded.At(2, 0));
}

TEST(GfxCanvas, BitmapRectScalesWithNearestPixelsAndTakesTheSourcePart) {
  CGfxBitmap Src;
  ASSERT_TRUE(Src.SetConfig(GfxConfigARGB8888, 3, 2));
  ASSERT_TRUE(Src.AllocPixels());
  const UINT32 Pixels[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
  ASSERT_TRUE(Src.CopyPixelsFrom(Pixels, sizeof(Pixels)));
  TestSurface S(4, 4);
  // Takes columns 1 and 2 of both rows, so the values 2, 3, 5 and 6 each fill a 2 x 2 block. At
  // (3, 3) the formula below gives 2 + 1 + 3 = 6.
  CGfxIRect Part = {1, 0, 3, 2};
  S.Canvas.DrawBitmapRect(Src, &Part, CGfxRect::MakeWH(4, 4));
  for (int Y = 0; Y < 4; Y++)
    for (int X = 0; X < 4; X++) EXPECT_EQ(0xFF000000u | (UINT32)(2 + X / 2 + 3 * (Y / 2)), S.At(X, Y)) << X << "," << Y;
  // A source part outside the bitmap draws nothing.
  TestSurface None(4, 4);
  CGfxIRect Outside = {5, 5, 8, 8};
  None.Canvas.DrawBitmapRect(Src, &Outside, CGfxRect::MakeWH(4, 4));
  EXPECT_EQ(0, None.CountNot(0));
}

TEST(GfxCanvas, OpaqueBitmapIgnoresItsAlphaBytes) {
  CGfxBitmap Src;
  ASSERT_TRUE(Src.SetConfig(GfxConfigARGB8888, 1, 1));
  ASSERT_TRUE(Src.AllocPixels());
  *Src.GetAddr32(0, 0) = 0x00123456;
  // The pixel's alpha byte is 0. With this flag it counts as 255, so the red surface must be
  // covered completely.
  Src.SetIsOpaque(TRUE);
  TestSurface S(1, 1, kRed);
  S.Canvas.DrawBitmap(Src, 0, 0);
  EXPECT_EQ(0xFF123456u, S.At(0, 0));
}

TEST(GfxCanvas, ColorMatrixFilterOnKnownColors) {
  // Rows R, G, B, A over unpremultiplied 0..255 components, the last column an offset.
  const float SwapRB[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  // For 0xFF804020 each colour is 0.25 * 128 + 0.5 * 64 + 0.25 * 32 = 72, which is 0x48.
  const float Gray[20] = {0.25f, 0.5f, 0.25f, 0, 0, 0.25f, 0.5f, 0.25f, 0, 0,
                          0.25f, 0.5f, 0.25f, 0, 0, 0,     0,    0,     1, 0};
  // Shows both offsets and limits. Red becomes 16 + 10 = 26, green 32 + 300 is held at 255, blue
  // becomes 48 - 20 = 28, and alpha 127.5 rounds to 128.
  const float HalfAlphaPlus[20] = {1, 0, 0, 0, 10, 0, 1, 0, 0, 300, 0, 0, 1, 0, -20, 0, 0, 0, 0.5f, 0};
  struct Case {
    const float *M;
    UINT32 In, Out;
  } Cases[] = {
      {SwapRB, 0xFF102030, 0xFF302010},
      {Gray, 0xFF804020, 0xFF484848},
      {HalfAlphaPlus, 0xFF102030, 0x801AFF1C},
      {SwapRB, 0x80FF0000, 0x800000FF},  // works on the unpremultiplied colour
  };
  for (const Case &C : Cases) {
    Ref<CGfxColorFilter> F(CGfxColorFilter::CreateColorMatrix(C.M));
    ASSERT_NE(nullptr, F.get());
    EXPECT_EQ(C.Out, F->FilterColor(C.In));
    // The same through a bitmap draw and through a solid paint.
    CGfxBitmap Src;
    ASSERT_TRUE(Src.SetConfig(GfxConfigARGB8888, 1, 1));
    ASSERT_TRUE(Src.AllocPixels());
    Src.EraseColor(C.In);
    CGfxPaint P;
    P.SetColorFilter(F.get());
    TestSurface S(2, 1);
    S.Canvas.DrawBitmap(Src, 0, 0, &P);
    // Set only after the bitmap draw. A paint's alpha fades a bitmap, so with the half-transparent
    // input set earlier the alpha would count twice.
    P.SetColor(C.In);
    S.Canvas.DrawRect(CGfxRect::MakeLTRB(1, 0, 2, 1), P);
    // The filter gives unpremultiplied colours while the surface stores premultiplied ones, hence
    // the conversion. The bitmap path is allowed one more step of rounding than the solid paint.
    EXPECT_TRUE(NearPixel(S.At(0, 0), GfxPremultiply(C.Out), 2)) << std::hex << C.In;
    EXPECT_TRUE(NearPixel(S.At(1, 0), GfxPremultiply(C.Out), 1)) << std::hex << C.In;
  }
}

TEST(GfxCanvas, StyledFrameBorderAndFillOfARoundedRectangle) {
  // A 100 x 40 view with margin 10 and radius 5: border 0xFF404040 1 wide, then
  // half-transparent white fill over it.
  TestSurface S(100, 40);
  CGfxPaint P;
  P.SetAntiAlias(TRUE);
  P.SetStyle(GfxStyleStroke);
  P.SetStrokeWidth(1);
  P.SetColor(0xFF404040);
  CGfxRect R = CGfxRect::MakeLTRB(10, 10, 90, 30);
  S.Canvas.DrawRoundRect(R, 5, 5, P);
  P.SetStyle(GfxStyleFill);
  P.SetColor(0x80FFFFFF);
  S.Canvas.DrawRoundRect(R, 5, 5, P);
  EXPECT_TRUE(NearPixel(S.At(50, 20), 0x80808080, 1));  // the fill alone inside
  // The 1-wide stroke on an integer edge covers half of the rows on each side.
  UINT32 Above = S.At(50, 9);
  EXPECT_TRUE(NearPixel(Above, 0x80202020, 3));
  // Here the half-covered border has alpha 128. The fill on top makes it about 128 + 128 * 127 /
  // 255 = 192, which is above 0xB0.
  EXPECT_GT(Channel(S.At(50, 10), 24), 0xB0);  // border half under the fill
  EXPECT_LT(Channel(S.At(10, 10), 24), 0x40);  // the corner is rounded off
  EXPECT_EQ(0u, S.At(5, 5));
  EXPECT_EQ(0u, S.At(95, 35));
}

TEST(GfxCanvas, HostileGeometryDrawsNothingAndLeavesTheCanvasWorking) {
  // NaN makes every ordered comparison false, so a test such as Left >= Right does not catch it.
  const float Nan = __builtin_nanf(""), Inf = __builtin_inff();
  TestSurface S(16, 16);
  CGfxPaint P = Solid(kRed);
  CGfxPaint H = Hairline(kRed);
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(Nan, 0, 4, 4), P);
  // The one shape here that is valid, if very long. Over the surface its height stays near 3.25,
  // so it fills row 3.
  S.Canvas.DrawLine(-1e30f, 3, 1e30f, 3.5f, H);  // clipped to the surface, not walked pixel by pixel
  S.Canvas.DrawLine(Nan, 1, 5, Inf, H);
  CGfxPath Path;
  Path.MoveTo(Nan, 2);
  Path.CubicTo(Inf, 1, 2, -Inf, 3, 3);
  S.Canvas.DrawPath(Path, P);
  S.Canvas.DrawPath(Path, H);
  CGfxPaint Text;
  Text.SetTextScaleX(0);
  // A horizontal text scale of 0 must also give an advance of 0.
  EXPECT_EQ(0.0f, S.Canvas.DrawText(u"x", 1, 2, 10, Text));
  CGfxBitmap One;
  ASSERT_TRUE(One.SetConfig(GfxConfigARGB8888, 1, 1));
  ASSERT_TRUE(One.AllocPixels());
  One.EraseColor(kBlue);
  S.Canvas.DrawBitmapRect(One, nullptr, CGfxRect::MakeLTRB(0, 0, Inf, 4));
  CGfxMatrix Bad;
  Bad.SetAll(Nan, 0, 0, 0, 1, 0);
  // Save and Restore keep the NaN matrix away from the draws that follow.
  S.Canvas.Save();
  S.Canvas.Concat(Bad);
  S.Canvas.DrawPaint(P);
  S.Canvas.Restore();
  // Only the long hairline drew: row 3 across the surface.
  EXPECT_TRUE(S.ExactlyRect({0, 3, 16, 4}, kRed, 0)) << S.Picture(0);
  // Placed away from row 3, to show that the canvas still draws after all the bad input.
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(0, 10, 2, 12), Solid(kBlue));
  EXPECT_EQ(kBlue, S.At(1, 11));
  S.Canvas.Save();
  // A NaN edge must not leave the old clip in place: the clip becomes empty, and the DrawPaint
  // after it has no effect. Pixel (8, 8) lies outside the red row and the blue square, so it would
  // reveal a leak.
  EXPECT_FALSE(S.Canvas.ClipRect(CGfxRect::MakeLTRB(0, 0, Nan, 5)));  // an empty clip
  S.Canvas.DrawPaint(Solid(kBlue));
  S.Canvas.Restore();
  EXPECT_EQ(0u, S.At(8, 8));
}
