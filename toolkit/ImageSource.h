// Where elements get their images. The image cache owns every image and
// fills these loaders when it starts; until then (and for a NULL loader) an
// element gets no image.
#pragma once
#include "SetupGuids.h"
#include "toolkit/gfx/GfxBitmap.h"

struct ToolkitImageLoaders {
  // An image by name (a file of the firmware volumes or a built-in name).
  const CGfxBitmap *(*LoadByName)(const CHAR16 *Name);
  // An image by package GUID and image id; Mode 1 is the image-by-id protocol.
  const CGfxBitmap *(*LoadById)(const EFI_GUID *PackageGuid, UINT32 Mode, UINT32 ImageId);
  // An image decoded from memory at Width x Height, cached under Key.
  const CGfxBitmap *(*LoadFromMemory)(const VOID *Data, UINTN Size, const EFI_GUID *Key, INT32 Width,
                                      INT32 Height);
};
extern ToolkitImageLoaders gToolkitImageLoaders;

// The toolkit's image package (SetupGuids.h) and the normal pointer image in it.
#define TOOLKIT_POINTER_IMAGE_ID 2560
