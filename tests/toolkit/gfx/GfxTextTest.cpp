// Typefaces, text measuring and drawing: what is measured is what is drawn.
#include <cstdio>

#include "GfxTestSupport.h"
#include "toolkit/gfx/GfxInternal.h"

namespace {

CGfxPaint TextPaint(float Size, BOOLEAN AntiAlias = TRUE) {
  CGfxPaint P;
  P.SetTextSize(Size);
  P.SetAntiAlias(AntiAlias);
  return P;
}

// Counts UTF-16 units, not characters, because the text calls take their length in units; a
// surrogate pair counts as 2.
UINT32 Length(const char16_t *Text) {
  UINT32 N = 0;
  while (Text[N] != 0) N++;
  return N;
}

// ReadAll hands over a block that the caller must release with GfxFree, so the bytes are copied
// out first. On failure Data stays null, which GfxFree accepts, and the result is empty.
std::vector<UINT8> ReadFontBytes() {
  CGfxFileStream Stream(kGfxBuiltinFontName);
  VOID *Data = nullptr;
  UINT32 Size = 0;
  std::vector<UINT8> Bytes;
  if (Stream.ReadAll(&Data, &Size)) Bytes.assign((UINT8 *)Data, (UINT8 *)Data + Size);
  GfxFree(Data);
  return Bytes;
}

}  // namespace

TEST(GfxText, TheBuiltInFontIsServedAndHasLatinGlyphs) {
  CGfxTypeface *T = CGfxTypeface::GetDefault();
  ASSERT_NE(nullptr, T) << "no font file for " << kGfxBuiltinFontName;
  // Both calls return one shared object, and the test does not release it.
  EXPECT_EQ(T, CGfxTypeface::GetDefault());
  EXPECT_GT(T->GetGlyphCount(), 100u);
  for (UINT32 C : {(UINT32)'A', (UINT32)'z', (UINT32)'0', (UINT32)'%'}) {
    CGfxGlyphMetrics M;
    ASSERT_TRUE(T->GetGlyphMetrics(C, 18, &M));
    EXPECT_NE(0u, M.GlyphIndex) << (char)C;
    EXPECT_GT(M.AdvanceX, 0);
  }
}

TEST(GfxText, GlyphsAreNeverHintedSoMetricsScaleLinearly) {
  UINT32 Flags = GfxGlyphLoadFlags();
  EXPECT_NE(0u, Flags & FT_LOAD_NO_HINTING);
  // An embedded bitmap would have fixed sizes and replace the outline, and the advances would no
  // longer scale evenly.
  EXPECT_NE(0u, Flags & FT_LOAD_NO_BITMAP);
  EXPECT_EQ(0u, Flags & (FT_LOAD_FORCE_AUTOHINT | FT_LOAD_NO_AUTOHINT | FT_LOAD_MONOCHROME));
  for (BOOLEAN AntiAlias : {FALSE, TRUE}) {
    cairo_font_options_t *O = GfxFontOptions(AntiAlias);
    EXPECT_EQ(AntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE, cairo_font_options_get_antialias(O));
    EXPECT_EQ(CAIRO_HINT_STYLE_NONE, cairo_font_options_get_hint_style(O));
    EXPECT_EQ(CAIRO_HINT_METRICS_OFF, cairo_font_options_get_hint_metrics(O));
  }
  EXPECT_EQ(CAIRO_ANTIALIAS_FAST, kGfxShapeAntialias);
  // Unhinted: no side-bearing deltas, and advances proportional to the size.
  CGfxTypeface *T = CGfxTypeface::GetDefault();
  ASSERT_NE(nullptr, T);
  for (UINT32 C : {(UINT32)'W', (UINT32)'i', (UINT32)'m'}) {
    CGfxGlyphMetrics Small, Large;
    ASSERT_TRUE(T->GetGlyphMetrics(C, 10, &Small));
    ASSERT_TRUE(T->GetGlyphMetrics(C, 30, &Large));
    EXPECT_EQ(0, Small.LsbDelta);
    EXPECT_EQ(0, Small.RsbDelta);
    // AdvanceX is in 1/65536 of a pixel. The rounding at size 10 is tripled along with the
    // advance, which is why a difference of 3 units is allowed.
    EXPECT_NEAR(3.0 * Small.AdvanceX, (double)Large.AdvanceX, 3.0);
  }
}

TEST(GfxText, DrawnAdvanceEqualsMeasuredWidth) {
  // AVAWAY is made of letter pairs that fonts commonly kern, so any kerning would show up in the
  // sum below.
  const char16_t *Texts[] = {u"Setup", u"Fan Power Duty: 45%", u"AVAWAY ll", u"\u00C4\u00D6\u00DC"};
  for (const char16_t *Text : Texts) {
    for (float Size : {12.0f, 18.0f, 23.5f}) {
      CGfxPaint P = TextPaint(Size);
      TestSurface S(400, 40);
      float Measured = P.MeasureText(Text, Length(Text));
      EXPECT_GT(Measured, 0);
      // DrawText returns the advance of the run, not the X where it ends, and it must equal the
      // measured width to the last bit.
      EXPECT_EQ(Measured, S.Canvas.DrawText(Text, Length(Text), 5, 30, P));
      // Fixed widths have 16 fraction bits: 1.5 pixels is 98304. Adding 0.5 before the cast rounds
      // to the nearest unit.
      EXPECT_EQ(P.MeasureTextFixed(Text, Length(Text)), (INT64)(Measured * 65536.0 + 0.5));
      // The run is the sum of its characters: no kerning, no rounding per glyph.
      INT64 Sum = 0;
      // Measuring unit by unit works because none of these texts contains a surrogate pair.
      for (UINT32 I = 0; I < Length(Text); I++) Sum += P.MeasureTextFixed(Text + I, 1);
      EXPECT_EQ(Sum, P.MeasureTextFixed(Text, Length(Text)));
    }
  }
}

TEST(GfxText, DrawingPieceByPieceAtMeasuredOffsetsMatchesDrawingWhole) {
  const char16_t *Whole = u"Boot Option #1";
  CGfxPaint P = TextPaint(18);
  P.SetColor(0xFF000000);
  TestSurface One(300, 30), Pieces(300, 30);
  One.Canvas.DrawText(Whole, Length(Whole), 3.25f, 22, P);
  // The pieces have 4, 7 and 3 units, 14 in all, and each starts where the advances so far have
  // led. Those starts are fractions of a pixel, so rounding the start of a run to a whole pixel
  // would shift its ink and show up as differences.
  float X = 3.25f;
  X += Pieces.Canvas.DrawText(Whole, 4, X, 22, P);
  X += Pieces.Canvas.DrawText(Whole + 4, 7, X, 22, P);
  Pieces.Canvas.DrawText(Whole + 11, 3, X, 22, P);
  int Differ = 0, Inked = 0;
  for (int Y = 0; Y < 30; Y++)
    for (int Xp = 0; Xp < 300; Xp++) {
      Inked += One.At(Xp, Y) != 0;
      // The result is used as a plain yes or no and counted, so that a couple of edge pixels may
      // differ without failing the test.
      if (!NearPixel(One.At(Xp, Y), Pieces.At(Xp, Y), 24)) Differ++;
    }
  EXPECT_GT(Inked, 100);
  EXPECT_LE(Differ, 2);
  // The ink stays inside the measured run (plus the glyphs' own overhang).
  CGfxIRect Ink = One.BoundsNot(0);
  EXPECT_GE(Ink.Left, 3);
  EXPECT_LE(Ink.Right, (int)(3.25f + P.MeasureText(Whole, Length(Whole))) + 2);
}

TEST(GfxText, AlignmentMovesTheRunByItsWidth) {
  CGfxPaint P = TextPaint(16);
  const char16_t *Text = u"Exit";
  float W = P.MeasureText(Text, 4);
  for (GfxTextAlign Align : {GfxAlignLeft, GfxAlignCenter, GfxAlignRight}) {
    P.SetTextAlign(Align);
    TestSurface S(200, 30);
    EXPECT_EQ(W, S.Canvas.DrawText(Text, 4, 100, 20, P));
    CGfxIRect Ink = S.BoundsNot(0);
    // The X given is the left end, the middle or the right end of the run. The tolerance leaves
    // room for the blank space at the sides of the first and last glyphs, since ink and advance do
    // not begin and end together.
    float Start = Align == GfxAlignLeft ? 100 : Align == GfxAlignCenter ? 100 - W / 2 : 100 - W;
    EXPECT_NEAR(Start, Ink.Left, 2.5f) << (int)Align;
    EXPECT_NEAR(Start + W, Ink.Right, 2.5f) << (int)Align;
  }
}

TEST(GfxText, SizeScaleAndSurrogates) {
  CGfxPaint P = TextPaint(12);
  const char16_t *Text = u"Memory";
  float W12 = P.MeasureText(Text, 6);
  P.SetTextSize(24);
  EXPECT_NEAR(2 * W12, P.MeasureText(Text, 6), 0.01f);
  P.SetTextScaleX(2);
  // The horizontal scale multiplies with the size: twice the size and twice the scale make four
  // times the width.
  EXPECT_NEAR(4 * W12, P.MeasureText(Text, 6), 0.01f);
  // Size 0 draws and measures nothing; a negative size is ignored.
  CGfxPaint Zero = TextPaint(0);
  TestSurface S(50, 20);
  EXPECT_EQ(0.0f, S.Canvas.DrawText(Text, 6, 1, 15, Zero));
  EXPECT_EQ(0, S.CountNot(0));
  Zero.SetTextSize(-5);
  EXPECT_EQ(0.0f, Zero.GetTextSize());
  // A surrogate pair is one character; a lone surrogate is a character of its own.
  const char16_t Pair[] = {0xD83D, 0xDE00, 0};
  CGfxPaint Q = TextPaint(20);
  CGfxGlyphMetrics M;
  ASSERT_TRUE(Q.GetGlyphMetrics(0x1F600, &M));
  EXPECT_EQ((INT64)M.AdvanceX, Q.MeasureTextFixed(Pair, 2));
  UINT32 Index = 0;
  // The pair decodes as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the index moves past both
  // units.
  EXPECT_EQ(0x1F600u, GfxNextCodePoint(Pair, 2, &Index));
  EXPECT_EQ(2u, Index);
  Index = 0;
  // With a length of 1 the second half is out of reach, so the first half comes back unchanged.
  EXPECT_EQ(0xD83Du, GfxNextCodePoint(Pair, 1, &Index));
}

TEST(GfxText, BreakTextCountsWhatFits) {
  CGfxPaint P = TextPaint(14);
  const char16_t *Text = u"Advanced Mode";
  UINT32 N = Length(Text);
  float Full = P.MeasureText(Text, N);
  float Measured = -1;
  // The limit is inclusive: text exactly as wide as the space fits whole.
  EXPECT_EQ(N, P.BreakText(Text, N, Full, &Measured));
  EXPECT_EQ(Full, Measured);
  UINT32 Fit = P.BreakText(Text, N, Full / 2, &Measured);
  EXPECT_GT(Fit, 0u);
  EXPECT_LT(Fit, N);
  EXPECT_LE(Measured, Full / 2);
  // The count is the largest that fits, since one more character would pass the limit.
  EXPECT_GT(Measured + P.MeasureText(Text + Fit, 1), Full / 2);
  // Half a pixel is narrower than the first letter, so nothing fits. The pointer for the measured
  // width may be null.
  EXPECT_EQ(0u, P.BreakText(Text, N, 0.5f, nullptr));
  const char16_t Pair[] = {u'a', 0xD83D, 0xDE00};
  // The space holds the letter and one more pixel, which is too little for the pair, so the count
  // stops before it at 1.
  EXPECT_EQ(1u, P.BreakText(Pair, 3, P.MeasureText(Pair, 1) + 1, nullptr));  // never half a pair
}

TEST(GfxText, FontMetricsAndUnsmoothedText) {
  CGfxPaint P = TextPaint(20, FALSE);
  CGfxFontMetrics M;
  float Spacing = P.GetFontMetrics(&M);
  // Y grows downward from the baseline, so distances above it are negative.
  EXPECT_LT(M.Ascent, 0);
  EXPECT_GT(M.Descent, 0);
  EXPECT_LT(M.Top, 0);  // the font's box may lie inside its recommended ascent
  EXPECT_GT(M.Bottom, 0);
  // At size 20 the line spacing must lie between 18 and 40 pixels.
  EXPECT_GT(Spacing, 20 * 0.9f);
  EXPECT_LT(Spacing, 20 * 2.0f);
  // Without smoothing every pixel is the text colour or untouched; with it, edges are partial.
  TestSurface S(120, 30);
  P.SetColor(0xFF102030);
  S.Canvas.DrawText(u"Save & Exit", 11, 2, 22, P);
  int Partial = 0;
  for (int Y = 0; Y < 30; Y++)
    for (int X = 0; X < 120; X++) {
      UINT32 Px = S.At(X, Y);
      // The surface starts as 0 and the text colour is opaque, so premultiplying leaves it
      // unchanged and it can be compared exactly.
      EXPECT_TRUE(Px == 0 || Px == 0xFF102030) << std::hex << Px;
    }
  TestSurface A(120, 30);
  P.SetAntiAlias(TRUE);
  A.Canvas.DrawText(u"Save & Exit", 11, 2, 22, P);
  // Counts pixels whose alpha is neither 0 nor 0xFF, which are the smoothed edges.
  for (int Y = 0; Y < 30; Y++)
    for (int X = 0; X < 120; X++) Partial += (A.At(X, Y) >> 24) != 0 && (A.At(X, Y) >> 24) != 0xFF;
  EXPECT_GT(Partial, 20);
}

TEST(GfxText, TypefaceFromMemoryMeasuresLikeTheBuiltInFont) {
  std::vector<UINT8> Bytes = ReadFontBytes();
  ASSERT_FALSE(Bytes.empty());
  Ref<CGfxTypeface> Copy(CGfxTypeface::CreateFromMemory(Bytes.data(), (UINT32)Bytes.size(), TRUE));
  ASSERT_NE(nullptr, Copy.get());
  // The stream is created without copying, so it reads from Bytes itself. Bytes is declared before
  // the Refs and therefore destroyed after them; keep that order.
  Ref<CGfxMemoryStream> Stream(CGfxMemoryStream::Create(Bytes.data(), (UINT32)Bytes.size(), FALSE));
  Ref<CGfxTypeface> Streamed(CGfxTypeface::CreateFromStream(Stream.get()));
  ASSERT_NE(nullptr, Streamed.get());
  // One reference is held by the Ref here and the other by the typeface.
  EXPECT_EQ(2, Stream->GetRefCount());  // the typeface keeps the stream's memory alive
  CGfxPaint A = TextPaint(18), B = TextPaint(18), C = TextPaint(18);
  B.SetTypeface(Copy.get());
  C.SetTypeface(Streamed.get());
  const char16_t *Text = u"Hardware Monitor";
  // A has no typeface set and measures with the default one, so it serves as the yardstick for the
  // other two.
  EXPECT_EQ(A.MeasureTextFixed(Text, 16), B.MeasureTextFixed(Text, 16));
  EXPECT_EQ(A.MeasureTextFixed(Text, 16), C.MeasureTextFixed(Text, 16));
  TestSurface S(200, 30);
  EXPECT_EQ(B.MeasureText(Text, 16), S.Canvas.DrawText(Text, 16, 1, 20, B));
  EXPECT_GT(S.CountNot(0), 50);
}

TEST(GfxText, BytesThatAreNoFontGiveNoTypeface) {
  std::vector<UINT8> Junk(4096, 0x5A);
  EXPECT_EQ(nullptr, CGfxTypeface::CreateFromMemory(Junk.data(), (UINT32)Junk.size(), TRUE));
  EXPECT_EQ(nullptr, CGfxTypeface::CreateFromMemory(nullptr, 10, FALSE));
  EXPECT_EQ(nullptr, CGfxTypeface::CreateFromName("no-such-font.ttf"));
  // A font cut short is refused or, when its tables still parse, usable without crashing.
  std::vector<UINT8> Bytes = ReadFontBytes();
  // Makes sure that 1000 bytes are there to read and that they are a real cut.
  ASSERT_GT(Bytes.size(), 2000u);
  CGfxTypeface *Cut = CGfxTypeface::CreateFromMemory(Bytes.data(), 1000, TRUE);
  // Both outcomes are accepted: null, or a typeface that can be drawn with. What it draws is not
  // checked, as the cut may have removed any glyph.
  if (Cut != nullptr) {
    CGfxPaint P = TextPaint(12);
    P.SetTypeface(Cut);
    TestSurface S(50, 20);
    S.Canvas.DrawText(u"Ab", 2, 1, 15, P);
    Cut->Unref();
  }
}
