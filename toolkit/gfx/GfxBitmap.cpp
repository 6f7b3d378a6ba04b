// Bitmaps: shape, owned or wrapped pixels, erase and copies.
#include <string.h>

#include "toolkit/gfx/GfxBitmap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Gives a bitmap its shape first and its pixels second: SetConfig starts with Reset, which drops
// any pixels, so AllocPixels or SetPixels must follow it. Owned memory is released in SetPixels,
// which Reset and AllocPixels go through. AlphaBytesOpaque_ and OneColour_ are claims about the
// stored bytes, so erasing, copying in or replacing pixels clears them. The two scans report such
// facts without recording them. Rows are found through RowBytes_, which may exceed the visible
// width.
CGfxBitmap *CGfxBitmap::Create(INT32 Width, INT32 Height) {
  CGfxBitmap *B = new CGfxBitmap();
  if (B == NULL) return NULL;
  if (!B->SetConfig(GfxConfigARGB8888, Width, Height) || !B->AllocPixels()) {
    delete B;
    return NULL;
  }
  return B;
}

CGfxBitmap *CGfxBitmap::CreateWrapping(VOID *Pixels, INT32 Width, INT32 Height, UINT32 RowBytes) {
  if (Pixels == NULL) return NULL;
  CGfxBitmap *B = new CGfxBitmap();
  if (B == NULL) return NULL;
  if (!B->SetConfig(GfxConfigARGB8888, Width, Height, RowBytes)) {
    delete B;
    return NULL;
  }
  B->SetPixels(Pixels);
  return B;
}

BOOLEAN CGfxBitmap::SetConfig(GfxConfig Config, INT32 Width, INT32 Height, UINT32 RowBytes) {
  Reset();
  UINT32 Bpp = Config == GfxConfigARGB8888 ? 4 : Config == GfxConfigA8 ? 1 : 0;
  if (Bpp == 0 || Width < 0 || Height < 0 || Width > kGfxMaxBitmapSide || Height > kGfxMaxBitmapSide) return FALSE;
  // 16384 x 4096 is exactly the limit and passes; 16384 x 4097 is refused.
  if ((UINT64)Width * (UINT64)Height > kGfxMaxBitmapPixels) return FALSE;
  UINT32 MinRow = (UINT32)Width * Bpp;
  if (RowBytes == 0) RowBytes = MinRow;
  // A row must start on a whole pixel: for 10 ARGB pixels MinRow is 40, so 44 is accepted and 42
  // refused.
  if (RowBytes < MinRow || (RowBytes % Bpp) != 0) return FALSE;
  Config_ = Config;
  Width_ = Width;
  Height_ = Height;
  RowBytes_ = RowBytes;
  return TRUE;
}

BOOLEAN CGfxBitmap::AllocPixels() {
  if (Config_ == GfxConfigNone) return FALSE;
  UINT64 Size = GetSize();
  // An empty shape still gets a small block, so success always means a non-NULL Pixels_.
  VOID *P = GfxAllocZero(Size == 0 ? 4 : Size);
  if (P == NULL) return FALSE;
  // The old pixels go only once the new block exists; a failed allocation leaves them in place.
  SetPixels(NULL);
  Pixels_ = P;
  OwnsPixels_ = TRUE;
  return TRUE;
}

VOID CGfxBitmap::SetPixels(VOID *Pixels) {
  if (OwnsPixels_) GfxFree(Pixels_);
  Pixels_ = Pixels;
  OwnsPixels_ = FALSE;
  AlphaBytesOpaque_ = OneColour_ = FALSE;
}

VOID CGfxBitmap::Reset() {
  SetPixels(NULL);
  Width_ = Height_ = 0;
  RowBytes_ = 0;
  Config_ = GfxConfigNone;
  Opaque_ = FALSE;
}

VOID CGfxBitmap::Swap(CGfxBitmap &Other) {
  CGfxBitmap *A = this;
  // OwnsPixels_ must travel with Pixels_, or a block would be freed by the wrong bitmap.
  auto SwapField = [](auto &X, auto &Y) {
    auto T = X;
    X = Y;
    Y = T;
  };
  SwapField(A->Pixels_, Other.Pixels_);
  SwapField(A->Width_, Other.Width_);
  SwapField(A->Height_, Other.Height_);
  SwapField(A->RowBytes_, Other.RowBytes_);
  SwapField(A->Config_, Other.Config_);
  SwapField(A->OwnsPixels_, Other.OwnsPixels_);
  SwapField(A->Opaque_, Other.Opaque_);
  SwapField(A->AlphaBytesOpaque_, Other.AlphaBytesOpaque_);
  SwapField(A->OneColour_, Other.OneColour_);
}

UINT32 *CGfxBitmap::GetAddr32(INT32 X, INT32 Y) const {
  if (Pixels_ == NULL || Config_ != GfxConfigARGB8888 || X < 0 || Y < 0 || X >= Width_ || Y >= Height_) return NULL;
  // The row offset is in bytes, the X step in pixels: with RowBytes_ 44, pixel (3, 2) lies at byte
  // 88 + 12 = 100.
  return (UINT32 *)((UINT8 *)Pixels_ + (UINT64)Y * RowBytes_) + X;
}

UINT8 *CGfxBitmap::GetAddr8(INT32 X, INT32 Y) const {
  if (Pixels_ == NULL || Config_ != GfxConfigA8 || X < 0 || Y < 0 || X >= Width_ || Y >= Height_) return NULL;
  return (UINT8 *)Pixels_ + (UINT64)Y * RowBytes_ + X;
}

UINT32 CGfxBitmap::GetPixel(INT32 X, INT32 Y) const {
  if (Config_ == GfxConfigA8) {
    UINT8 *P = GetAddr8(X, Y);
    return P != NULL ? (UINT32)*P << 24 : 0;
  }
  UINT32 *P = GetAddr32(X, Y);
  return P != NULL ? *P : 0;
}

BOOLEAN CGfxBitmap::AllPixelsOpaque(BOOLEAN *OneColour) const {
  if (OneColour != NULL) *OneColour = FALSE;
  if (!ReadyToDraw() || Config_ != GfxConfigARGB8888) return FALSE;
  UINT32 First = *(const UINT32 *)Pixels_, Differ = 0;
#if defined(__SSE2__)
  // Four pixels at a time: this runs over every cache an element renders.
  __m128i Firsts = _mm_set1_epi32((INT32)First), Differs = _mm_setzero_si128();
  __m128i AlphaMask = _mm_set1_epi32((INT32)0xFF000000U);
#endif
  for (INT32 Y = 0; Y < Height_; Y++) {
    const UINT32 *Row = (const UINT32 *)((const UINT8 *)Pixels_ + (UINT64)Y * RowBytes_);
    UINT32 All = 0xFFFFFFFFU;
    INT32 X = 0;
#if defined(__SSE2__)
    // Starting from the mask keeps colour bits out, so the comparison below tests alpha alone; a
    // row under four pixels wide passes it untouched.
    __m128i Alls = AlphaMask;
    for (; X + 4 <= Width_; X += 4) {
      __m128i P = _mm_loadu_si128((const __m128i *)(Row + X));
      Alls = _mm_and_si128(Alls, P);
      Differs = _mm_or_si128(Differs, _mm_xor_si128(P, Firsts));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(Alls, AlphaMask)) != 0xFFFF) return FALSE;
#endif
    for (; X < Width_; X++) {
      All &= Row[X];
      Differ |= Row[X] ^ First;
    }
    // If the vector loop took the whole row, All is still all ones and passes.
    if ((All >> 24) != 0xFF) return FALSE;
  }
#if defined(__SSE2__)
  // Differences gather over all rows, since pixels of different colours may still all be opaque.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(Differs, _mm_setzero_si128())) != 0xFFFF) Differ = 1;
#endif
  if (OneColour != NULL) *OneColour = Differ == 0;
  return TRUE;
}

BOOLEAN CGfxBitmap::AllPixelsSame() const {
  if (!ReadyToDraw() || Config_ != GfxConfigARGB8888) return FALSE;
  UINT32 First = *(const UINT32 *)Pixels_;
  for (INT32 Y = 0; Y < Height_; Y++) {
    const UINT32 *Row = (const UINT32 *)((const UINT8 *)Pixels_ + (UINT64)Y * RowBytes_);
    INT32 X = 0;
#if defined(__SSE2__)
    __m128i Firsts = _mm_set1_epi32((INT32)First), Differs = _mm_setzero_si128();
    for (; X + 4 <= Width_; X += 4)
      Differs = _mm_or_si128(Differs, _mm_xor_si128(_mm_loadu_si128((const __m128i *)(Row + X)), Firsts));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(Differs, _mm_setzero_si128())) != 0xFFFF) return FALSE;
#endif
    for (; X < Width_; X++)
      if (Row[X] != First) return FALSE;
  }
  return TRUE;
}

VOID CGfxBitmap::EraseColor(UINT32 Argb) {
  if (Pixels_ == NULL) return;
  AlphaBytesOpaque_ = OneColour_ = FALSE;
  if (Config_ == GfxConfigA8) {
    // Only the alpha is kept: 0x80FF0000 stores 0x80. Padding between rows is not written.
    for (INT32 Y = 0; Y < Height_; Y++) memset((UINT8 *)Pixels_ + (UINT64)Y * RowBytes_, (int)(Argb >> 24), Width_);
    return;
  }
  UINT32 Pixel = GfxPremultiply(Argb);
  for (INT32 Y = 0; Y < Height_; Y++) {
    UINT32 *Row = GetAddr32(0, Y);
    for (INT32 X = 0; X < Width_; X++) Row[X] = Pixel;
  }
}

BOOLEAN CGfxBitmap::CopyPixelsFrom(const VOID *Source, UINT64 SourceSize, INT32 SourceRowBytes) {
  if (Pixels_ == NULL || Source == NULL) return FALSE;
  AlphaBytesOpaque_ = OneColour_ = FALSE;
  UINT64 RowLength = (UINT64)Width_ * BytesPerPixel();
  UINT64 Stride = SourceRowBytes < 0 ? RowBytes_ : (UINT64)SourceRowBytes;
  if (Stride < RowLength) return FALSE;
  // Must precede the size sum, where Height_ - 1 would wrap to a huge unsigned value.
  if (Height_ == 0) return TRUE;
  // The last row needs no padding: 10 ARGB pixels, stride 44, 3 rows need 44 * 2 + 40 = 128 bytes.
  UINT64 Needed = Stride * (UINT64)(Height_ - 1) + RowLength;
  if (SourceSize < Needed) return FALSE;
  for (INT32 Y = 0; Y < Height_; Y++)
    memcpy((UINT8 *)Pixels_ + (UINT64)Y * RowBytes_, (const UINT8 *)Source + Stride * (UINT64)Y, RowLength);
  return TRUE;
}

BOOLEAN CGfxBitmap::CopyTo(CGfxBitmap *Dst) const {
  if (Dst == NULL || Dst == this) return FALSE;
  // Dst gets tightly packed rows whatever this stride is.
  if (!Dst->SetConfig(Config_, Width_, Height_) || !Dst->AllocPixels()) {
    Dst->Reset();
    return FALSE;
  }
  // Without source pixels the copy stays zeroed and still succeeds.
  if (Pixels_ != NULL) Dst->CopyPixelsFrom(Pixels_, GetSize(), (INT32)RowBytes_);
  // Comes after SetConfig, which clears the flag; the byte claims are not carried over.
  Dst->SetIsOpaque(Opaque_);
  return TRUE;
}
