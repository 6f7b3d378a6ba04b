// The decoder interface, the registry of decoder factories and the scaled
// bitmap sampler.
#include "toolkit/gfx/GfxImageDecoder.h"

// Turns encoded image data into an ARGB bitmap. GfxFindRegisteredDecoder offers the stream to the
// registered factories in order, and the decoder it returns is run through Decode, which leaves
// the bitmap reset on failure. CGfxScaledSampler converts and thins source rows: Begin binds a
// bitmap of the scaled size, then each Next fills one row of it. The factory list is one static
// registry, filled with the built-in factories on first use.
BOOLEAN CGfxImageDecoder::Decode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig Preferred, GfxDecodeMode Mode) {
  if (Bitmap == NULL) return FALSE;
  Bitmap->Reset();
  if (Stream == NULL) return FALSE;
  if (!OnDecode(Stream, Bitmap, Preferred, Mode)) {
    // OnDecode can fail after it has shaped or partly filled the bitmap, so that state is dropped
    // here.
    Bitmap->Reset();
    return FALSE;
  }
  return TRUE;
}

inline constexpr UINT32 kMaxFactories = 16;

struct DecoderRegistry {
  BOOLEAN Ready;
  UINT32 Count;
  GfxImageDecoderFactory Factories[kMaxFactories];
};

static DecoderRegistry Registry;

static VOID EnsureRegistry() {
  // Static storage starts zeroed, so Ready is FALSE and Count is 0 on the first call. Every entry
  // point comes through here first, which keeps PNG at index 0 and BMP at 1 and leaves 14 slots
  // for others.
  if (Registry.Ready) return;
  Registry.Ready = TRUE;
  Registry.Factories[Registry.Count++] = GfxPngDecoderFactory;
  Registry.Factories[Registry.Count++] = GfxBmpDecoderFactory;
}

BOOLEAN GfxRegisterImageDecoderFactory(GfxImageDecoderFactory Factory) {
  EnsureRegistry();
  if (Factory == NULL || Registry.Count == kMaxFactories) return FALSE;
  Registry.Factories[Registry.Count++] = Factory;
  return TRUE;
}

UINT32 GfxGetImageDecoderFactoryCount() {
  EnsureRegistry();
  return Registry.Count;
}

GfxImageDecoderFactory GfxGetImageDecoderFactory(UINT32 Index) {
  EnsureRegistry();
  return Index < Registry.Count ? Registry.Factories[Index] : NULL;
}

CGfxImageDecoder *GfxFindRegisteredDecoder(CGfxStream *Stream) {
  if (Stream == NULL) return NULL;
  EnsureRegistry();
  for (UINT32 I = 0; I < Registry.Count; I++) {
    CGfxImageDecoder *D = Registry.Factories[I](Stream);
    // Factories consume bytes while probing (the BMP one reads two). Rewinding before the result
    // is tested lets the next factory, or the chosen decoder, start at the signature again.
    Stream->Rewind();
    if (D != NULL) return D;
  }
  return NULL;
}

CGfxImageDecoder *GfxPngDecoderFactory(CGfxStream *Stream) {
  if (Stream == NULL || !CGfxPngDecoder::CheckSignature(Stream)) return NULL;
  return new CGfxPngDecoder();
}

CGfxImageDecoder *GfxBmpDecoderFactory(CGfxStream *Stream) {
  UINT8 Magic[2];
  if (Stream == NULL || Stream->Read(Magic, 2) != 2 || Magic[0] != 'B' || Magic[1] != 'M') return NULL;
  return new CGfxBmpDecoder();
}

CGfxScaledSampler::CGfxScaledSampler(INT32 SrcWidth, INT32 SrcHeight, INT32 SampleSize) {
  if (SrcWidth < 0) SrcWidth = 0;
  if (SrcHeight < 0) SrcHeight = 0;
  if (SampleSize < 1) SampleSize = 1;
  // Limiting the step to each non-zero side keeps at least one sample in it. For 10 x 3 pixels and
  // a size of 8, the step becomes 3, the result is 3 x 1, and columns 1, 4 and 7 of row 1 are
  // taken.
  if (SampleSize > SrcWidth && SrcWidth > 0) SampleSize = SrcWidth;
  if (SampleSize > SrcHeight && SrcHeight > 0) SampleSize = SrcHeight;
  SrcWidth_ = SrcWidth;
  SampleSize_ = SampleSize;
  ScaledWidth_ = SrcWidth / SampleSize;
  ScaledHeight_ = SrcHeight / SampleSize;
  if (ScaledWidth_ < 1 && SrcWidth > 0) ScaledWidth_ = 1;
  if (ScaledHeight_ < 1 && SrcHeight > 0) ScaledHeight_ = 1;
  X0_ = SampleSize / 2;
  Y0_ = SampleSize / 2;
}

BOOLEAN CGfxScaledSampler::Begin(CGfxBitmap *Dst, GfxSampleSource Source, BOOLEAN Dither, const UINT32 *Table,
                                 UINT32 ColorCount) {
  (void)Dither;  // 32-bit output needs no dithering
  // Next writes ScaledWidth_ words per row without checking again, so the shape must match exactly
  // here.
  if (Dst == NULL || Dst->Config() != GfxConfigARGB8888 || Dst->GetPixels() == NULL ||
      Dst->Width() != ScaledWidth_ || Dst->Height() != ScaledHeight_)
    return FALSE;
  if ((UINT32)Source > GfxSampleBGRA || (Source == GfxSampleIndex && (Table == NULL || ColorCount == 0))) return FALSE;
  // Dst and Table are kept as plain pointers, so both must stay valid until the last Next.
  Dst_ = Dst;
  Source_ = Source;
  Table_ = Table;
  ColorCount_ = ColorCount;
  CurrentRow_ = 0;
  return TRUE;
}

// One source pixel as a premultiplied ARGB word.
static UINT32 SamplePixel(const UINT8 *P, GfxSampleSource Source, const UINT32 *Table, UINT32 ColorCount) {
  switch (Source) {
    case GfxSampleGray: return 0xFF000000u | ((UINT32)P[0] << 16) | ((UINT32)P[0] << 8) | P[0];
    // An index past the table gives transparent black, which Next then reports as not opaque.
    case GfxSampleIndex: return P[0] < ColorCount ? Table[P[0]] : 0;
    case GfxSampleRGB:
    case GfxSampleRGBX: return GfxColorARGB(255, P[0], P[1], P[2]);
    case GfxSampleRGBA: return GfxPremultiply(GfxColorARGB(P[3], P[0], P[1], P[2]));
    case GfxSampleBGR: return GfxColorARGB(255, P[2], P[1], P[0]);
    case GfxSampleBGRA: return GfxPremultiply(GfxColorARGB(P[3], P[2], P[1], P[0]));
  }
  return 0;
}

BOOLEAN CGfxScaledSampler::Next(const UINT8 *SrcRow) {
  if (Dst_ == NULL || SrcRow == NULL || CurrentRow_ >= ScaledHeight_) return FALSE;
  // Bytes per pixel, indexed by GfxSampleSource, so the order must follow that enum.
  static const UINT8 Bytes[] = {1, 1, 3, 4, 4, 3, 4};
  UINT32 Bpp = Bytes[Source_];
  // Only the destination row advances here. The caller picks the source rows, starting at SrcY0()
  // and stepping by SrcDY().
  UINT32 *Out = Dst_->GetAddr32(0, CurrentRow_++);
  BOOLEAN Translucent = FALSE;
  INT32 X = X0_;
  for (INT32 I = 0; I < ScaledWidth_; I++, X += SampleSize_) {
    INT32 Sx = X < SrcWidth_ ? X : SrcWidth_ - 1;
    UINT32 Pixel = SamplePixel(SrcRow + (UINT64)Sx * Bpp, Source_, Table_, ColorCount_);
    if ((Pixel >> 24) != 0xFF) Translucent = TRUE;
    Out[I] = Pixel;
  }
  return Translucent;
}
