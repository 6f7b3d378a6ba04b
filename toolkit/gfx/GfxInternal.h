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

// One saved level of the canvas stack. The matrix is kept here as well as
// in cairo, because cairo refuses singular matrices while the library only
// draws nothing under them.
struct GfxSaveRecord {
  CGfxMatrix Matrix;
  BOOLEAN Singular;
  BOOLEAN Layer;  // the level pushed a layer
  UINT8 Alpha;    // the layer's alpha
  CGfxIRect RectClip;
  BOOLEAN ClipIsRect;
};

inline constexpr INT32 kGfxMaxSaveDepth = 256;

struct GfxCanvasState {
  cairo_surface_t *Surface;
  cairo_t *Cr;
  INT32 Width;
  INT32 Height;
  CGfxMatrix Matrix;
  BOOLEAN Singular;  // the matrix cannot be inverted: nothing is drawn
  // While every clip so far was an unsmoothed upright rectangle, the clip is
  // RectClip (device pixels); upright bitmap copies then need no cairo.
  CGfxIRect RectClip;
  BOOLEAN ClipIsRect;
  INT32 Layers;  // open layers: drawing goes to a group, not the bitmap
  INT32 Depth;
  GfxSaveRecord Saves[kGfxMaxSaveDepth];
};

// Integer rectangles in device pixels, filled without anti-aliasing: the
// exact rectangle fills and the hairlines.
struct GfxRunList {
  CGfxIRect *Rects;
  UINT32 Count;
  UINT32 Capacity;
  BOOLEAN Failed;
  CGfxIRect Inline[8];
  GfxRunList() : Rects(Inline), Count(0), Capacity(8), Failed(FALSE) {}
  ~GfxRunList() {
    if (Rects != Inline) GfxFree(Rects);
  }
  GfxRunList(const GfxRunList &) = delete;
  GfxRunList &operator=(const GfxRunList &) = delete;
  VOID Add(const CGfxIRect &R);
};

// Something to draw with the current source. Emit fills, strokes or shows it
// on Cr; Device maps device pixels into Cr's space (identity on the canvas,
// a translation on a mask), for shapes given in device pixels.
class GfxShape {
 public:
  virtual VOID Emit(cairo_t *Cr, const cairo_matrix_t &Device) const = 0;

 protected:
  ~GfxShape() = default;
};

// Draws the shape with the paint on the canvas: source from Source when it
// is given (a bitmap), else from the paint; alpha, blend mode, mask filter.
VOID GfxDrawShape(GfxCanvasState *S, const CGfxPaint &Paint, const GfxShape &Shape, cairo_pattern_t *Source);
// Fills the local rectangle with the paint, or with Source when it is given:
// whole device pixels (edges rounded) without smoothing when the matrix
// keeps rectangles upright, else a smoothed or unsmoothed path fill.
VOID GfxFillRect(GfxCanvasState *S, const CGfxRect &R, const CGfxPaint &Paint, cairo_pattern_t *Source);
// Draws the Part of Bitmap unscaled at device position (X, Y) with Alpha,
// source-over, straight into the canvas' pixels, when the canvas allows it
// (no layer, a rectangular clip). Gives the pixels cairo and pixman give for
// the same draw; FALSE when the draw must go through cairo.
BOOLEAN GfxBlitUpright(GfxCanvasState *S, const CGfxBitmap &Bitmap, const CGfxIRect &Part, INT32 X, INT32 Y,
                       UINT32 Alpha);
// Fills the device pixels of Pixels inside the clip with the paint's colour
// straight into the canvas' pixels, when the paint is a plain opaque colour
// drawn source-over and the clip is a rectangle outside any layer: the
// pixels cairo gives for that fill. FALSE when cairo must draw it.
BOOLEAN GfxFillOpaque(GfxCanvasState *S, const CGfxIRect &Pixels, const CGfxPaint &Paint);
// Replaces a context that cairo put in an error state.
VOID GfxRecoverCanvas(GfxCanvasState *S);
// Device clip bounds; FALSE when empty.
BOOLEAN GfxDeviceClip(GfxCanvasState *S, CGfxIRect *Out);
// Appends the hairline pixels of a device-space segment, limited to Clip.
VOID GfxHairSegment(float X0, float Y0, float X1, float Y1, const CGfxIRect &Clip, GfxRunList *Runs);
// A copy of an image surface with the colour filter applied, as a pattern.
cairo_pattern_t *GfxFilteredSurfacePattern(cairo_surface_t *Src, const CGfxColorFilter *Filter);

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
// Smoothed shapes and clips use cairo's 4 x 4 sample grid: the library's
// supersampling also takes 4 x 4 samples a pixel, so an edge through the
// middle of a pixel covers exactly half of it in both.
inline constexpr cairo_antialias_t kGfxShapeAntialias = CAIRO_ANTIALIAS_FAST;
inline cairo_antialias_t GfxShapeAntialias(BOOLEAN On) { return On ? kGfxShapeAntialias : CAIRO_ANTIALIAS_NONE; }
// Fixed cairo font options: grey anti-aliasing (or none), no hinting, no
// hinted metrics.
cairo_font_options_t *GfxFontOptions(BOOLEAN AntiAlias);
// The cairo font face of a typeface (owned by the typeface); NULL on failure.
cairo_font_face_t *GfxCairoFace(const CGfxTypeface *Typeface);
// Glyph index of a code point (0 when missing).
UINT32 GfxGlyphIndex(const CGfxTypeface *Typeface, UINT32 CodePoint);
// Box blur passes over an A8 mask for a sigma and the style combination with
// the source mask; Dst has the source bounds outset by Margin.
BOOLEAN GfxBlurMask(const CGfxMask &Src, float Sigma, GfxBlurStyle Style, INT32 Margin, CGfxMask *Dst);
