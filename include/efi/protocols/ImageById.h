// The firmware's image-by-identifier protocol: image files (PNG, BMP, JPEG
// data) of an image package, by package GUID and 16-bit image id. Members are
// 8-byte slots counted from 0; the slots not named here do nothing. Returned
// data stays owned by the protocol.
#pragma once
#include "../SystemTable.h"

#define IMAGE_BY_ID_PROTOCOL_GUID \
  { 0xDE97C321, 0x8C29, 0x4AA7, { 0x85, 0x43, 0x18, 0xF4, 0xC3, 0x94, 0x9A, 0x18 } }

struct IMAGE_BY_ID_PROTOCOL;
typedef EFI_STATUS(EFIAPI *IMAGE_BY_ID_NO_ARGS)(IMAGE_BY_ID_PROTOCOL *This);
// EFI_NOT_FOUND for a package the firmware does not have.
typedef EFI_STATUS(EFIAPI *IMAGE_BY_ID_PACKAGE)(IMAGE_BY_ID_PROTOCOL *This, EFI_GUID *Package);
// EFI_NOT_FOUND for an unknown image.
typedef EFI_STATUS(EFIAPI *IMAGE_BY_ID_GET)(IMAGE_BY_ID_PROTOCOL *This, EFI_GUID *Package, UINT16 ImageId,
                                            VOID **Data, UINTN *Size);
// An image of a group by its index (which may be -1); falls back to the
// image by id. EFI_NOT_FOUND when neither exists.
typedef EFI_STATUS(EFIAPI *IMAGE_BY_ID_GET_IN_GROUP)(IMAGE_BY_ID_PROTOCOL *This, EFI_GUID *Package, UINT16 ImageId,
                                                     UINTN Group, INTN Index, VOID **Data, UINTN *Size);

struct IMAGE_BY_ID_PROTOCOL {
  IMAGE_BY_ID_PACKAGE OpenPackage;          // 0
  IMAGE_BY_ID_NO_ARGS Reserved[15];         // 1-15
  IMAGE_BY_ID_PACKAGE PreparePackage;       // 16, the same as OpenPackage here
  IMAGE_BY_ID_GET GetImage;                 // 17
  IMAGE_BY_ID_PACKAGE ClosePackage;         // 18
  IMAGE_BY_ID_GET_IN_GROUP GetGroupImage;   // 19
};
static_assert(__builtin_offsetof(IMAGE_BY_ID_PROTOCOL, PreparePackage) == 16 * 8, "image protocol layout");
static_assert(__builtin_offsetof(IMAGE_BY_ID_PROTOCOL, GetImage) == 17 * 8, "image protocol layout");
static_assert(__builtin_offsetof(IMAGE_BY_ID_PROTOCOL, GetGroupImage) == 19 * 8, "image protocol layout");
