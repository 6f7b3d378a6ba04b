// The logo JPEG decoder.
#include "textui/JpegDecoder.h"

#include "engine/core/DriverLib.h"
#include "textui/BmpDecoder.h"

namespace {

#define JPEG_QUANT_SLOTS 2
#define JPEG_HUFFMAN_SLOTS 4
#define JPEG_LAYOUT_444 0x111
#define JPEG_LAYOUT_420 0x122

// Decoding tables by their use.
enum { kLuminanceDc, kChrominanceDc, kLuminanceAc, kChrominanceAc };

struct JpegDecoderState {
  const UINT8 *FrameHeader;  // the SOF0 segment, from its length field
  const UINT8 *QuantSegments[JPEG_QUANT_SLOTS];  // each at a table's precision/id byte
  UINT8 LuminanceQuant[64];                      // zigzag order
  UINT8 ChrominanceQuant[64];
  const UINT8 *HuffmanSegments[JPEG_HUFFMAN_SLOTS];  // each at a table's class/id byte
  JPEG_HUFFMAN_CODE Huffman[4][JPEG_HUFFMAN_CODES + 1];
  UINT16 RestartInterval;
  // The bit reader over the entropy-coded data.
  const UINT8 *Next;
  const UINT8 *End;
  UINT8 Byte;
  UINT8 BitsUsed;  // 8: a new byte is needed
  BOOLEAN Failed;  // the data ended early or matched no code
  INT16 DcY, DcCb, DcCr;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Output;
  UINT32 RowLength;
  UINT32 RowCount;
  INT16 Y[4][64];
  INT16 Cb[64];
  INT16 Cr[64];
  INT16 Scratch[64];
  UINT32 McuPixels[4][64];  // top-left, top-right, bottom-left, bottom-right
};
JpegDecoderState gJpeg;

// Natural (row-major) position of each zigzag index.
const UINT8 kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                           41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                           30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

UINT16 Read16(const UINT8 *P) { return (UINT16)(P[0] << 8 | P[1]); }

// The tables of one DQT segment, each 65 bytes, or 129 for 16-bit entries.
BOOLEAN TakeQuantTables(const UINT8 *Segment, UINTN Length, UINTN *Count) {
  for (UINTN At = 0; At < Length;) {
    UINTN Size = (Segment[At] >> 4) != 0 ? 129 : 65;
    if (Size > Length - At || *Count == JPEG_QUANT_SLOTS) return FALSE;
    gJpeg.QuantSegments[(*Count)++] = Segment + At;
    At += Size;
  }
  return TRUE;
}

// The tables of one DHT segment, each 17 bytes and its symbols.
BOOLEAN TakeHuffmanTables(const UINT8 *Segment, UINTN Length, UINTN *Count) {
  for (UINTN At = 0; At < Length;) {
    if (17 > Length - At || *Count == JPEG_HUFFMAN_SLOTS) return FALSE;
    UINTN Codes = 0;
    for (UINTN I = 1; I <= 16; I++) Codes += Segment[At + I];
    if (Codes > JPEG_HUFFMAN_CODES || 17 + Codes > Length - At) return FALSE;
    gJpeg.HuffmanSegments[(*Count)++] = Segment + At;
    At += 17 + Codes;
  }
  return TRUE;
}

// A three-component frame of a size with pixels.
BOOLEAN FrameIsUsable(const UINT8 *Frame) {
  return Read16(Frame) >= 17 && Frame[7] == 3 && Read16(Frame + 3) != 0 && Read16(Frame + 5) != 0;
}

// Walks the segments up to the scan; TRUE when the image is acceptable, with
// the frame, table and scan pointers filled in and *Scan at the coded data.
BOOLEAN ParseJpegMarkers(const UINT8 *Image, UINTN Size, const UINT8 **Scan) {
  JpegDecoderState &S = gJpeg;
  const UINT8 *End = Image + Size;
  if (Size < 2 || Image[0] != 0xFF || Image[1] != 0xD8) return FALSE;
  S.FrameHeader = NULL;
  UINTN Quant = 0, Huffman = 0;
  for (const UINT8 *P = Image;;) {
    if (End - P < 2 || P[0] != 0xFF) return FALSE;
    UINT8 Marker = P[1];
    if (Marker == 0xD8) {
      P += 2;
      continue;
    }
    // EOI before a scan, stuffing, reserved codes, and every other frame
    // type (progressive, lossless, arithmetic coding) are refused.
    BOOLEAN Known = Marker == 0xC0 || Marker == 0xC4 || Marker == 0xDA || Marker == 0xDB || Marker == 0xDD ||
                    (Marker >= 0xD0 && Marker <= 0xD7) || Marker >= 0xE0;
    if (!Known || Marker == 0xFF) return FALSE;
    if (End - P < 4) return FALSE;
    UINTN Length = Read16(P + 2);
    if (Length < 2 || (UINTN)(End - P) - 2 < Length) return FALSE;
    const UINT8 *Body = P + 4;
    UINTN BodyLength = Length - 2;
    switch (Marker) {
      case 0xC0:
        if (!FrameIsUsable(P + 2)) return FALSE;
        S.FrameHeader = P + 2;
        break;
      case 0xC4:
        if (!TakeHuffmanTables(Body, BodyLength, &Huffman)) return FALSE;
        break;
      case 0xDB:
        if (!TakeQuantTables(Body, BodyLength, &Quant)) return FALSE;
        break;
      case 0xDD:
        if (BodyLength < 2) return FALSE;
        S.RestartInterval = Read16(Body);
        break;
      case 0xDA:
        // One interleaved scan of the three components.
        if (Length != 12 || Body[0] != 3) return FALSE;
        if (S.FrameHeader == NULL || Quant != JPEG_QUANT_SLOTS || Huffman != JPEG_HUFFMAN_SLOTS) return FALSE;
        *Scan = P + 2 + Length;
        return TRUE;
      default:
        break;
    }
    P += 2 + Length;
  }
}

VOID ResetHuffmanTables() {
  for (UINTN T = 0; T < 4; T++) {
    gJpeg.Huffman[T][0].Length = JPEG_HUFFMAN_END;
    gJpeg.Huffman[T][0].Code = 0;
    gJpeg.Huffman[T][0].Symbol = 0;
  }
}

// Puts each table in its slot by its id; tables of other ids (16-bit
// quantisation among them) are left out.
VOID AssignJpegTables() {
  JpegDecoderState &S = gJpeg;
  for (UINTN I = 0; I < JPEG_QUANT_SLOTS; I++) {
    const UINT8 *T = S.QuantSegments[I];
    if (T[0] == 0) CopyMem(S.LuminanceQuant, T + 1, 64);
    if (T[0] == 1) CopyMem(S.ChrominanceQuant, T + 1, 64);
  }
  for (UINTN I = 0; I < JPEG_HUFFMAN_SLOTS; I++) {
    const UINT8 *T = S.HuffmanSegments[I];
    INTN Slot = T[0] == 0x00 ? kLuminanceDc : T[0] == 0x01 ? kChrominanceDc : T[0] == 0x10 ? kLuminanceAc
                : T[0] == 0x11 ? kChrominanceAc : -1;
    if (Slot >= 0) BuildHuffmanTable(S.Huffman[Slot], T);
  }
}

// The next bit of the coded data. A stuffed 0xFF 0x00 is one 0xFF byte; any
// other marker is stepped over. Past the data every bit reads 0 and the
// decode fails.
UINT32 ReadJpegBit() {
  JpegDecoderState &S = gJpeg;
  if (S.BitsUsed == 8) {
    UINTN Left = (UINTN)(S.End - S.Next);
    if (Left == 0 || (S.Next[0] == 0xFF && (Left < 2 || (S.Next[1] != 0x00 && Left < 3)))) {
      S.Failed = TRUE;
      return 0;
    }
    if (S.Next[0] != 0xFF) {
      S.Byte = *S.Next++;
    } else if (S.Next[1] == 0x00) {
      S.Byte = 0xFF;
      S.Next += 2;
    } else {
      S.Byte = S.Next[2];
      S.Next += 3;
    }
    S.BitsUsed = 0;
  }
  return (S.Byte >> (7 - S.BitsUsed++)) & 1;
}

UINT32 ReadJpegBits(UINTN Count) {
  UINT32 V = 0;
  for (UINTN I = 0; I < Count; I++) V = V << 1 | ReadJpegBit();
  return V;
}

// One code of Table and the value of the bits that follow it; FALSE when no
// code of up to 16 bits matches.
BOOLEAN DecodeHuffmanValue(const JPEG_HUFFMAN_CODE *Table, INT16 *Value, UINT8 *Symbol) {
  UINT32 Code = 0;
  UINTN At = 0;
  for (UINT16 Bits = 1; Bits <= 16; Bits++) {
    Code = Code << 1 | ReadJpegBit();
    for (; Table[At].Length == Bits; At++) {
      if (Table[At].Code != Code) continue;
      UINT8 S = (UINT8)Table[At].Symbol;
      UINTN N = S & 15;
      UINT32 V = ReadJpegBits(N);
      *Symbol = S;
      *Value = (INT16)(N == 0 ? 0 : (V & (1U << (N - 1))) != 0 ? (INT32)V : (INT32)V + 1 - (1 << N));
      return !gJpeg.Failed;
    }
    if (Table[At].Length == JPEG_HUFFMAN_END) break;
  }
  gJpeg.Failed = TRUE;
  return FALSE;
}

// One 8 x 8 block: entropy decode, dequantise, reorder, transform.
BOOLEAN DecodeJpegBlock(const JPEG_HUFFMAN_CODE *Dc, const JPEG_HUFFMAN_CODE *Ac, INT16 *Coefficients,
                        INT16 *Predictor, const UINT8 *Quant, BOOLEAN LevelShift) {
  INT16 *Z = gJpeg.Scratch;
  ZeroMem(Z, 64 * sizeof(INT16));
  INT16 Value = 0;
  UINT8 Symbol = 0;
  if (!DecodeHuffmanValue(Dc, &Value, &Symbol)) return FALSE;
  *Predictor = (INT16)(*Predictor + Value);
  Z[0] = *Predictor;
  for (UINTN K = 1; K < 64;) {
    if (!DecodeHuffmanValue(Ac, &Value, &Symbol)) return FALSE;
    if (Symbol == 0) break;
    K += Symbol >> 4;
    if (K < 64) Z[K] = Value;
    K++;
  }
  for (UINTN I = 0; I < 64; I++) Coefficients[kZigzag[I]] = (INT16)(Z[I] * Quant[I]);
  for (UINTN Row = 0; Row < 8; Row++) InverseDct8x8(Coefficients + Row * 8, 1);
  for (UINTN Column = 0; Column < 8; Column++) InverseDct8x8(Coefficients + Column, 8);
  if (LevelShift)
    for (UINTN I = 0; I < 64; I++) Coefficients[I] = (INT16)(Coefficients[I] + 128);
  return TRUE;
}

BOOLEAN DecodeJpegMcu(UINT32 Layout) {
  JpegDecoderState &S = gJpeg;
  UINTN YBlocks = Layout == JPEG_LAYOUT_420 ? 4 : 1;
  for (UINTN B = 0; B < YBlocks; B++)
    if (!DecodeJpegBlock(S.Huffman[kLuminanceDc], S.Huffman[kLuminanceAc], S.Y[B], &S.DcY, S.LuminanceQuant, TRUE))
      return FALSE;
  if (!DecodeJpegBlock(S.Huffman[kChrominanceDc], S.Huffman[kChrominanceAc], S.Cb, &S.DcCb, S.ChrominanceQuant,
                       FALSE) ||
      !DecodeJpegBlock(S.Huffman[kChrominanceDc], S.Huffman[kChrominanceAc], S.Cr, &S.DcCr, S.ChrominanceQuant,
                       FALSE))
    return FALSE;
  if (Layout == JPEG_LAYOUT_444) {
    for (UINTN I = 0; I < 64; I++) S.McuPixels[0][I] = YCbCrToRgb(S.Y[0][I], S.Cb[I], S.Cr[I]);
    return TRUE;
  }
  // Each chrominance sample covers 2 x 2 luminance samples.
  static const UINTN kQuarter[4] = {0, 4, 32, 36};
  for (UINTN B = 0; B < 4; B++)
    for (UINTN I = 0; I < 64; I++) {
      UINTN C = (I / 8 / 2) * 8 + (I % 8) / 2 + kQuarter[B];
      S.McuPixels[B][I] = YCbCrToRgb(S.Y[B][I], S.Cb[C], S.Cr[C]);
    }
  return TRUE;
}

// Copies one 8 x 8 block to the output; what lies past it is left out.
VOID StoreJpegBlock(UINTN X, UINTN Y, const UINT32 *Block) {
  JpegDecoderState &S = gJpeg;
  for (UINTN R = 0; R < 8 && Y + R < S.RowCount; R++)
    for (UINTN C = 0; C < 8 && X + C < S.RowLength; C++) {
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL *P = S.Output + (Y + R) * S.RowLength + X + C;
      UINT32 Rgb = Block[R * 8 + C];
      P->Blue = (UINT8)Rgb;
      P->Green = (UINT8)(Rgb >> 8);
      P->Red = (UINT8)(Rgb >> 16);
    }
}

BOOLEAN DecodeJpegMcuRows(UINT32 Width, UINT32 Height, UINT32 Layout) {
  JpegDecoderState &S = gJpeg;
  UINTN Side = Layout == JPEG_LAYOUT_420 ? 16 : 8;
  UINTN Rows = (Height + Side - 1) / Side, Columns = (Width + Side - 1) / Side, Count = 0;
  for (UINTN McuY = 0; McuY < Rows; McuY++)
    for (UINTN McuX = 0; McuX < Columns; McuX++) {
      if (!DecodeJpegMcu(Layout)) return FALSE;
      UINTN X = McuX * Side, Y = McuY * Side;
      StoreJpegBlock(X, Y, S.McuPixels[0]);
      if (Layout == JPEG_LAYOUT_420) {
        StoreJpegBlock(X + 8, Y, S.McuPixels[1]);
        StoreJpegBlock(X, Y + 8, S.McuPixels[2]);
        StoreJpegBlock(X + 8, Y + 8, S.McuPixels[3]);
      }
      // A restart marker at the end of an interval starts the predictors
      // and the bit reader afresh.
      Count++;
      if (S.RestartInterval != 0 && Count % S.RestartInterval == 0 && S.End - S.Next >= 2 && S.Next[0] == 0xFF &&
          S.Next[1] >= 0xD0 && S.Next[1] <= 0xD7) {
        S.Next += 2;
        S.DcY = S.DcCb = S.DcCr = 0;
        S.BitsUsed = 8;
      }
    }
  return TRUE;
}

// Decodes the scan into Buffer (RowLength x RowCount pixels).
BOOLEAN DecodeJpegScan(const UINT8 *Image, UINTN Size, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINT32 RowLength,
                       UINT32 RowCount) {
  JpegDecoderState &S = gJpeg;
  S.Output = Buffer;
  S.RowLength = RowLength;
  S.RowCount = RowCount;
  S.RestartInterval = 0;
  S.DcY = S.DcCb = S.DcCr = 0;
  S.BitsUsed = 8;
  S.Failed = FALSE;
  const UINT8 *Scan = NULL;
  if (!ParseJpegMarkers(Image, Size, &Scan)) return FALSE;
  S.Next = Scan;
  S.End = Image + Size;
  const UINT8 *F = S.FrameHeader;
  if (F[12] != 0x11 || F[15] != 0x11 || (F[9] != 0x11 && F[9] != 0x22)) return TRUE;
  return DecodeJpegMcuRows(Read16(F + 5), Read16(F + 3), F[9] == 0x22 ? JPEG_LAYOUT_420 : JPEG_LAYOUT_444);
}

// The rounding of the transform: 32-bit products of 14-bit fractions. Wider
// arithmetic keeps what corrupt data produces defined.
}  // namespace

UINTN EFIAPI BuildHuffmanTable(JPEG_HUFFMAN_CODE *Table, const UINT8 *Segment) {
  const UINT8 *Counts = Segment + 1, *Symbols = Segment + 17;
  UINTN Entry = 0;
  UINT32 Code = 0;
  for (UINT16 Length = 1; Length <= 16; Length++) {
    for (UINTN I = 0; I < Counts[Length - 1]; I++, Entry++, Code++) {
      Table[Entry].Length = Length;
      Table[Entry].Code = (UINT16)Code;
      Table[Entry].Symbol = Symbols[Entry];
    }
    Code <<= 1;
  }
  Table[Entry].Length = JPEG_HUFFMAN_END;
  Table[Entry].Code = 0;
  Table[Entry].Symbol = 0;
  return Entry;
}

EFI_STATUS EFIAPI DecodeJpegImage(const VOID *Image, UINTN ImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer,
                                  UINT32 *BufferSize, UINT32 *Height, UINT32 *Width, UINT32 *RowLength) {
  if (Image == NULL || Buffer == NULL || BufferSize == NULL || Height == NULL || Width == NULL || RowLength == NULL)
    return EFI_INVALID_PARAMETER;
  JpegDecoderState &S = gJpeg;
  ZeroMem(&S, sizeof S);
  ResetHuffmanTables();
  const UINT8 *Bytes = (const UINT8 *)Image, *Scan = NULL;
  // 1. The markers.
  if (!ParseJpegMarkers(Bytes, ImageSize, &Scan)) return EFI_UNSUPPORTED;
  AssignJpegTables();
  // 2. The size, padded to whole 16 x 16 blocks.
  UINT32 H = Read16(S.FrameHeader + 3), W = Read16(S.FrameHeader + 5);
  UINT32 PaddedW = (W + 15) / 16 * 16, PaddedH = (H + 15) / 16 * 16;
  if ((UINT64)PaddedW * PaddedH >= LOGO_IMAGE_PIXEL_LIMIT) return EFI_UNSUPPORTED;
  UINT32 Needed = PaddedW * PaddedH * (UINT32)sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Out = NULL;
  BOOLEAN Allocated = FALSE;
  EFI_STATUS Status = TakeLogoBuffer(Buffer, BufferSize, Needed, &Out, &Allocated);
  if (EFI_ERROR(Status)) return Status;
  ZeroMem(Out, Needed);
  *Width = W;
  *Height = H;
  // 3. The scan.
  if (!DecodeJpegScan(Bytes, ImageSize, Out, PaddedW, PaddedH)) {
    if (Allocated) FreePool(Out);
    return EFI_UNSUPPORTED;
  }
  // 4. Rows of the padded width are closed up in place, so that rows lie the
  // width apart; the padding rows below stay.
  if (PaddedW != W)
    for (UINT32 R = 1; R < H; R++) CopyMem(Out + (UINTN)R * W, Out + (UINTN)R * PaddedW, (UINTN)W * sizeof *Out);
  *RowLength = W;
  if (Allocated) {
    *Buffer = Out;
    *BufferSize = Needed;
  }
  return EFI_SUCCESS;
}

VOID EFIAPI ForgetJpegDecoder(VOID) { ZeroMem(&gJpeg, sizeof gJpeg); }
