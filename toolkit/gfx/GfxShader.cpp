// Shaders over cairo patterns, and the colour-matrix filter.
#include <math.h>
#include <string.h>

#include "toolkit/gfx/GfxInternal.h"

// Gradient stops are kept so that a paint's alpha and colour filter can be
// applied to them when the shader is used.
struct GfxGradientStops {
  UINT32 Count;
  // Unpremultiplied ARGB as given by the caller; StopColor works on these for each new pattern and
  // leaves them unchanged.
  UINT32 *Colors;
  float *Positions;
};

// The private state behind a CGfxShader. It owns the two stop arrays and, for a bitmap shader, a
// reference to the cairo surface.
struct GfxShaderRecord {
  // Must stay the first member: RecordOf casts a pointer to it back to the whole record.
  GfxShaderData Data;
  GfxGradientStops Stops;
  // The two ends of a linear gradient. A radial one uses only P0, as its centre.
  CGfxPoint P0, P1;
  float Radius;
  GfxTileMode Mode;
};

static GfxShaderRecord *RecordOf(GfxShaderData *D) { return (GfxShaderRecord *)D; }

cairo_extend_t GfxCairoExtend(GfxTileMode Mode) {
  switch (Mode) {
    case GfxTileRepeat: return CAIRO_EXTEND_REPEAT;
    case GfxTileMirror: return CAIRO_EXTEND_REFLECT;
    // Other modes extend the edge colour outwards.
    default: return CAIRO_EXTEND_PAD;
  }
}

static GfxShaderRecord *NewGradient(GfxShaderKind Kind, const UINT32 *Colors, const float *Positions, UINT32 Count,
                                    GfxTileMode Mode) {
  if (Colors == NULL || Count == 0) return NULL;
  // Zeroed memory leaves Surface NULL, which the shader's destructor relies on to tell a gradient
  // from a bitmap.
  GfxShaderRecord *R = (GfxShaderRecord *)GfxAllocZero(sizeof(GfxShaderRecord));
  if (R == NULL) return NULL;
  R->Stops.Colors = (UINT32 *)GfxAlloc(Count * sizeof(UINT32));
  R->Stops.Positions = (float *)GfxAlloc(Count * sizeof(float));
  if (R->Stops.Colors == NULL || R->Stops.Positions == NULL) {
    GfxFree(R->Stops.Colors);
    GfxFree(R->Stops.Positions);
    GfxFree(R);
    return NULL;
  }
  float Last = 0;
  for (UINT32 I = 0; I < Count; I++) {
    R->Stops.Colors[I] = Colors[I];
    // Without positions the stops are spread evenly: 3 colours land at 0, 0.5 and 1. A single
    // colour is handled apart because Count - 1 would be zero.
    float P = Positions != NULL ? Positions[I] : (Count == 1 ? 0.0f : (float)I / (float)(Count - 1));
    if (!(P >= 0)) P = 0;  // also NaN
    if (P > 1) P = 1;
    // Given positions 0.5, 0.2 and 1.5, the stored ones are 0.5, 0.5 and 1.
    if (P < Last) P = Last;  // positions never fall back
    R->Stops.Positions[I] = P;
    Last = P;
  }
  R->Stops.Count = Count;
  // One colour needs no gradient, so the shader turns into a solid one whichever kind was asked
  // for.
  R->Data.Kind = Count == 1 ? GfxShaderColor : Kind;
  R->Data.SolidColor = Colors[0];
  R->Mode = Mode;
  return R;
}

CGfxShader *CGfxShader::CreateLinearGradient(const CGfxPoint Points[2], const UINT32 *Colors, const float *Positions,
                                             UINT32 Count, GfxTileMode Mode) {
  // Checked before NewGradient, so a rejected call has nothing to free.
  if (Points == NULL || !isfinite(Points[0].X) || !isfinite(Points[0].Y) || !isfinite(Points[1].X) ||
      !isfinite(Points[1].Y))
    return NULL;
  GfxShaderRecord *R = NewGradient(GfxShaderLinear, Colors, Positions, Count, Mode);
  if (R == NULL) return NULL;
  R->P0 = Points[0];
  R->P1 = Points[1];
  CGfxShader *S = new CGfxShader();
  if (S == NULL) {
    GfxFree(R->Stops.Colors), GfxFree(R->Stops.Positions), GfxFree(R);
    return NULL;
  }
  S->Data_ = &R->Data;
  return S;
}

CGfxShader *CGfxShader::CreateRadialGradient(const CGfxPoint &Center, float Radius, const UINT32 *Colors,
                                             const float *Positions, UINT32 Count, GfxTileMode Mode) {
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (!(Radius > 0) || !isfinite(Radius) || !isfinite(Center.X) || !isfinite(Center.Y)) return NULL;
  GfxShaderRecord *R = NewGradient(GfxShaderRadial, Colors, Positions, Count, Mode);
  if (R == NULL) return NULL;
  R->P0 = Center;
  R->Radius = Radius;
  CGfxShader *S = new CGfxShader();
  if (S == NULL) {
    GfxFree(R->Stops.Colors), GfxFree(R->Stops.Positions), GfxFree(R);
    return NULL;
  }
  S->Data_ = &R->Data;
  return S;
}

CGfxShader *CGfxShader::CreateBitmap(const CGfxBitmap &Bitmap, GfxTileMode TileX, GfxTileMode TileY) {
  (void)TileY;  // cairo tiles both axes alike; the horizontal mode is used
  cairo_surface_t *Surface = GfxSurfaceForBitmap(Bitmap, FALSE);
  if (Surface == NULL) return NULL;
  GfxShaderRecord *R = (GfxShaderRecord *)GfxAllocZero(sizeof(GfxShaderRecord));
  // Created only if the record exists, so the single test below covers both allocations; R may
  // then be NULL or in need of freeing.
  CGfxShader *S = R != NULL ? new CGfxShader() : NULL;
  if (S == NULL) {
    GfxFree(R);
    cairo_surface_destroy(Surface);
    return NULL;
  }
  R->Data.Kind = GfxShaderBitmap;
  // The record takes over this reference, and the destructor drops it.
  R->Data.Surface = Surface;
  R->Mode = TileX;
  S->Data_ = &R->Data;
  return S;
}

CGfxShader::~CGfxShader() {
  if (Data_ == NULL) return;
  GfxShaderRecord *R = RecordOf(Data_);
  if (R->Data.Surface != NULL) cairo_surface_destroy(R->Data.Surface);
  GfxFree(R->Stops.Colors);
  GfxFree(R->Stops.Positions);
  GfxFree(R);
}

// Needs Data_ to be set, which the Create methods do before they hand out a shader.
GfxShaderKind CGfxShader::GetKind() const { return Data_->Kind; }

VOID CGfxShader::SetLocalMatrix(const CGfxMatrix &Matrix) { LocalMatrix_ = Matrix; }

// The first colour for a gradient too; zero for a bitmap shader, whose record never sets it.
UINT32 CGfxShader::GetSolidColor() const { return Data_->SolidColor; }

static VOID AddStop(cairo_pattern_t *P, float Offset, UINT32 Argb) {
  cairo_pattern_add_color_stop_rgba(P, Offset, GfxColorGetR(Argb) / 255.0, GfxColorGetG(Argb) / 255.0,
                                    GfxColorGetB(Argb) / 255.0, GfxColorGetA(Argb) / 255.0);
}

// The filtered colour with the paint's alpha applied.
static UINT32 StopColor(UINT32 Argb, UINT32 Alpha, const CGfxColorFilter *Filter) {
  // The filter comes first, so the paint's alpha scales the alpha that the filter produced.
  if (Filter != NULL) Argb = Filter->FilterColor(Argb);
  return GfxColorSetA(Argb, GfxMulDiv255(GfxColorGetA(Argb), Alpha));
}

// A pattern over a copy of an image surface with the colour filter applied.
cairo_pattern_t *GfxFilteredSurfacePattern(cairo_surface_t *Src, const CGfxColorFilter *Filter) {
  INT32 W = cairo_image_surface_get_width(Src), H = cairo_image_surface_get_height(Src);
  cairo_surface_t *Copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  if (cairo_surface_status(Copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(Copy);
    return NULL;
  }
  // cairo needs a flush before its pixels are accessed directly, and the mark_dirty call after
  // they are written.
  cairo_surface_flush(Src);
  cairo_surface_flush(Copy);
  BOOLEAN Opaque = cairo_image_surface_get_format(Src) == CAIRO_FORMAT_RGB24;
  const UINT8 *S = cairo_image_surface_get_data(Src);
  UINT8 *D = cairo_image_surface_get_data(Copy);
  INT32 SStride = cairo_image_surface_get_stride(Src), DStride = cairo_image_surface_get_stride(Copy);
  for (INT32 Y = 0; Y < H; Y++) {
    const UINT32 *SRow = (const UINT32 *)(S + (UINT64)Y * SStride);
    UINT32 *DRow = (UINT32 *)(D + (UINT64)Y * DStride);
    // The top byte of an RGB24 pixel is undefined in cairo, so it is set to 0xFF before the filter
    // reads it as alpha.
    for (INT32 X = 0; X < W; X++) DRow[X] = Opaque ? (SRow[X] | 0xFF000000u) : SRow[X];
    // Filters the row in place, which works because FilterSpan reads each pixel before writing
    // that same one.
    Filter->FilterSpan(DRow, (UINT32)W, DRow);
  }
  cairo_surface_mark_dirty(Copy);
  cairo_pattern_t *P = cairo_pattern_create_for_surface(Copy);
  // The pattern holds its own reference, so the copy lives on until the pattern is destroyed.
  cairo_surface_destroy(Copy);
  return P;
}

// A new pattern for the shader as a paint with Alpha and Filter uses it,
// mapped from the canvas' local space; NULL on failure.
cairo_pattern_t *GfxShaderPattern(const CGfxShader &Shader, UINT32 Alpha, const CGfxColorFilter *Filter,
                                  BOOLEAN FilterBitmap) {
  GfxShaderRecord *R = RecordOf(Shader.Data());
  cairo_pattern_t *P = NULL;
  switch (R->Data.Kind) {
    case GfxShaderColor: {
      UINT32 C = StopColor(R->Data.SolidColor, Alpha, Filter);
      // A solid colour looks the same everywhere, so it skips the stops, the extend mode and the
      // matrix.
      return cairo_pattern_create_rgba(GfxColorGetR(C) / 255.0, GfxColorGetG(C) / 255.0, GfxColorGetB(C) / 255.0,
                                       GfxColorGetA(C) / 255.0);
    }
    case GfxShaderLinear: P = cairo_pattern_create_linear(R->P0.X, R->P0.Y, R->P1.X, R->P1.Y); break;
    case GfxShaderRadial: P = cairo_pattern_create_radial(R->P0.X, R->P0.Y, 0, R->P0.X, R->P0.Y, R->Radius); break;
    case GfxShaderBitmap:
      P = Filter != NULL ? GfxFilteredSurfacePattern(R->Data.Surface, Filter) : cairo_pattern_create_for_surface(R->Data.Surface);
      if (P == NULL) return NULL;
      cairo_pattern_set_filter(P, FilterBitmap ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
      break;
  }
  // cairo reports a failed creation through an error pattern, so the status has to be checked as
  // well as the pointer.
  if (P == NULL || cairo_pattern_status(P) != CAIRO_STATUS_SUCCESS) {
    if (P != NULL) cairo_pattern_destroy(P);
    return NULL;
  }
  // A bitmap record has a stop count of zero, so this adds nothing to its pattern.
  for (UINT32 I = 0; I < R->Stops.Count; I++) AddStop(P, R->Stops.Positions[I], StopColor(R->Stops.Colors[I], Alpha, Filter));
  cairo_pattern_set_extend(P, GfxCairoExtend(R->Mode));
  CGfxMatrix Inverse;
  // A cairo pattern matrix maps user space to pattern space, the reverse of the local matrix. With
  // a local shift of 10 to the right, user x 10 must read pattern x 0. A matrix that has no
  // inverse leaves the pattern unmapped.
  if (Shader.GetLocalMatrix().Invert(&Inverse)) {
    cairo_matrix_t M;
    GfxToCairoMatrix(Inverse, &M);
    cairo_pattern_set_matrix(P, &M);
  }
  return P;
}

CGfxColorFilter *CGfxColorFilter::CreateColorMatrix(const float Matrix[20]) {
  if (Matrix == NULL) return NULL;
  CGfxColorFilter *F = new CGfxColorFilter();
  if (F == NULL) return NULL;
  memcpy(F->Matrix_, Matrix, sizeof(F->Matrix_));
  return F;
}

static UINT32 ClampByte(float V) {
  if (!(V > 0)) return 0;  // also NaN
  if (V >= 255) return 255;
  // Rounds to nearest: 54.4 gives 54 and 54.5 gives 55.
  return (UINT32)(V + 0.5f);
}

UINT32 CGfxColorFilter::FilterColor(UINT32 Argb) const {
  float In[4] = {(float)GfxColorGetR(Argb), (float)GfxColorGetG(Argb), (float)GfxColorGetB(Argb),
                 (float)GfxColorGetA(Argb)};
  UINT32 Out[4];
  for (int Row = 0; Row < 4; Row++) {
    // Each row makes one output channel, in the order red, green, blue, alpha: four factors and an
    // offset on the 0 to 255 scale. The row -1, 0, 0, 0, 255 in first place turns red 200 into 55.
    const float *M = Matrix_ + Row * 5;
    Out[Row] = ClampByte(M[0] * In[0] + M[1] * In[1] + M[2] * In[2] + M[3] * In[3] + M[4]);
  }
  return GfxColorARGB(Out[3], Out[0], Out[1], Out[2]);
}

VOID CGfxColorFilter::FilterSpan(const UINT32 *Src, UINT32 Count, UINT32 *Dst) const {
  // Surface pixels are premultiplied while the matrix works on plain colours, so each pixel is
  // converted before and after.
  for (UINT32 I = 0; I < Count; I++) Dst[I] = GfxPremultiply(FilterColor(GfxUnpremultiply(Src[I])));
}
