// The canvas: draws into one ARGB bitmap through a matrix and a clip, with
// a stack of saved states.
//
// Geometry follows the library: a rectangle is {left, top, right, bottom};
// a fill without anti-aliasing covers the pixels whose centres lie inside;
// a stroke of width 0 is a hairline, exactly one pixel wide and never
// anti-aliased; clipping without anti-aliasing is to whole pixels.
#pragma once

#include "toolkit/gfx/GfxPaint.h"
#include "toolkit/gfx/GfxPath.h"

enum GfxClipOp : UINT32 {
  GfxClipIntersect = 0,   // keep what lies inside the shape
  GfxClipDifference = 1,  // keep what lies outside it
  GfxClipReplace = 2,     // the shape becomes the clip of this level
};

enum GfxPointMode : UINT32 {
  GfxPointsPoints = 0,   // each point alone
  GfxPointsLines = 1,    // pairs of points as separate segments
  GfxPointsPolygon = 2,  // one open polyline through all points
};

struct GfxCanvasState;

class CGfxCanvas : public CGfxHeapObject {
 public:
  // The empty canvas draws nothing until it gets a bitmap.
  CGfxCanvas() = default;
  ~CGfxCanvas();
  CGfxCanvas(const CGfxCanvas &) = delete;
  CGfxCanvas &operator=(const CGfxCanvas &) = delete;

  // A new canvas over the bitmap; NULL on failure.
  static CGfxCanvas *Create(CGfxBitmap *Bitmap);
  // Draws into the bitmap from now on (NULL detaches), with an identity
  // matrix and the whole bitmap as clip. The bitmap must be ARGB with pixels
  // and outlive the canvas; FALSE (the canvas then empty) otherwise or on
  // allocation failure. Changing the bitmap's pixels afterwards needs
  // another SetBitmap.
  BOOLEAN SetBitmap(CGfxBitmap *Bitmap);
  CGfxBitmap *GetBitmap() const { return Bitmap_; }
  BOOLEAN IsValid() const { return State_ != NULL; }

  // Saves matrix and clip; returns the save count before the save. Past 256
  // nested saves a save is refused and the count stays.
  INT32 Save();
  // Saves like Save and draws into a layer that the matching Restore
  // composes with Alpha (Bounds, in local space, limits it; NULL for none).
  INT32 SaveLayerAlpha(const CGfxRect *Bounds, UINT8 Alpha);
  // Restores the last saved state; nothing when none is saved.
  VOID Restore();
  // 1 with nothing saved.
  INT32 GetSaveCount() const;
  VOID RestoreToCount(INT32 Count);

  VOID Translate(float Dx, float Dy);
  VOID Scale(float Sx, float Sy);
  VOID Rotate(float Degrees);
  // Rotation about (Px, Py) in the current local space.
  VOID RotateAbout(float Degrees, float Px, float Py);
  VOID Skew(float Sx, float Sy);
  VOID Concat(const CGfxMatrix &Matrix);
  VOID SetMatrix(const CGfxMatrix &Matrix);
  VOID ResetMatrix();
  VOID GetTotalMatrix(CGfxMatrix *Out) const;

  // Clips to the rectangle in local space. Without anti-aliasing the device
  // rectangle's edges are rounded to whole pixels (halves up). Returns FALSE
  // when the clip became empty.
  BOOLEAN ClipRect(const CGfxRect &Rect, GfxClipOp Op = GfxClipIntersect, BOOLEAN AntiAlias = FALSE);
  BOOLEAN ClipPath(const CGfxPath &Path, GfxClipOp Op = GfxClipIntersect, BOOLEAN AntiAlias = FALSE);
  // Bounds of the clip in device pixels; FALSE (and empty) when the clip is empty.
  BOOLEAN GetDeviceClipBounds(CGfxIRect *Out) const;
  // Bounds of the clip in local space (outset by one pixel, as the library
  // does, so that anti-aliased edges are covered); FALSE when empty.
  BOOLEAN GetClipBounds(CGfxRect *Out) const;
  // TRUE when nothing drawn inside the local rectangle could show.
  BOOLEAN QuickReject(const CGfxRect &Rect) const;

  // Fills the whole clip with the paint.
  VOID DrawPaint(const CGfxPaint &Paint);
  // Fills the whole clip with the colour in the blend mode.
  VOID DrawColor(UINT32 Argb, GfxBlendMode Mode = GfxBlendSrcOver);
  // Replaces the clip's pixels by the colour (source mode).
  VOID Clear(UINT32 Argb) { DrawColor(Argb, GfxBlendSrc); }

  VOID DrawRect(const CGfxRect &Rect, const CGfxPaint &Paint);
  VOID DrawRectCoords(float L, float T, float R, float B, const CGfxPaint &Paint) {
    DrawRect(CGfxRect::MakeLTRB(L, T, R, B), Paint);
  }
  VOID DrawRoundRect(const CGfxRect &Rect, float Rx, float Ry, const CGfxPaint &Paint);
  VOID DrawOval(const CGfxRect &Oval, const CGfxPaint &Paint);
  VOID DrawCircle(float Cx, float Cy, float Radius, const CGfxPaint &Paint);
  // An arc of the oval; with UseCenter the wedge to the centre.
  VOID DrawArc(const CGfxRect &Oval, float StartAngle, float SweepAngle, BOOLEAN UseCenter,
               const CGfxPaint &Paint);
  // A line is always stroked (the paint's style is not used), butt-capped by default.
  VOID DrawLine(float X0, float Y0, float X1, float Y1, const CGfxPaint &Paint);
  // Points are squares of the stroke width (1 pixel for hairlines); lines
  // and polygon segments are stroked one by one, without joins.
  VOID DrawPoints(GfxPointMode Mode, UINT32 Count, const CGfxPoint *Points, const CGfxPaint &Paint);
  VOID DrawPoint(float X, float Y, const CGfxPaint &Paint);
  VOID DrawPath(const CGfxPath &Path, const CGfxPaint &Paint);

  // Draws the bitmap with its top-left corner at (X, Y). Without a paint it
  // is drawn as is (source-over, nearest pixel); a paint adds its alpha,
  // blend mode, colour filter, mask filter and filtering flag.
  VOID DrawBitmap(const CGfxBitmap &Bitmap, float X, float Y, const CGfxPaint *Paint = NULL);
  // Draws the Src part (whole bitmap for NULL; clipped to the bitmap) scaled into Dst.
  VOID DrawBitmapRect(const CGfxBitmap &Bitmap, const CGfxIRect *Src, const CGfxRect &Dst,
                      const CGfxPaint *Paint = NULL);
  VOID DrawBitmapMatrix(const CGfxBitmap &Bitmap, const CGfxMatrix &Matrix, const CGfxPaint *Paint = NULL);

  // Draws a UTF-16 run with its baseline at Y, aligned on X by the paint's
  // text alignment, in the paint's colour or shader. Returns the advance
  // (the pen moves exactly MeasureText of the run).
  float DrawText(const CHAR16 *Text, UINT32 Length, float X, float Y, const CGfxPaint &Paint);
  float DrawTextAscii(const CHAR8 *Text, UINT32 Length, float X, float Y, const CGfxPaint &Paint);

  // Upright, unscaled bitmap draws and unsmoothed upright fills of an opaque
  // colour write the pixels directly (the default); with shortcuts off every draw takes the general path, the reference
  // that tests hold the shortcuts to.
  VOID SetShortcuts(BOOLEAN On);

  GfxCanvasState *State() const { return State_; }

 private:
  CGfxBitmap *Bitmap_ = NULL;
  GfxCanvasState *State_ = NULL;
  BOOLEAN Shortcuts_ = TRUE;
};
