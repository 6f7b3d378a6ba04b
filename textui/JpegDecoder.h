// The logo JPEG decoder: one baseline frame of three components, Huffman
// coded, sampled 4:4:4 or 4:2:0, into 32-bit Blt pixels, rows top first. It
// keeps its working state in one static record, so one image is decoded at
// a time; fixed-point arithmetic only.
#pragma once
#include "efi/Efi.h"
#include "JpegArithmetic.h"
#include "efi/protocols/GraphicsOutput.h"

// One code of a decoding table: a table holds up to JPEG_HUFFMAN_CODES codes
// in order of length, closed by an entry of length JPEG_HUFFMAN_END.
struct JPEG_HUFFMAN_CODE {
  UINT16 Length;
  UINT16 Code;
  UINT16 Symbol;
};
#define JPEG_HUFFMAN_CODES 162
#define JPEG_HUFFMAN_END 17

// Decodes Image (ImageSize bytes) with the buffer convention of the BMP
// decoder: *Buffer NULL lets the decoder allocate (its size in *BufferSize),
// else *BufferSize must cover the image padded to whole 16 x 16 blocks. The
// pixels are cleared before decoding. *Height and *Width receive the image
// size, *RowLength the distance between rows in pixels, which is the width;
// the buffer may hold up to 15 padding rows below the image.
//
// EFI_UNSUPPORTED for what is not such an image (progressive and arithmetic
// frames among them), a size of no pixels or whose padded size reaches
// LOGO_IMAGE_PIXEL_LIMIT, tables beyond the decoder's slots, or coded data
// that ends early or matches no code; EFI_BUFFER_TOO_SMALL with the size
// needed; EFI_OUT_OF_RESOURCES. Nothing the decoder allocated is kept on
// failure. An image whose chrominance is sampled otherwise (4:2:2) decodes
// black.
EFI_STATUS EFIAPI DecodeJpegImage(const VOID *Image, UINTN ImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer,
                                  UINT32 *BufferSize, UINT32 *Height, UINT32 *Width, UINT32 *RowLength);

// The decoding table of a DHT table that starts at its class/id byte (its 16
// code counts, then its symbols; the counts must add up to at most
// JPEG_HUFFMAN_CODES); returns the index of the closing entry.
UINTN EFIAPI BuildHuffmanTable(JPEG_HUFFMAN_CODE *Table, const UINT8 *Segment);

// Forgets the decoder's working state (each decode starts from zero anyway).
VOID EFIAPI ForgetJpegDecoder(VOID);
