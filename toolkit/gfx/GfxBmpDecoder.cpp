// The BMP decoder. A BMP may come from a USB drive or a firmware volume, so
// every field is checked and every read is bounded by the data's size.
#include <string.h>

#include "toolkit/gfx/GfxImageDecoder.h"

namespace {

// Turns the bytes of a BMP into a 32-bit premultiplied bitmap, shrinking it by point sampling when
// asked. The headers are parsed into one BmpInfo and checked first; the pixel code then relies on
// its sizes, channels, palette and data offset without testing them again. Uncompressed rows are
// addressed directly in the file, while run-length data must be read in sequence and is gathered
// in a one-row buffer before it is sampled. Each stage returns a status, and a failure at any
// stage leaves the caller's bitmap reset.
enum : UINT32 {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6,
};

UINT16 Get16(const UINT8 *P) { return (UINT16)(P[0] | (P[1] << 8)); }
UINT32 Get32(const UINT8 *P) { return (UINT32)P[0] | ((UINT32)P[1] << 8) | ((UINT32)P[2] << 16) | ((UINT32)P[3] << 24); }

// One channel of a bit-field pixel.
struct Channel {
  // Shift is the position of the mask's lowest set bit and Bits the length of the run starting
  // there: 0x7C00 gives Shift 10 and Bits 5.
  UINT32 Mask;
  UINT32 Shift;
  UINT32 Bits;
  VOID Set(UINT32 M) {
    Mask = M;
    Shift = Bits = 0;
    // With no bit set the search for the lowest one would never end. Bits stays 0, which makes Get
    // return 0.
    if (M == 0) return;
    while (((M >> Shift) & 1) == 0) Shift++;
    while (Shift + Bits < 32 && ((M >> (Shift + Bits)) & 1) != 0) Bits++;
  }
  // The channel widened or narrowed to 8 bits.
  UINT32 Get(UINT32 Pixel) const {
    if (Bits == 0) return 0;
    UINT32 V = (Pixel & Mask) >> Shift;
    if (Bits > 8) return V >> (Bits - 8);
    if (Bits == 8) return V;
    // Scales to 0..255 with rounding, so that full intensity stays full: with 5 bits, 31 gives 255
    // and 16 gives (4080 + 15) / 31 = 132.
    return (V * 255 + ((1u << Bits) - 1) / 2) / ((1u << Bits) - 1);
  }
};

// Everything the headers say, once checked.
struct BmpInfo {
  INT32 Width;
  INT32 Height;  // always positive
  BOOLEAN TopDown;
  UINT32 Bpp;
  UINT32 Compression;
  UINT64 DataOffset;
  // It has 256 entries at every depth, so an 8-bit index from the file cannot run past it.
  UINT32 Palette[256];  // premultiplied
  Channel R, G, B, A;
  BOOLEAN HasAlpha;
};

// The palette ends where the pixel data begins (which lies inside the file);
// entries it does not hold are black.
VOID ReadPalette(const UINT8 *Data, UINT64 At, UINT32 Entry, UINT32 ColorsUsed, BmpInfo *I) {
  for (UINT32 K = 0; K < 256; K++) I->Palette[K] = 0xFF000000u;
  if (I->Bpp > 8) return;
  UINT32 Max = 1u << I->Bpp;
  UINT64 Count = ColorsUsed == 0 || ColorsUsed > Max ? Max : ColorsUsed;
  // ParseHeaders has already refused a DataOffset below At, so this unsigned subtraction cannot
  // wrap.
  UINT64 Room = (I->DataOffset - At) / Entry;
  if (Count > Room) Count = Room;
  for (UINT32 K = 0; K < Count; K++) {
    const UINT8 *P = Data + At + (UINT64)K * Entry;
    I->Palette[K] = GfxColorARGB(255, P[2], P[1], P[0]);
  }
}

GfxBmpStatus ParseInfoHeader(const UINT8 *Data, UINT64 Size, UINT32 HeaderSize, BmpInfo *I, UINT32 *ColorsUsed,
                             UINT64 *MasksAt) {
  const UINT8 *H = Data + 14;
  if (HeaderSize != 40 && HeaderSize != 52 && HeaderSize != 56 && HeaderSize != 108 && HeaderSize != 124)
    return GfxBmpUnsupported;
  INT32 W = (INT32)Get32(H + 4), Ht = (INT32)Get32(H + 8);
  if (Get16(H + 12) != 1) return GfxBmpBadHeader;
  I->Bpp = Get16(H + 14);
  I->Compression = Get32(H + 16);
  *ColorsUsed = Get32(H + 32);
  if (W <= 0 || Ht == 0) return GfxBmpBadHeader;
  // This value has no positive counterpart in 32 bits, so the negation below would overflow.
  if (Ht == (INT32)0x80000000) return GfxBmpTooLarge;
  I->TopDown = Ht < 0;
  I->Width = W;
  I->Height = Ht < 0 ? -Ht : Ht;
  *MasksAt = 14 + 40;
  if (I->Compression == kBitFields || I->Compression == kAlphaBitFields) {
    // The masks follow a 40-byte header, or lie inside the longer ones.
    UINT32 Count = I->Compression == kAlphaBitFields ? 4 : 3;
    // Only these masks need a size test, since they lie beyond the header ParseHeaders has
    // measured: three end at byte 66, four at byte 70.
    if (HeaderSize == 40 && 14 + 40 + (UINT64)Count * 4 > Size) return GfxBmpTruncated;
    // A 52-byte header has room for three masks but not for four, which need 56.
    if (HeaderSize > 40 && HeaderSize < 40 + Count * 4) return GfxBmpBadHeader;
  }
  (void)Size;
  return GfxBmpOk;
}

GfxBmpStatus SetChannels(const UINT8 *Data, UINT32 HeaderSize, UINT64 MasksAt, BmpInfo *I) {
  BOOLEAN Fields = I->Compression == kBitFields || I->Compression == kAlphaBitFields;
  if (!Fields) {
    if (I->Bpp == 16) {
      I->R.Set(0x7C00), I->G.Set(0x03E0), I->B.Set(0x001F), I->A.Set(0);
    } else {
      I->R.Set(0xFF0000), I->G.Set(0xFF00), I->B.Set(0xFF), I->A.Set(0);  // the fourth byte of 32 bits is unused
    }
    I->HasAlpha = FALSE;
    return GfxBmpOk;
  }
  if (I->Bpp != 16 && I->Bpp != 32) return GfxBmpBadHeader;
  const UINT8 *M = Data + MasksAt;
  I->R.Set(Get32(M)), I->G.Set(Get32(M + 4)), I->B.Set(Get32(M + 8));
  // Headers of 56 bytes or more hold a fourth mask even when the compression names only three
  // fields.
  BOOLEAN AlphaField = I->Compression == kAlphaBitFields || HeaderSize >= 56;
  I->A.Set(AlphaField ? Get32(M + 12) : 0);
  if (I->Bpp == 16 && ((I->R.Mask | I->G.Mask | I->B.Mask | I->A.Mask) >> 16) != 0) return GfxBmpBadHeader;
  I->HasAlpha = I->A.Mask != 0;
  return GfxBmpOk;
}

GfxBmpStatus ParseHeaders(const UINT8 *Data, UINT64 Size, BmpInfo *I) {
  if (Size < 2 || Data[0] != 'B' || Data[1] != 'M') return GfxBmpBadSignature;
  if (Size < 14 + 4) return GfxBmpTruncated;
  I->DataOffset = Get32(Data + 10);
  UINT32 HeaderSize = Get32(Data + 14);
  if (HeaderSize < 12) return GfxBmpBadHeader;
  // Every later read of a header field relies on this test.
  if (14 + (UINT64)HeaderSize > Size) return GfxBmpTruncated;
  UINT32 ColorsUsed = 0, Entry = 4;
  UINT64 MasksAt = 0;
  // The short header has unsigned 16-bit sides, so its rows are always bottom-up, and its palette
  // entries take 3 bytes instead of 4. ColorsUsed stays 0, which ReadPalette takes as a full
  // palette.
  if (HeaderSize == 12) {
    const UINT8 *H = Data + 14;
    I->Width = Get16(H + 4);
    I->Height = Get16(H + 6);
    I->TopDown = FALSE;
    if (Get16(H + 8) != 1) return GfxBmpBadHeader;
    I->Bpp = Get16(H + 10);
    I->Compression = kRgb;
    Entry = 3;
    if (I->Width == 0 || I->Height == 0) return GfxBmpBadHeader;
  } else {
    GfxBmpStatus S = ParseInfoHeader(Data, Size, HeaderSize, I, &ColorsUsed, &MasksAt);
    if (S != GfxBmpOk) return S;
  }
  // The sides are tested apart from the product because a long, thin image can pass the pixel
  // limit alone.
  if (I->Width > kGfxMaxBitmapSide || I->Height > kGfxMaxBitmapSide ||
      (UINT64)I->Width * (UINT64)I->Height > kGfxMaxBitmapPixels)
    return GfxBmpTooLarge;
  UINT32 B = I->Bpp;
  if (B != 1 && B != 4 && B != 8 && B != 16 && B != 24 && B != 32) return GfxBmpUnsupported;
  switch (I->Compression) {
    case kRgb: break;
    case kRle8:
      // RleDecoder counts its rows from the bottom, so a top-down run-length file is refused here.
      if (B != 8 || I->TopDown) return GfxBmpBadHeader;
      break;
    case kRle4:
      if (B != 4 || I->TopDown) return GfxBmpBadHeader;
      break;
    case kBitFields:
    case kAlphaBitFields: break;
    default: return GfxBmpUnsupported;
  }
  // Masks that follow a 40-byte header push the palette back: with three of them it starts at 14 +
  // 40 + 12 = 66.
  UINT64 PaletteAt = 14 + (UINT64)HeaderSize;
  if (HeaderSize == 40 && (I->Compression == kBitFields || I->Compression == kAlphaBitFields))
    PaletteAt += I->Compression == kAlphaBitFields ? 16 : 12;
  if (I->DataOffset < PaletteAt) return GfxBmpBadHeader;
  if (I->DataOffset >= Size) return GfxBmpTruncated;
  // MasksAt is 0 only for the 12-byte header, whose compression is kRgb, so the fallback offset is
  // never read there.
  GfxBmpStatus S = SetChannels(Data, HeaderSize, MasksAt == 0 ? 14 + 40 : MasksAt, I);
  if (S != GfxBmpOk) return S;
  ReadPalette(Data, PaletteAt, Entry, ColorsUsed, I);
  return GfxBmpOk;
}

// The pixel at column X of an uncompressed row, premultiplied.
UINT32 RowPixel(const BmpInfo &I, const UINT8 *Row, INT32 X) {
  switch (I.Bpp) {
    // The leftmost pixel is in the highest bit, and for 4 bits in the high half of the byte.
    case 1: return I.Palette[(Row[X >> 3] >> (7 - (X & 7))) & 1];
    case 4: return I.Palette[(Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 0xF];
    case 8: return I.Palette[Row[X]];
    case 24: return GfxColorARGB(255, Row[X * 3 + 2], Row[X * 3 + 1], Row[X * 3]);
  }
  UINT32 P = I.Bpp == 16 ? Get16(Row + X * 2) : Get32(Row + X * 4);
  UINT32 A = I.HasAlpha ? I.A.Get(P) : 255;
  return GfxPremultiply(GfxColorARGB(A, I.R.Get(P), I.G.Get(P), I.B.Get(P)));
}

GfxBmpStatus DecodeUncompressed(const UINT8 *Data, UINT64 Size, const BmpInfo &I, CGfxBitmap *Out, INT32 S,
                                BOOLEAN *Translucent) {
  // Rows are padded to 4 bytes, but the last one may lack its padding. A row of 3 pixels at 24
  // bits has a Stride of 12 and a Used of 9.
  UINT64 Stride = (((UINT64)I.Width * I.Bpp + 31) / 32) * 4;
  UINT64 Used = ((UINT64)I.Width * I.Bpp + 7) / 8;
  if (I.DataOffset + Stride * (UINT64)(I.Height - 1) + Used > Size) return GfxBmpTruncated;
  for (INT32 K = 0; K < Out->Height(); K++) {
    // Takes the middle of each block of S rows: S = 4 reads rows 2, 6, 10. With a height of 2 the
    // first of these lies outside and is clamped to row 1.
    INT32 Y = S / 2 + K * S;
    if (Y >= I.Height) Y = I.Height - 1;
    INT32 FileRow = I.TopDown ? Y : I.Height - 1 - Y;
    const UINT8 *Row = Data + I.DataOffset + Stride * (UINT64)FileRow;
    UINT32 *Dst = Out->GetAddr32(0, K);
    for (INT32 C = 0; C < Out->Width(); C++) {
      INT32 X = S / 2 + C * S;
      Dst[C] = RowPixel(I, Row, X < I.Width ? X : I.Width - 1);
      if ((Dst[C] >> 24) != 0xFF) *Translucent = TRUE;
    }
  }
  return GfxBmpOk;
}

// Run-length decoding, bottom row first. Pixels the data never sets stay
// transparent. A row is written to the bitmap when it is finished.
class RleDecoder {
 public:
  RleDecoder(const BmpInfo &I, CGfxBitmap *Out, INT32 S, UINT8 *Index, UINT8 *Set)
      : I_(I), Out_(Out), S_(S), Index_(Index), Set_(Set) {}

  GfxBmpStatus Run(const UINT8 *Data, UINT64 Size) {
    UINT64 P = I_.DataOffset;
    BOOLEAN Four = I_.Compression == kRle4;
    // Data that stops between two codes ends the picture without an error; only a code cut off in
    // its middle is reported as truncated.
    while (P + 2 <= Size && Y_ < (UINT64)I_.Height) {
      UINT32 N = Data[P], C = Data[P + 1];
      P += 2;
      if (N != 0) {
        for (UINT32 K = 0; K < N; K++) Put(Four ? ((K & 1) ? (C & 0xF) : (C >> 4)) : C);
        continue;
      }
      if (C == 0) {  // end of line
        NextRow(1);
        X_ = 0;
      } else if (C == 1) {  // end of bitmap
        break;
      } else if (C == 2) {  // delta: right and up, keeping the column
        if (P + 2 > Size) return GfxBmpTruncated;
        X_ += Data[P];
        NextRow(Data[P + 1]);
        P += 2;
      } else {
        // Literal pixels are padded to an even number of bytes: five 4-bit pixels take 3 bytes and
        // one of padding.
        UINT64 Bytes = Four ? (C + 1) / 2 : C;
        if (P + Bytes > Size) return GfxBmpTruncated;
        for (UINT32 K = 0; K < C; K++) Put(Four ? ((K & 1) ? (Data[P + K / 2] & 0xF) : (Data[P + K / 2] >> 4)) : Data[P + K]);
        P += Bytes + (Bytes & 1);
      }
    }
    // The last row may come without an end-of-line code. Once Y_ has reached the height, its rows
    // are already flushed and there is none left to write.
    if (Y_ < (UINT64)I_.Height) Flush();
    return GfxBmpOk;
  }

  BOOLEAN Translucent() const { return Translucent_; }

 private:
  VOID Put(UINT32 Value) {
    // Pixels past the right edge are dropped but still counted, so a run that is too long cannot
    // write outside the row buffers.
    if (X_ < (UINT64)I_.Width) {
      Index_[X_] = (UINT8)Value;
      Set_[X_] = 1;
    }
    X_++;
  }

  // Finishes the current row and moves Rows up.
  VOID NextRow(UINT32 Rows) {
    // A delta that moves only sideways stays in the same row, whose pixels must be kept.
    if (Rows == 0) return;
    // This has to come before Y_ changes, because Flush finds the output row from it.
    Flush();
    Y_ += Rows;
  }

  VOID Flush() {
    // Turns the row counted from the bottom into one from the top, then inverts S / 2 + K * S.
    // With height 10, Y_ 2 and S 3, Top is 7, Rel is 6 and the output row is 2.
    INT32 Top = I_.Height - 1 - (INT32)Y_;
    INT32 Rel = Top - S_ / 2;
    if (Rel >= 0 && Rel % S_ == 0 && Rel / S_ < Out_->Height()) {
      UINT32 *Dst = Out_->GetAddr32(0, Rel / S_);
      for (INT32 C = 0; C < Out_->Width(); C++) {
        INT32 X = S_ / 2 + C * S_;
        if (X >= I_.Width) X = I_.Width - 1;
        Dst[C] = Set_[X] ? I_.Palette[Index_[X]] : 0;
        if ((Dst[C] >> 24) != 0xFF) Translucent_ = TRUE;
      }
    } else {
      // Rows the sampler skips may still be unset: the bitmap is not opaque then.
      for (INT32 X = 0; X < I_.Width && !Translucent_; X++)
        if (!Set_[X]) Translucent_ = TRUE;
    }
    // Index_ can keep its old values, since they are read only where Set_ is 1.
    memset(Set_, 0, (UINT64)I_.Width);
  }

  const BmpInfo &I_;
  CGfxBitmap *Out_;
  INT32 S_;
  // Both buffers belong to the caller and hold one byte for each source column. Set_ has to start
  // zeroed; it tells an unset pixel from one with index 0.
  UINT8 *Index_;
  UINT8 *Set_;
  UINT64 X_ = 0;
  UINT64 Y_ = 0;
  BOOLEAN Translucent_ = FALSE;
};

}  // namespace

GfxBmpStatus CGfxBmpDecoder::DecodeMemory(const UINT8 *Data, UINT64 Size, CGfxBitmap *Bitmap, INT32 SampleSize,
                                          GfxDecodeMode Mode) {
  if (Bitmap == NULL) return GfxBmpBadHeader;
  Bitmap->Reset();
  // A null pointer is then reported as a bad signature, before any byte is read.
  if (Data == NULL) Size = 0;
  // Zeroed because Shape below reads the width and height even when parsing stopped before setting
  // them.
  BmpInfo *I = (BmpInfo *)GfxAllocZero(sizeof(BmpInfo));
  if (I == NULL) return GfxBmpNoMemory;
  GfxBmpStatus S = ParseHeaders(Data, Size, I);
  CGfxScaledSampler Shape(I->Width, I->Height, SampleSize);
  INT32 Sample = Shape.SrcDX();
  if (S == GfxBmpOk && !Bitmap->SetConfig(GfxConfigARGB8888, Shape.ScaledWidth(), Shape.ScaledHeight()))
    S = GfxBmpTooLarge;
  // In any other mode the bitmap gets its size and format but no pixels.
  if (S == GfxBmpOk && Mode == GfxDecodePixels) {
    BOOLEAN Translucent = FALSE;
    if (!Bitmap->AllocPixels()) {
      S = GfxBmpNoMemory;
    } else if (I->Compression == kRle8 || I->Compression == kRle4) {
      // One allocation serves as two arrays of Width bytes, the indices first and the set flags
      // after them.
      UINT8 *Rows = (UINT8 *)GfxAllocZero((UINT64)I->Width * 2);
      if (Rows == NULL) {
        S = GfxBmpNoMemory;
      } else {
        RleDecoder Rle(*I, Bitmap, Sample, Rows, Rows + I->Width);
        S = Rle.Run(Data, Size);
        Translucent = Rle.Translucent();
        GfxFree(Rows);
      }
    } else {
      S = DecodeUncompressed(Data, Size, *I, Bitmap, Sample, &Translucent);
    }
    Bitmap->SetIsOpaque(!Translucent);
  }
  GfxFree(I);
  if (S != GfxBmpOk) Bitmap->Reset();
  return S;
}

BOOLEAN CGfxBmpDecoder::OnDecode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig Preferred, GfxDecodeMode Mode) {
  (void)Preferred;  // always 32-bit ARGB
  VOID *Data = NULL;
  UINT32 Size = 0;
  const VOID *Base = Stream->GetMemoryBase();
  if (Base != NULL) {
    Data = (VOID *)Base;
    Size = Stream->GetLength();
  } else if (!Stream->ReadAll(&Data, &Size)) {
    Last_ = GfxBmpTruncated;
    return FALSE;
  }
  Last_ = DecodeMemory((const UINT8 *)Data, Size, Bitmap, GetSampleSize(), Mode);
  // Memory the stream already holds is only borrowed; just the copy made by ReadAll is freed.
  if (Base == NULL) GfxFree(Data);
  return Last_ == GfxBmpOk;
}
