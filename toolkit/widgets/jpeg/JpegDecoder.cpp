#include "toolkit/widgets/jpeg/JpegDecoder.h"

#include "toolkit/ToolkitRuntime.h"
#include "toolkit/gfx/GfxTypes.h"

namespace {

const UINT8 kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                           41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                           30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The decoder's working state, filled for each decode.
struct JpegState {
  const UINT8 *Data;
  UINTN Size;
  const UINT8 *Sof;  // at the segment's length field
  UINTN SofLength;
  const UINT8 *Quant[2];  // the 64 bytes of each table in file order
  UINT32 QuantCount;
  const UINT8 *Huffman[4];  // each at its class/id byte
  UINTN HuffmanAvailable[4];
  UINT32 HuffmanCount;
  UINTN ScanStart;
  BOOLEAN Jfif;
  UINT8 Luma[64], Chroma[64];
  JpegHuffmanEntry LumaDc[JPEG_TABLE_ENTRIES], ChromaDc[JPEG_TABLE_ENTRIES];
  JpegHuffmanEntry LumaAc[JPEG_TABLE_ENTRIES], ChromaAc[JPEG_TABLE_ENTRIES];
  INT32 Predictor[3];
  UINTN BitPosition;
  UINT32 CurrentByte;
  INT32 BitsLeft;
  UINT8 *Output;
  UINT32 PaddedWidth, PaddedHeight;
};
JpegState gJpeg;

UINT32 Be16(const UINT8 *P) { return (UINT32)P[0] << 8 | P[1]; }

// Notes each table of a DQT payload (8-bit tables are 65 bytes, 16-bit ones 129).
BOOLEAN NoteQuantTables(const UINT8 *P, UINTN Length) {
  while (Length > 0) {
    UINTN TableSize = (P[0] >> 4) == 0 ? 65 : 129;
    if (TableSize > Length || gJpeg.QuantCount >= 2) return FALSE;
    gJpeg.Quant[gJpeg.QuantCount++] = P;
    P += TableSize;
    Length -= TableSize;
  }
  return TRUE;
}

// Notes each table of a DHT payload: 17 bytes and the sum of its 16 counts.
BOOLEAN NoteHuffmanTables(const UINT8 *P, UINTN Length) {
  while (Length > 0) {
    if (Length < 17 || gJpeg.HuffmanCount >= 4) return FALSE;
    UINTN Codes = 0;
    for (UINTN I = 1; I <= 16; I++) Codes += P[I];
    if (Codes > JPEG_MAX_CODES || 17 + Codes > Length) return FALSE;
    gJpeg.Huffman[gJpeg.HuffmanCount] = P;
    gJpeg.HuffmanAvailable[gJpeg.HuffmanCount++] = 17 + Codes;
    P += 17 + Codes;
    Length -= 17 + Codes;
  }
  return TRUE;
}

BOOLEAN SetupJpegTables() {
  BOOLEAN HaveLuma = FALSE, HaveChroma = FALSE;
  for (UINT32 I = 0; I < gJpeg.QuantCount; I++) {
    UINT8 Id = gJpeg.Quant[I][0];
    if (Id == 0) {
      ToolkitCopyMem(gJpeg.Luma, gJpeg.Quant[I] + 1, 64);
      HaveLuma = TRUE;
    } else if (Id == 1) {
      ToolkitCopyMem(gJpeg.Chroma, gJpeg.Quant[I] + 1, 64);
      HaveChroma = TRUE;
    }
  }
  UINT32 Built = 0;
  for (UINT32 I = 0; I < gJpeg.HuffmanCount; I++) {
    static const struct {
      UINT8 ClassId;
      UINT32 Bit;
    } kSlots[] = {{0x00, 1}, {0x01, 2}, {0x10, 4}, {0x11, 8}};
    JpegHuffmanEntry *Tables[] = {gJpeg.LumaDc, gJpeg.ChromaDc, gJpeg.LumaAc, gJpeg.ChromaAc};
    JpegHuffmanEntry *Target = NULL;
    for (UINT32 Slot = 0; Slot < 4; Slot++)
      if (gJpeg.Huffman[I][0] == kSlots[Slot].ClassId) {
        Target = Tables[Slot];
        Built |= kSlots[Slot].Bit;
      }
    if (Target != NULL && BuildHuffmanTable(Target, gJpeg.Huffman[I], gJpeg.HuffmanAvailable[I]) < 0) return FALSE;
  }
  // A table the decode needs but the file lacks would be read stale.
  return HaveLuma && HaveChroma && Built == 15;
}

// -1 at the end of the data.
INT32 ReadJpegBit() {
  if (gJpeg.BitsLeft == 0) {
    if (gJpeg.BitPosition >= gJpeg.Size) return -1;
    UINT32 Byte = gJpeg.Data[gJpeg.BitPosition++];
    if (Byte == 0xFF) {
      if (gJpeg.BitPosition >= gJpeg.Size) return -1;
      UINT32 Next = gJpeg.Data[gJpeg.BitPosition++];
      if (Next != 0x00) {
        // A marker: skipped, the byte after it is taken.
        if (gJpeg.BitPosition >= gJpeg.Size) return -1;
        Byte = gJpeg.Data[gJpeg.BitPosition++];
      }
    }
    gJpeg.CurrentByte = Byte;
    gJpeg.BitsLeft = 8;
  }
  gJpeg.BitsLeft--;
  return (INT32)((gJpeg.CurrentByte >> gJpeg.BitsLeft) & 1);
}

// FALSE when no code matches within 16 bits or the data runs out.
BOOLEAN DecodeHuffmanValue(const JpegHuffmanEntry *Table, INT32 *Value, UINT32 *Symbol) {
  UINT32 Code = 0;
  for (UINT32 Bits = 1; Bits <= 16; Bits++) {
    INT32 Bit = ReadJpegBit();
    if (Bit < 0) return FALSE;
    Code = Code << 1 | (UINT32)Bit;
    for (UINT32 I = 0; I < JPEG_TABLE_ENTRIES && Table[I].Length <= Bits; I++) {
      if (Table[I].Length != Bits || Table[I].Code != Code) continue;
      *Symbol = Table[I].Symbol;
      UINT32 S = *Symbol & 15;
      INT32 V = 0;
      for (UINT32 K = 0; K < S; K++) {
        Bit = ReadJpegBit();
        if (Bit < 0) return FALSE;
        V = V << 1 | Bit;
      }
      if (S > 0 && (V >> (S - 1)) == 0) V -= (1 << S) - 1;
      *Value = V;
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN DecodeJpegBlock(const JpegHuffmanEntry *Dc, const JpegHuffmanEntry *Ac, INT16 Out[64], INT32 *Predictor,
                        const UINT8 *Quant, BOOLEAN LevelShift) {
  INT32 Coefficients[64] = {};
  INT32 Diff;
  UINT32 Symbol;
  if (!DecodeHuffmanValue(Dc, &Diff, &Symbol)) return FALSE;
  for (UINT32 K = 1; K <= 63; K++) {
    INT32 Value;
    if (!DecodeHuffmanValue(Ac, &Value, &Symbol)) return FALSE;
    if (Symbol == 0) break;
    K += Symbol >> 4;
    // A run past the last coefficient is corrupt data.
    if (K > 63) return FALSE;
    Coefficients[K] = Value;
  }
  *Predictor += Diff;
  Coefficients[0] = *Predictor;
  for (UINT32 I = 0; I < 64; I++) Out[kZigZag[I]] = (INT16)(Coefficients[I] * Quant[I]);
  for (UINT32 Row = 0; Row < 8; Row++) InverseDct8x8(Out + Row * 8, 1);
  for (UINT32 Column = 0; Column < 8; Column++) InverseDct8x8(Out + Column, 8);
  if (LevelShift)
    for (UINT32 I = 0; I < 64; I++) Out[I] = (INT16)(Out[I] + 128);
  return TRUE;
}

VOID StoreJpegBlock(UINT32 X, UINT32 Y, const UINT32 Pixels[64]) {
  for (UINT32 Row = 0; Row < 8; Row++) {
    if (Y + Row >= gJpeg.PaddedHeight) break;
    for (UINT32 Column = 0; Column < 8; Column++) {
      if (X + Column >= gJpeg.PaddedWidth) break;
      UINT8 *P = gJpeg.Output + ((UINT64)(Y + Row) * gJpeg.PaddedWidth + X + Column) * 3;
      UINT32 Rgb = Pixels[Row * 8 + Column];
      P[0] = (UINT8)(Rgb >> 16);
      P[1] = (UINT8)(Rgb >> 8);
      P[2] = (UINT8)Rgb;
    }
  }
}

// Pixels of one MCU: one 8 x 8 block (4:4:4) or four (4:2:0), in the order
// top-left, top-right, bottom-left, bottom-right.
BOOLEAN DecodeJpegMcu(UINT32 Pixels[4][64], JpegLayout Layout) {
  INT16 Y[4][64], Cb[64], Cr[64];
  UINT32 LumaBlocks = Layout == JpegLayout420 ? 4 : 1;
  for (UINT32 B = 0; B < LumaBlocks; B++)
    if (!DecodeJpegBlock(gJpeg.LumaDc, gJpeg.LumaAc, Y[B], &gJpeg.Predictor[0], gJpeg.Luma, TRUE)) return FALSE;
  if (!DecodeJpegBlock(gJpeg.ChromaDc, gJpeg.ChromaAc, Cb, &gJpeg.Predictor[1], gJpeg.Chroma, FALSE) ||
      !DecodeJpegBlock(gJpeg.ChromaDc, gJpeg.ChromaAc, Cr, &gJpeg.Predictor[2], gJpeg.Chroma, FALSE))
    return FALSE;
  static const UINT32 kChromaOffset[4] = {0, 4, 32, 36};
  for (UINT32 B = 0; B < LumaBlocks; B++)
    for (UINT32 I = 0; I < 64; I++) {
      UINT32 C = Layout == JpegLayout420 ? ((I >> 1) & ~4u) + kChromaOffset[B] : I;
      Pixels[B][I] = YCbCrToRgb(Y[B][I], Cb[C], Cr[C]);
    }
  return TRUE;
}

BOOLEAN DecodeJpegScan(UINT32 Width, UINT32 Height, JpegLayout Layout) {
  UINT32 Mcu = Layout == JpegLayout420 ? 16 : 8;
  UINT32 Rows = (Height + Mcu - 1) / Mcu, Columns = (Width + Mcu - 1) / Mcu;
  UINT32 Pixels[4][64];
  for (UINT32 Row = 0; Row < Rows; Row++)
    for (UINT32 Column = 0; Column < Columns; Column++) {
      if (!DecodeJpegMcu(Pixels, Layout)) return FALSE;
      UINT32 X = Column * Mcu, Y = Row * Mcu;
      if (Layout == JpegLayout444) {
        StoreJpegBlock(X, Y, Pixels[0]);
        continue;
      }
      StoreJpegBlock(X, Y, Pixels[0]);
      StoreJpegBlock(X + 8, Y, Pixels[1]);
      StoreJpegBlock(X, Y + 8, Pixels[2]);
      StoreJpegBlock(X + 8, Y + 8, Pixels[3]);
    }
  return TRUE;
}

UINT32 PadTo16(UINT32 V) { return (V + 15) & ~15u; }

}  // namespace

INT32 BuildHuffmanTable(JpegHuffmanEntry Out[JPEG_TABLE_ENTRIES], const UINT8 *Table, UINTN Available) {
  if (Available < 17) return -1;
  UINTN Codes = 0;
  for (UINTN I = 1; I <= 16; I++) Codes += Table[I];
  if (Codes > JPEG_MAX_CODES || 17 + Codes > Available) return -1;
  const UINT8 *Symbols = Table + 17;
  UINT32 Code = 0, N = 0;
  for (UINT16 Length = 1; Length <= 16; Length++) {
    for (UINT32 I = 0; I < Table[Length]; I++, N++) Out[N] = {Length, (UINT16)Code++, Symbols[N]};
    Code <<= 1;
  }
  Out[N] = {JPEG_END_LENGTH, 0, 0};
  return (INT32)(3 * N);
}

BOOLEAN ParseJpegMarkers(const UINT8 *Data, UINTN Size, JpegFrame *Frame) {
  JpegState Fresh = {};
  gJpeg = Fresh;
  gJpeg.Data = Data;
  gJpeg.Size = Size;
  if (Data == NULL || Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8) return FALSE;
  // Segments are walked by their lengths, so no byte inside one is taken for a marker.
  UINTN P = 2;
  for (;;) {
    while (P < Size && Data[P] == 0xFF && P + 1 < Size && Data[P + 1] == 0xFF) P++;  // fill bytes
    if (P + 4 > Size || Data[P] != 0xFF) return FALSE;
    UINT8 Marker = Data[P + 1];
    if (Marker == 0xD9) return FALSE;  // no scan before the end
    UINTN Length = Be16(Data + P + 2);
    if (Length < 2 || Length > Size - P - 2) return FALSE;
    const UINT8 *Payload = Data + P + 4;
    UINTN PayloadLength = Length - 2;
    switch (Marker) {
      case 0xC0:
        if (gJpeg.Sof != NULL) return FALSE;
        gJpeg.Sof = Data + P + 2;
        gJpeg.SofLength = Length;
        break;
      case 0xC4:
        if (!NoteHuffmanTables(Payload, PayloadLength)) return FALSE;
        break;
      case 0xDB:
        if (!NoteQuantTables(Payload, PayloadLength)) return FALSE;
        break;
      case 0xDD: return FALSE;  // restart intervals are not decoded
      case 0xE0:
        if (PayloadLength >= 5 && Payload[0] == 'J' && Payload[1] == 'F' && Payload[2] == 'I' && Payload[3] == 'F' &&
            Payload[4] == 0)
          gJpeg.Jfif = TRUE;
        break;
      case 0xDA:
        // The header of a three-component scan, then the entropy-coded data.
        if (Length != 12 || Payload[0] != 3) return FALSE;
        gJpeg.ScanStart = P + 14;
        break;
      default:
        // Any other frame type (progressive, lossless, arithmetic) is refused.
        if (Marker >= 0xC1 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC) return FALSE;
        break;
    }
    if (Marker == 0xDA) break;
    P += 2 + Length;
  }
  if (!gJpeg.Jfif || gJpeg.Sof == NULL || gJpeg.QuantCount != 2 || gJpeg.HuffmanCount != 4) return FALSE;
  // The frame: precision 8, the size, three components with their sampling.
  const UINT8 *S = gJpeg.Sof;
  if (gJpeg.SofLength < 17 || S[2] != 8 || S[7] != 3) return FALSE;
  UINT32 Height = Be16(S + 3), Width = Be16(S + 5);
  if (Width == 0 || Height == 0 || (UINT64)PadTo16(Width) * PadTo16(Height) > kGfxMaxBitmapPixels) return FALSE;
  if (!SetupJpegTables()) return FALSE;
  if (Frame != NULL) {
    Frame->Width = Width;
    Frame->Height = Height;
    Frame->PaddedWidth = PadTo16(Width);
    Frame->PaddedHeight = PadTo16(Height);
    UINT8 LumaSampling = S[9], Cb = S[12], Cr = S[15];
    Frame->Layout = Cb != 0x11 || Cr != 0x11   ? JpegLayoutOther
                    : LumaSampling == 0x11     ? JpegLayout444
                    : LumaSampling == 0x22     ? JpegLayout420
                                               : JpegLayoutOther;
  }
  return TRUE;
}

BOOLEAN DecodeJpegRgb(const UINT8 *Data, UINTN Size, UINT8 *Output, UINT32 PaddedWidth, UINT32 PaddedHeight) {
  JpegFrame Frame;
  if (Output == NULL || !ParseJpegMarkers(Data, Size, &Frame)) return FALSE;
  if (PaddedWidth < Frame.PaddedWidth || PaddedHeight < Frame.PaddedHeight) return FALSE;
  gJpeg.Output = Output;
  gJpeg.PaddedWidth = PaddedWidth;
  gJpeg.PaddedHeight = PaddedHeight;
  gJpeg.BitPosition = gJpeg.ScanStart;
  gJpeg.BitsLeft = 0;
  gJpeg.Predictor[0] = gJpeg.Predictor[1] = gJpeg.Predictor[2] = 0;
  if (Frame.Layout == JpegLayoutOther) return TRUE;
  return DecodeJpegScan(Frame.Width, Frame.Height, Frame.Layout);
}

BOOLEAN JpegImageDecoder::OnDecode(CGfxStream *Stream, CGfxBitmap *Bitmap, GfxConfig, GfxDecodeMode Mode) {
  // 1-3.
  VOID *Data = NULL;
  UINT32 Size = 0;
  if (!Stream->Rewind() || !Stream->ReadAll(&Data, &Size)) return FALSE;
  JpegFrame Frame;
  if (!ParseJpegMarkers((const UINT8 *)Data, Size, &Frame)) {
    GfxFree(Data);
    return FALSE;
  }
  CGfxScaledSampler Sampler((INT32)Frame.Width, (INT32)Frame.Height, GetSampleSize());
  BOOLEAN Ok = Bitmap->SetConfig(GfxConfigARGB8888, Sampler.ScaledWidth(), Sampler.ScaledHeight());
  if (!Ok || Mode == GfxDecodeBounds) {
    GfxFree(Data);
    return Ok;
  }
  UINT64 OutputSize = (UINT64)Frame.PaddedWidth * Frame.PaddedHeight * 3;
  UINT8 *Output = (UINT8 *)GfxAllocZero(OutputSize);
  // 4-5.
  Ok = Output != NULL && DecodeJpegRgb((const UINT8 *)Data, Size, Output, Frame.PaddedWidth, Frame.PaddedHeight);
  if (Ok) {
    Bitmap->SetIsOpaque(TRUE);
    Ok = AllocPixels(Bitmap) && Sampler.Begin(Bitmap, GfxSampleRGB, GetDitherImage());
    for (INT32 Y = Sampler.SrcY0(); Ok && Y < (INT32)Frame.Height; Y += Sampler.SrcDY())
      Sampler.Next(Output + (UINT64)Y * Frame.PaddedWidth * 3);
  }
  // 6.
  GfxFree(Output);
  GfxFree(Data);
  return Ok;
}

CGfxImageDecoder *ImageDecoderFactory(CGfxStream *Stream) {
  if (Stream == NULL) return NULL;
  CGfxImageDecoder *Decoder = GfxFindRegisteredDecoder(Stream);
  if (Decoder != NULL) return Decoder;
  UINT8 Head[3];
  BOOLEAN Jpeg = Stream->Read(Head, 3) == 3 && Head[0] == 0xFF && Head[1] == 0xD8 && Head[2] == 0xFF;
  Stream->Rewind();
  if (Jpeg) return new JpegImageDecoder();
  Decoder = GfxPngDecoderFactory(Stream);
  Stream->Rewind();
  if (Decoder != NULL) return Decoder;
  return new CGfxBmpDecoder();
}
