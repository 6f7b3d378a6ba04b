// The logo BMP decoder: uncompressed Windows bitmaps of 1, 4, 8, 24 and 32
// bits per pixel into 32-bit Blt pixels, rows top first.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/GraphicsOutput.h"
#include "engine/core/DriverLib.h"

// Images of this many pixels or more are refused.
#define LOGO_IMAGE_PIXEL_LIMIT 0x40000000ULL

// The output buffer of a logo decoder: *Buffer NULL has the decoder
// allocate Needed bytes (*Allocated is set), else the caller's *BufferSize
// must cover them. EFI_OUT_OF_RESOURCES, or EFI_BUFFER_TOO_SMALL with
// Needed stored.
template <class SizeType>
EFI_STATUS TakeLogoBuffer(EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer, SizeType *BufferSize, SizeType Needed,
                          EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Out, BOOLEAN *Allocated) {
  *Out = *Buffer;
  *Allocated = *Out == NULL;
  if (*Allocated) {
    *Out = (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocatePool(Needed);
    return *Out != NULL ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }
  if (*BufferSize >= Needed) return EFI_SUCCESS;
  *BufferSize = Needed;
  return EFI_BUFFER_TOO_SMALL;
}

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
