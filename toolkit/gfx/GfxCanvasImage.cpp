// Bitmap and text drawing.
#include <math.h>

#include "toolkit/gfx/GfxInternal.h"

namespace {

// Positioned glyphs in the canvas' local space.
class GlyphShape final : public GfxShape {
 public:
  // Keeps pointers and references only, so the glyph array and paint must stay alive until the
  // draw returns.
  GlyphShape(const cairo_glyph_t *Glyphs, UINT32 Count, cairo_font_face_t *Face, const CGfxPaint &Paint)
      : Glyphs_(Glyphs), Count_(Count), Face_(Face), Paint_(Paint) {}
  VOID Emit(cairo_t *Cr, const cairo_matrix_t &) const override {
    cairo_matrix_t Font;
    // Text scale X stretches the glyphs horizontally only; the height stays the text size.
    cairo_matrix_init_scale(&Font, Paint_.GetTextSize() * Paint_.GetTextScaleX(), Paint_.GetTextSize());
    cairo_set_font_face(Cr, Face_);
    cairo_set_font_matrix(Cr, &Font);
    cairo_set_font_options(Cr, GfxFontOptions(Paint_.IsAntiAlias()));
    cairo_show_glyphs(Cr, Glyphs_, (int)Count_);
  }

 private:
  const cairo_glyph_t *Glyphs_;
  UINT32 Count_;
  cairo_font_face_t *Face_;
  const CGfxPaint &Paint_;
};

// A device coordinate on a pixel boundary, well inside the integers.
BOOLEAN WholePixel(float V) { return V > -1073741824.0f && V < 1073741824.0f && V == (float)(INT32)V; }

// The matrix and paint leave a bitmap draw a plain copy or source-over
// blend of whole pixels.
BOOLEAN BlitsUpright(const GfxCanvasState *S, const CGfxPaint *Paint) {
  // Shader and filtering flag need no test here: the general path drops the shader too, and at
  // one-to-one scale on whole pixels bilinear and nearest agree.
  if (!S->Matrix.IsTranslate()) return FALSE;
  return Paint == NULL || (!Paint->IsAntiAlias() && Paint->GetColorFilter() == NULL && Paint->GetMaskFilter() == NULL &&
                           Paint->GetBlendMode() == GfxBlendSrcOver);
}

}  // namespace

VOID CGfxCanvas::DrawBitmapRect(const CGfxBitmap &Bitmap, const CGfxIRect *Src, const CGfxRect &Dst,
                                const CGfxPaint *Paint) {
  GfxCanvasState *S = State_;
  if (S == NULL || S->Singular || !Bitmap.ReadyToDraw() || Bitmap.Config() != GfxConfigARGB8888) return;
  CGfxIRect Part = CGfxIRect::MakeWH(Bitmap.Width(), Bitmap.Height());
  // Only the source is narrowed. What remains of it is still stretched over the whole of Dst.
  if (Src != NULL && !Part.Intersect(*Src)) return;
  if (Dst.IsEmpty()) return;
  // Bitmap pixels per local unit, the inverse of the drawing scale: 32 pixels drawn 64 units wide
  // give 0.5.
  double Sx = Part.Width() / (double)Dst.Width(), Sy = Part.Height() / (double)Dst.Height();
  // Catches a Dst so thin or so large that the ratio overflows, vanishes or is NaN; cairo could
  // not invert such a pattern matrix.
  if (!isfinite(Sx) || !isfinite(Sy) || Sx <= 0 || Sy <= 0) return;
  if (Shortcuts_ && Sx == 1 && Sy == 1 && BlitsUpright(S, Paint)) {
    float X = Dst.Left + S->Matrix.GetTranslateX(), Y = Dst.Top + S->Matrix.GetTranslateY();
    if (WholePixel(X) && WholePixel(Y) &&
        GfxBlitUpright(S, Bitmap, Part, (INT32)X, (INT32)Y, Paint != NULL ? Paint->GetAlpha() : 255))
      return;
  }
  // A surface over just the part, so that filtering never reaches past it.
  cairo_format_t Format = Bitmap.IsOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  // No pixels are copied. The stride stays that of the full bitmap, so each row of the part steps
  // over the columns outside it.
  cairo_surface_t *Surface = cairo_image_surface_create_for_data((unsigned char *)Bitmap.GetAddr32(Part.Left, Part.Top),
                                                                 Format, Part.Width(), Part.Height(),
                                                                 (int)Bitmap.RowBytes());
  if (cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(Surface);
    return;
  }
  // Works on a copy so the caller's paint is untouched. Style and shader are reset because the
  // bitmap is the source and its rectangle is filled.
  CGfxPaint Use;
  if (Paint != NULL) Use = *Paint;
  Use.SetStyle(GfxStyleFill);
  Use.SetShader(NULL);
  cairo_pattern_t *Pattern = Use.GetColorFilter() != NULL ? GfxFilteredSurfacePattern(Surface, Use.GetColorFilter())
                                                          : cairo_pattern_create_for_surface(Surface);
  // The pattern holds its own reference to what it needs, so this one can go before the pattern is
  // checked.
  cairo_surface_destroy(Surface);
  if (Pattern == NULL) return;
  if (cairo_pattern_status(Pattern) == CAIRO_STATUS_SUCCESS) {
    cairo_pattern_set_filter(Pattern, Use.IsFilterBitmap() ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // Bilinear samples at the border repeat the edge pixels instead of fading into transparency.
    cairo_pattern_set_extend(Pattern, CAIRO_EXTEND_PAD);
    cairo_matrix_t M;
    cairo_matrix_init_scale(&M, Sx, Sy);
    // Added after the scale but applied before it. With Dst.Left = 10 and Sx = 0.5, local x = 14
    // reads the bitmap at (14 - 10) * 0.5 = 2.
    cairo_matrix_translate(&M, -Dst.Left, -Dst.Top);
    cairo_pattern_set_matrix(Pattern, &M);
    GfxFillRect(S, Dst, Use, Pattern);
  }
  cairo_pattern_destroy(Pattern);
}

VOID CGfxCanvas::DrawBitmap(const CGfxBitmap &Bitmap, float X, float Y, const CGfxPaint *Paint) {
  DrawBitmapRect(Bitmap, NULL, CGfxRect::MakeXYWH(X, Y, (float)Bitmap.Width(), (float)Bitmap.Height()), Paint);
}

VOID CGfxCanvas::DrawBitmapMatrix(const CGfxBitmap &Bitmap, const CGfxMatrix &Matrix, const CGfxPaint *Paint) {
  if (State_ == NULL) return;
  INT32 Count = Save();
  Concat(Matrix);
  // Drawn at the origin, so the matrix alone places the bitmap.
  DrawBitmap(Bitmap, 0, 0, Paint);
  RestoreToCount(Count);
}

float CGfxCanvas::DrawText(const CHAR16 *Text, UINT32 Length, float X, float Y, const CGfxPaint &Paint) {
  CGfxTypeface *Typeface = Paint.ResolveTypeface();
  if (Text == NULL || Length == 0 || Typeface == NULL || !(Paint.GetTextSize() > 0)) return 0;
  // cairo refuses a font matrix that cannot be inverted.
  float Stretch = Paint.GetTextSize() * Paint.GetTextScaleX();
  if (!isfinite(Stretch) || Stretch == 0 || !isfinite(Paint.GetTextSize())) return 0;
  cairo_glyph_t Inline[64];
  // Each code point takes at least one UTF-16 unit, so Length slots are always enough.
  cairo_glyph_t *Glyphs = Length <= 64 ? Inline : (cairo_glyph_t *)GfxAlloc((UINT64)Length * sizeof(cairo_glyph_t));
  if (Glyphs == NULL) return 0;
  // Pen positions are summed in 16.16 exactly as MeasureText sums them.
  INT64 Pen = 0;
  UINT32 Count = 0;
  for (UINT32 I = 0; I < Length;) {
    CGfxGlyphMetrics M;
    // A character without metrics takes no slot and no advance.
    if (!Paint.GetGlyphMetrics(GfxNextCodePoint(Text, Length, &I), &M)) continue;
    Glyphs[Count].index = M.GlyphIndex;
    // 16.16 to units: a pen of 98304 is 1.5.
    Glyphs[Count].x = (double)Pen / 65536.0;
    Glyphs[Count].y = Y;
    Pen += M.AdvanceX;
    Count++;
  }
  double Total = (double)Pen / 65536.0;
  double Start = X;
  // Alignment has to wait for the total. With X = 100 and a total of 50, centred text starts at 75
  // and right-aligned text at 50.
  if (Paint.GetTextAlign() == GfxAlignCenter) Start -= Total / 2;
  if (Paint.GetTextAlign() == GfxAlignRight) Start -= Total;
  for (UINT32 I = 0; I < Count; I++) Glyphs[I].x += Start;
  GfxCanvasState *S = State_;
  // Without a usable canvas nothing is drawn, yet the advance is still returned.
  if (S != NULL && !S->Singular && Count != 0)
    GfxDrawShape(S, Paint, GlyphShape(Glyphs, Count, GfxCairoFace(Typeface), Paint), NULL);
  // Freed only after the draw, because GlyphShape reads this array.
  if (Glyphs != Inline) GfxFree(Glyphs);
  return (float)Total;
}

float CGfxCanvas::DrawTextAscii(const CHAR8 *Text, UINT32 Length, float X, float Y, const CGfxPaint &Paint) {
  if (Text == NULL || Length == 0) return 0;
  CHAR16 Inline[128];
  CHAR16 *Wide = Length <= 128 ? Inline : (CHAR16 *)GfxAlloc((UINT64)Length * sizeof(CHAR16));
  if (Wide == NULL) return 0;
  // Going through UINT8 prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (UINT32 I = 0; I < Length; I++) Wide[I] = (CHAR16)(UINT8)Text[I];
  float Advance = DrawText(Wide, Length, X, Y, Paint);
  if (Wide != Inline) GfxFree(Wide);
  return Advance;
}
