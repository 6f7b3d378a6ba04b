// The image cache: every picture the toolkit draws is a 32-bit ARGB bitmap
// decoded once and kept for the life of the toolkit. Images come by name
// (file-layer names), by package GUID and image id (the firmware's image
// protocol), by the name GUID of a firmware-volume file (image id 0), and
// from raw pixels in memory under a 16-byte key. When an image cannot be
// had, the placeholder ("file://invalid.png", or nothing) is returned. A
// miss by package and id, or by firmware-volume file, is remembered: the
// firmware's images do not change while the toolkit runs, and widgets ask
// for their images on every state change. A miss by name is not, so a file
// on a drive plugged in later is found.
#pragma once
#include "efi/Efi.h"
#include "toolkit/gfx/GfxBitmap.h"

// The toolkit's image package and the normal pointer image in it.
#define TOOLKIT_IMAGE_PACKAGE_GUID \
  { 0xCC5840D2, 0xD8EA, 0x459E, { 0xBA, 0xF4, 0x34, 0x9A, 0xC7, 0x10, 0xEB, 0xBE } }
#define TOOLKIT_POINTER_IMAGE_ID 2560

// Names of at most this many characters are looked up; longer ones get the placeholder.
#define IMAGE_NAME_MAX 255
#define IMAGE_PLACEHOLDER_NAME "file://invalid.png"

struct ImageNameEntry;
struct ImageKeyEntry;
struct ImageIdEntry;

struct CImageCache {
  const CGfxBitmap *Placeholder;
};

struct ImageCacheState {
  CImageCache *Cache;
  ImageNameEntry *ByName;
  ImageKeyEntry *ByKey;
  ImageIdEntry *ById;
  BOOLEAN OutOfMemory;  // the last table insertion failed
};
extern ImageCacheState gImageCache;

// The cache, created (and its placeholder decoded) on the first call; NULL
// when it cannot be allocated.
CImageCache *GetImageCache(VOID);

// The images belong to the cache; the caller does not free them.
const CGfxBitmap *LoadImageByName(CImageCache *Cache, const CHAR8 *Name);
// An image of the firmware's image protocol by package and 16-bit id; with id
// 0, the raw section of the firmware-volume file whose name GUID is Package.
const CGfxBitmap *LoadImageById(CImageCache *Cache, const EFI_GUID *Package, UINT32 ImageId);
// Width x Height pixels from Length bytes, stored under Key (replacing and
// destroying the image stored there before). A buffer shorter than the
// image leaves it transparent.
const CGfxBitmap *LoadImageFromMemory(CImageCache *Cache, const VOID *Pixels, UINTN Length, INT32 Width,
                                      INT32 Height, const EFI_GUID *Key);

// The uncached decoders; each returns a new bitmap (GfxAlloc heap) or NULL.
CGfxBitmap *DecodeImageFromFile(const CHAR8 *Name);
CGfxBitmap *DecodeImageFromFv(const EFI_GUID *FileGuid);
CGfxBitmap *DecodeImageFromProtocol(const EFI_GUID *Package, UINT16 ImageId);
// Decodes a stream with the toolkit's decoder factory; NULL on failure.
CGfxBitmap *DecodeImageStream(class CGfxStream *Stream);
