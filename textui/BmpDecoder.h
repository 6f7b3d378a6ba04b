// The logo BMP decoder: uncompressed Windows bitmaps of 1, 4, 8, 24 and 32
// bits per pixel into 32-bit Blt pixels, rows top first.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/GraphicsOutput.h"

// Images of this many pixels or more are refused.
#define LOGO_IMAGE_PIXEL_LIMIT 0x40000000ULL

// Decodes Image (ImageSize bytes). With *Buffer NULL the decoder allocates the
// pixels (pool, not cleared) and stores their size in *BufferSize; otherwise
// *BufferSize must cover width x height x 4 bytes. *Height and *Width receive
// the image size once its header was accepted.
//
// EFI_UNSUPPORTED for what is not an uncompressed BMP of those depths, a size
// of no pixels or of LOGO_IMAGE_PIXEL_LIMIT or more, a palette index past the
// colour table, or data that would lie past ImageSize; EFI_BUFFER_TOO_SMALL
// with the size needed in *BufferSize; EFI_OUT_OF_RESOURCES. Nothing is
// allocated on failure.
EFI_STATUS EFIAPI DecodeBmpImage(const VOID *Image, UINTN ImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer,
                                 UINTN *BufferSize, UINTN *Height, UINTN *Width);
