// The paint: colour, style, stroke, text and effect settings of a draw call,
// and the text measuring that goes with them.
#pragma once

#include "toolkit/gfx/GfxEffects.h"
#include "toolkit/gfx/GfxTypeface.h"

enum GfxPaintStyle : UINT32 {
  GfxStyleFill = 0,
  GfxStyleStroke = 1,
  GfxStyleStrokeAndFill = 2,
};

enum GfxStrokeCap : UINT32 {
  GfxCapButt = 0,
  GfxCapRound = 1,
  GfxCapSquare = 2,
};

enum GfxStrokeJoin : UINT32 {
  GfxJoinMiter = 0,
  GfxJoinRound = 1,
  GfxJoinBevel = 2,
};

enum GfxTextAlign : UINT32 {
  GfxAlignLeft = 0,    // the text starts at x
  GfxAlignCenter = 1,  // the text is centred on x
  GfxAlignRight = 2,   // the text ends at x
};

// Porter-Duff and separable blend modes of the source over the destination.
enum GfxBlendMode : UINT32 {
  GfxBlendClear = 0,
  GfxBlendSrc = 1,
  GfxBlendDst = 2,
  GfxBlendSrcOver = 3,
  GfxBlendDstOver = 4,
  GfxBlendSrcIn = 5,
  GfxBlendDstIn = 6,
  GfxBlendSrcOut = 7,
  GfxBlendDstOut = 8,
  GfxBlendSrcATop = 9,
  GfxBlendDstATop = 10,
  GfxBlendXor = 11,
  GfxBlendPlus = 12,
  GfxBlendMultiply = 13,
  GfxBlendScreen = 14,
};

// Defaults are the library's: opaque black, fill, no anti-aliasing, no
// bitmap filtering, stroke width 0 (hairline), miter limit 4, butt caps,
// miter joins, text size 12, text scale 1, left-aligned text, source-over.
// Copies share the effects (by reference); nothing in a paint allocates.
class CGfxPaint {
 public:
  CGfxPaint() = default;
  ~CGfxPaint();
  CGfxPaint(const CGfxPaint &Other);
  CGfxPaint &operator=(const CGfxPaint &Other);
  VOID Reset();

  UINT32 GetColor() const { return Color_; }
  VOID SetColor(UINT32 Argb) { Color_ = Argb; }
  UINT8 GetAlpha() const { return (UINT8)(Color_ >> 24); }
  VOID SetAlpha(UINT32 Alpha) { Color_ = GfxColorSetA(Color_, Alpha); }
  VOID SetARGB(UINT32 A, UINT32 R, UINT32 G, UINT32 B) { Color_ = GfxColorARGB(A, R, G, B); }

  BOOLEAN IsAntiAlias() const { return AntiAlias_; }
  VOID SetAntiAlias(BOOLEAN On) { AntiAlias_ = On; }
  // Bilinear filtering of scaled or rotated bitmaps; without it, nearest pixel.
  BOOLEAN IsFilterBitmap() const { return FilterBitmap_; }
  VOID SetFilterBitmap(BOOLEAN On) { FilterBitmap_ = On; }

  GfxPaintStyle GetStyle() const { return Style_; }
  VOID SetStyle(GfxPaintStyle Style) { Style_ = Style; }
  // Width 0 strokes hairlines: exactly one pixel wide, never anti-aliased.
  float GetStrokeWidth() const { return StrokeWidth_; }
  VOID SetStrokeWidth(float Width) {
    if (Width >= 0) StrokeWidth_ = Width;
  }
  float GetStrokeMiter() const { return StrokeMiter_; }
  VOID SetStrokeMiter(float Limit) {
    if (Limit >= 0) StrokeMiter_ = Limit;
  }
  GfxStrokeCap GetStrokeCap() const { return Cap_; }
  VOID SetStrokeCap(GfxStrokeCap Cap) { Cap_ = Cap; }
  GfxStrokeJoin GetStrokeJoin() const { return Join_; }
  VOID SetStrokeJoin(GfxStrokeJoin Join) { Join_ = Join; }

  GfxBlendMode GetBlendMode() const { return Blend_; }
  VOID SetBlendMode(GfxBlendMode Mode) { Blend_ = Mode; }

  // Text size in pixels; negative sizes are ignored, 0 draws nothing.
  float GetTextSize() const { return TextSize_; }
  VOID SetTextSize(float Size) {
    if (Size >= 0) TextSize_ = Size;
  }
  // Horizontal stretch of glyphs and advances.
  float GetTextScaleX() const { return TextScaleX_; }
  VOID SetTextScaleX(float Scale) { TextScaleX_ = Scale; }
  GfxTextAlign GetTextAlign() const { return Align_; }
  VOID SetTextAlign(GfxTextAlign Align) { Align_ = Align; }

  // The setters take a reference to the new object (NULL clears), drop the
  // old one and return the argument.
  CGfxTypeface *GetTypeface() const { return Typeface_; }
  CGfxTypeface *SetTypeface(CGfxTypeface *Typeface);
  CGfxShader *GetShader() const { return Shader_; }
  CGfxShader *SetShader(CGfxShader *Shader);
  CGfxMaskFilter *GetMaskFilter() const { return MaskFilter_; }
  CGfxMaskFilter *SetMaskFilter(CGfxMaskFilter *Filter);
  CGfxColorFilter *GetColorFilter() const { return ColorFilter_; }
  CGfxColorFilter *SetColorFilter(CGfxColorFilter *Filter);

  // The typeface text is measured and drawn with: the paint's, else the default.
  CGfxTypeface *ResolveTypeface() const;

  // Metrics of one code point at this paint's size and scale; FALSE when no
  // typeface can be had or the size is 0.
  BOOLEAN GetGlyphMetrics(UINT32 CodePoint, CGfxGlyphMetrics *Out) const;
  // The sum of the advances of a UTF-16 run in 16.16 pixels (a high
  // surrogate joins the next unit). DrawText moves its pen exactly this far.
  INT64 MeasureTextFixed(const CHAR16 *Text, UINT32 Length) const;
  float MeasureText(const CHAR16 *Text, UINT32 Length) const;
  float MeasureTextAscii(const CHAR8 *Text, UINT32 Length) const;
  // How many UTF-16 units fit within MaxWidth (never splitting a surrogate
  // pair); their width goes to *Measured when it is not NULL.
  UINT32 BreakText(const CHAR16 *Text, UINT32 Length, float MaxWidth, float *Measured) const;
  // Font metrics at this paint's size; returns the recommended line spacing
  // (descent - ascent + leading). Zeroes without a typeface.
  float GetFontMetrics(CGfxFontMetrics *Out) const;

 private:
  UINT32 Color_ = 0xFF000000;
  float StrokeWidth_ = 0;
  float StrokeMiter_ = 4;
  float TextSize_ = 12;
  float TextScaleX_ = 1;
  GfxPaintStyle Style_ = GfxStyleFill;
  GfxStrokeCap Cap_ = GfxCapButt;
  GfxStrokeJoin Join_ = GfxJoinMiter;
  GfxTextAlign Align_ = GfxAlignLeft;
  GfxBlendMode Blend_ = GfxBlendSrcOver;
  BOOLEAN AntiAlias_ = FALSE;
  BOOLEAN FilterBitmap_ = FALSE;
  CGfxTypeface *Typeface_ = NULL;
  CGfxShader *Shader_ = NULL;
  CGfxMaskFilter *MaskFilter_ = NULL;
  CGfxColorFilter *ColorFilter_ = NULL;
};

// Decodes the code point at Text[*Index] (joining a surrogate pair) and
// advances *Index past it; an unpaired surrogate is returned as it is.
UINT32 GfxNextCodePoint(const CHAR16 *Text, UINT32 Length, UINT32 *Index);
