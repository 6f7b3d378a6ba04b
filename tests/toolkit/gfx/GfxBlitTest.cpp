// Upright, unscaled bitmap draws that skip cairo: every pixel must be the
// one the general path gives, for opaque and translucent bitmaps, every
// kind of alpha, clips, translations, parts, layers and edges.
#include <cstring>
#include <functional>
#include <random>

#include "GfxTestSupport.h"

namespace {

// Premultiplied pixels: alpha first, each colour at most the alpha, with
// many wholly opaque and wholly transparent ones (the blend's shortcuts).
void FillRandom(CGfxBitmap &B, std::mt19937 &Rng) {
  for (int Y = 0; Y < B.Height(); Y++)
    for (int X = 0; X < B.Width(); X++) {
      UINT32 Kind = Rng() % 4, A = Kind == 0 ? 255 : Kind == 1 ? 0 : Rng() % 256;
      UINT32 R = A ? Rng() % (A + 1) : 0, G = A ? Rng() % (A + 1) : 0, Bl = A ? Rng() % (A + 1) : 0;
      *B.GetAddr32(X, Y) = A << 24 | R << 16 | G << 8 | Bl;
    }
}

struct Source {
  CGfxBitmap Bitmap;
  Source(int W, int H, bool Opaque, std::mt19937 &Rng) {
    EXPECT_TRUE(Bitmap.SetConfig(GfxConfigARGB8888, W, H));
    EXPECT_TRUE(Bitmap.AllocPixels());
    FillRandom(Bitmap, Rng);
    Bitmap.SetIsOpaque(Opaque);
  }
};

// How one draw is set up on the canvas before it.
struct DrawCase {
  const char *Name;
  float Tx, Ty;   // canvas translation
  CGfxIRect Src;  // part of the 37 x 23 source
  CGfxRect Dst;
  const CGfxRect *Clip;  // NULL: none
  bool Layer;
  bool ClipPath;
};

const CGfxRect kClip = CGfxRect::MakeLTRB(5, 7, 50, 40);

const DrawCase kCases[] = {
    {"whole bitmap at the origin", 0, 0, {0, 0, 37, 23}, {0, 0, 37, 23}, nullptr, false, false},
    {"a part, translated", 11, 3, {4, 2, 30, 21}, {6, 9, 32, 28}, nullptr, false, false},
    {"through a rectangular clip", 0, 0, {0, 0, 37, 23}, {10, 12, 47, 35}, &kClip, false, false},
    {"past the left and top edges", -8, -5, {0, 0, 37, 23}, {2, 1, 39, 24}, nullptr, false, false},
    {"past the right and bottom edges", 0, 0, {0, 0, 37, 23}, {50, 40, 87, 63}, nullptr, false, false},
    {"wholly outside", 0, 0, {0, 0, 37, 23}, {70, 60, 107, 83}, nullptr, false, false},
    {"inside a layer", 3, 4, {0, 0, 37, 23}, {1, 2, 38, 25}, nullptr, true, false},
    {"through a clip path", 0, 0, {0, 0, 37, 23}, {10, 10, 47, 33}, nullptr, false, true},
    {"a source part past the bitmap", 0, 0, {20, 10, 60, 40}, {3, 3, 20, 16}, nullptr, false, false},
    {"between pixels", 0.5f, 0, {0, 0, 37, 23}, {3, 3, 40, 26}, nullptr, false, false},
};

void Draw(TestSurface &T, const DrawCase &C, const CGfxBitmap &Bitmap, const CGfxPaint *Paint) {
  T.Canvas.Save();
  T.Canvas.Translate(C.Tx, C.Ty);
  if (C.Clip != nullptr) T.Canvas.ClipRect(*C.Clip);
  if (C.ClipPath) {
    CGfxPath Path;
    Path.AddCircle(28, 22, 15);
    T.Canvas.ClipPath(Path);
  }
  if (C.Layer) T.Canvas.SaveLayerAlpha(nullptr, 200);
  T.Canvas.DrawBitmapRect(Bitmap, &C.Src, C.Dst, Paint);
  if (C.Layer) T.Canvas.Restore();
  T.Canvas.Restore();
}

::testing::AssertionResult SamePixels(const TestSurface &A, const TestSurface &B) {
  for (int Y = 0; Y < A.Height(); Y++)
    for (int X = 0; X < A.Width(); X++)
      if (A.At(X, Y) != B.At(X, Y))
        return ::testing::AssertionFailure() << "pixel (" << X << ", " << Y << ") is " << std::hex << A.At(X, Y)
                                             << ", the general path gives " << B.At(X, Y);
  return ::testing::AssertionSuccess();
}

// Each pixel test runs on the host processor's wide registers (when it has
// them) and on the firmware's narrow ones.
class GfxBlitPaths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GfxAllowWideBlits(GetParam()) != GetParam()) GTEST_SKIP() << "this processor has no wide registers";
  }
  void TearDown() override { GfxAllowWideBlits(TRUE); }
};
INSTANTIATE_TEST_SUITE_P(Registers, GfxBlitPaths, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &P) { return P.param ? "Wide" : "Narrow"; });

TEST_P(GfxBlitPaths, UprightDrawsGiveThePixelsOfTheGeneralPath) {
  std::mt19937 Rng(7);
  const UINT32 Alphas[] = {255, 254, 128, 127, 1, 0};
  for (bool Opaque : {false, true}) {
    Source S(37, 23, Opaque, Rng);
    for (const DrawCase &C : kCases)
      for (UINT32 Alpha : Alphas)
        for (bool WithPaint : {false, true}) {
          if (!WithPaint && Alpha != 255) continue;
          SCOPED_TRACE(std::string(C.Name) + (Opaque ? ", opaque" : ", translucent") + ", alpha " +
                       std::to_string(Alpha) + (WithPaint ? ", paint" : ""));
          TestSurface Fast(64, 48), General(64, 48);
          std::mt19937 Same(Alpha * 131 + Opaque);
          FillRandom(Fast.Bitmap, Same);
          std::memcpy(General.Bitmap.GetPixels(), Fast.Bitmap.GetPixels(), (size_t)Fast.Bitmap.GetSize());
          General.Canvas.SetShortcuts(FALSE);
          CGfxPaint Paint;
          Paint.SetAlpha(Alpha);
          Paint.SetFilterBitmap(Alpha % 2 == 0);  // smoothing changes nothing on whole pixels
          Draw(Fast, C, S.Bitmap, WithPaint ? &Paint : nullptr);
          Draw(General, C, S.Bitmap, WithPaint ? &Paint : nullptr);
          ASSERT_TRUE(SamePixels(Fast, General));
        }
  }
}

// Runs of one pixel over runs of another, as panels and shadows draw them:
// the blend's memory of its last pixels and its shortcuts for wholly
// transparent and wholly opaque ones, at every offset of a run.
void FillRuns(CGfxBitmap &B, std::mt19937 &Rng) {
  const UINT32 Kinds[] = {0, 0xFF204060, 0x80404040, 0x40102030};
  for (int Y = 0; Y < B.Height(); Y++)
    for (int X = 0; X < B.Width();) {
      int Run = (int)(Rng() % 40) + 1;
      UINT32 P = Rng() % 5 == 4 ? 0x20000000u | (Rng() & 0x1F1F1F) : Kinds[Rng() % 4];
      for (; Run > 0 && X < B.Width(); Run--, X++) *B.GetAddr32(X, Y) = P;
    }
}

TEST_P(GfxBlitPaths, RunsOfOnePixelGiveThePixelsOfTheGeneralPath) {
  std::mt19937 Rng(13);
  for (bool Opaque : {false, true})
    for (UINT32 Alpha : {255u, 200u, 1u})
      for (int Offset = 0; Offset < 4; Offset++) {
        SCOPED_TRACE(std::string(Opaque ? "opaque" : "translucent") + ", alpha " + std::to_string(Alpha) +
                     ", offset " + std::to_string(Offset));
        CGfxBitmap S;
        ASSERT_TRUE(S.SetConfig(GfxConfigARGB8888, 150, 12));
        ASSERT_TRUE(S.AllocPixels());
        FillRuns(S, Rng);
        S.SetIsOpaque(Opaque);
        TestSurface Fast(160, 16), General(160, 16);
        FillRuns(Fast.Bitmap, Rng);
        std::memcpy(General.Bitmap.GetPixels(), Fast.Bitmap.GetPixels(), (size_t)Fast.Bitmap.GetSize());
        General.Canvas.SetShortcuts(FALSE);
        CGfxPaint Paint;
        Paint.SetAlpha(Alpha);
        CGfxRect Dst = CGfxRect::MakeXYWH((float)Offset, 2, 150, 12);
        Fast.Canvas.DrawBitmapRect(S, nullptr, Dst, &Paint);
        General.Canvas.DrawBitmapRect(S, nullptr, Dst, &Paint);
        ASSERT_TRUE(SamePixels(Fast, General));
      }
}

// A bitmap marked as all one colour is blended without reading its pixels:
// translucent, transparent (with and without colour), opaque bytes not
// marked opaque, and marked opaque under a lower alpha, over runs and
// random pixels.
TEST_P(GfxBlitPaths, OneColourBitmapsGiveThePixelsOfTheGeneralPath) {
  std::mt19937 Rng(19);
  for (UINT32 Colour : {0x80402010u, 0u, 0x00102030u, 0x01000000u, 0xFF336699u, 0x40404040u})
    for (bool Opaque : {false, true})
      for (UINT32 Alpha : {255u, 200u, 1u})
        for (int Offset = 0; Offset < 3; Offset++) {
          SCOPED_TRACE(::testing::Message() << std::hex << Colour << (Opaque ? ", opaque" : "") << std::dec
                                            << ", alpha " << Alpha << ", offset " << Offset);
          CGfxBitmap S;
          ASSERT_TRUE(S.SetConfig(GfxConfigARGB8888, 53, 9));
          ASSERT_TRUE(S.AllocPixels());
          for (int Y = 0; Y < 9; Y++)
            for (int X = 0; X < 53; X++) *S.GetAddr32(X, Y) = Colour;
          S.SetIsOpaque(Opaque);
          ASSERT_TRUE(S.AllPixelsSame());
          S.MarkOneColour();
          TestSurface Fast(64, 24), General(64, 24);
          if (Offset == 2)
            FillRandom(Fast.Bitmap, Rng);
          else
            FillRuns(Fast.Bitmap, Rng);
          std::memcpy(General.Bitmap.GetPixels(), Fast.Bitmap.GetPixels(), (size_t)Fast.Bitmap.GetSize());
          General.Canvas.SetShortcuts(FALSE);
          CGfxPaint Paint;
          Paint.SetAlpha(Alpha);
          CGfxRect Dst = CGfxRect::MakeXYWH((float)Offset * 5, 3, 53, 9);
          Fast.Canvas.DrawBitmapRect(S, nullptr, Dst, &Paint);
          General.Canvas.DrawBitmapRect(S, nullptr, Dst, &Paint);
          ASSERT_TRUE(SamePixels(Fast, General));
        }
}

// Bitmaps whose alpha bytes are known to be 0xFF are copied row by row, as
// one block when rows are whole, or filled when of one colour; a bitmap
// drawn straight into another gives the canvas' pixels too.
TEST_P(GfxBlitPaths, CopiesFillsAndBitmapToBitmapDrawsGiveThePixelsOfTheGeneralPath) {
  std::mt19937 Rng(11);
  struct Kind {
    const char *Name;
    int W;
    bool OneColour;
  } Kinds[] = {{"rows", 37, false}, {"whole rows", 64, false}, {"one colour", 37, true}};
  for (const Kind &K : Kinds)
    for (const DrawCase &C : kCases) {
      if (C.Src.Right > 37) continue;
      SCOPED_TRACE(std::string(K.Name) + ", " + C.Name);
      Source S(K.W, 23, false, Rng);
      for (int Y = 0; Y < 23; Y++)
        for (int X = 0; X < K.W; X++)
          *S.Bitmap.GetAddr32(X, Y) = K.OneColour ? 0xFF336699u : *S.Bitmap.GetAddr32(X, Y) | 0xFF000000u;
      BOOLEAN One = FALSE;
      ASSERT_TRUE(S.Bitmap.AllPixelsOpaque(&One));
      EXPECT_EQ(One, (BOOLEAN)K.OneColour);
      S.Bitmap.MarkOpaqueBytes(One);
      DrawCase Whole = C;
      if (K.W == 64) Whole.Src.Right = 64, Whole.Dst.Right = Whole.Dst.Left + 64;
      TestSurface Fast(64, 48), General(64, 48);
      std::mt19937 Same(5);
      FillRandom(Fast.Bitmap, Same);
      std::memcpy(General.Bitmap.GetPixels(), Fast.Bitmap.GetPixels(), (size_t)Fast.Bitmap.GetSize());
      General.Canvas.SetShortcuts(FALSE);
      Draw(Fast, Whole, S.Bitmap, nullptr);
      Draw(General, Whole, S.Bitmap, nullptr);
      ASSERT_TRUE(SamePixels(Fast, General));
    }
  // Straight into a bitmap, translucent and opaque, at every alpha.
  for (bool Opaque : {false, true})
    for (UINT32 Alpha : {255u, 128u, 1u}) {
      Source S(37, 23, Opaque, Rng);
      TestSurface Direct(64, 48), General(64, 48);
      std::mt19937 Same(9);
      FillRandom(Direct.Bitmap, Same);
      std::memcpy(General.Bitmap.GetPixels(), Direct.Bitmap.GetPixels(), (size_t)Direct.Bitmap.GetSize());
      General.Canvas.SetShortcuts(FALSE);
      CGfxPaint Paint;
      Paint.SetAlpha(Alpha);
      CGfxIRect Part = {3, 2, 35, 20};
      ASSERT_TRUE(Direct.Bitmap.DrawUpright(S.Bitmap, Part, 40, 35, Alpha));
      General.Canvas.DrawBitmapRect(S.Bitmap, &Part, CGfxRect::MakeXYWH(40, 35, 32, 18), &Paint);
      ASSERT_TRUE(SamePixels(Direct, General)) << "alpha " << Alpha << (Opaque ? ", opaque" : "");
    }
  // A part past the source, or the bitmap itself, is refused.
  TestSurface T(16, 16);
  Source S(8, 8, false, Rng);
  EXPECT_FALSE(T.Bitmap.DrawUpright(S.Bitmap, {4, 4, 9, 8}, 0, 0, 255));
  EXPECT_FALSE(T.Bitmap.DrawUpright(T.Bitmap, {0, 0, 4, 4}, 8, 8, 255));
}

// Unsmoothed upright fills of an opaque colour are written straight into the
// pixels; everything else about a fill sends it through cairo. Either way
// the pixels are cairo's.
TEST_P(GfxBlitPaths, OpaqueColourFillsGiveThePixelsOfTheGeneralPath) {
  struct FillCase {
    const char *Name;
    bool Paint;  // DrawPaint, else DrawRect of R
    CGfxRect R;
    UINT32 Colour;
    std::function<void(CGfxCanvas &, CGfxPaint &)> Set;
  };
  const float HalfAlpha[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0};
  Ref<CGfxColorFilter> Filter(CGfxColorFilter::CreateColorMatrix(HalfAlpha));
  const FillCase Cases[] = {
      {"paint", true, {}, 0xFF336699, [](CGfxCanvas &, CGfxPaint &) {}},
      {"paint through a clip", true, {}, 0xFF336699,
       [](CGfxCanvas &C, CGfxPaint &) { C.ClipRect(CGfxRect::MakeLTRB(3, 5, 41, 30)); }},
      {"paint through a clip between pixels", true, {}, 0xFF336699,
       [](CGfxCanvas &C, CGfxPaint &) { C.ClipRect(CGfxRect::MakeLTRB(3.4f, 5.6f, 41.5f, 30.2f)); }},
      {"paint in a layer", true, {}, 0xFF336699, [](CGfxCanvas &C, CGfxPaint &) { C.SaveLayerAlpha(nullptr, 128); }},
      {"paint, translucent", true, {}, 0x80336699, [](CGfxCanvas &, CGfxPaint &) {}},
      {"paint, another blend", true, {}, 0xFF336699,
       [](CGfxCanvas &, CGfxPaint &P) { P.SetBlendMode(GfxBlendMultiply); }},
      {"rect", false, {4, 6, 30, 20}, 0xFF336699, [](CGfxCanvas &, CGfxPaint &) {}},
      {"rect between pixels", false, {4.4f, 6.5f, 30.6f, 20.49f}, 0xFF336699, [](CGfxCanvas &, CGfxPaint &) {}},
      {"rect past the edges", false, {-10, -7, 80, 60}, 0xFF336699, [](CGfxCanvas &, CGfxPaint &) {}},
      {"rect, translated and scaled", false, {2, 3, 12, 9}, 0xFF336699,
       [](CGfxCanvas &C, CGfxPaint &) {
         C.Translate(5.5f, 2);
         C.Scale(2, 1.5f);
       }},
      {"rect, clipped", false, {2, 3, 50, 40}, 0xFF336699,
       [](CGfxCanvas &C, CGfxPaint &) { C.ClipRect(CGfxRect::MakeLTRB(10, 12, 33, 25)); }},
      {"rect through a clip path", false, {2, 3, 50, 40}, 0xFF336699,
       [](CGfxCanvas &C, CGfxPaint &) {
         CGfxPath Path;
         Path.AddCircle(28, 22, 15);
         C.ClipPath(Path);
       }},
      {"rect, turned", false, {10, 10, 40, 30}, 0xFF336699, [](CGfxCanvas &C, CGfxPaint &) { C.Rotate(20); }},
      {"rect, smoothed", false, {4.4f, 6.5f, 30.6f, 20.5f}, 0xFF336699,
       [](CGfxCanvas &, CGfxPaint &P) { P.SetAntiAlias(TRUE); }},
      {"rect, stroked and filled without width", false, {4, 6, 30, 20}, 0xFF336699,
       [](CGfxCanvas &, CGfxPaint &P) { P.SetStyle(GfxStyleStrokeAndFill); }},
      {"rect, translucent", false, {4, 6, 30, 20}, 0xC0336699, [](CGfxCanvas &, CGfxPaint &) {}},
      {"rect, a colour filter", false, {4, 6, 30, 20}, 0xFF336699,
       [&](CGfxCanvas &, CGfxPaint &P) { P.SetColorFilter(Filter.get()); }},
  };
  std::mt19937 Rng(17);
  for (const FillCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TestSurface Fast(64, 48), General(64, 48);
    FillRandom(Fast.Bitmap, Rng);
    std::memcpy(General.Bitmap.GetPixels(), Fast.Bitmap.GetPixels(), (size_t)Fast.Bitmap.GetSize());
    General.Canvas.SetShortcuts(FALSE);
    for (TestSurface *T : {&Fast, &General}) {
      CGfxPaint Paint;
      Paint.SetColor(C.Colour);
      T->Canvas.Save();
      C.Set(T->Canvas, Paint);
      if (C.Paint)
        T->Canvas.DrawPaint(Paint);
      else
        T->Canvas.DrawRect(C.R, Paint);
      T->Canvas.Restore();
    }
    ASSERT_TRUE(SamePixels(Fast, General));
  }
}

// Any new pixels forget that the alpha bytes were known.
TEST(GfxBlitTest, NewPixelsForgetTheOpaqueBytesMark) {
  CGfxBitmap B;
  ASSERT_TRUE(B.SetConfig(GfxConfigARGB8888, 4, 4));
  ASSERT_TRUE(B.AllocPixels());
  B.MarkOpaqueBytes(TRUE);
  B.EraseColor(0x80FFFFFF);
  EXPECT_FALSE(B.HasOpaqueBytes());
  B.MarkOpaqueBytes(TRUE);
  uint32_t Pixels[16] = {};
  ASSERT_TRUE(B.CopyPixelsFrom(Pixels, sizeof Pixels));
  EXPECT_FALSE(B.IsOneOpaqueColour());
  B.MarkOpaqueBytes(TRUE);
  B.SetIsOpaque(TRUE);
  EXPECT_TRUE(B.IsOpaque());
  EXPECT_FALSE(B.HasOpaqueBytes());
}

// An opaque-marked bitmap is drawn with alpha 0xFF whatever its bytes say.
TEST(GfxBlitTest, AnOpaqueMarkedBitmapIsCopiedWithFullAlpha) {
  TestSurface T(4, 1, 0xFF00FF00);
  CGfxBitmap B;
  ASSERT_TRUE(B.SetConfig(GfxConfigARGB8888, 4, 1));
  ASSERT_TRUE(B.AllocPixels());
  for (int X = 0; X < 4; X++) *B.GetAddr32(X, 0) = 0x00102030u * (UINT32)(X + 1);
  B.SetIsOpaque(TRUE);
  T.Canvas.DrawBitmap(B, 0, 0);
  for (int X = 0; X < 4; X++) EXPECT_EQ(T.At(X, 0), 0xFF000000u | 0x00102030u * (UINT32)(X + 1)) << X;
}

TEST(GfxBlitTest, ClipsThatAreNotUprightRectanglesAreKeptAfterARestore) {
  // A clip path inside a save must not leave the shortcut clipping to the
  // old rectangle, nor a restored rectangle clip be forgotten.
  std::mt19937 Rng(3);
  Source S(37, 23, true, Rng);
  TestSurface Fast(64, 48, 0xFF000000), General(64, 48, 0xFF000000);
  General.Canvas.SetShortcuts(FALSE);
  for (TestSurface *T : {&Fast, &General}) {
    T->Canvas.ClipRect(CGfxRect::MakeLTRB(4, 4, 30, 30));
    T->Canvas.Save();
    CGfxPath Path;
    Path.AddCircle(20, 20, 8);
    T->Canvas.ClipPath(Path);
    T->Canvas.DrawBitmap(S.Bitmap, 0, 0);
    T->Canvas.Restore();
    T->Canvas.DrawBitmap(S.Bitmap, 20, 20);
    T->Canvas.Save();
    T->Canvas.ClipRect(CGfxRect::MakeLTRB(10, 10, 12, 12));
    T->Canvas.Restore();
    T->Canvas.DrawBitmap(S.Bitmap, 2, 2);
    T->Canvas.ClipRect(CGfxRect::MakeLTRB(40, 40, 50, 50), GfxClipReplace);
    T->Canvas.DrawBitmap(S.Bitmap, 30, 30);
  }
  EXPECT_TRUE(SamePixels(Fast, General));
}

}  // namespace
