#include "toolkit/ImageCache.h"

#include "efi/FirmwareVolume.h"
#include "efi/protocols/FirmwareVolume2.h"
#include "efi/protocols/ImageById.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/widgets/jpeg/JpegDecoder.h"

// The tables allocate from the pool, survive an allocation failure and call
// nothing of a C library.
#define uthash_malloc(Size) ToolkitAllocate(Size)
#define uthash_free(Pointer, Size) ToolkitFree(Pointer)
#define uthash_bzero(Block, Size) __builtin_memset(Block, 0, Size)
#define uthash_strlen(Text) __builtin_strlen(Text)
#define HASH_KEYCMP(A, B, Size) __builtin_memcmp(A, B, Size)
#define HASH_NONFATAL_OOM 1
#define uthash_nonfatal_oom(Element) (gImageCache.OutOfMemory = TRUE)
#include <uthash.h>

struct ImageNameEntry {
  CHAR8 Name[IMAGE_NAME_MAX + 1];
  CGfxBitmap *Image;
  UT_hash_handle hh;
};

struct ImageKeyEntry {
  EFI_GUID Key;
  CGfxBitmap *Image;
  UT_hash_handle hh;
};

// An id serves only the package it was asked for under.
struct ImageIdKey {
  EFI_GUID Package;
  UINT32 Id;
};

struct ImageIdEntry {
  ImageIdKey Key;
  CGfxBitmap *Image;
  UT_hash_handle hh;
};

ImageCacheState gImageCache;

namespace {

const EFI_GUID kFv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID;
const EFI_GUID kImageByIdGuid = IMAGE_BY_ID_PROTOCOL_GUID;

// The image protocol asks for images of these ids by group and index.
const UINT32 kGroupedFirst = 2384, kGroupedSplit = 2415, kGroupedLast = 2444, kImageGroup = 28;

template <class T> VOID FreeTable(T *&Head) {
  T *Entry, *Next;
  HASH_ITER(hh, Head, Entry, Next) {
    HASH_DEL(Head, Entry);
    delete Entry->Image;
    ToolkitFree(Entry);
  }
  Head = NULL;
}

VOID ReleaseImageCache() {
  FreeTable(gImageCache.ByName);
  FreeTable(gImageCache.ByKey);
  FreeTable(gImageCache.ById);
  if (gImageCache.Cache != NULL) delete gImageCache.Cache->Placeholder;
  ToolkitFree(gImageCache.Cache);
  gImageCache = {};
}

const CGfxBitmap *Placeholder(CImageCache *Cache) { return Cache != NULL ? Cache->Placeholder : NULL; }

// A new zeroed entry of T holding Image; NULL (the image freed) when the
// pool is exhausted.
template <class T> T *NewEntry(CGfxBitmap *Image) {
  T *Entry = (T *)ToolkitAllocateZero(sizeof(T));
  if (Entry == NULL) delete Image;
  else Entry->Image = Image;
  return Entry;
}

// Adds the entry; FALSE (the entry and its image freed) when the table could not grow.
template <class T> BOOLEAN AddEntry(T *&Head, T *Entry, UINTN KeySize) {
  gImageCache.OutOfMemory = FALSE;
  HASH_ADD(hh, Head, Key, KeySize, Entry);
  if (!gImageCache.OutOfMemory) return TRUE;
  delete Entry->Image;
  ToolkitFree(Entry);
  return FALSE;
}

}  // namespace

CGfxBitmap *DecodeImageStream(CGfxStream *Stream) {
  if (Stream == NULL) return NULL;
  CGfxImageDecoder *Decoder = ImageDecoderFactory(Stream);
  if (Decoder == NULL) return NULL;
  CGfxBitmap *Bitmap = new CGfxBitmap();
  BOOLEAN Ok = Bitmap != NULL && Stream->Rewind() && Decoder->Decode(Stream, Bitmap, GfxConfigARGB8888, GfxDecodePixels);
  delete Decoder;
  if (Ok) return Bitmap;
  delete Bitmap;
  return NULL;
}

CGfxBitmap *DecodeImageFromFile(const CHAR8 *Name) {
  CGfxFileStream *Stream = CGfxFileStream::Create(Name);
  if (Stream == NULL) return NULL;
  CGfxBitmap *Image = Stream->IsValid() ? DecodeImageStream(Stream) : NULL;
  Stream->Close();
  Stream->Unref();
  return Image;
}

CGfxBitmap *DecodeImageFromFv(const EFI_GUID *FileGuid) {
  EFI_BOOT_SERVICES *Bs = gToolkitRuntime.BootServices;
  if (FileGuid == NULL || Bs == NULL) return NULL;
  EFI_GUID Guid = kFv2Guid;
  EFI_HANDLE *Handles = NULL;
  UINTN Count = 0;
  if (EFI_ERROR(Bs->LocateHandleBuffer(ByProtocol, &Guid, NULL, &Count, &Handles))) return NULL;
  // The raw section of the file, from the first volume that has it.
  VOID *Data = NULL;
  UINTN Size = 0;
  for (UINTN I = 0; I < Count && Data == NULL; I++) {
    EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv = (EFI_FIRMWARE_VOLUME2_PROTOCOL *)ToolkitHandleProtocol(Handles[I], kFv2Guid);
    UINT32 Auth = 0;
    Size = 0;
    if (Fv == NULL || EFI_ERROR(Fv->ReadSection(Fv, FileGuid, EFI_SECTION_RAW, 0, &Data, &Size, &Auth))) Data = NULL;
  }
  ToolkitFree(Handles);
  if (Data == NULL) return NULL;
  CGfxBitmap *Image = NULL;
  if (Size != 0 && Size <= 0xFFFFFFFFu) {
    CGfxMemoryStream Stream(Data, (UINT32)Size);
    Image = DecodeImageStream(&Stream);
  }
  Bs->FreePool(Data);
  return Image;
}

CGfxBitmap *DecodeImageFromProtocol(const EFI_GUID *Package, UINT16 ImageId) {
  IMAGE_BY_ID_PROTOCOL *Images = (IMAGE_BY_ID_PROTOCOL *)ToolkitLocateProtocol(kImageByIdGuid);
  if (Images == NULL || Package == NULL) return NULL;
  EFI_GUID Copy = *Package;
  VOID *Data = NULL;
  UINTN Size = 0;
  EFI_STATUS Status;
  // 2385 is subtracted from the first group's ids, so 2384 asks for index -1.
  if (ImageId >= kGroupedFirst && ImageId < kGroupedSplit && Images->GetGroupImage != NULL)
    Status = Images->GetGroupImage(Images, &Copy, ImageId, kImageGroup, (INTN)ImageId - 2385, &Data, &Size);
  else if (ImageId >= kGroupedSplit && ImageId <= kGroupedLast && Images->GetGroupImage != NULL)
    Status = Images->GetGroupImage(Images, &Copy, ImageId, kImageGroup, (INTN)ImageId - 2415, &Data, &Size);
  else if (Images->GetImage != NULL)
    Status = Images->GetImage(Images, &Copy, ImageId, &Data, &Size);
  else
    Status = EFI_UNSUPPORTED;
  if (Status != EFI_SUCCESS || Data == NULL || Size == 0 || Size > 0xFFFFFFFFu) return NULL;
  // The data stays the protocol's.
  CGfxMemoryStream Stream(Data, (UINT32)Size);
  return DecodeImageStream(&Stream);
}

CImageCache *GetImageCache(VOID) {
  if (gImageCache.Cache != NULL || !ToolkitCanCreate()) return gImageCache.Cache;
  CImageCache *Cache = (CImageCache *)ToolkitAllocateZero(sizeof(CImageCache));
  if (Cache == NULL) return NULL;
  if (!ToolkitRegisterShutdown(ReleaseImageCache)) {
    ToolkitFree(Cache);
    return NULL;
  }
  gImageCache.Cache = Cache;
  Cache->Placeholder = DecodeImageFromFile(IMAGE_PLACEHOLDER_NAME);
  return Cache;
}

const CGfxBitmap *LoadImageByName(CImageCache *Cache, const CHAR8 *Name) {
  if (Cache == NULL || Name == NULL) return Placeholder(Cache);
  UINTN Length = 0;
  while (Length <= IMAGE_NAME_MAX && Name[Length] != 0) Length++;
  if (Length == 0 || Length > IMAGE_NAME_MAX) return Placeholder(Cache);
  ImageNameEntry *Found = NULL;
  HASH_FIND(hh, gImageCache.ByName, Name, Length, Found);
  if (Found != NULL) return Found->Image;
  CGfxBitmap *Image = DecodeImageFromFile(Name);
  if (Image == NULL) return Placeholder(Cache);
  ImageNameEntry *Entry = NewEntry<ImageNameEntry>(Image);
  if (Entry == NULL) return Placeholder(Cache);
  ToolkitCopyMem(Entry->Name, Name, Length);
  gImageCache.OutOfMemory = FALSE;
  HASH_ADD(hh, gImageCache.ByName, Name[0], Length, Entry);
  if (gImageCache.OutOfMemory) {
    delete Image;
    ToolkitFree(Entry);
    return Placeholder(Cache);
  }
  return Image;
}

const CGfxBitmap *LoadImageById(CImageCache *Cache, const EFI_GUID *Package, UINT32 ImageId) {
  if (Cache == NULL || Package == NULL || ImageId > 0xFFFF) return Placeholder(Cache);
  if (ImageId == 0) {
    ImageKeyEntry *Found = NULL;
    HASH_FIND(hh, gImageCache.ByKey, Package, sizeof(EFI_GUID), Found);
    if (Found != NULL) return Found->Image != NULL ? Found->Image : Placeholder(Cache);
    CGfxBitmap *Image = DecodeImageFromFv(Package);
    ImageKeyEntry *Entry = NewEntry<ImageKeyEntry>(Image);
    if (Entry == NULL) return Placeholder(Cache);
    Entry->Key = *Package;
    return AddEntry(gImageCache.ByKey, Entry, sizeof(EFI_GUID)) && Image != NULL ? Image : Placeholder(Cache);
  }
  ImageIdKey Key;
  ToolkitZeroMem(&Key, sizeof Key);
  Key.Package = *Package;
  Key.Id = ImageId;
  ImageIdEntry *Found = NULL;
  HASH_FIND(hh, gImageCache.ById, &Key, sizeof Key, Found);
  if (Found != NULL) return Found->Image != NULL ? Found->Image : Placeholder(Cache);
  CGfxBitmap *Image = DecodeImageFromProtocol(Package, (UINT16)ImageId);
  ImageIdEntry *Entry = NewEntry<ImageIdEntry>(Image);
  if (Entry == NULL) return Placeholder(Cache);
  Entry->Key = Key;
  return AddEntry(gImageCache.ById, Entry, sizeof Key) && Image != NULL ? Image : Placeholder(Cache);
}

const CGfxBitmap *LoadImageFromMemory(CImageCache *Cache, const VOID *Pixels, UINTN Length, INT32 Width,
                                      INT32 Height, const EFI_GUID *Key) {
  // 1.
  if (Cache == NULL || Pixels == NULL || Length == 0 || Key == NULL || Width <= 0 || Height <= 0)
    return Placeholder(Cache);
  // 2: a buffer shorter than the image copies nothing.
  CGfxBitmap *Image = new CGfxBitmap();
  if (Image == NULL || !Image->SetConfig(GfxConfigARGB8888, Width, Height) || !Image->AllocPixels()) {
    delete Image;
    return Placeholder(Cache);
  }
  Image->CopyPixelsFrom(Pixels, Length, -1);
  // 3.
  ImageKeyEntry *Found = NULL;
  HASH_FIND(hh, gImageCache.ByKey, Key, sizeof(EFI_GUID), Found);
  if (Found != NULL) {
    delete Found->Image;
    Found->Image = Image;
    return Image;
  }
  ImageKeyEntry *Entry = NewEntry<ImageKeyEntry>(Image);
  if (Entry == NULL) return Placeholder(Cache);
  Entry->Key = *Key;
  return AddEntry(gImageCache.ByKey, Entry, sizeof(EFI_GUID)) ? Image : Placeholder(Cache);
}
