// Paint settings, effect references and text measuring.
#include "toolkit/gfx/GfxPaint.h"

// Manages a paint's settings and its shared effects, and measures text. Copying, resetting and
// destroying go through the four effect setters, so reference counts stay balanced. Text is read
// one code point at a time by GfxNextCodePoint, and GetGlyphMetrics supplies each advance from the
// resolved typeface. Widths are summed as 16.16 integers and become floats only at the end, so
// rounding does not build up along a run.
CGfxPaint::~CGfxPaint() {
  SetTypeface(NULL);
  SetShader(NULL);
  SetMaskFilter(NULL);
  SetColorFilter(NULL);
}

// The member initialisers run first, so the effect pointers are NULL when the assignment replaces
// them.
CGfxPaint::CGfxPaint(const CGfxPaint &Other) { *this = Other; }

CGfxPaint &CGfxPaint::operator=(const CGfxPaint &Other) {
  if (this == &Other) return *this;
  Color_ = Other.Color_;
  StrokeWidth_ = Other.StrokeWidth_;
  StrokeMiter_ = Other.StrokeMiter_;
  TextSize_ = Other.TextSize_;
  TextScaleX_ = Other.TextScaleX_;
  Style_ = Other.Style_;
  Cap_ = Other.Cap_;
  Join_ = Other.Join_;
  Align_ = Other.Align_;
  Blend_ = Other.Blend_;
  AntiAlias_ = Other.AntiAlias_;
  FilterBitmap_ = Other.FilterBitmap_;
  SetTypeface(Other.Typeface_);
  SetShader(Other.Shader_);
  SetMaskFilter(Other.MaskFilter_);
  SetColorFilter(Other.ColorFilter_);
  return *this;
}

VOID CGfxPaint::Reset() {
  // Assigning a default paint also releases the effects held until now, since its pointers are
  // NULL.
  CGfxPaint Fresh;
  *this = Fresh;
}

CGfxTypeface *CGfxPaint::SetTypeface(CGfxTypeface *Typeface) { return GfxRefAssign(&Typeface_, Typeface); }
CGfxShader *CGfxPaint::SetShader(CGfxShader *Shader) { return GfxRefAssign(&Shader_, Shader); }
CGfxMaskFilter *CGfxPaint::SetMaskFilter(CGfxMaskFilter *Filter) { return GfxRefAssign(&MaskFilter_, Filter); }
CGfxColorFilter *CGfxPaint::SetColorFilter(CGfxColorFilter *Filter) { return GfxRefAssign(&ColorFilter_, Filter); }

CGfxTypeface *CGfxPaint::ResolveTypeface() const {
  return Typeface_ != NULL ? Typeface_ : CGfxTypeface::GetDefault();
}

UINT32 GfxNextCodePoint(const CHAR16 *Text, UINT32 Length, UINT32 *Index) {
  // The caller must ensure *Index < Length, as this first read is not checked.
  UINT32 C = Text[*Index];
  (*Index)++;
  if (C >= 0xD800 && C <= 0xDBFF && *Index < Length) {
    UINT32 Low = Text[*Index];
    if (Low >= 0xDC00 && Low <= 0xDFFF) {
      (*Index)++;
      // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      return 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
    }
  }
  return C;
}

BOOLEAN CGfxPaint::GetGlyphMetrics(UINT32 CodePoint, CGfxGlyphMetrics *Out) const {
  CGfxTypeface *T = ResolveTypeface();
  if (T == NULL || !T->GetGlyphMetrics(CodePoint, TextSize_, Out)) return FALSE;
  // Each advance is scaled and truncated by itself, so a run's width is the sum of the truncated
  // values. At scale 0.5, 65537 becomes 32768.
  if (TextScaleX_ != 1) Out->AdvanceX = (INT32)((float)Out->AdvanceX * TextScaleX_);
  return TRUE;
}

INT64 CGfxPaint::MeasureTextFixed(const CHAR16 *Text, UINT32 Length) const {
  if (Text == NULL || ResolveTypeface() == NULL) return 0;
  INT64 Sum = 0;
  for (UINT32 I = 0; I < Length;) {
    CGfxGlyphMetrics M;
    // The index moves on even when metrics fail, so such a code point adds no width and the loop
    // still ends.
    if (GetGlyphMetrics(GfxNextCodePoint(Text, Length, &I), &M)) Sum += M.AdvanceX;
  }
  return Sum;
}

float CGfxPaint::MeasureText(const CHAR16 *Text, UINT32 Length) const {
  return (float)((double)MeasureTextFixed(Text, Length) / 65536.0);
}

float CGfxPaint::MeasureTextAscii(const CHAR8 *Text, UINT32 Length) const {
  if (Text == NULL || ResolveTypeface() == NULL) return 0;
  INT64 Sum = 0;
  for (UINT32 I = 0; I < Length; I++) {
    CGfxGlyphMetrics M;
    // Without the cast, a signed CHAR8 would turn byte 0xE9 into a huge code point instead of 233.
    if (GetGlyphMetrics((UINT8)Text[I], &M)) Sum += M.AdvanceX;
  }
  return (float)((double)Sum / 65536.0);
}

UINT32 CGfxPaint::BreakText(const CHAR16 *Text, UINT32 Length, float MaxWidth, float *Measured) const {
  INT64 Limit = (INT64)((double)MaxWidth * 65536.0);
  INT64 Sum = 0;
  UINT32 I = 0;
  if (Text != NULL && ResolveTypeface() != NULL) {
    while (I < Length) {
      UINT32 Next = I;
      CGfxGlyphMetrics M;
      INT64 Advance = GetGlyphMetrics(GfxNextCodePoint(Text, Length, &Next), &M) ? M.AdvanceX : 0;
      if (Sum + Advance > Limit) break;
      Sum += Advance;
      I = Next;
    }
  }
  if (Measured != NULL) *Measured = (float)((double)Sum / 65536.0);
  return I;
}

float CGfxPaint::GetFontMetrics(CGfxFontMetrics *Out) const {
  CGfxFontMetrics M = {0, 0, 0, 0, 0};
  CGfxTypeface *T = ResolveTypeface();
  if (T != NULL) T->GetFontMetrics(TextSize_, &M);
  if (Out != NULL) *Out = M;
  // For example, descent 3, ascent -9 and leading 1 give a spacing of 13.
  return M.Descent - M.Ascent + M.Leading;
}
