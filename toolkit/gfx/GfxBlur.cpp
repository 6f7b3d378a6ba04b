// The blur mask filter: three box-blur passes over an 8-bit mask, sized from
// a Gaussian sigma, and the four ways of combining the blur with the shape.
#include <math.h>
#include <string.h>

#include "toolkit/gfx/GfxInternal.h"

BOOLEAN CGfxMask::Allocate(const CGfxIRect &R) {
  Image = NULL;
  Bounds = R;
  RowBytes = 0;
  if (R.Width() <= 0 || R.Height() <= 0) return FALSE;
  if (R.Width() > kGfxMaxBitmapSide * 2 || R.Height() > kGfxMaxBitmapSide * 2) return FALSE;
  RowBytes = ((UINT32)R.Width() + 3) & ~3u;  // cairo's A8 row alignment
  Image = (UINT8 *)GfxAllocZero((UINT64)RowBytes * (UINT64)R.Height());
  return Image != NULL;
}

VOID CGfxMask::Free() {
  GfxFree(Image);
  Image = NULL;
}

CGfxMaskFilter *CGfxMaskFilter::CreateBlur(float Radius, GfxBlurStyle Style, UINT32 Flags) {
  if (!(Radius > 0) || (UINT32)Style > GfxBlurInner) return NULL;
  CGfxMaskFilter *F = new CGfxMaskFilter();
  if (F == NULL) return NULL;
  F->Radius_ = Radius;
  F->Style_ = Style;
  F->Flags_ = Flags;
  return F;
}

float CGfxMaskFilter::RadiusToSigma(float Radius) { return Radius > 0 ? 0.57735f * Radius + 0.5f : 0.0f; }

// Three boxes whose repeated average approximates a Gaussian of the sigma:
// width d = floor(sigma x 3 sqrt(2 pi) / 4 + 0.5); for an odd d three centred
// boxes of d, for an even d two boxes of d offset half a pixel each way and
// one centred box of d + 1. Offsets count the pixels left of the centre.
VOID CGfxMaskFilter::SigmaToBoxes(float Sigma, INT32 Widths[3], INT32 Offsets[3]) {
  INT32 D = Sigma > 0 ? (INT32)floor((double)Sigma * 3.0 * sqrt(2.0 * 3.14159265358979323846) / 4.0 + 0.5) : 0;
  if (D > 2000) D = 2000;
  if (D <= 1) {
    for (int I = 0; I < 3; I++) Widths[I] = 1, Offsets[I] = 0;
    return;
  }
  if (D & 1) {
    for (int I = 0; I < 3; I++) Widths[I] = D, Offsets[I] = (D - 1) / 2;
    return;
  }
  Widths[0] = D, Offsets[0] = D / 2;
  Widths[1] = D, Offsets[1] = D / 2 - 1;
  Widths[2] = D + 1, Offsets[2] = D / 2;
}

INT32 CGfxMaskFilter::MarginForRadius(float Radius) {
  INT32 W[3], O[3];
  SigmaToBoxes(RadiusToSigma(Radius), W, O);
  INT32 Left = 0, Right = 0;
  for (int I = 0; I < 3; I++) Left += O[I], Right += W[I] - 1 - O[I];
  return Left > Right ? Left : Right;
}

// One box pass over Count values Stride apart, reading through Temp; values
// outside are zero. Out[i] = round(sum of In[i - Offset .. i - Offset + Width - 1] / Width).
// Values are 16-bit (coverage x 257) so that the six passes lose no energy to rounding.
static VOID BoxPass(UINT16 *Data, INT32 Count, INT32 Stride, INT32 Width, INT32 Offset, UINT16 *Temp) {
  if (Width <= 1) return;
  for (INT32 I = 0; I < Count; I++) Temp[I] = Data[(INT64)I * Stride];
  UINT64 Scale = ((UINT64)1 << 32) / (UINT64)Width;
  UINT64 Sum = 0;
  // Window of output 0: [-Offset, Width - 1 - Offset].
  for (INT32 I = 0; I <= Width - 1 - Offset && I < Count; I++) Sum += Temp[I];
  for (INT32 I = 0; I < Count; I++) {
    UINT64 V = (Sum * Scale + ((UINT64)1 << 31)) >> 32;
    Data[(INT64)I * Stride] = (UINT16)(V > 65535 ? 65535 : V);
    INT32 Add = I + Width - Offset;  // enters the window of output I + 1
    INT32 Drop = I - Offset;         // leaves it
    if (Add < Count) Sum += Temp[Add];
    if (Drop >= 0) Sum -= Temp[Drop];
  }
}

BOOLEAN GfxBlurMask(const CGfxMask &Src, float Sigma, GfxBlurStyle Style, INT32 Margin, CGfxMask *Dst) {
  CGfxIRect B = Src.Bounds;
  CGfxIRect Big = CGfxIRect::MakeLTRB(B.Left - Margin, B.Top - Margin, B.Right + Margin, B.Bottom + Margin);
  if (!Dst->Allocate(Big)) return FALSE;
  INT32 W = Big.Width(), H = Big.Height();
  UINT16 *Work = (UINT16 *)GfxAllocZero((UINT64)W * H * sizeof(UINT16));
  UINT16 *Temp = (UINT16 *)GfxAlloc((UINT64)(W > H ? W : H) * sizeof(UINT16));
  if (Work == NULL || Temp == NULL) {
    GfxFree(Work);
    GfxFree(Temp);
    Dst->Free();
    return FALSE;
  }
  for (INT32 Y = B.Top; Y < B.Bottom; Y++) {
    const UINT8 *In = Src.Row(Y);
    UINT16 *Out = Work + (UINT64)(Y - Big.Top) * W + Margin;
    for (INT32 X = 0; X < B.Width(); X++) Out[X] = (UINT16)(In[X] * 257);
  }
  INT32 Widths[3], Offsets[3];
  CGfxMaskFilter::SigmaToBoxes(Sigma, Widths, Offsets);
  for (int Pass = 0; Pass < 3; Pass++)
    for (INT32 Y = 0; Y < H; Y++) BoxPass(Work + (UINT64)Y * W, W, 1, Widths[Pass], Offsets[Pass], Temp);
  for (int Pass = 0; Pass < 3; Pass++)
    for (INT32 X = 0; X < W; X++) BoxPass(Work + X, H, W, Widths[Pass], Offsets[Pass], Temp);
  for (INT32 Y = 0; Y < H; Y++) {
    UINT8 *Row = Dst->Image + (UINT64)Y * Dst->RowBytes;
    const UINT16 *In = Work + (UINT64)Y * W;
    for (INT32 X = 0; X < W; X++) Row[X] = (UINT8)((In[X] + 128) / 257);
  }
  GfxFree(Work);
  GfxFree(Temp);
  if (Style == GfxBlurNormal) return TRUE;
  for (INT32 Y = Big.Top; Y < Big.Bottom; Y++) {
    UINT8 *Row = Dst->Row(Y);
    BOOLEAN InRows = Y >= B.Top && Y < B.Bottom;
    for (INT32 X = Big.Left; X < Big.Right; X++) {
      UINT32 S = (InRows && X >= B.Left && X < B.Right) ? Src.Row(Y)[X - B.Left] : 0;
      UINT32 V = Row[X - Big.Left];
      if (Style == GfxBlurSolid)
        V = V > S ? V : S;
      else if (Style == GfxBlurOuter)
        V = GfxMulDiv255(V, 255 - S);
      else
        V = GfxMulDiv255(V, S);
      Row[X - Big.Left] = (UINT8)V;
    }
  }
  return TRUE;
}

BOOLEAN CGfxMaskFilter::FilterMask(const CGfxMask &Src, float DeviceRadius, CGfxMask *Dst) const {
  if (Src.Image == NULL || Src.Bounds.IsEmpty()) return FALSE;
  return GfxBlurMask(Src, RadiusToSigma(DeviceRadius), Style_, MarginForRadius(DeviceRadius), Dst);
}
