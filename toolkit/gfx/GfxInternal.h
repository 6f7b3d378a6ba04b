// Private to the drawing layer's sources: the host libraries and the records
// behind the public classes' opaque pointers. Never included by the toolkit.
#pragma once

#include <cairo.h>
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "toolkit/gfx/Gfx.h"

struct GfxShaderData {
  GfxShaderKind Kind;
  cairo_pattern_t *Pattern;  // in the shader's own space
  cairo_surface_t *Surface;  // bitmap shaders: the surface over the pixels
  UINT32 SolidColor;
};

// One saved level of the canvas stack.
struct GfxSaveRecord {
  BOOLEAN Layer;  // the level pushed a layer
  UINT8 Alpha;    // the layer's alpha
};

inline constexpr INT32 kGfxMaxSaveDepth = 256;

struct GfxCanvasState {
  cairo_surface_t *Surface;
  cairo_t *Cr;
  INT32 Depth;
  GfxSaveRecord Saves[kGfxMaxSaveDepth];
};

// A cairo image surface over a bitmap's pixels (opaque bitmaps without
// alpha); NULL when the bitmap cannot be drawn. The caller destroys it.
cairo_surface_t *GfxSurfaceForBitmap(const CGfxBitmap &Bitmap, BOOLEAN AsDestination);
// The cairo matrix of a drawing-layer matrix and back.
VOID GfxToCairoMatrix(const CGfxMatrix &Matrix, cairo_matrix_t *Out);
VOID GfxFromCairoMatrix(const cairo_matrix_t &Matrix, CGfxMatrix *Out);
cairo_operator_t GfxCairoOperator(GfxBlendMode Mode);
cairo_extend_t GfxCairoExtend(GfxTileMode Mode);
// Sets the cairo source for the paint: its shader (with the local matrix)
// or its colour, with the colour filter applied to solid colours and the
// paint's alpha applied to shaders. Returns FALSE when nothing would draw.
BOOLEAN GfxSetSource(cairo_t *Cr, const CGfxPaint &Paint);
// A new pattern for a shader as used by a paint with Alpha and Filter,
// mapped from the canvas' local space; NULL on failure.
cairo_pattern_t *GfxShaderPattern(const CGfxShader &Shader, UINT32 Alpha, const CGfxColorFilter *Filter,
                                  BOOLEAN FilterBitmap);
// Replays a path into cairo's current path (which is cleared first).
VOID GfxAppendPath(cairo_t *Cr, const CGfxPath &Path);
// Fixed cairo font options: grey anti-aliasing, no hinting, no hinted metrics.
cairo_font_options_t *GfxFontOptions();
// The cairo font face of a typeface (owned by the typeface); NULL on failure.
cairo_font_face_t *GfxCairoFace(const CGfxTypeface *Typeface);
// Glyph index of a code point (0 when missing).
UINT32 GfxGlyphIndex(const CGfxTypeface *Typeface, UINT32 CodePoint);
// Box blur passes over an A8 mask for a sigma and the style combination with
// the source mask; Dst has the source bounds outset by Margin.
BOOLEAN GfxBlurMask(const CGfxMask &Src, float Sigma, GfxBlurStyle Style, INT32 Margin, CGfxMask *Dst);
