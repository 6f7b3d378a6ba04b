// The image-decoder interface with its PNG and BMP decoders, the decoder
// factory registry and the scaled bitmap sampler that decoders feed rows to.
#pragma once

#include "toolkit/gfx/GfxBitmap.h"
#include "toolkit/gfx/GfxStream.h"

// The library's format codes.
enum GfxImageFormat : UINT32 {
  GfxFormatUnknown = 0,
  GfxFormatBMP = 1,
  GfxFormatGIF = 2,
  GfxFormatICO = 3,
  GfxFormatJPEG = 4,
  GfxFormatPNG = 5,
  GfxFormatWBMP = 6,
};

enum GfxDecodeMode : UINT32 {
  GfxDecodeBounds = 0,  // only the bitmap's shape is set
  GfxDecodePixels = 1,  // shape and pixels
};

class CGfxImageDecoder : public CGfxHeapObject {
 public:
  virtual ~CGfxImageDecoder() = default;
  virtual GfxImageFormat GetFormat() const { return GfxFormatUnknown; }

  // Decodes the stream into Bitmap (reset first) as ARGB; FALSE on any
  // failure, the bitmap then reset.
  BOOLEAN Decode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig Preferred, GfxDecodeMode Mode);

  // Keep every n-th pixel of every n-th row (1 keeps all).
  INT32 GetSampleSize() const { return SampleSize_; }
  VOID SetSampleSize(INT32 Size) { SampleSize_ = Size < 1 ? 1 : Size; }
  BOOLEAN GetDitherImage() const { return Dither_; }
  VOID SetDitherImage(BOOLEAN On) { Dither_ = On; }

 protected:
  virtual BOOLEAN OnDecode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig Preferred, GfxDecodeMode Mode) = 0;
  // The decoder's allocator: owned, zeroed pixels for the bitmap's shape.
  BOOLEAN AllocPixels(CGfxBitmap *Bitmap) { return Bitmap->AllocPixels(); }

 private:
  INT32 SampleSize_ = 1;
  BOOLEAN Dither_ = TRUE;
};

class CGfxPngDecoder : public CGfxImageDecoder {
 public:
  GfxImageFormat GetFormat() const override { return GfxFormatPNG; }
  // The eight-byte PNG signature at the stream's position (the stream is read).
  static BOOLEAN CheckSignature(CGfxStream *Stream);

 protected:
  BOOLEAN OnDecode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig Preferred, GfxDecodeMode Mode) override;
};

// Why a BMP was refused.
enum GfxBmpStatus : UINT32 {
  GfxBmpOk = 0,
  GfxBmpTruncated,     // the data ends before what the headers promise
  GfxBmpBadSignature,  // no "BM"
  GfxBmpBadHeader,     // inconsistent header fields
  GfxBmpUnsupported,   // a valid feature this decoder does not handle
  GfxBmpTooLarge,      // larger than a bitmap may be
  GfxBmpNoMemory,
};

class CGfxBmpDecoder : public CGfxImageDecoder {
 public:
  GfxImageFormat GetFormat() const override { return GfxFormatBMP; }
  // Decodes a BMP file held in memory, every byte checked against Size.
  // Handles the 12-byte core header and the 40- to 124-byte info headers;
  // 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, RLE8, RLE4 and
  // bit fields; bottom-up and top-down rows.
  static GfxBmpStatus DecodeMemory(const UINT8 *Data, UINT64 Size, CGfxBitmap *Bitmap, INT32 SampleSize,
                                   GfxDecodeMode Mode);
  GfxBmpStatus GetLastStatus() const { return Last_; }

 protected:
  BOOLEAN OnDecode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig Preferred, GfxDecodeMode Mode) override;

 private:
  GfxBmpStatus Last_ = GfxBmpOk;
};

// A decoder factory returns a new decoder when it accepts the stream's
// data, else NULL; the caller rewinds the stream after each try and
// deletes the decoder after use.
typedef CGfxImageDecoder *(*GfxImageDecoderFactory)(CGfxStream *Stream);
// The library's PNG factory (checks the signature) and BMP factory (checks "BM").
CGfxImageDecoder *GfxPngDecoderFactory(CGfxStream *Stream);
CGfxImageDecoder *GfxBmpDecoderFactory(CGfxStream *Stream);
// The registry starts with the PNG factory and then the BMP factory; a
// registered factory is added at the end. FALSE when the registry (16) is full.
BOOLEAN GfxRegisterImageDecoderFactory(GfxImageDecoderFactory Factory);
UINT32 GfxGetImageDecoderFactoryCount();
GfxImageDecoderFactory GfxGetImageDecoderFactory(UINT32 Index);
// Runs the registered factories in order, rewinding the stream after each;
// the first decoder made, or NULL.
CGfxImageDecoder *GfxFindRegisteredDecoder(CGfxStream *Stream);

// The source row layouts the sampler reads.
enum GfxSampleSource : UINT32 {
  GfxSampleGray = 0,   // 1 byte
  GfxSampleIndex = 1,  // 1 byte into a table of premultiplied colours
  GfxSampleRGB = 2,    // 3 bytes R, G, B
  GfxSampleRGBX = 3,   // 4 bytes R, G, B, unused
  GfxSampleRGBA = 4,   // 4 bytes R, G, B, A unpremultiplied
  GfxSampleBGR = 5,    // 3 bytes B, G, R
  GfxSampleBGRA = 6,   // 4 bytes B, G, R, A unpremultiplied
};

// Writes every SampleSize-th pixel of every SampleSize-th source row into an
// ARGB bitmap of the sampled size: the sampled size is the source size
// divided by the sample size (at least 1), and the first pixel taken in a
// row and the first row taken are at SampleSize / 2.
class CGfxScaledSampler {
 public:
  CGfxScaledSampler(INT32 SrcWidth, INT32 SrcHeight, INT32 SampleSize);
  INT32 ScaledWidth() const { return ScaledWidth_; }
  INT32 ScaledHeight() const { return ScaledHeight_; }
  INT32 SrcDX() const { return SampleSize_; }
  INT32 SrcDY() const { return SampleSize_; }
  INT32 SrcY0() const { return Y0_; }
  // Prepares to write Dst from the top; Dst must already have the scaled
  // shape and its pixels. Table is needed for GfxSampleIndex (ColorCount entries).
  BOOLEAN Begin(CGfxBitmap *Dst, GfxSampleSource Source, BOOLEAN Dither, const UINT32 *Table = NULL,
                UINT32 ColorCount = 0);
  // Writes the next bitmap row from one source row of SrcWidth pixels;
  // TRUE when the row held a pixel that is not opaque. Rows past the bitmap are ignored.
  BOOLEAN Next(const UINT8 *SrcRow);

 private:
  INT32 SrcWidth_;
  INT32 ScaledWidth_;
  INT32 ScaledHeight_;
  INT32 SampleSize_;
  INT32 X0_;
  INT32 Y0_;
  INT32 CurrentRow_ = 0;
  CGfxBitmap *Dst_ = NULL;
  GfxSampleSource Source_ = GfxSampleRGB;
  const UINT32 *Table_ = NULL;
  UINT32 ColorCount_ = 0;
};
