// The drawing pipeline shared by every draw call: the source from the paint,
// layers for translucent bitmap sources, blurred masks, and the exact pixel
// runs of hairlines and unsmoothed rectangles.
#include <math.h>
#include <string.h>

#include "toolkit/gfx/GfxInternal.h"

VOID GfxRunList::Add(const CGfxIRect &R) {
  if (Failed || R.IsEmpty()) return;
  // A run that continues the last one on the same row or column joins it.
  if (Count != 0) {
    CGfxIRect &L = Rects[Count - 1];
    if (L.Top == R.Top && L.Bottom == R.Bottom && L.Right == R.Left) {
      L.Right = R.Right;
      return;
    }
    if (L.Left == R.Left && L.Right == R.Right && L.Bottom == R.Top) {
      L.Bottom = R.Bottom;
      return;
    }
  }
  if (Count == Capacity) {
    UINT32 Cap = Capacity * 2;
    CGfxIRect *N = (CGfxIRect *)GfxAlloc((UINT64)Cap * sizeof(CGfxIRect));
    if (N == NULL) {
      Failed = TRUE;
      return;
    }
    memcpy(N, Rects, Count * sizeof(CGfxIRect));
    if (Rects != Inline) GfxFree(Rects);
    Rects = N;
    Capacity = Cap;
  }
  Rects[Count++] = R;
}

// One pixel wide, never smoothed: for an x-major segment the pixels of the
// columns from round(x0) up to, not including, round(x1), each in the row
// under the segment at the column's centre (y-major likewise). The last
// point is left out, so joined segments do not draw a pixel twice.
VOID GfxHairSegment(float X0, float Y0, float X1, float Y1, const CGfxIRect &Clip, GfxRunList *Runs) {
  if (!isfinite(X0) || !isfinite(Y0) || !isfinite(X1) || !isfinite(Y1)) return;
  BOOLEAN XMajor = fabsf(X1 - X0) >= fabsf(Y1 - Y0);
  if (!XMajor) {
    // Work on the transposed segment and transpose the pixels back.
    float T;
    T = X0, X0 = Y0, Y0 = T;
    T = X1, X1 = Y1, Y1 = T;
  }
  if (X0 > X1) {
    float T;
    T = X0, X0 = X1, X1 = T;
    T = Y0, Y0 = Y1, Y1 = T;
  }
  double Start = floor((double)X0 + 0.5), Stop = floor((double)X1 + 0.5);
  if (Start >= Stop) return;
  double Slope = (double)(Y1 - Y0) / (double)(X1 - X0);
  double Lo = XMajor ? Clip.Left : Clip.Top, Hi = XMajor ? Clip.Right : Clip.Bottom;
  double MinorLo = XMajor ? Clip.Top : Clip.Left, MinorHi = XMajor ? Clip.Bottom : Clip.Right;
  if (Start < Lo) Start = Lo;
  if (Stop > Hi) Stop = Hi;
  for (double Major = Start; Major < Stop; Major += 1) {
    double Minor = floor(Y0 + Slope * (Major + 0.5 - X0));
    if (Minor < MinorLo || Minor >= MinorHi) continue;
    INT32 A = (INT32)Major, B = (INT32)Minor;
    Runs->Add(XMajor ? CGfxIRect::MakeXYWH(A, B, 1, 1) : CGfxIRect::MakeXYWH(B, A, 1, 1));
  }
}

static VOID ApplyStroke(cairo_t *Cr, const CGfxPaint &Paint) {
  static const cairo_line_cap_t Caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
  static const cairo_line_join_t Joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
  cairo_set_line_width(Cr, Paint.GetStrokeWidth());
  cairo_set_line_cap(Cr, Caps[Paint.GetStrokeCap() <= GfxCapSquare ? (UINT32)Paint.GetStrokeCap() : 0u]);
  cairo_set_line_join(Cr, Joins[Paint.GetStrokeJoin() <= GfxJoinBevel ? (UINT32)Paint.GetStrokeJoin() : 0u]);
  // cairo's miter limit is the same ratio of miter length to stroke width.
  cairo_set_miter_limit(Cr, Paint.GetStrokeMiter() < 1 ? 1 : Paint.GetStrokeMiter());
  cairo_set_antialias(Cr, GfxShapeAntialias(Paint.IsAntiAlias()));
}

// The paint's source at Alpha: its colour (filtered) or its shader.
static cairo_pattern_t *PaintSource(const CGfxPaint &Paint, UINT32 Alpha) {
  CGfxShader *Shader = Paint.GetShader();
  if (Shader != NULL) return GfxShaderPattern(*Shader, Alpha, Paint.GetColorFilter(), Paint.IsFilterBitmap());
  // A colour carries the paint's alpha already.
  UINT32 C = Paint.GetColor();
  if (Paint.GetColorFilter() != NULL) C = Paint.GetColorFilter()->FilterColor(C);
  return cairo_pattern_create_rgba(GfxColorGetR(C) / 255.0, GfxColorGetG(C) / 255.0, GfxColorGetB(C) / 255.0,
                                   GfxColorGetA(C) / 255.0);
}

// The shape's coverage in device pixels, blurred, then the source through it.
static VOID DrawMasked(GfxCanvasState *S, const CGfxPaint &Paint, const GfxShape &Shape, cairo_pattern_t *Source,
                       cairo_operator_t Op) {
  const CGfxMaskFilter *Filter = Paint.GetMaskFilter();
  CGfxIRect Clip;
  if (!GfxDeviceClip(S, &Clip)) return;
  float Radius = Filter->GetRadius();
  if ((Filter->GetFlags() & GfxBlurIgnoreTransform) == 0) Radius = S->Matrix.MapRadius(Radius);
  INT32 Margin = CGfxMaskFilter::MarginForRadius(Radius);
  // Only shape pixels within the blur's reach of the clip can show.
  CGfxMask Coverage;
  if (!Coverage.Allocate(CGfxIRect::MakeLTRB(Clip.Left - Margin, Clip.Top - Margin, Clip.Right + Margin,
                                             Clip.Bottom + Margin)))
    return;
  cairo_surface_t *A8 = cairo_image_surface_create_for_data(Coverage.Image, CAIRO_FORMAT_A8, Coverage.Bounds.Width(),
                                                            Coverage.Bounds.Height(), (int)Coverage.RowBytes);
  cairo_t *M = cairo_create(A8);
  cairo_matrix_t Device, Ctm, Full;
  cairo_matrix_init_translate(&Device, -Coverage.Bounds.Left, -Coverage.Bounds.Top);
  GfxToCairoMatrix(S->Matrix, &Ctm);
  cairo_matrix_multiply(&Full, &Ctm, &Device);
  cairo_set_matrix(M, &Full);
  cairo_set_source_rgba(M, 0, 0, 0, 1);
  ApplyStroke(M, Paint);
  Shape.Emit(M, Device);
  cairo_destroy(M);
  cairo_surface_destroy(A8);

  CGfxMask Blurred;
  BOOLEAN Ok = GfxBlurMask(Coverage, CGfxMaskFilter::RadiusToSigma(Radius), Filter->GetStyle(), 0, &Blurred);
  Coverage.Free();
  if (!Ok) return;
  cairo_surface_t *Mask = cairo_image_surface_create_for_data(Blurred.Image, CAIRO_FORMAT_A8, Blurred.Bounds.Width(),
                                                              Blurred.Bounds.Height(), (int)Blurred.RowBytes);
  cairo_t *Cr = S->Cr;
  cairo_save(Cr);
  cairo_set_source(Cr, Source);  // the source keeps the local space it was set in
  cairo_set_operator(Cr, Op);
  cairo_identity_matrix(Cr);
  cairo_mask_surface(Cr, Mask, Blurred.Bounds.Left, Blurred.Bounds.Top);
  cairo_restore(Cr);
  cairo_surface_destroy(Mask);
  Blurred.Free();
}

VOID GfxDrawShape(GfxCanvasState *S, const CGfxPaint &Paint, const GfxShape &Shape, cairo_pattern_t *Source) {
  if (S == NULL || S->Singular) return;
  cairo_t *Cr = S->Cr;
  cairo_surface_mark_dirty(S->Surface);  // the toolkit may have written pixels directly
  UINT32 Alpha = Paint.GetAlpha();
  CGfxShader *Shader = Paint.GetShader();
  // Gradients and colours take the alpha into their colours; bitmap sources
  // are drawn into a layer that is then composed with the alpha.
  BOOLEAN BitmapSource = Source != NULL || (Shader != NULL && Shader->GetKind() == GfxShaderBitmap);
  BOOLEAN Layer = BitmapSource && Alpha < 255;
  cairo_pattern_t *Own = NULL;
  if (Source == NULL) {
    Own = PaintSource(Paint, BitmapSource ? 255 : Alpha);
    if (Own == NULL) return;
    Source = Own;
  }
  cairo_operator_t Op = GfxCairoOperator(Paint.GetBlendMode());
  if (Layer) cairo_push_group(Cr);
  cairo_operator_t InnerOp = Layer ? CAIRO_OPERATOR_OVER : Op;
  if (Paint.GetMaskFilter() != NULL) {
    DrawMasked(S, Paint, Shape, Source, InnerOp);
  } else {
    cairo_save(Cr);
    cairo_set_source(Cr, Source);
    cairo_set_operator(Cr, InnerOp);
    ApplyStroke(Cr, Paint);
    cairo_matrix_t Identity;
    cairo_matrix_init_identity(&Identity);
    Shape.Emit(Cr, Identity);
    cairo_restore(Cr);
  }
  if (Layer) {
    cairo_pop_group_to_source(Cr);
    cairo_save(Cr);
    cairo_set_operator(Cr, Op);
    cairo_paint_with_alpha(Cr, Alpha / 255.0);
    cairo_restore(Cr);
  }
  if (Own != NULL) cairo_pattern_destroy(Own);
  cairo_surface_flush(S->Surface);
  if (cairo_status(Cr) != CAIRO_STATUS_SUCCESS) GfxRecoverCanvas(S);
}

// cairo stops drawing for good once a context is in error; a fresh context
// over the same surface takes the matrix back (the clip and saves are lost).
VOID GfxRecoverCanvas(GfxCanvasState *S) {
  cairo_t *Fresh = cairo_create(S->Surface);
  if (cairo_status(Fresh) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(Fresh);
    return;
  }
  cairo_destroy(S->Cr);
  S->Cr = Fresh;
  S->Depth = 0;
  S->Layers = 0;
  S->RectClip = CGfxIRect::MakeWH(S->Width, S->Height);
  S->ClipIsRect = TRUE;
  CGfxMatrix Inverse;
  S->Singular = !S->Matrix.Invert(&Inverse);
  if (!S->Singular) {
    cairo_matrix_t M;
    GfxToCairoMatrix(S->Matrix, &M);
    cairo_set_matrix(Fresh, &M);
  }
}
