// The logo BMP decoder.
#include "textui/BmpDecoder.h"

#include "engine/core/DriverLib.h"

namespace {

#define BMP_FILE_HEADER_SIZE 14
// The smallest information header with 32-bit sizes; the OS/2 core header
// (12 bytes, 16-bit sizes) is not read.
#define BMP_INFO_HEADER_MIN 40

UINT16 Read16(const UINT8 *P) { return (UINT16)(P[0] | P[1] << 8); }
UINT32 Read32(const UINT8 *P) { return (UINT32)P[0] | (UINT32)P[1] << 8 | (UINT32)P[2] << 16 | (UINT32)P[3] << 24; }

struct BmpLayout {
  UINT32 Width;
  UINT32 Height;
  UINT16 Bits;
  const UINT8 *Pixels;   // the first stored (bottom) row
  UINT64 RowBytes;       // a stored row, padded to 4 bytes
  const UINT8 *Palette;  // NULL above 8 bits
  UINT32 PaletteCount;   // entries that lie inside the image
};

// Reads and checks the headers against the bytes there are.
EFI_STATUS ReadLayout(const UINT8 *Image, UINTN ImageSize, BmpLayout *L) {
  if (ImageSize < BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_MIN || Image[0] != 'B' || Image[1] != 'M')
    return EFI_UNSUPPORTED;
  UINT32 PixelOffset = Read32(Image + 10), InfoSize = Read32(Image + 14);
  L->Width = Read32(Image + 18);
  L->Height = Read32(Image + 22);
  L->Bits = Read16(Image + 28);
  if (Read32(Image + 30) != 0 || InfoSize < BMP_INFO_HEADER_MIN) return EFI_UNSUPPORTED;
  if (L->Bits != 1 && L->Bits != 4 && L->Bits != 8 && L->Bits != 24 && L->Bits != 32) return EFI_UNSUPPORTED;
  UINT64 Pixels = (UINT64)L->Width * L->Height;
  if (Pixels == 0 || Pixels >= LOGO_IMAGE_PIXEL_LIMIT) return EFI_UNSUPPORTED;
  L->RowBytes = ((UINT64)L->Width * L->Bits + 31) / 32 * 4;
  if ((UINT64)PixelOffset + L->RowBytes * L->Height > ImageSize) return EFI_UNSUPPORTED;
  L->Pixels = Image + PixelOffset;
  L->Palette = NULL;
  L->PaletteCount = 0;
  if (L->Bits <= 8) {
    // The colour table follows the information header, whatever its size,
    // and holds the colours-used count of entries, or all of them for 0.
    UINT64 PaletteStart = (UINT64)BMP_FILE_HEADER_SIZE + InfoSize;
    UINT32 Count = Read32(Image + 46), Full = 1U << L->Bits;
    if (Count == 0 || Count > Full) Count = Full;
    UINT64 End = PixelOffset >= PaletteStart ? PixelOffset : ImageSize;
    if (End > ImageSize) End = ImageSize;
    UINT64 Room = End > PaletteStart ? (End - PaletteStart) / 4 : 0;
    L->Palette = Image + PaletteStart;
    L->PaletteCount = (UINT32)(Room < Count ? Room : Count);
  }
  return EFI_SUCCESS;
}

// One stored row into one output row; FALSE for a palette index past the table.
BOOLEAN DecodeRow(const BmpLayout &L, const UINT8 *Row, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Out) {
  for (UINT32 X = 0; X < L.Width; X++) {
    const UINT8 *Colour;
    if (L.Bits > 8) {
      Colour = Row + (UINTN)X * (L.Bits / 8);
    } else {
      UINT32 Bit = X * L.Bits;
      UINT32 Index = (Row[Bit / 8] >> (8 - L.Bits - Bit % 8)) & ((1U << L.Bits) - 1);
      if (Index >= L.PaletteCount) return FALSE;
      Colour = L.Palette + (UINTN)Index * 4;
    }
    Out[X].Blue = Colour[0];
    Out[X].Green = Colour[1];
    Out[X].Red = Colour[2];
  }
  return TRUE;
}

}  // namespace

EFI_STATUS EFIAPI DecodeBmpImage(const VOID *Image, UINTN ImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer,
                                 UINTN *BufferSize, UINTN *Height, UINTN *Width) {
  if (Image == NULL || Buffer == NULL || BufferSize == NULL || Height == NULL || Width == NULL)
    return EFI_INVALID_PARAMETER;
  BmpLayout L;
  EFI_STATUS Status = ReadLayout((const UINT8 *)Image, ImageSize, &L);
  if (EFI_ERROR(Status)) return Status;
  UINTN Needed = (UINTN)L.Width * L.Height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Out = NULL;
  BOOLEAN Allocated = FALSE;
  Status = TakeLogoBuffer(Buffer, BufferSize, Needed, &Out, &Allocated);
  if (EFI_ERROR(Status)) return Status;
  *Width = L.Width;
  *Height = L.Height;
  // Rows are stored bottom row first.
  for (UINT32 R = 0; R < L.Height; R++) {
    if (!DecodeRow(L, L.Pixels + R * L.RowBytes, Out + (UINTN)(L.Height - 1 - R) * L.Width)) {
      if (Allocated) FreePool(Out);
      return EFI_UNSUPPORTED;
    }
  }
  if (Allocated) {
    *Buffer = Out;
    *BufferSize = Needed;
  }
  return EFI_SUCCESS;
}
