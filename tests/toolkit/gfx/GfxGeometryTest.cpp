// Rectangles, matrices and colour packing of the drawing layer.
#include "GfxTestSupport.h"

// Intersect and Join work in place, so each case starts from a copy and A and B keep their values
// for the later checks. Intersect also reports through its return value whether the two
// overlapped; here the overlap runs from 5 to 10 on both axes.
TEST(GfxRect, IntersectJoinAndEmptiness) {
  CGfxRect A = CGfxRect::MakeLTRB(0, 0, 10, 10);
  CGfxRect B = CGfxRect::MakeLTRB(5, 5, 20, 20);
  CGfxRect I = A;
  EXPECT_TRUE(I.Intersect(B));
  EXPECT_EQ(5, I.Left);
  EXPECT_EQ(10, I.Right);
  // Touching edges do not intersect, and a failed intersect leaves the rectangle alone.
  CGfxRect C = CGfxRect::MakeLTRB(10, 0, 12, 10);
  CGfxRect Keep = A;
  EXPECT_FALSE(Keep.Intersect(C));
  EXPECT_EQ(10, Keep.Right);
  EXPECT_FALSE(A.Intersects(C));
  CGfxRect J = A;
  // Join grows J to the smallest rectangle holding both: (0, 0, 10, 10) with (5, 5, 20, 20) gives
  // (0, 0, 20, 20).
  J.Join(B);
  EXPECT_EQ(0, J.Left);
  EXPECT_EQ(20, J.Bottom);
  // Joining an empty rectangle changes nothing; joining into an empty one copies.
  CGfxRect Empty = {0, 0, 0, 0};
  J.Join(Empty);
  EXPECT_EQ(20, J.Right);
  Empty.Join(B);
  EXPECT_EQ(5, Empty.Left);
  // Zero width alone is enough to be empty, although the height here is 6.
  EXPECT_TRUE(CGfxRect::MakeLTRB(3, 3, 3, 9).IsEmpty());
}

TEST(GfxRect, RoundingHalvesGoUp) {
  struct Case {
    float L, T, R, B;
    CGfxIRect Rounded, Out;
  } Cases[] = {
      {0.5f, 1.49f, 2.5f, 3.51f, {1, 1, 3, 4}, {0, 1, 3, 4}},
      {-0.5f, -1.5f, -0.25f, 0.0f, {0, -1, 0, 0}, {-1, -2, 0, 0}},
      {10, 20, 30, 40, {10, 20, 30, 40}, {10, 20, 30, 40}},
  };
  // Round takes floor(x + 0.5), so -0.5 becomes 0 and -1.5 becomes -1, not the values further from
  // zero. RoundOut takes the floor of left and top and the ceiling of right and bottom, so 0.5 to
  // 2.5 widens to 0 to 3.
  for (const Case &C : Cases) {
    CGfxRect R = CGfxRect::MakeLTRB(C.L, C.T, C.R, C.B);
    CGfxIRect Got = R.Round(), Out = R.RoundOut();
    EXPECT_EQ(C.Rounded.Left, Got.Left);
    EXPECT_EQ(C.Rounded.Top, Got.Top);
    EXPECT_EQ(C.Rounded.Right, Got.Right);
    EXPECT_EQ(C.Rounded.Bottom, Got.Bottom);
    EXPECT_EQ(C.Out.Left, Out.Left);
    EXPECT_EQ(C.Out.Top, Out.Top);
    EXPECT_EQ(C.Out.Right, Out.Right);
    EXPECT_EQ(C.Out.Bottom, Out.Bottom);
  }
}

TEST(GfxMatrix, QuarterTurnsAreExact) {
  CGfxMatrix M;
  M.SetRotate(90, 10, 10);
  CGfxPoint P;
  // Seen from the pivot (10, 10) the point is at (10, 0); a positive quarter turn takes +X to +Y,
  // giving (0, 10) and so (10, 20). The comparisons are exact because even a tiny cosine residue
  // would leave a skewed matrix.
  M.MapXY(20, 10, &P);
  EXPECT_EQ(10.0f, P.X);
  EXPECT_EQ(20.0f, P.Y);
  EXPECT_TRUE(M.RectStaysRect());
  M.SetRotate(180);
  EXPECT_EQ(-1.0f, M.GetScaleX());
  EXPECT_EQ(0.0f, M.GetSkewX());
}

TEST(GfxMatrix, MapRectGivesBoundsOfRotatedCorners) {
  CGfxMatrix M;
  M.SetRotate(45);
  CGfxRect Out;
  // FALSE says the result is no longer a rectangle, yet Out still receives the bounds. Corner (10,
  // 0) lands at (7.07, 7.07), (0, 10) at (-7.07, 7.07) and (10, 10) at (0, 14.14).
  EXPECT_FALSE(M.MapRect(&Out, CGfxRect::MakeLTRB(0, 0, 10, 10)));
  EXPECT_NEAR(-7.0711f, Out.Left, 1e-3);
  EXPECT_NEAR(0.0f, Out.Top, 1e-3);
  EXPECT_NEAR(7.0711f, Out.Right, 1e-3);
  EXPECT_NEAR(14.1421f, Out.Bottom, 1e-3);
}

TEST(GfxMatrix, PreAppliesFirstPostAppliesLast) {
  CGfxMatrix Pre, Post;
  Pre.SetTranslate(10, 0);
  Pre.PreScale(2, 2);  // scale, then translate
  Post.SetTranslate(10, 0);
  Post.PostScale(2, 2);  // translate, then scale
  CGfxPoint A, B;
  // Pre takes (1, 1) to (2, 2) and then (12, 2); Post takes it to (11, 1) and then (22, 2).
  Pre.MapXY(1, 1, &A);
  Post.MapXY(1, 1, &B);
  EXPECT_EQ(12.0f, A.X);
  EXPECT_EQ(22.0f, B.X);
  EXPECT_EQ(2.0f, B.Y);
}

TEST(GfxMatrix, InvertRoundTripsAndRefusesSingular) {
  CGfxMatrix M, Inv, Both;
  M.SetRotate(30, 5, 7);
  M.PostScale(3, 0.5f);
  M.PostTranslate(-4, 9);
  ASSERT_TRUE(M.Invert(&Inv));
  // A matrix and its inverse cancel in either order, so this does not depend on which one
  // SetConcat applies first.
  Both.SetConcat(M, Inv);
  CGfxPoint P;
  Both.MapXY(12.5f, -3, &P);
  EXPECT_NEAR(12.5f, P.X, 1e-4);
  EXPECT_NEAR(-3.0f, P.Y, 1e-4);
  CGfxMatrix Zero, Untouched;
  // A zero X scale makes the determinant 0; the failed Invert must not write to its output, which
  // keeps its initial identity.
  Zero.SetScale(0, 1);
  EXPECT_FALSE(Zero.Invert(&Untouched));
  EXPECT_TRUE(Untouched.IsIdentity());
}

TEST(GfxColor, PremultiplyAndBack) {
  EXPECT_EQ(0x80800000u, GfxPremultiply(0x80FF0000u));
  EXPECT_EQ(0x80FF0000u, GfxUnpremultiply(0x80800000u));
  // Alpha 0 discards the colour, so the way back has to handle 0 without dividing by alpha.
  EXPECT_EQ(0u, GfxPremultiply(0x00FFFFFFu));
  EXPECT_EQ(0u, GfxUnpremultiply(0u));
  EXPECT_EQ(0xFF123456u, GfxPremultiply(0xFF123456u));
  // Every alpha and channel value survives the round trip within one step.
  for (UINT32 A = 1; A < 256; A += 7)
    for (UINT32 C = 0; C < 256; C += 5) {
      // One premultiplied step covers about 255 / A source steps, hence the growing tolerance:
      // alpha 127 allows 2 + 1 = 3, while alpha 1 keeps only 0 or 1 per channel and allows 256.
      UINT32 Back = GfxUnpremultiply(GfxPremultiply(GfxColorARGB(A, C, C, C)));
      EXPECT_EQ(A, GfxColorGetA(Back));
      EXPECT_LE(std::abs((int)GfxColorGetR(Back) - (int)C), (int)(255 / A) + 1) << "alpha " << A << " value " << C;
    }
}
