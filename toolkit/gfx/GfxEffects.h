// Paint effects: shaders (gradients, bitmap), the blur mask filter and the
// colour-matrix colour filter. All are reference counted; a paint holds a
// reference to each effect it is given.
#pragma once

#include "toolkit/gfx/GfxBitmap.h"

enum GfxTileMode : UINT32 {
  GfxTileClamp = 0,   // the edge colour continues
  GfxTileRepeat = 1,  // the pattern repeats
  GfxTileMirror = 2,  // the pattern repeats mirrored
};

enum GfxShaderKind : UINT32 {
  GfxShaderLinear = 0,
  GfxShaderRadial = 1,
  GfxShaderBitmap = 2,
  GfxShaderColor = 3,  // a gradient of one colour
};

struct GfxShaderData;

class CGfxShader : public CGfxRefCounted {
 public:
  // A gradient along Points[0] -> Points[1]. Colours are unpremultiplied and
  // interpolated unpremultiplied; Positions (0..1, rising) may be NULL for
  // even spacing. NULL for no colours or a failed allocation; one colour
  // gives a solid shader.
  static CGfxShader *CreateLinearGradient(const CGfxPoint Points[2], const UINT32 *Colors,
                                          const float *Positions, UINT32 Count, GfxTileMode Mode);
  // A radial gradient from Center (position 0) to Radius (position 1); NULL
  // also for a radius that is not positive.
  static CGfxShader *CreateRadialGradient(const CGfxPoint &Center, float Radius, const UINT32 *Colors,
                                          const float *Positions, UINT32 Count, GfxTileMode Mode);
  // Tiles the bitmap's pixels; they are referenced, not copied, so the
  // bitmap must outlive the shader. NULL for a bitmap that cannot be drawn.
  static CGfxShader *CreateBitmap(const CGfxBitmap &Bitmap, GfxTileMode TileX, GfxTileMode TileY);

  GfxShaderKind GetKind() const;
  // Maps the shader's own space to the canvas' local space.
  VOID SetLocalMatrix(const CGfxMatrix &Matrix);
  const CGfxMatrix &GetLocalMatrix() const { return LocalMatrix_; }
  // The colour of a solid shader (GfxShaderColor).
  UINT32 GetSolidColor() const;
  GfxShaderData *Data() const { return Data_; }

 private:
  CGfxShader() = default;
  ~CGfxShader() override;
  GfxShaderData *Data_ = NULL;
  CGfxMatrix LocalMatrix_;
};

enum GfxBlurStyle : UINT32 {
  GfxBlurNormal = 0,  // blurred inside and outside
  GfxBlurSolid = 1,   // opaque inside, blurred outside
  GfxBlurOuter = 2,   // nothing inside, blurred outside
  GfxBlurInner = 3,   // blurred inside, nothing outside
};

enum GfxBlurFlags : UINT32 {
  GfxBlurFlagNone = 0,
  GfxBlurIgnoreTransform = 1,  // the radius is not scaled by the canvas matrix
};

// An 8-bit coverage mask placed at Bounds in device pixels.
struct CGfxMask {
  UINT8 *Image;
  CGfxIRect Bounds;
  UINT32 RowBytes;
  // A zeroed image for Bounds (GfxAlloc); FALSE on failure or a too large size.
  BOOLEAN Allocate(const CGfxIRect &Bounds);
  VOID Free();
  UINT8 *Row(INT32 Y) const { return Image + (UINT64)(Y - Bounds.Top) * RowBytes; }
};

class CGfxMaskFilter : public CGfxRefCounted {
 public:
  // The library's blur: Radius is converted to a sigma of 0.57735 x Radius
  // + 0.5, and the blur is three box passes sized from that sigma. NULL for
  // a radius that is not positive, an unknown style or a failed allocation.
  static CGfxMaskFilter *CreateBlur(float Radius, GfxBlurStyle Style, UINT32 Flags = GfxBlurFlagNone);

  float GetRadius() const { return Radius_; }
  GfxBlurStyle GetStyle() const { return Style_; }
  UINT32 GetFlags() const { return Flags_; }
  // The sigma for a radius, and the three box widths for a sigma.
  static float RadiusToSigma(float Radius);
  static VOID SigmaToBoxes(float Sigma, INT32 Widths[3], INT32 Offsets[3]);
  // How far a blurred mask reaches past the source mask for the radius.
  static INT32 MarginForRadius(float Radius);
  // Blurs Src (device radius Radius) into a new Dst that is larger by the
  // margin on every side (Dst.Image freed with CGfxMask::Free). FALSE on failure.
  BOOLEAN FilterMask(const CGfxMask &Src, float DeviceRadius, CGfxMask *Dst) const;

 private:
  CGfxMaskFilter() = default;
  float Radius_ = 0;
  GfxBlurStyle Style_ = GfxBlurNormal;
  UINT32 Flags_ = 0;
};

// The colour-matrix colour filter: a 4 x 5 matrix, rows red, green, blue,
// alpha; columns red, green, blue, alpha and an offset. It works on
// unpremultiplied components 0..255 and the offset is in the same units, so
// R' = m[0] R + m[1] G + m[2] B + m[3] A + m[4], clamped to 0..255.
class CGfxColorFilter : public CGfxRefCounted {
 public:
  static CGfxColorFilter *CreateColorMatrix(const float Matrix[20]);
  // The filtered colour of an unpremultiplied colour.
  UINT32 FilterColor(UINT32 Argb) const;
  // Filters premultiplied pixels (Src and Dst may be the same).
  VOID FilterSpan(const UINT32 *Src, UINT32 Count, UINT32 *Dst) const;
  const float *GetMatrix() const { return Matrix_; }

 private:
  CGfxColorFilter() = default;
  float Matrix_[20] = {};
};
