// HII Image protocol: images of a package list's image packages by id.
#pragma once
#include "HiiFont.h"

#define EFI_HII_IMAGE_PROTOCOL_GUID \
  { 0x31A6406A, 0x6BDF, 0x4E46, { 0xB2, 0xA2, 0xEB, 0xAA, 0x89, 0xC4, 0x09, 0x20 } }

#define EFI_IMAGE_TRANSPARENT 0x00000001

struct EFI_IMAGE_INPUT {
  UINT32 Flags;
  UINT16 Width;
  UINT16 Height;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Bitmap;
};

typedef UINT32 EFI_HII_DRAW_FLAGS;
#define EFI_HII_DRAW_FLAG_CLIP 0x00000001
#define EFI_HII_DRAW_FLAG_TRANSPARENT 0x00000030
#define EFI_HII_DRAW_FLAG_DEFAULT 0x00000000
#define EFI_HII_DRAW_FLAG_FORCE_TRANS 0x00000010
#define EFI_HII_DRAW_FLAG_FORCE_OPAQUE 0x00000020
// EFI_HII_DIRECT_TO_SCREEN: HiiFont.h.

struct EFI_HII_IMAGE_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_HII_NEW_IMAGE)(const EFI_HII_IMAGE_PROTOCOL *This, EFI_HII_HANDLE PackageList,
                                              EFI_IMAGE_ID *ImageId, const EFI_IMAGE_INPUT *Image);
typedef EFI_STATUS(EFIAPI *EFI_HII_GET_IMAGE)(const EFI_HII_IMAGE_PROTOCOL *This, EFI_HII_HANDLE PackageList,
                                              EFI_IMAGE_ID ImageId, EFI_IMAGE_INPUT *Image);
typedef EFI_STATUS(EFIAPI *EFI_HII_SET_IMAGE)(const EFI_HII_IMAGE_PROTOCOL *This, EFI_HII_HANDLE PackageList,
                                              EFI_IMAGE_ID ImageId, const EFI_IMAGE_INPUT *Image);
typedef EFI_STATUS(EFIAPI *EFI_HII_DRAW_IMAGE)(const EFI_HII_IMAGE_PROTOCOL *This, EFI_HII_DRAW_FLAGS Flags,
                                               const EFI_IMAGE_INPUT *Image, EFI_IMAGE_OUTPUT **Blt, UINTN BltX,
                                               UINTN BltY);
typedef EFI_STATUS(EFIAPI *EFI_HII_DRAW_IMAGE_ID)(const EFI_HII_IMAGE_PROTOCOL *This, EFI_HII_DRAW_FLAGS Flags,
                                                  EFI_HII_HANDLE PackageList, EFI_IMAGE_ID ImageId,
                                                  EFI_IMAGE_OUTPUT **Blt, UINTN BltX, UINTN BltY);

struct EFI_HII_IMAGE_PROTOCOL {
  EFI_HII_NEW_IMAGE NewImage;
  EFI_HII_GET_IMAGE GetImage;
  EFI_HII_SET_IMAGE SetImage;
  EFI_HII_DRAW_IMAGE DrawImage;
  EFI_HII_DRAW_IMAGE_ID DrawImageId;
};
