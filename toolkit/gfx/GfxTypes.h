// Basic value types of the toolkit's 2D drawing layer: heap helpers, the
// intrusive reference count, points, rectangles and the affine matrix.
// Colours are 0xAARRGGBB; in bitmaps they are stored premultiplied, which
// is the byte layout of a Graphics Output Blt pixel (blue, green, red, alpha).
#pragma once

#include "efi/Base.h"

struct EFI_BOOT_SERVICES;

// The firmware's pool, which the drawing layer and its objects allocate
// from: the boot services the toolkit was started with (ToolkitInitialize
// hands them over; they stay until the next start, so that objects released
// after a shutdown still give their blocks back). GfxAlloc returns NULL on
// failure or before any boot services were given; GfxAllocZero clears the
// block; GfxFree ignores NULL.
VOID GfxSetBootServices(EFI_BOOT_SERVICES *BootServices);
VOID *GfxAlloc(UINT64 Size);
VOID *GfxAllocZero(UINT64 Size);
VOID GfxFree(VOID *Block);

// Classes deriving from this come from the C heap: `new T(...)` yields NULL,
// without running the constructor, when the heap is exhausted.
struct CGfxHeapObject {
  static void *operator new(__SIZE_TYPE__ Size) noexcept { return GfxAllocZero(Size); }
  static void *operator new[](__SIZE_TYPE__ Size) noexcept { return GfxAllocZero(Size); }
  static void operator delete(void *Block) noexcept { GfxFree(Block); }
  static void operator delete[](void *Block) noexcept { GfxFree(Block); }
};

// Intrusive reference count: created with one reference; Unref at one deletes.
class CGfxRefCounted : public CGfxHeapObject {
 public:
  CGfxRefCounted() = default;
  CGfxRefCounted(const CGfxRefCounted &) = delete;
  CGfxRefCounted &operator=(const CGfxRefCounted &) = delete;
  VOID Ref() const { ++RefCount_; }
  VOID Unref() const {
    if (--RefCount_ == 0) delete this;
  }
  INT32 GetRefCount() const { return RefCount_; }

 protected:
  virtual ~CGfxRefCounted() = default;

 private:
  mutable INT32 RefCount_ = 1;
};

// Replaces *Slot with Object, taking a reference to the new and dropping the
// old one; returns Object.
template <class T> T *GfxRefAssign(T **Slot, T *Object) {
  if (Object != NULL) Object->Ref();
  if (*Slot != NULL) (*Slot)->Unref();
  *Slot = Object;
  return Object;
}

struct CGfxPoint {
  float X;
  float Y;
  static CGfxPoint Make(float X, float Y) { return CGfxPoint{X, Y}; }
};

// Integer rectangle: left and top inside, right and bottom outside.
struct CGfxIRect {
  INT32 Left;
  INT32 Top;
  INT32 Right;
  INT32 Bottom;

  static CGfxIRect MakeLTRB(INT32 L, INT32 T, INT32 R, INT32 B) { return CGfxIRect{L, T, R, B}; }
  static CGfxIRect MakeXYWH(INT32 X, INT32 Y, INT32 W, INT32 H) { return CGfxIRect{X, Y, X + W, Y + H}; }
  static CGfxIRect MakeWH(INT32 W, INT32 H) { return CGfxIRect{0, 0, W, H}; }
  INT32 Width() const { return Right - Left; }
  INT32 Height() const { return Bottom - Top; }
  BOOLEAN IsEmpty() const { return Left >= Right || Top >= Bottom; }
  VOID SetEmpty() { Left = Top = Right = Bottom = 0; }
  // Intersects this rectangle with R; FALSE (and this unchanged) when they do not meet.
  BOOLEAN Intersect(const CGfxIRect &R);
  BOOLEAN Intersects(const CGfxIRect &R) const;
  BOOLEAN Contains(INT32 X, INT32 Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
};

// Float rectangle {left, top, right, bottom}, the drawing layer's geometry.
struct CGfxRect {
  float Left;
  float Top;
  float Right;
  float Bottom;

  static CGfxRect MakeLTRB(float L, float T, float R, float B) { return CGfxRect{L, T, R, B}; }
  static CGfxRect MakeXYWH(float X, float Y, float W, float H) { return CGfxRect{X, Y, X + W, Y + H}; }
  static CGfxRect MakeWH(float W, float H) { return CGfxRect{0, 0, W, H}; }
  static CGfxRect Make(const CGfxIRect &R) {
    return CGfxRect{(float)R.Left, (float)R.Top, (float)R.Right, (float)R.Bottom};
  }
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  float CenterX() const { return (Left + Right) * 0.5f; }
  float CenterY() const { return (Top + Bottom) * 0.5f; }
  BOOLEAN IsEmpty() const { return !(Left < Right && Top < Bottom); }
  VOID SetEmpty() { Left = Top = Right = Bottom = 0; }
  VOID Set(float L, float T, float R, float B) { Left = L, Top = T, Right = R, Bottom = B; }
  VOID Offset(float Dx, float Dy) { Left += Dx, Top += Dy, Right += Dx, Bottom += Dy; }
  VOID Inset(float Dx, float Dy) { Left += Dx, Top += Dy, Right -= Dx, Bottom -= Dy; }
  VOID Outset(float Dx, float Dy) { Inset(-Dx, -Dy); }
  // Intersects this rectangle with R; FALSE (and this unchanged) when they do not meet.
  BOOLEAN Intersect(const CGfxRect &R);
  // Both non-empty and overlapping with a non-empty area.
  BOOLEAN Intersects(const CGfxRect &R) const;
  // Grows this rectangle to contain R; an empty R changes nothing, an empty this becomes R.
  VOID Join(const CGfxRect &R);
  BOOLEAN Contains(float X, float Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
  // Sets this to the bounds of Count points (empty for none).
  VOID SetBounds(const CGfxPoint *Points, UINT32 Count);
  // Each edge to the nearest integer (halves go up), the library's rounding.
  CGfxIRect Round() const;
  // Left and top down, right and bottom up.
  CGfxIRect RoundOut() const;
};

// Affine 2D matrix in the library's order: [ScaleX SkewX TransX; SkewY ScaleY TransY; 0 0 1].
// Angles are in degrees; a point maps as x' = ScaleX x + SkewX y + TransX.
class CGfxMatrix {
 public:
  enum { kScaleX, kSkewX, kTransX, kSkewY, kScaleY, kTransY, kCount };

  CGfxMatrix() { Reset(); }
  VOID Reset();
  VOID SetIdentity() { Reset(); }
  float Get(UINT32 Index) const { return Index < kCount ? M_[Index] : 0.0f; }
  VOID Set(UINT32 Index, float Value) {
    if (Index < kCount) M_[Index] = Value;
  }
  VOID SetAll(float ScaleX, float SkewX, float TransX, float SkewY, float ScaleY, float TransY);
  float GetScaleX() const { return M_[kScaleX]; }
  float GetScaleY() const { return M_[kScaleY]; }
  float GetSkewX() const { return M_[kSkewX]; }
  float GetSkewY() const { return M_[kSkewY]; }
  float GetTranslateX() const { return M_[kTransX]; }
  float GetTranslateY() const { return M_[kTransY]; }

  BOOLEAN IsIdentity() const;
  BOOLEAN IsTranslate() const;  // identity or a pure translation
  // Axis-aligned rectangles stay axis-aligned (scales, translations, quarter turns).
  BOOLEAN RectStaysRect() const;

  VOID SetTranslate(float Dx, float Dy);
  VOID SetScale(float Sx, float Sy);
  VOID SetScale(float Sx, float Sy, float Px, float Py);
  VOID SetRotate(float Degrees);
  VOID SetRotate(float Degrees, float Px, float Py);
  VOID SetSinCos(float Sin, float Cos, float Px, float Py);
  VOID SetSkew(float Kx, float Ky);
  // this = A * B (B applied first).
  VOID SetConcat(const CGfxMatrix &A, const CGfxMatrix &B);

  // Pre: the new transform is applied before this one; Post: after it.
  VOID PreTranslate(float Dx, float Dy);
  VOID PreScale(float Sx, float Sy);
  VOID PreRotate(float Degrees);
  VOID PreRotate(float Degrees, float Px, float Py);
  VOID PreConcat(const CGfxMatrix &Other);
  VOID PostTranslate(float Dx, float Dy);
  VOID PostScale(float Sx, float Sy);
  VOID PostRotate(float Degrees);
  VOID PostRotate(float Degrees, float Px, float Py);
  VOID PostConcat(const CGfxMatrix &Other);

  // FALSE when the matrix cannot be inverted (Out unchanged).
  BOOLEAN Invert(CGfxMatrix *Out) const;
  VOID MapXY(float X, float Y, CGfxPoint *Out) const;
  VOID MapPoints(CGfxPoint *Dst, const CGfxPoint *Src, UINT32 Count) const;
  // Dst := bounds of the four mapped corners of Src; TRUE when the mapped
  // rectangle is itself that rectangle (RectStaysRect).
  BOOLEAN MapRect(CGfxRect *Dst, const CGfxRect &Src) const;
  // The mean scale of a length (for blur radii under a transform).
  float MapRadius(float Radius) const;

  BOOLEAN operator==(const CGfxMatrix &O) const;
  BOOLEAN operator!=(const CGfxMatrix &O) const { return !(*this == O); }

 private:
  float M_[kCount];
};

// Colour helpers (unpremultiplied 0xAARRGGBB).
inline constexpr UINT32 GfxColorARGB(UINT32 A, UINT32 R, UINT32 G, UINT32 B) {
  return ((A & 0xFF) << 24) | ((R & 0xFF) << 16) | ((G & 0xFF) << 8) | (B & 0xFF);
}
inline constexpr UINT32 GfxColorGetA(UINT32 C) { return C >> 24; }
inline constexpr UINT32 GfxColorGetR(UINT32 C) { return (C >> 16) & 0xFF; }
inline constexpr UINT32 GfxColorGetG(UINT32 C) { return (C >> 8) & 0xFF; }
inline constexpr UINT32 GfxColorGetB(UINT32 C) { return C & 0xFF; }
inline constexpr UINT32 GfxColorSetA(UINT32 C, UINT32 A) { return (C & 0x00FFFFFF) | ((A & 0xFF) << 24); }
// Unpremultiplied colour to the premultiplied pixel a bitmap stores, and back.
UINT32 GfxPremultiply(UINT32 Argb);
UINT32 GfxUnpremultiply(UINT32 Pixel);
// Rounded A * B / 255 for bytes.
inline UINT32 GfxMulDiv255(UINT32 A, UINT32 B) {
  UINT32 P = A * B + 128;
  return (P + (P >> 8)) >> 8;
}
