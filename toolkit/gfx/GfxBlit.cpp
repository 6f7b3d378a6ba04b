// Upright, unscaled bitmap draws and opaque colour fills straight into the
// canvas' pixels: row copies for opaque bitmaps, a source-over blend of four
// pixels at a time for the others (eight at a time on a host processor with
// AVX2; the firmware keeps to SSE2).
// Every pixel is what pixman gives for the same draw: x * a / 255 rounds as
// (t + (t >> 8)) >> 8 with t = x * a + 128, and the sums saturate.
#include <string.h>

#include "toolkit/gfx/GfxInternal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Only the host build may have the wide path: the firmware may run where the
// processor's wider registers are not enabled.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define GFX_WIDE_BLITS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

#if defined(GFX_WIDE_BLITS)
#define GFX_WIDE __attribute__((target("avx2")))

// Whether the processor and the operating system allow AVX2, found once,
// and whether the wide path may be taken.
struct BlitState {
  BOOLEAN Probed;
  BOOLEAN HostHasAvx2;
  BOOLEAN WideOff;
} gBlit;

BOOLEAN ProbeAvx2() {
  unsigned A, B, C, D;
  if (!__get_cpuid(1, &A, &B, &C, &D) || !(C & bit_OSXSAVE) || !(C & bit_AVX)) return FALSE;
  // The operating system saves the wide registers: XCR0 has the SSE and AVX states.
  unsigned Lo, Hi;
  __asm__ volatile("xgetbv" : "=a"(Lo), "=d"(Hi) : "c"(0));
  if ((Lo & 6) != 6) return FALSE;
  return __get_cpuid_count(7, 0, &A, &B, &C, &D) && (B & bit_AVX2) != 0;
}

inline BOOLEAN UseWide() {
  if (!gBlit.Probed) {
    gBlit.HostHasAvx2 = ProbeAvx2();
    gBlit.Probed = TRUE;
  }
  return gBlit.HostHasAvx2 && !gBlit.WideOff;
}

GFX_WIDE inline __m256i MulLanes8(__m256i X, __m256i A) {
  return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(X, A), _mm256_set1_epi16(0x80)),
                            _mm256_set1_epi16(0x101));
}

// The four-pixel blend below, on eight: the unpacks and packs work within
// each half of the register, so each half is the four-pixel computation.
GFX_WIDE inline __m256i OverEight(__m256i S, __m256i D) {
  __m256i Zero = _mm256_setzero_si256();
  __m256i Ia = _mm256_srli_epi32(_mm256_xor_si256(S, _mm256_set1_epi32(-1)), 24);
  Ia = _mm256_or_si256(Ia, _mm256_slli_epi32(Ia, 16));
  __m256i DLo = MulLanes8(_mm256_unpacklo_epi8(D, Zero), _mm256_unpacklo_epi32(Ia, Ia));
  __m256i DHi = MulLanes8(_mm256_unpackhi_epi8(D, Zero), _mm256_unpackhi_epi32(Ia, Ia));
  return _mm256_adds_epu8(S, _mm256_packus_epi16(DLo, DHi));
}

GFX_WIDE inline __m256i ScaleEight(__m256i S, __m256i M) {
  __m256i Zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(MulLanes8(_mm256_unpacklo_epi8(S, Zero), M),
                             MulLanes8(_mm256_unpackhi_epi8(S, Zero), M));
}

GFX_WIDE inline BOOLEAN AllSame(__m256i X) { return _mm256_movemask_epi8(X) == -1; }

// The blend of BlitRow below, sixteen pixels a step, with its memory of the
// last eight; returns how many pixels it did (the rest are left to BlitRow).
GFX_WIDE INT32 BlendRowWide(UINT32 *Dst, const UINT32 *Src, INT32 Count, UINT32 Alpha, UINT32 Fill) {
  __m256i M = _mm256_set1_epi16((INT16)Alpha), Or = _mm256_set1_epi32((INT32)Fill);
  __m256i AlphaMask = _mm256_set1_epi32((INT32)0xFF000000U), Zero = _mm256_setzero_si256();
  __m256i MemoS = Zero, MemoD = Zero, MemoOut = Zero;
  BOOLEAN Scaled = Alpha != 255;
  INT32 I = 0;
  for (; I + 16 <= Count; I += 16) {
    __m256i S0 = _mm256_or_si256(_mm256_loadu_si256((const __m256i *)(Src + I)), Or);
    __m256i S1 = _mm256_or_si256(_mm256_loadu_si256((const __m256i *)(Src + I + 8)), Or);
    __m256i D0 = _mm256_loadu_si256((const __m256i *)(Dst + I));
    __m256i D1 = _mm256_loadu_si256((const __m256i *)(Dst + I + 8));
    __m256i Same0 = _mm256_and_si256(_mm256_cmpeq_epi32(S0, MemoS), _mm256_cmpeq_epi32(D0, MemoD));
    __m256i Same1 = _mm256_and_si256(_mm256_cmpeq_epi32(S1, MemoS), _mm256_cmpeq_epi32(D1, MemoD));
    if (AllSame(_mm256_and_si256(Same0, Same1))) {
      _mm256_storeu_si256((__m256i *)(Dst + I), MemoOut);
      _mm256_storeu_si256((__m256i *)(Dst + I + 8), MemoOut);
      continue;
    }
    if (!Scaled) {
      if (AllSame(_mm256_cmpeq_epi32(_mm256_or_si256(S0, S1), Zero))) continue;
      __m256i Both = _mm256_and_si256(_mm256_and_si256(S0, S1), AlphaMask);
      if (AllSame(_mm256_cmpeq_epi32(Both, AlphaMask))) {
        _mm256_storeu_si256((__m256i *)(Dst + I), S0);
        _mm256_storeu_si256((__m256i *)(Dst + I + 8), S1);
        continue;
      }
    }
    if (!AllSame(Same0)) {
      MemoS = S0;
      MemoD = D0;
      MemoOut = OverEight(Scaled ? ScaleEight(S0, M) : S0, D0);
    }
    _mm256_storeu_si256((__m256i *)(Dst + I), MemoOut);
    if (!AllSame(_mm256_and_si256(_mm256_cmpeq_epi32(S1, MemoS), _mm256_cmpeq_epi32(D1, MemoD)))) {
      MemoS = S1;
      MemoD = D1;
      MemoOut = OverEight(Scaled ? ScaleEight(S1, M) : S1, D1);
    }
    _mm256_storeu_si256((__m256i *)(Dst + I + 8), MemoOut);
  }
  return I;
}

// The blend of BlendColourRow below, sixteen pixels a step; returns how
// many pixels it did.
GFX_WIDE INT32 BlendColourRowWide(UINT32 *Dst, INT32 Count, UINT32 Colour) {
  __m256i S = _mm256_set1_epi32((INT32)Colour);
  __m256i MemoD = _mm256_setzero_si256(), MemoOut = OverEight(S, MemoD);
  INT32 I = 0;
  for (; I + 16 <= Count; I += 16) {
    __m256i D0 = _mm256_loadu_si256((const __m256i *)(Dst + I));
    __m256i D1 = _mm256_loadu_si256((const __m256i *)(Dst + I + 8));
    __m256i Same0 = _mm256_cmpeq_epi32(D0, MemoD);
    if (AllSame(_mm256_and_si256(Same0, _mm256_cmpeq_epi32(D1, MemoD)))) {
      _mm256_storeu_si256((__m256i *)(Dst + I), MemoOut);
      _mm256_storeu_si256((__m256i *)(Dst + I + 8), MemoOut);
      continue;
    }
    if (!AllSame(Same0)) {
      MemoD = D0;
      MemoOut = OverEight(S, D0);
    }
    _mm256_storeu_si256((__m256i *)(Dst + I), MemoOut);
    if (!AllSame(_mm256_cmpeq_epi32(D1, MemoD))) {
      MemoD = D1;
      MemoOut = OverEight(S, D1);
    }
    _mm256_storeu_si256((__m256i *)(Dst + I + 8), MemoOut);
  }
  return I;
}

// Sixteen pixels a step of Src with alpha 0xFF; returns how many it did.
GFX_WIDE INT32 CopyRowWide(UINT32 *Dst, const UINT32 *Src, INT32 Count) {
  __m256i Or = _mm256_set1_epi32((INT32)0xFF000000U);
  INT32 I = 0;
  for (; I + 16 <= Count; I += 16) {
    __m256i A = _mm256_loadu_si256((const __m256i *)(Src + I)), B = _mm256_loadu_si256((const __m256i *)(Src + I + 8));
    _mm256_storeu_si256((__m256i *)(Dst + I), _mm256_or_si256(A, Or));
    _mm256_storeu_si256((__m256i *)(Dst + I + 8), _mm256_or_si256(B, Or));
  }
  return I;
}

GFX_WIDE INT32 FillRowWide(UINT32 *Dst, INT32 Count, UINT32 Colour) {
  __m256i C = _mm256_set1_epi32((INT32)Colour);
  INT32 I = 0;
  for (; I + 16 <= Count; I += 16) {
    _mm256_storeu_si256((__m256i *)(Dst + I), C);
    _mm256_storeu_si256((__m256i *)(Dst + I + 8), C);
  }
  return I;
}
#endif

// Each channel of Pixel times A / 255, two channels at a time.
inline UINT32 MulPixel(UINT32 Pixel, UINT32 A) {
  UINT32 Rb = (Pixel & 0x00FF00FF) * A + 0x00800080, Ag = ((Pixel >> 8) & 0x00FF00FF) * A + 0x00800080;
  Rb = ((Rb + ((Rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  Ag = ((Ag + ((Ag >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  return Rb | Ag << 8;
}

// Channel sums that stop at 0xFF.
inline UINT32 AddSaturated(UINT32 X, UINT32 Y) {
  UINT32 Rb = (X & 0x00FF00FF) + (Y & 0x00FF00FF), Ag = ((X >> 8) & 0x00FF00FF) + ((Y >> 8) & 0x00FF00FF);
  Rb = (Rb | (0x10000100 - ((Rb >> 8) & 0x00FF00FF))) & 0x00FF00FF;
  Ag = (Ag | (0x10000100 - ((Ag >> 8) & 0x00FF00FF))) & 0x00FF00FF;
  return Rb | Ag << 8;
}

// Source-over of the premultiplied S on D.
inline UINT32 OverPixel(UINT32 S, UINT32 D) { return AddSaturated(S, MulPixel(D, 255 - (S >> 24))); }

#if defined(__SSE2__)
inline __m128i MulLanes(__m128i X, __m128i A) {
  return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(X, A), _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}

// Four premultiplied pixels S over D.
inline __m128i OverFour(__m128i S, __m128i D) {
  __m128i Zero = _mm_setzero_si128();
  // 255 - alpha in both 16-bit halves of each pixel, then in all four lanes of it.
  __m128i Ia = _mm_srli_epi32(_mm_xor_si128(S, _mm_set1_epi32(-1)), 24);
  Ia = _mm_or_si128(Ia, _mm_slli_epi32(Ia, 16));
  __m128i DLo = MulLanes(_mm_unpacklo_epi8(D, Zero), _mm_unpacklo_epi32(Ia, Ia));
  __m128i DHi = MulLanes(_mm_unpackhi_epi8(D, Zero), _mm_unpackhi_epi32(Ia, Ia));
  return _mm_adds_epu8(S, _mm_packus_epi16(DLo, DHi));
}

// Each channel of four pixels times M / 255.
inline __m128i ScaleFour(__m128i S, __m128i M) {
  __m128i Zero = _mm_setzero_si128();
  return _mm_packus_epi16(MulLanes(_mm_unpacklo_epi8(S, Zero), M), MulLanes(_mm_unpackhi_epi8(S, Zero), M));
}

// Blends of four pixels, remembering the last one: panels and shadows
// repeat the same source over the same background along whole rows.
struct BlendMemo {
  __m128i S, D, Out;
  BlendMemo() : S(_mm_setzero_si128()), D(_mm_setzero_si128()), Out(_mm_setzero_si128()) {}
  // Eight pixels that are the last four twice over.
  BOOLEAN Repeats(__m128i S0, __m128i S1, __m128i D0, __m128i D1) const {
    __m128i Same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(S0, S), _mm_cmpeq_epi32(S1, S)),
                                 _mm_and_si128(_mm_cmpeq_epi32(D0, D), _mm_cmpeq_epi32(D1, D)));
    return _mm_movemask_epi8(Same) == 0xFFFF;
  }
  __m128i Blend(__m128i Src, __m128i Dst, __m128i M, BOOLEAN Scaled) {
    if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(Src, S), _mm_cmpeq_epi32(Dst, D))) == 0xFFFF) return Out;
    S = Src;
    D = Dst;
    Out = OverFour(Scaled ? ScaleFour(Src, M) : Src, Dst);
    return Out;
  }
};
#endif

// One row: Count pixels of Src drawn on Dst with Alpha; Opaque sources are
// read with alpha 0xFF.
VOID BlitRow(UINT32 *Dst, const UINT32 *Src, INT32 Count, UINT32 Alpha, BOOLEAN Opaque) {
  INT32 I = 0;
  UINT32 Fill = Opaque ? 0xFF000000U : 0;
  if (Opaque && Alpha == 255) {
#if defined(GFX_WIDE_BLITS)
    if (UseWide()) I = CopyRowWide(Dst, Src, Count);
#endif
#if defined(__SSE2__)
    __m128i Or = _mm_set1_epi32((INT32)0xFF000000U);
    for (; I + 8 <= Count; I += 8) {
      __m128i A = _mm_loadu_si128((const __m128i *)(Src + I)), B = _mm_loadu_si128((const __m128i *)(Src + I + 4));
      _mm_storeu_si128((__m128i *)(Dst + I), _mm_or_si128(A, Or));
      _mm_storeu_si128((__m128i *)(Dst + I + 4), _mm_or_si128(B, Or));
    }
#endif
    for (; I < Count; I++) Dst[I] = Src[I] | Fill;
    return;
  }
#if defined(GFX_WIDE_BLITS)
  if (UseWide()) I = BlendRowWide(Dst, Src, Count, Alpha, Fill);
#endif
#if defined(__SSE2__)
  __m128i M = _mm_set1_epi16((INT16)Alpha), Or = _mm_set1_epi32((INT32)Fill);
  __m128i AlphaMask = _mm_set1_epi32((INT32)0xFF000000U), Zero = _mm_setzero_si128();
  BOOLEAN Scaled = Alpha != 255;
  BlendMemo Memo;
  for (; I + 8 <= Count; I += 8) {
    __m128i S0 = _mm_or_si128(_mm_loadu_si128((const __m128i *)(Src + I)), Or);
    __m128i S1 = _mm_or_si128(_mm_loadu_si128((const __m128i *)(Src + I + 4)), Or);
    __m128i D0 = _mm_loadu_si128((const __m128i *)(Dst + I)), D1 = _mm_loadu_si128((const __m128i *)(Dst + I + 4));
    if (Memo.Repeats(S0, S1, D0, D1)) {
      _mm_storeu_si128((__m128i *)(Dst + I), Memo.Out);
      _mm_storeu_si128((__m128i *)(Dst + I + 4), Memo.Out);
      continue;
    }
    if (!Scaled) {
      // Wholly transparent sources leave the pixels; wholly opaque ones replace them.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(S0, S1), Zero)) == 0xFFFF) continue;
      __m128i Both = _mm_and_si128(_mm_and_si128(S0, S1), AlphaMask);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(Both, AlphaMask)) == 0xFFFF) {
        _mm_storeu_si128((__m128i *)(Dst + I), S0);
        _mm_storeu_si128((__m128i *)(Dst + I + 4), S1);
        continue;
      }
    }
    _mm_storeu_si128((__m128i *)(Dst + I), Memo.Blend(S0, D0, M, Scaled));
    _mm_storeu_si128((__m128i *)(Dst + I + 4), Memo.Blend(S1, D1, M, Scaled));
  }
  if (I + 4 <= Count) {
    __m128i S0 = _mm_or_si128(_mm_loadu_si128((const __m128i *)(Src + I)), Or);
    _mm_storeu_si128((__m128i *)(Dst + I), Memo.Blend(S0, _mm_loadu_si128((const __m128i *)(Dst + I)), M, Scaled));
    I += 4;
  }
#endif
  for (; I < Count; I++) {
    UINT32 S = Src[I] | Fill;
    if (Alpha != 255) S = MulPixel(S, Alpha);
    Dst[I] = OverPixel(S, Dst[I]);
  }
}

VOID FillRow(UINT32 *Dst, INT32 Count, UINT32 Colour);

// One row of a bitmap whose pixels are all one colour: Colour (with the
// draw's alpha and the opaque fill applied) over Count pixels of Dst, the
// source never read. Each pixel is BlitRow's for the same source.
VOID BlendColourRow(UINT32 *Dst, INT32 Count, UINT32 Colour) {
  if (Colour == 0) return;  // source-over of nothing leaves every pixel
  if ((Colour >> 24) == 0xFF) {
    FillRow(Dst, Count, Colour);
    return;
  }
  INT32 I = 0;
#if defined(GFX_WIDE_BLITS)
  if (UseWide()) I = BlendColourRowWide(Dst, Count, Colour);
#endif
#if defined(__SSE2__)
  __m128i S = _mm_set1_epi32((INT32)Colour), MemoD = _mm_setzero_si128(), MemoOut = OverFour(S, MemoD);
  for (; I + 4 <= Count; I += 4) {
    __m128i D = _mm_loadu_si128((const __m128i *)(Dst + I));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(D, MemoD)) != 0xFFFF) {
      MemoD = D;
      MemoOut = OverFour(S, D);
    }
    _mm_storeu_si128((__m128i *)(Dst + I), MemoOut);
  }
#endif
  for (; I < Count; I++) Dst[I] = OverPixel(Colour, Dst[I]);
}

VOID FillRow(UINT32 *Dst, INT32 Count, UINT32 Colour) {
  INT32 I = 0;
#if defined(GFX_WIDE_BLITS)
  if (UseWide()) I = FillRowWide(Dst, Count, Colour);
#endif
#if defined(__SSE2__)
  __m128i C = _mm_set1_epi32((INT32)Colour);
  for (; I + 8 <= Count; I += 8) {
    _mm_storeu_si128((__m128i *)(Dst + I), C);
    _mm_storeu_si128((__m128i *)(Dst + I + 4), C);
  }
#endif
  for (; I < Count; I++) Dst[I] = Colour;
}

// Part of Src at (X, Y) of the Width x Height pixels at Base, inside Clip
// (already within them). Returns the area written, empty for none.
CGfxIRect BlitInto(UINT8 *Base, INT32 Stride, const CGfxIRect &Clip, const CGfxBitmap &Src, const CGfxIRect &Part,
                   INT32 X, INT32 Y, UINT32 Alpha) {
  CGfxIRect Out = CGfxIRect::MakeXYWH(X, Y, Part.Width(), Part.Height());
  if (Alpha == 0 || Out.IsEmpty() || !Out.Intersect(Clip)) return CGfxIRect{0, 0, 0, 0};
  INT32 Count = Out.Width();
  BOOLEAN Copy = Alpha == 255 && Src.HasOpaqueBytes();
  const UINT8 *First = (const UINT8 *)Src.GetAddr32(Part.Left + (Out.Left - X), Part.Top + (Out.Top - Y));
  if (Copy && Src.IsOneOpaqueColour()) {
    // One colour: rows are filled, nothing is read.
    UINT32 Colour = *(const UINT32 *)First;
    for (INT32 Row = 0; Row < Out.Height(); Row++) {
      UINT32 *Dst = (UINT32 *)(Base + (INTN)(Out.Top + Row) * Stride) + Out.Left;
      FillRow(Dst, Count, Colour);
    }
    return Out;
  }
  if (Copy && (UINT32)Stride == Src.RowBytes() && (UINT32)Count * 4 == Src.RowBytes()) {
    // Whole rows of both: one copy of the block.
    memcpy(Base + (INTN)Out.Top * Stride, First, (UINTN)Stride * (UINTN)Out.Height());
    return Out;
  }
  if (!Copy && Src.IsOneColour()) {
    // One colour, translucent or drawn at a lower alpha: its pixels are not read.
    UINT32 Colour = *(const UINT32 *)First | (Src.IsOpaque() ? 0xFF000000U : 0);
    if (Alpha != 255) Colour = MulPixel(Colour, Alpha);
    for (INT32 Row = 0; Row < Out.Height(); Row++)
      BlendColourRow((UINT32 *)(Base + (INTN)(Out.Top + Row) * Stride) + Out.Left, Count, Colour);
    return Out;
  }
  for (INT32 Row = 0; Row < Out.Height(); Row++) {
    UINT32 *Dst = (UINT32 *)(Base + (INTN)(Out.Top + Row) * Stride) + Out.Left;
    const UINT32 *From = (const UINT32 *)(First + (UINTN)Row * Src.RowBytes());
    if (Copy)
      memcpy(Dst, From, (UINTN)Count * 4);
    else
      BlitRow(Dst, From, Count, Alpha, Src.IsOpaque());
  }
  return Out;
}

BOOLEAN Blittable(const CGfxBitmap &B) { return B.ReadyToDraw() && B.Config() == GfxConfigARGB8888; }

}  // namespace

BOOLEAN GfxFillOpaque(GfxCanvasState *S, const CGfxIRect &Pixels, const CGfxPaint &Paint) {
  if (S == NULL || S->Layers != 0 || !S->ClipIsRect || Paint.GetShader() != NULL || Paint.GetMaskFilter() != NULL ||
      Paint.GetColorFilter() != NULL || Paint.GetBlendMode() != GfxBlendSrcOver || Paint.GetAlpha() != 255)
    return FALSE;
  UINT8 *Base = cairo_image_surface_get_data(S->Surface);
  INT32 Stride = cairo_image_surface_get_stride(S->Surface);
  if (Base == NULL || Stride <= 0) return FALSE;
  CGfxIRect Out = Pixels;
  if (Out.IsEmpty() || !Out.Intersect(S->RectClip) || !Out.Intersect(CGfxIRect::MakeWH(S->Width, S->Height)))
    return TRUE;
  cairo_surface_flush(S->Surface);
  // An opaque colour is its own premultiplied pixel.
  UINT32 Colour = Paint.GetColor();
  for (INT32 Row = Out.Top; Row < Out.Bottom; Row++) FillRow((UINT32 *)(Base + (INTN)Row * Stride) + Out.Left, Out.Width(), Colour);
  cairo_surface_mark_dirty_rectangle(S->Surface, Out.Left, Out.Top, Out.Width(), Out.Height());
  return TRUE;
}

BOOLEAN GfxAllowWideBlits(BOOLEAN Allow) {
#if defined(GFX_WIDE_BLITS)
  gBlit.WideOff = !Allow;
  return UseWide();
#else
  (VOID) Allow;
  return FALSE;
#endif
}

BOOLEAN CGfxBitmap::DrawUpright(const CGfxBitmap &Src, const CGfxIRect &Part, INT32 X, INT32 Y, UINT32 Alpha) {
  if (!Blittable(*this) || !Blittable(Src) || Alpha > 255 || Src.GetPixels() == Pixels_) return FALSE;
  CGfxIRect Whole = CGfxIRect::MakeWH(Src.Width(), Src.Height()), P = Part;
  if (!P.Intersect(Whole) || P.Left != Part.Left || P.Top != Part.Top || P.Right != Part.Right ||
      P.Bottom != Part.Bottom)
    return FALSE;
  BlitInto((UINT8 *)Pixels_, (INT32)RowBytes_, CGfxIRect::MakeWH(Width_, Height_), Src, Part, X, Y, Alpha);
  return TRUE;
}

BOOLEAN GfxBlitUpright(GfxCanvasState *S, const CGfxBitmap &Bitmap, const CGfxIRect &Part, INT32 X, INT32 Y,
                       UINT32 Alpha) {
  if (S == NULL || S->Layers != 0 || !S->ClipIsRect || Alpha > 255 || !Blittable(Bitmap)) return FALSE;
  UINT8 *Base = cairo_image_surface_get_data(S->Surface);
  INT32 Stride = cairo_image_surface_get_stride(S->Surface);
  if (Base == NULL || Stride <= 0) return FALSE;
  // A bitmap drawn onto itself goes through cairo, which copies it first.
  if ((const UINT8 *)Bitmap.GetPixels() == Base) return FALSE;
  CGfxIRect Clip = S->RectClip;
  if (!Clip.Intersect(CGfxIRect::MakeWH(S->Width, S->Height))) return TRUE;
  cairo_surface_flush(S->Surface);
  CGfxIRect Out = BlitInto(Base, Stride, Clip, Bitmap, Part, X, Y, Alpha);
  if (!Out.IsEmpty()) cairo_surface_mark_dirty_rectangle(S->Surface, Out.Left, Out.Top, Out.Width(), Out.Height());
  return TRUE;
}
