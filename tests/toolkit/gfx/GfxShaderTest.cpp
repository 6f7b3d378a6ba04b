// Gradient and bitmap shaders.
#include "GfxTestSupport.h"

namespace {

// The callers hold their own Ref while they draw, so the shader outlives the paint returned here.
CGfxPaint WithShader(CGfxShader *S) {
  CGfxPaint P;
  P.SetShader(S);
  return P;
}

}  // namespace

TEST(GfxShader, LinearGradientMeetsItsColorsAtTheEndsAndClampsBeyond) {
  CGfxPoint Ends[2] = {{10, 0}, {90, 0}};
  UINT32 Colors[2] = {0xFFFF0000, 0xFF0000FF};
  // Without positions the two colours sit at the two end points.
  Ref<CGfxShader> G(CGfxShader::CreateLinearGradient(Ends, Colors, nullptr, 2, GfxTileClamp));
  ASSERT_NE(nullptr, G.get());
  EXPECT_EQ(GfxShaderLinear, G->GetKind());
  TestSurface S(100, 2);
  S.Canvas.DrawPaint(WithShader(G.get()));
  // Colours are taken at pixel centres: pixel 10 is sampled at 10.5, which is 0.5 / 80 into the
  // gradient and shifts a channel by about 1.6. Pixel 50 is likewise just past halfway, so these
  // checks need a tolerance.
  EXPECT_TRUE(NearPixel(S.At(10, 0), 0xFFFF0000, 3));
  EXPECT_TRUE(NearPixel(S.At(89, 0), 0xFF0000FF, 4));
  EXPECT_TRUE(NearPixel(S.At(50, 0), 0xFF800080, 4));
  // Pixels 0 and 99 lie outside 10 to 90, where clamping gives the end colours exactly.
  EXPECT_EQ(0xFFFF0000u, S.At(0, 1));
  EXPECT_EQ(0xFF0000FFu, S.At(99, 1));
}

TEST(GfxShader, PositionsRepeatAndMirror) {
  CGfxPoint Ends[2] = {{0, 0}, {10, 0}};
  UINT32 Colors[3] = {0xFF000000, 0xFFFFFFFF, 0xFF000000};
  float Positions[3] = {0, 0.2f, 1};
  Ref<CGfxShader> G(CGfxShader::CreateLinearGradient(Ends, Colors, Positions, 3, GfxTileRepeat));
  TestSurface S(30, 1);
  S.Canvas.DrawPaint(WithShader(G.get()));
  // Pixel 2 is sampled at 2.5, or 0.25 of the length, a little past the white stop: 1 - 0.05 / 0.8
  // = 0.94, about 0xEF.
  EXPECT_GT(Channel(S.At(2, 0), 0), 0xE0);  // near the white stop at 0.2
  // The gradient is 10 long, so pixels 10 or 20 apart fall on the same place in the repeat.
  EXPECT_EQ(S.At(2, 0), S.At(12, 0));
  EXPECT_EQ(S.At(7, 0), S.At(27, 0));
  UINT32 Two[2] = {0xFF000000, 0xFFFFFFFF};
  Ref<CGfxShader> M(CGfxShader::CreateLinearGradient(Ends, Two, nullptr, 2, GfxTileMirror));
  TestSurface R(30, 1);
  R.Canvas.DrawPaint(WithShader(M.get()));
  EXPECT_TRUE(NearPixel(R.At(12, 0), R.At(7, 0), 1));  // 2.5 past the end mirrors 2.5 before it
}

TEST(GfxShader, RadialGradientCentreToRadius) {
  UINT32 Colors[2] = {0xFFFFFFFF, 0x00FFFFFF};
  Ref<CGfxShader> G(CGfxShader::CreateRadialGradient(CGfxPoint{20, 20}, 10, Colors, nullptr, 2, GfxTileClamp));
  ASSERT_NE(nullptr, G.get());
  TestSurface S(40, 40);
  S.Canvas.DrawPaint(WithShader(G.get()));
  // The centre of pixel (20, 20) is 0.7 from the gradient's centre, so alpha has already dropped
  // to about 0.93. White premultiplied has four equal channels.
  EXPECT_TRUE(NearPixel(S.At(20, 20), 0xF2F2F2F2, 16));
  // This pixel is 12.5 below the centre; past the radius the last colour applies, and its alpha of
  // 0 clears the whole pixel.
  EXPECT_EQ(0u, S.At(20, 32));
  EXPECT_EQ(0u, S.At(0, 0));
  EXPECT_EQ(S.At(15, 20), S.At(20, 15));
  // Colours are interpolated unpremultiplied: halfway keeps full white, half alpha.
  UINT32 Mid = S.At(25, 20);
  EXPECT_NEAR(Channel(Mid, 24), 0x80, 20);
  // Premultiplied white has red equal to alpha; interpolating premultiplied colours a second time
  // would make red darker than that.
  EXPECT_EQ(Channel(Mid, 24), Channel(Mid, 16));
  // A radius of zero or less gives no shader at all, so callers must expect null.
  EXPECT_EQ(nullptr, CGfxShader::CreateRadialGradient(CGfxPoint{0, 0}, 0, Colors, nullptr, 2, GfxTileClamp));
  EXPECT_EQ(nullptr, CGfxShader::CreateRadialGradient(CGfxPoint{0, 0}, -1, Colors, nullptr, 2, GfxTileClamp));
}

TEST(GfxShader, DegenerateGradientsAndPaintAlpha) {
  CGfxPoint Ends[2] = {{0, 0}, {10, 0}};
  UINT32 One = 0xFF00FF00;
  EXPECT_EQ(nullptr, CGfxShader::CreateLinearGradient(Ends, &One, nullptr, 0, GfxTileClamp));
  // One colour cannot form a gradient, so the factory returns a plain colour shader instead; with
  // no colours it returns null.
  Ref<CGfxShader> Solid(CGfxShader::CreateLinearGradient(Ends, &One, nullptr, 1, GfxTileClamp));
  ASSERT_NE(nullptr, Solid.get());
  EXPECT_EQ(GfxShaderColor, Solid->GetKind());
  TestSurface S(4, 1);
  CGfxPaint P = WithShader(Solid.get());
  S.Canvas.DrawPaint(P);
  EXPECT_EQ(One, S.At(3, 0));
  // The paint's alpha fades a gradient.
  UINT32 Colors[2] = {0xFFFF0000, 0xFFFF0000};
  Ref<CGfxShader> Red(CGfxShader::CreateLinearGradient(Ends, Colors, nullptr, 2, GfxTileClamp));
  TestSurface F(4, 1);
  CGfxPaint Half = WithShader(Red.get());
  Half.SetAlpha(128);
  F.Canvas.DrawPaint(Half);
  // Opaque red at paint alpha 128 is 0x80 in both alpha and premultiplied red.
  EXPECT_TRUE(NearPixel(F.At(1, 0), 0x80800000, 1));
}

TEST(GfxShader, BitmapShaderTilesExactlyAndFollowsItsLocalMatrix) {
  CGfxBitmap Tile;
  ASSERT_TRUE(Tile.SetConfig(GfxConfigARGB8888, 2, 2));
  ASSERT_TRUE(Tile.AllocPixels());
  // Row by row, white, black, black, white: a pixel is black when X + Y is odd, and repeating a
  // tile of even size keeps that true over the whole surface.
  const UINT32 Checker[4] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
  ASSERT_TRUE(Tile.CopyPixelsFrom(Checker, sizeof(Checker)));
  Ref<CGfxShader> T(CGfxShader::CreateBitmap(Tile, GfxTileRepeat, GfxTileRepeat));
  ASSERT_NE(nullptr, T.get());
  TestSurface S(8, 8);
  S.Canvas.DrawPaint(WithShader(T.get()));
  for (int Y = 0; Y < 8; Y++)
    for (int X = 0; X < 8; X++) EXPECT_EQ(((X + Y) & 1) ? 0xFF000000u : 0xFFFFFFFFu, S.At(X, Y));
  CGfxMatrix Shift;
  Shift.SetTranslate(1, 0);
  // The matrix belongs to the shader, so it affects every later draw that uses T. Moving the tile
  // right by 1 puts its column 1 under pixel 0, which turns black.
  T->SetLocalMatrix(Shift);
  TestSurface M(8, 8);
  CGfxPaint P = WithShader(T.get());
  M.Canvas.DrawRect(CGfxRect::MakeWH(8, 8), P);
  EXPECT_EQ(0xFF000000u, M.At(0, 0));
  EXPECT_EQ(0xFFFFFFFFu, M.At(1, 0));
  // With paint alpha the tile is composed at that alpha.
  TestSurface A(2, 2);
  P.SetAlpha(128);
  A.Canvas.DrawPaint(P);
  // P still uses the shifted tile, so pixel (1, 0) is white, and white at alpha 128 is 0x80 in all
  // four channels.
  EXPECT_TRUE(NearPixel(A.At(1, 0), 0x80808080, 1));
}
