// HII Image protocol over the image packages of the database. Each package
// list has at most one image package; NewImage makes one when needed.
#include <algorithm>
#include <cstring>

#include "hii/HiiState.h"

namespace host::hii {

namespace {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// The pointer is borrowed from the list, which keeps ownership. Null means the list has no image
// package; NewImage then adds one, while GetImage and SetImage report EFI_NOT_FOUND.
HiiPackage *ImagesOf(HiiPackageList &L) {
  for (auto &P : L.Packages)
    if (P->Type == EFI_HII_PACKAGE_IMAGES) return P.get();
  return nullptr;
}

// A package exists twice, as the parsed Images and as the encoded Bytes. Callers copy Images, edit
// it and then call this to encode it again. An empty encoding counts as failure and puts the copy
// back, so both forms still describe the same images.
EFI_STATUS Commit(HiiPackage *P, const ImagePackage &Before) {
  std::vector<uint8_t> Encoded = WriteImagePackage(*P->Images);
  if (Encoded.empty()) {
    *P->Images = Before;
    return EFI_OUT_OF_RESOURCES;
  }
  P->Bytes = std::move(Encoded);
  return EFI_SUCCESS;
}

// Copies the pixels, so the caller's bitmap is not needed after the call. An image with a zero
// width or height is refused.
bool ReadInput(const EFI_IMAGE_INPUT *Image, DecodedImage *Out) {
  if (Image == nullptr || Image->Bitmap == nullptr || Image->Width == 0 || Image->Height == 0) return false;
  Out->Width = Image->Width;
  Out->Height = Image->Height;
  Out->Transparent = Image->Flags & EFI_IMAGE_TRANSPARENT;
  Out->Pixels.assign(Image->Bitmap, Image->Bitmap + (size_t)Image->Width * Image->Height);
  return true;
}

EFI_STATUS EFIAPI NewImage(const EFI_HII_IMAGE_PROTOCOL *, EFI_HII_HANDLE PackageList, EFI_IMAGE_ID *ImageId,
                           const EFI_IMAGE_INPUT *Image) {
  DecodedImage In;
  if (ImageId == nullptr || !ReadInput(Image, &In)) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  HiiPackage *P = ImagesOf(*L);
  if (P == nullptr) {
    // Encoding an empty package and passing it to MakePackage gives the new package its Bytes and
    // its Images from the start, as the code below needs.
    std::vector<uint8_t> Empty = WriteImagePackage(ImagePackage());
    L->Packages.push_back(MakePackage(Empty.data(), Empty.size()));
    P = L->Packages.back().get();
  }
  // Ids are 16 bits wide. A last id of 0xFFFE still allows 0xFFFF, after which the next one would
  // wrap to 0, the value GetImage and SetImage reject.
  if (P->Images->LastId >= 0xFFFF) return EFI_OUT_OF_RESOURCES;
  ImagePackage Before = *P->Images;
  EFI_IMAGE_ID Id = (EFI_IMAGE_ID)(P->Images->LastId + 1);
  // The size before the push is the index the new block will get: with three blocks present, the
  // id maps to 3. Swapping the two lines would point it past the end.
  P->Images->Ids[Id] = P->Images->Blocks.size();
  P->Images->Blocks.push_back(Encode24BitImage(In));
  P->Images->LastId = Id;
  EFI_STATUS Status = Commit(P, Before);
  // The caller's id is written only once the package has been encoded again.
  if (!EFI_ERROR(Status)) *ImageId = Id;
  return Status;
}

EFI_STATUS EFIAPI GetImage(const EFI_HII_IMAGE_PROTOCOL *, EFI_HII_HANDLE PackageList, EFI_IMAGE_ID ImageId,
                           EFI_IMAGE_INPUT *Image) {
  if (Image == nullptr || ImageId == 0) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  HiiPackage *P = ImagesOf(*L);
  if (P == nullptr) return EFI_NOT_FOUND;
  DecodedImage D;
  EFI_STATUS Status = DecodeImage(*P->Images, ImageId, &D);
  if (EFI_ERROR(Status)) return Status;
  // The bitmap is a pool copy that the caller must free, as DrawImageId does. Image is filled in
  // only after this succeeds, so a failed call leaves it unchanged.
  auto *Pixels = (Pixel *)PoolAlloc(D.Pixels.size() * sizeof(Pixel));
  if (Pixels == nullptr) return EFI_OUT_OF_RESOURCES;
  std::copy(D.Pixels.begin(), D.Pixels.end(), Pixels);
  Image->Flags = D.Transparent ? EFI_IMAGE_TRANSPARENT : 0;
  Image->Width = D.Width;
  Image->Height = D.Height;
  Image->Bitmap = Pixels;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetImage(const EFI_HII_IMAGE_PROTOCOL *, EFI_HII_HANDLE PackageList, EFI_IMAGE_ID ImageId,
                           const EFI_IMAGE_INPUT *Image) {
  DecodedImage In;
  if (ImageId == 0 || !ReadInput(Image, &In)) return EFI_INVALID_PARAMETER;
  HiiPackageList *L = FindList(PackageList);
  if (L == nullptr) return EFI_NOT_FOUND;
  HiiPackage *P = ImagesOf(*L);
  if (P == nullptr) return EFI_NOT_FOUND;
  auto It = P->Images->Ids.find(ImageId);
  if (It == P->Images->Ids.end()) return EFI_NOT_FOUND;
  ImagePackage Before = *P->Images;
  // Replaces the block in place, so the id keeps its index and LastId does not change.
  P->Images->Blocks[It->second] = Encode24BitImage(In);
  return Commit(P, Before);
}

// Copies an image into a bitmap or onto a screen, clipped to the target.
EFI_STATUS EFIAPI DrawImage(const EFI_HII_IMAGE_PROTOCOL *, EFI_HII_DRAW_FLAGS Flags, const EFI_IMAGE_INPUT *Image,
                            EFI_IMAGE_OUTPUT **Blt, UINTN BltX, UINTN BltY) {
  if (Image == nullptr || Blt == nullptr || Image->Bitmap == nullptr) return EFI_INVALID_PARAMETER;
  bool Direct = Flags & EFI_HII_DIRECT_TO_SCREEN;
  if (Direct && *Blt == nullptr) return EFI_INVALID_PARAMETER;
  // The FORCE_TRANS setting makes the drawing transparent whatever the image says, and DEFAULT
  // follows the image's own flag. Other settings draw opaque.
  bool Transparent = (Flags & EFI_HII_DRAW_FLAG_TRANSPARENT) == EFI_HII_DRAW_FLAG_FORCE_TRANS ||
                     ((Flags & EFI_HII_DRAW_FLAG_TRANSPARENT) == EFI_HII_DRAW_FLAG_DEFAULT &&
                      (Image->Flags & EFI_IMAGE_TRANSPARENT));
  EFI_IMAGE_OUTPUT *Out = *Blt;
  bool Fresh = Out == nullptr;
  if (Fresh) {
    // A new bitmap includes the offset: BltX 10 and an image 20 wide give 30. The limit is that of
    // the 16-bit size fields.
    UINTN W = std::min<UINTN>(BltX + Image->Width, 0xFFFF), H = std::min<UINTN>(BltY + Image->Height, 0xFFFF);
    Out = (EFI_IMAGE_OUTPUT *)PoolAlloc(sizeof(EFI_IMAGE_OUTPUT));
    Pixel *Bitmap = Out != nullptr ? (Pixel *)PoolAlloc(W * H * sizeof(Pixel)) : nullptr;
    if (Bitmap == nullptr) {
      PoolFree(Out);
      return EFI_OUT_OF_RESOURCES;
    }
    // The area left of and above the image is not drawn, so it needs a defined value.
    std::fill(Bitmap, Bitmap + W * H, Pixel{0, 0, 0, 0});
    *Out = {(UINT16)W, (UINT16)H, {Bitmap}};
  }
  std::vector<Pixel> Area;
  Pixel *Target = Out->Image.Bitmap;
  if (Direct) {
    Area.resize((size_t)Out->Width * Out->Height);
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Screen = Out->Image.Screen;
    if (Screen == nullptr) return EFI_INVALID_PARAMETER;
    // Reads the screen first, because the write at the end covers the whole area and must give
    // back the pixels the image does not touch.
    if (!Area.empty() &&
        EFI_ERROR(Screen->Blt(Screen, Area.data(), EfiBltVideoToBltBuffer, 0, 0, 0, 0, Out->Width, Out->Height, 0)))
      return EFI_DEVICE_ERROR;
    Target = Area.data();
  }
  if (Target == nullptr) return EFI_INVALID_PARAMETER;
  for (UINTN Y = 0; Y < Image->Height && BltY + Y < Out->Height; Y++) {
    for (UINTN X = 0; X < Image->Width && BltX + X < Out->Width; X++) {
      Pixel P = Image->Bitmap[Y * Image->Width + X];
      // A pixel counts as transparent when all four bytes are zero; black with a nonzero Reserved
      // byte is still drawn.
      if (Transparent && P.Blue == 0 && P.Green == 0 && P.Red == 0 && P.Reserved == 0) continue;
      Target[(BltY + Y) * Out->Width + BltX + X] = P;
    }
  }
  // The drawing so far is only in Area and reaches the screen here. *Blt already describes the
  // caller's screen and stays as it is.
  if (Direct && !Area.empty()) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Screen = Out->Image.Screen;
    return Screen->Blt(Screen, Area.data(), EfiBltBufferToVideo, 0, 0, 0, 0, Out->Width, Out->Height, 0);
  }
  *Blt = Out;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DrawImageId(const EFI_HII_IMAGE_PROTOCOL *This, EFI_HII_DRAW_FLAGS Flags,
                              EFI_HII_HANDLE PackageList, EFI_IMAGE_ID ImageId, EFI_IMAGE_OUTPUT **Blt, UINTN BltX,
                              UINTN BltY) {
  if (Blt == nullptr) return EFI_INVALID_PARAMETER;
  EFI_IMAGE_INPUT Image;
  EFI_STATUS Status = GetImage(This, PackageList, ImageId, &Image);
  if (EFI_ERROR(Status)) return Status;
  Status = DrawImage(This, Flags, &Image, Blt, BltX, BltY);
  // The decoded bitmap was made for this call only. DrawImage copies its pixels, so it is freed
  // whether or not the drawing succeeded.
  PoolFree(Image.Bitmap);
  return Status;
}

}  // namespace

EFI_HII_IMAGE_PROTOCOL gHiiImage = {NewImage, GetImage, SetImage, DrawImage, DrawImageId};

}  // namespace host::hii
