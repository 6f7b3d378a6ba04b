// OEM Badging protocol (older framework): images another driver wants shown
// on the POST screen, each with where it goes.
#pragma once
#include "../Base.h"

#define EFI_OEM_BADGING_PROTOCOL_GUID \
  { 0x170E13C0, 0xBF1B, 0x4218, { 0x87, 0x1D, 0x2A, 0xBD, 0xC6, 0xF8, 0x87, 0xBC } }

enum EFI_BADGING_FORMAT : UINT32 {
  EfiBadgingFormatBMP,
  EfiBadgingFormatJPEG,
  EfiBadgingFormatTIFF,
  EfiBadgingFormatGIF,
  EfiBadgingFormatUnknown
};

// Upper left 0 to centre 8, as the POST image positions; 9 places the image
// at its coordinates.
typedef UINT32 EFI_BADGING_DISPLAY_ATTRIBUTE;

struct EFI_OEM_BADGING_PROTOCOL;
// The next image after *Instance (0 for the first); an error after the last.
typedef EFI_STATUS(EFIAPI *EFI_BADGING_GET_IMAGE)(EFI_OEM_BADGING_PROTOCOL *This, UINT32 *Instance,
                                                  EFI_BADGING_FORMAT *Format, UINT8 **ImageData, UINTN *ImageSize,
                                                  EFI_BADGING_DISPLAY_ATTRIBUTE *Attribute, UINTN *CoordinateX,
                                                  UINTN *CoordinateY);

struct EFI_OEM_BADGING_PROTOCOL {
  EFI_BADGING_GET_IMAGE GetImage;
};
