// Pool helpers, rectangles, colours and the affine matrix.
#include <math.h>

#include "efi/Efi.h"
#include "toolkit/gfx/GfxTypes.h"

struct GfxPoolState {
  EFI_BOOT_SERVICES *BootServices;
};
static GfxPoolState Pool;

VOID GfxSetBootServices(EFI_BOOT_SERVICES *BootServices) { Pool.BootServices = BootServices; }

VOID *GfxAlloc(UINT64 Size) {
  EFI_BOOT_SERVICES *Bs = Pool.BootServices;
  VOID *Block = NULL;
  if (Bs == NULL || Size > (UINTN)-1) return NULL;
  // A size of 0 still gets a block of its own, as the C library's heap gives.
  if (EFI_ERROR(Bs->AllocatePool(EfiBootServicesData, Size == 0 ? 1 : (UINTN)Size, &Block))) return NULL;
  return Block;
}

VOID *GfxAllocZero(UINT64 Size) {
  VOID *Block = GfxAlloc(Size);
  if (Block != NULL) __builtin_memset(Block, 0, Size == 0 ? 1 : (UINTN)Size);
  return Block;
}

VOID GfxFree(VOID *Block) {
  if (Block != NULL && Pool.BootServices != NULL) Pool.BootServices->FreePool(Block);
}

static float MinF(float A, float B) { return A < B ? A : B; }
static float MaxF(float A, float B) { return A > B ? A : B; }

BOOLEAN CGfxIRect::Intersect(const CGfxIRect &R) {
  CGfxIRect T = {Left > R.Left ? Left : R.Left, Top > R.Top ? Top : R.Top, Right < R.Right ? Right : R.Right,
                 Bottom < R.Bottom ? Bottom : R.Bottom};
  if (T.IsEmpty()) return FALSE;
  *this = T;
  return TRUE;
}

BOOLEAN CGfxIRect::Intersects(const CGfxIRect &R) const {
  CGfxIRect T = *this;
  return !IsEmpty() && !R.IsEmpty() && T.Intersect(R);
}

BOOLEAN CGfxRect::Intersect(const CGfxRect &R) {
  CGfxRect T = {MaxF(Left, R.Left), MaxF(Top, R.Top), MinF(Right, R.Right), MinF(Bottom, R.Bottom)};
  if (T.IsEmpty()) return FALSE;
  *this = T;
  return TRUE;
}

BOOLEAN CGfxRect::Intersects(const CGfxRect &R) const {
  CGfxRect T = *this;
  return !IsEmpty() && !R.IsEmpty() && T.Intersect(R);
}

VOID CGfxRect::Join(const CGfxRect &R) {
  if (R.IsEmpty()) return;
  if (IsEmpty()) {
    *this = R;
    return;
  }
  Left = MinF(Left, R.Left);
  Top = MinF(Top, R.Top);
  Right = MaxF(Right, R.Right);
  Bottom = MaxF(Bottom, R.Bottom);
}

VOID CGfxRect::SetBounds(const CGfxPoint *Points, UINT32 Count) {
  if (Count == 0) {
    SetEmpty();
    return;
  }
  Left = Right = Points[0].X;
  Top = Bottom = Points[0].Y;
  for (UINT32 I = 1; I < Count; I++) {
    Left = MinF(Left, Points[I].X);
    Right = MaxF(Right, Points[I].X);
    Top = MinF(Top, Points[I].Y);
    Bottom = MaxF(Bottom, Points[I].Y);
  }
}

// Whole numbers kept within what an INT32 holds; NaN goes to the low end.
static INT32 ToInt(float V) {
  if (!(V > -1073741824.0f)) return -1073741824;
  if (V > 1073741824.0f) return 1073741824;
  return (INT32)V;
}

static INT32 RoundToInt(float V) { return ToInt(floorf(V + 0.5f)); }

CGfxIRect CGfxRect::Round() const {
  return CGfxIRect{RoundToInt(Left), RoundToInt(Top), RoundToInt(Right), RoundToInt(Bottom)};
}

CGfxIRect CGfxRect::RoundOut() const {
  return CGfxIRect{ToInt(floorf(Left)), ToInt(floorf(Top)), ToInt(ceilf(Right)), ToInt(ceilf(Bottom))};
}

UINT32 GfxPremultiply(UINT32 Argb) {
  UINT32 A = GfxColorGetA(Argb);
  if (A == 255) return Argb;
  return GfxColorARGB(A, GfxMulDiv255(GfxColorGetR(Argb), A), GfxMulDiv255(GfxColorGetG(Argb), A),
                      GfxMulDiv255(GfxColorGetB(Argb), A));
}

UINT32 GfxUnpremultiply(UINT32 Pixel) {
  UINT32 A = GfxColorGetA(Pixel);
  if (A == 255) return Pixel;
  if (A == 0) return 0;
  auto Un = [A](UINT32 C) {
    UINT32 V = (C * 255 + A / 2) / A;
    return V > 255 ? 255u : V;
  };
  return GfxColorARGB(A, Un(GfxColorGetR(Pixel)), Un(GfxColorGetG(Pixel)), Un(GfxColorGetB(Pixel)));
}

VOID CGfxMatrix::Reset() { SetAll(1, 0, 0, 0, 1, 0); }

VOID CGfxMatrix::SetAll(float ScaleX, float SkewX, float TransX, float SkewY, float ScaleY, float TransY) {
  M_[kScaleX] = ScaleX;
  M_[kSkewX] = SkewX;
  M_[kTransX] = TransX;
  M_[kSkewY] = SkewY;
  M_[kScaleY] = ScaleY;
  M_[kTransY] = TransY;
}

BOOLEAN CGfxMatrix::IsIdentity() const {
  return M_[kScaleX] == 1 && M_[kSkewX] == 0 && M_[kTransX] == 0 && M_[kSkewY] == 0 && M_[kScaleY] == 1 &&
         M_[kTransY] == 0;
}

BOOLEAN CGfxMatrix::IsTranslate() const {
  return M_[kScaleX] == 1 && M_[kSkewX] == 0 && M_[kSkewY] == 0 && M_[kScaleY] == 1;
}

BOOLEAN CGfxMatrix::RectStaysRect() const {
  if (M_[kSkewX] == 0 && M_[kSkewY] == 0) return M_[kScaleX] != 0 && M_[kScaleY] != 0;
  return M_[kScaleX] == 0 && M_[kScaleY] == 0 && M_[kSkewX] != 0 && M_[kSkewY] != 0;
}

VOID CGfxMatrix::SetTranslate(float Dx, float Dy) { SetAll(1, 0, Dx, 0, 1, Dy); }

VOID CGfxMatrix::SetScale(float Sx, float Sy) { SetAll(Sx, 0, 0, 0, Sy, 0); }

VOID CGfxMatrix::SetScale(float Sx, float Sy, float Px, float Py) {
  SetAll(Sx, 0, Px - Sx * Px, 0, Sy, Py - Sy * Py);
}

// Sine and cosine of an angle in degrees, with values within 1/4096 of zero
// snapped to zero so that quarter turns are exact, as the library does.
static VOID SinCosDegrees(float Degrees, float *Sin, float *Cos) {
  double Radians = (double)Degrees * (3.14159265358979323846 / 180.0);
  float S = (float)sin(Radians);
  float C = (float)cos(Radians);
  const float NearlyZero = 1.0f / 4096;
  if (fabsf(S) < NearlyZero) S = 0;
  if (fabsf(C) < NearlyZero) C = 0;
  *Sin = S;
  *Cos = C;
}

VOID CGfxMatrix::SetSinCos(float Sin, float Cos, float Px, float Py) {
  float OneMinusCos = 1 - Cos;
  SetAll(Cos, -Sin, Sin * Py + OneMinusCos * Px, Sin, Cos, -Sin * Px + OneMinusCos * Py);
}

VOID CGfxMatrix::SetRotate(float Degrees) { SetRotate(Degrees, 0, 0); }

VOID CGfxMatrix::SetRotate(float Degrees, float Px, float Py) {
  float S, C;
  SinCosDegrees(Degrees, &S, &C);
  SetSinCos(S, C, Px, Py);
}

VOID CGfxMatrix::SetSkew(float Kx, float Ky) { SetAll(1, Kx, 0, Ky, 1, 0); }

VOID CGfxMatrix::SetConcat(const CGfxMatrix &A, const CGfxMatrix &B) {
  const float *a = A.M_;
  const float *b = B.M_;
  float R[kCount];
  R[kScaleX] = a[kScaleX] * b[kScaleX] + a[kSkewX] * b[kSkewY];
  R[kSkewX] = a[kScaleX] * b[kSkewX] + a[kSkewX] * b[kScaleY];
  R[kTransX] = a[kScaleX] * b[kTransX] + a[kSkewX] * b[kTransY] + a[kTransX];
  R[kSkewY] = a[kSkewY] * b[kScaleX] + a[kScaleY] * b[kSkewY];
  R[kScaleY] = a[kSkewY] * b[kSkewX] + a[kScaleY] * b[kScaleY];
  R[kTransY] = a[kSkewY] * b[kTransX] + a[kScaleY] * b[kTransY] + a[kTransY];
  for (int I = 0; I < kCount; I++) M_[I] = R[I];
}

VOID CGfxMatrix::PreConcat(const CGfxMatrix &Other) {
  CGfxMatrix Copy = *this;
  SetConcat(Copy, Other);
}

VOID CGfxMatrix::PostConcat(const CGfxMatrix &Other) {
  CGfxMatrix Copy = *this;
  SetConcat(Other, Copy);
}

VOID CGfxMatrix::PreTranslate(float Dx, float Dy) {
  CGfxMatrix T;
  T.SetTranslate(Dx, Dy);
  PreConcat(T);
}

VOID CGfxMatrix::PreScale(float Sx, float Sy) {
  CGfxMatrix T;
  T.SetScale(Sx, Sy);
  PreConcat(T);
}

VOID CGfxMatrix::PreRotate(float Degrees) { PreRotate(Degrees, 0, 0); }

VOID CGfxMatrix::PreRotate(float Degrees, float Px, float Py) {
  CGfxMatrix T;
  T.SetRotate(Degrees, Px, Py);
  PreConcat(T);
}

VOID CGfxMatrix::PostTranslate(float Dx, float Dy) {
  CGfxMatrix T;
  T.SetTranslate(Dx, Dy);
  PostConcat(T);
}

VOID CGfxMatrix::PostScale(float Sx, float Sy) {
  CGfxMatrix T;
  T.SetScale(Sx, Sy);
  PostConcat(T);
}

VOID CGfxMatrix::PostRotate(float Degrees) { PostRotate(Degrees, 0, 0); }

VOID CGfxMatrix::PostRotate(float Degrees, float Px, float Py) {
  CGfxMatrix T;
  T.SetRotate(Degrees, Px, Py);
  PostConcat(T);
}

BOOLEAN CGfxMatrix::Invert(CGfxMatrix *Out) const {
  double Det = (double)M_[kScaleX] * M_[kScaleY] - (double)M_[kSkewX] * M_[kSkewY];
  if (fabs(Det) < 1e-12 || !isfinite(Det)) return FALSE;
  double I = 1.0 / Det;
  float A = M_[kScaleX], B = M_[kSkewX], C = M_[kTransX], D = M_[kSkewY], E = M_[kScaleY], F = M_[kTransY];
  Out->SetAll((float)(E * I), (float)(-B * I), (float)((B * F - E * C) * I), (float)(-D * I), (float)(A * I),
              (float)((D * C - A * F) * I));
  return TRUE;
}

VOID CGfxMatrix::MapXY(float X, float Y, CGfxPoint *Out) const {
  float Nx = M_[kScaleX] * X + M_[kSkewX] * Y + M_[kTransX];
  float Ny = M_[kSkewY] * X + M_[kScaleY] * Y + M_[kTransY];
  Out->X = Nx;
  Out->Y = Ny;
}

VOID CGfxMatrix::MapPoints(CGfxPoint *Dst, const CGfxPoint *Src, UINT32 Count) const {
  for (UINT32 I = 0; I < Count; I++) MapXY(Src[I].X, Src[I].Y, &Dst[I]);
}

BOOLEAN CGfxMatrix::MapRect(CGfxRect *Dst, const CGfxRect &Src) const {
  CGfxPoint Corners[4] = {{Src.Left, Src.Top}, {Src.Right, Src.Top}, {Src.Right, Src.Bottom}, {Src.Left, Src.Bottom}};
  MapPoints(Corners, Corners, 4);
  Dst->SetBounds(Corners, 4);
  return RectStaysRect();
}

float CGfxMatrix::MapRadius(float Radius) const {
  float Ax = sqrtf(M_[kScaleX] * M_[kScaleX] + M_[kSkewY] * M_[kSkewY]);
  float Ay = sqrtf(M_[kSkewX] * M_[kSkewX] + M_[kScaleY] * M_[kScaleY]);
  return Radius * sqrtf(Ax * Ay);
}

BOOLEAN CGfxMatrix::operator==(const CGfxMatrix &O) const {
  for (int I = 0; I < kCount; I++)
    if (M_[I] != O.M_[I]) return FALSE;
  return TRUE;
}
