// The blur mask filter: box sizes, the blur's profile and the four styles.
#include "GfxTestSupport.h"

namespace {

// An 8-bit mask with a filled rectangle.
struct MaskImage {
  // Mask points into this buffer, so it has to outlive the mask's use and must not be resized
  // after the constructor.
  std::vector<UINT8> Pixels;
  CGfxMask Mask;
  MaskImage(CGfxIRect Bounds, CGfxIRect Filled) {
    Pixels.assign((size_t)Bounds.Width() * Bounds.Height(), 0);
    // Filled has to lie inside Bounds, because nothing clips it here. With Bounds 0,0,21,21 and
    // Filled 8,8,13,13 the first byte set is 8 * 21 + 8 = 176.
    for (int Y = Filled.Top; Y < Filled.Bottom; Y++)
      for (int X = Filled.Left; X < Filled.Right; X++) Pixels[(Y - Bounds.Top) * Bounds.Width() + X - Bounds.Left] = 255;
    Mask = {Pixels.data(), Bounds, (UINT32)Bounds.Width()};
  }
};

// Owns the mask that FilterMask writes. The destructor frees it, also when an ASSERT leaves the
// test early.
struct Blurred {
  CGfxMask Mask = {};
  ~Blurred() { Mask.Free(); }
  // Coordinates are those of the source mask and may be negative. Outside the blurred bounds the
  // answer is 0, so a test can probe past the margin without reading beyond the buffer.
  int At(int X, int Y) const {
    if (!Mask.Bounds.Contains(X, Y)) return 0;
    return Mask.Row(Y)[X - Mask.Bounds.Left];
  }
  long Sum() const {
    long S = 0;
    for (int Y = Mask.Bounds.Top; Y < Mask.Bounds.Bottom; Y++)
      for (int X = Mask.Bounds.Left; X < Mask.Bounds.Right; X++) S += At(X, Y);
    return S;
  }
};

// If CreateBlur refuses, the && stops before the call through F, so the result is FALSE and Out
// keeps its empty mask.
BOOLEAN BlurWith(GfxBlurStyle Style, float Radius, const CGfxMask &Src, Blurred *Out) {
  Ref<CGfxMaskFilter> F(CGfxMaskFilter::CreateBlur(Radius, Style));
  return F.get() != nullptr && F->FilterMask(Src, Radius, &Out->Mask);
}

}  // namespace

// Radius 0 gives exactly 0, without the 0.5 that is added for radius 4. In the even rows the first
// two boxes lean half a pixel in opposite directions: for sigma 1 the reaches -1..0, 0..1 and
// -1..1 add up to -2..2, which is centred again.
TEST(GfxBlur, SigmaComesFromTheRadiusAndGivesThreeBoxes) {
  EXPECT_FLOAT_EQ(0.57735f * 4 + 0.5f, CGfxMaskFilter::RadiusToSigma(4));
  EXPECT_EQ(0.0f, CGfxMaskFilter::RadiusToSigma(0));
  struct Case {
    float Sigma;
    INT32 Widths[3], Offsets[3];
  } Cases[] = {
      {0.3f, {1, 1, 1}, {0, 0, 0}},  // too small to blur
      {1.0f, {2, 2, 3}, {1, 0, 1}},  // even: two offset boxes and one a pixel wider
      {2.0f, {4, 4, 5}, {2, 1, 2}},
      {2.5f, {5, 5, 5}, {2, 2, 2}},  // odd: three centred boxes
      {3.0f, {6, 6, 7}, {3, 2, 3}},
  };
  for (const Case &C : Cases) {
    INT32 W[3], O[3];
    CGfxMaskFilter::SigmaToBoxes(C.Sigma, W, O);
    for (int I = 0; I < 3; I++) {
      EXPECT_EQ(C.Widths[I], W[I]) << "sigma " << C.Sigma << " pass " << I;
      EXPECT_EQ(C.Offsets[I], O[I]) << "sigma " << C.Sigma << " pass " << I;
    }
  }
}

TEST(GfxBlur, RefusesRadiiThatAreNotPositiveAndUnknownStyles) {
  EXPECT_EQ(nullptr, CGfxMaskFilter::CreateBlur(0, GfxBlurNormal));
  EXPECT_EQ(nullptr, CGfxMaskFilter::CreateBlur(-2, GfxBlurNormal));
  EXPECT_EQ(nullptr, CGfxMaskFilter::CreateBlur(2, (GfxBlurStyle)7));
}

TEST(GfxBlur, NormalProfileIsSymmetricAndKeepsTheEnergy) {
  for (float Radius : {1.0f, 3.0f, 4.0f, 8.0f}) {
    MaskImage Src({0, 0, 21, 21}, {8, 8, 13, 13});
    Blurred Out;
    ASSERT_TRUE(BlurWith(GfxBlurNormal, Radius, Src.Mask, &Out));
    INT32 Margin = CGfxMaskFilter::MarginForRadius(Radius);
    EXPECT_EQ(-Margin, Out.Mask.Bounds.Left);
    // Mirror symmetry about the square's centre (10, 10), both axes.
    for (int Y = -Margin; Y < 21 + Margin; Y++)
      for (int X = -Margin; X < 21 + Margin; X++) {
        EXPECT_NEAR(Out.At(X, Y), Out.At(20 - X, Y), 1) << "radius " << Radius << " at " << X << "," << Y;
        EXPECT_NEAR(Out.At(X, Y), Out.At(X, 20 - Y), 1) << "radius " << Radius << " at " << X << "," << Y;
      }
    // 25 pixels of 255 make 6375, and 0.5% of that lets rounding move the sum by about 32.
    long In = 25L * 255;
    EXPECT_NEAR((double)In, (double)Out.Sum(), In * 0.005) << "radius " << Radius;
    // Falls off away from the centre and reaches nothing past the margin.
    EXPECT_GT(Out.At(10, 10), Out.At(13, 10));
    EXPECT_GE(Out.At(13, 10), Out.At(16, 10));
    // Column 12 is the last filled one, so 12 + Margin is as far as the blur may reach.
    EXPECT_EQ(0, Out.At(12 + Margin + 1, 10));
  }
}

TEST(GfxBlur, StylesCombineTheBlurWithTheShape) {
  MaskImage Src({0, 0, 30, 30}, {10, 10, 20, 20});
  Blurred Normal, Solid, Outer, Inner;
  ASSERT_TRUE(BlurWith(GfxBlurNormal, 4, Src.Mask, &Normal));
  ASSERT_TRUE(BlurWith(GfxBlurSolid, 4, Src.Mask, &Solid));
  ASSERT_TRUE(BlurWith(GfxBlurOuter, 4, Src.Mask, &Outer));
  ASSERT_TRUE(BlurWith(GfxBlurInner, 4, Src.Mask, &Inner));
  for (int Y = -8; Y < 38; Y++)
    for (int X = -8; X < 38; X++) {
      // The source is 255 inside this square and 0 outside, so a style comes down to picking full,
      // empty or blurred, and the values can be compared exactly.
      bool Inside = X >= 10 && X < 20 && Y >= 10 && Y < 20;
      if (Inside) {
        EXPECT_EQ(255, Solid.At(X, Y));
        EXPECT_EQ(0, Outer.At(X, Y));
        EXPECT_EQ(Normal.At(X, Y), Inner.At(X, Y));
      } else {
        EXPECT_EQ(Normal.At(X, Y), Solid.At(X, Y));
        EXPECT_EQ(Normal.At(X, Y), Outer.At(X, Y));
        EXPECT_EQ(0, Inner.At(X, Y));
      }
    }
  EXPECT_GT(Outer.At(9, 15), 64);  // the glow just outside the edge
  EXPECT_LT(Inner.At(10, 15), 200);  // the inside darkens towards the edge
}

TEST(GfxBlur, OuterShadowThroughTheCanvasLeavesTheShapeClear) {
  TestSurface S(60, 40);
  Ref<CGfxMaskFilter> F(CGfxMaskFilter::CreateBlur(8, GfxBlurOuter));
  CGfxPaint P;
  P.SetColor(0xFF000000);
  P.SetAntiAlias(TRUE);
  P.SetMaskFilter(F.get());
  S.Canvas.DrawRect(CGfxRect::MakeLTRB(20, 10, 40, 30), P);
  for (int Y = 10; Y < 30; Y++)
    for (int X = 20; X < 40; X++) ASSERT_EQ(0u, S.At(X, Y)) << X << "," << Y;
  // Symmetric glow on both sides, in the paint's colour, fading outwards.
  for (int D = 1; D <= 8; D++) {
    EXPECT_EQ(S.At(20 - D, 20), S.At(39 + D, 20)) << D;
    // Premultiplied black has zero colour bytes at any alpha, so only the alpha byte may be set.
    EXPECT_EQ(0u, S.At(20 - D, 20) & 0x00FFFFFF);
  }
  EXPECT_GT(Channel(S.At(19, 20), 24), Channel(S.At(14, 20), 24));
  EXPECT_GT(Channel(S.At(14, 20), 24), 0);
}

// Scaling by 2 puts the rectangle's left edge on device column 30, so Reach is the number of
// columns the blur spreads to the left of it.
TEST(GfxBlur, RadiusFollowsTheCanvasScaleUnlessTold) {
  auto Reach = [](UINT32 Flags) {
    TestSurface S(80, 20);
    Ref<CGfxMaskFilter> F(CGfxMaskFilter::CreateBlur(3, GfxBlurNormal, Flags));
    CGfxPaint P;
    P.SetMaskFilter(F.get());
    S.Canvas.Scale(2, 2);
    S.Canvas.DrawRect(CGfxRect::MakeLTRB(15, 2, 25, 8), P);
    return 30 - S.BoundsNot(0).Left;
  };
  int Scaled = Reach(GfxBlurFlagNone), Fixed = Reach(GfxBlurIgnoreTransform);
  EXPECT_GT(Scaled, Fixed);
  EXPECT_LE(Fixed, CGfxMaskFilter::MarginForRadius(3) + 1);
}
