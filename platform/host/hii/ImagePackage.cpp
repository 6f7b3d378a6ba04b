#include "hii/ImagePackage.h"

#include "hii/PackageReader.h"

namespace host::hii {

namespace {

bool IsPaletteImage(uint8_t Type) { return Type >= EFI_HII_IIBT_IMAGE_1BIT && Type <= EFI_HII_IIBT_IMAGE_8BIT_TRANS; }

unsigned BitsPerPixel(uint8_t Type) {
  if (Type <= EFI_HII_IIBT_IMAGE_1BIT_TRANS) return 1;
  if (Type <= EFI_HII_IIBT_IMAGE_4BIT_TRANS) return 4;
  return 8;
}

// The byte size of the image block at Pos, or 0 when it runs past End.
size_t ImageBlockSize(const uint8_t *P, size_t Pos, size_t End) {
  size_t Left = End - Pos;
  uint8_t Type = P[Pos];
  auto Need = [&](size_t N) { return N <= Left ? N : 0; };
  if (IsPaletteImage(Type)) {
    if (Left < 6) return 0;
    size_t W = Read16(P + Pos + 2), H = Read16(P + Pos + 4);
    size_t Row = (W * BitsPerPixel(Type) + 7) / 8;
    return Need(6 + Row * H);
  }
  switch (Type) {
    case EFI_HII_IIBT_IMAGE_24BIT:
    case EFI_HII_IIBT_IMAGE_24BIT_TRANS: {
      if (Left < 5) return 0;
      size_t W = Read16(P + Pos + 1), H = Read16(P + Pos + 3);
      return Need(5 + 3 * W * H);
    }
    case EFI_HII_IIBT_IMAGE_JPEG:
    case EFI_HII_IIBT_IMAGE_PNG:
      if (Left < 5) return 0;
      return Need(5 + (size_t)Read32(P + Pos + 1));
    case EFI_HII_IIBT_DUPLICATE:
    case EFI_HII_IIBT_SKIP2: return Need(3);
    case EFI_HII_IIBT_SKIP1: return Need(2);
    case EFI_HII_IIBT_EXT1: return Left < 3 ? 0 : (P[Pos + 2] >= 3 ? Need(P[Pos + 2]) : 0);
    case EFI_HII_IIBT_EXT2: {
      if (Left < 4) return 0;
      size_t L = Read16(P + Pos + 2);
      return L >= 4 ? Need(L) : 0;
    }
    case EFI_HII_IIBT_EXT4: {
      if (Left < 6) return 0;
      size_t L = Read32(P + Pos + 2);
      return L >= 6 ? Need(L) : 0;
    }
    default: return 0;
  }
}

EFI_STATUS ReadPalettes(const uint8_t *P, size_t Length, size_t Offset, ImagePackage *Out) {
  if (Offset == 0) return EFI_SUCCESS;
  if (Offset < sizeof(EFI_HII_IMAGE_PACKAGE_HDR) || Length - Offset < 2) return EFI_INVALID_PARAMETER;
  size_t Pos = Offset + 2;
  for (uint16_t I = 0, Count = Read16(P + Offset); I < Count; I++) {
    if (Length - Pos < 2) return EFI_INVALID_PARAMETER;
    size_t Size = Read16(P + Pos);
    Pos += 2;
    if (Size > Length - Pos) return EFI_INVALID_PARAMETER;
    std::vector<EFI_HII_RGB_PIXEL> Colours(Size / 3);
    for (size_t K = 0; K < Colours.size(); K++) Colours[K] = {P[Pos + 3 * K], P[Pos + 3 * K + 1], P[Pos + 3 * K + 2]};
    Out->Palettes.push_back(std::move(Colours));
    Pos += Size;
  }
  return EFI_SUCCESS;
}

EFI_STATUS AssignIds(const uint8_t *Block, ImagePackage *Out, uint32_t *Next) {
  uint8_t Type = Block[0];
  if (Type == EFI_HII_IIBT_SKIP1 || Type == EFI_HII_IIBT_SKIP2) {
    *Next += Type == EFI_HII_IIBT_SKIP1 ? Block[1] : Read16(Block + 1);
    return *Next > 0x10000 ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
  }
  if (Type >= EFI_HII_IIBT_EXT1) return EFI_SUCCESS;  // extended blocks name no image
  if (*Next > 0xFFFF) return EFI_INVALID_PARAMETER;
  size_t Index = Out->Blocks.size();
  if (Type == EFI_HII_IIBT_DUPLICATE) {
    if (Out->Ids.count(Read16(Block + 1)) == 0) return EFI_INVALID_PARAMETER;  // only earlier images repeat
  } else if (IsPaletteImage(Type)) {
    if (Block[1] == 0 || Block[1] > Out->Palettes.size()) return EFI_INVALID_PARAMETER;
  }
  Out->Ids[(EFI_IMAGE_ID)*Next] = Index;
  (*Next)++;
  return EFI_SUCCESS;
}

void DecodePaletteImage(const ImageBlock &Block, const std::vector<EFI_HII_RGB_PIXEL> &Palette, DecodedImage *Out) {
  const uint8_t *P = Block.Bytes.data();
  unsigned Bits = BitsPerPixel(Block.Type);
  Out->Width = Read16(P + 2);
  Out->Height = Read16(P + 4);
  Out->Transparent = (Block.Type & 1) != 0;
  size_t Row = ((size_t)Out->Width * Bits + 7) / 8;
  Out->Pixels.assign((size_t)Out->Width * Out->Height, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{0, 0, 0, 0});
  for (size_t Y = 0; Y < Out->Height; Y++) {
    for (size_t X = 0; X < Out->Width; X++) {
      size_t Bit = X * Bits;
      uint8_t Byte = P[6 + Y * Row + Bit / 8];
      unsigned Index = (Byte >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
      if (Out->Transparent && Index == 0) continue;
      if (Index < Palette.size())
        Out->Pixels[Y * Out->Width + X] = {Palette[Index].b, Palette[Index].g, Palette[Index].r, 0};
    }
  }
}

}  // namespace

EFI_STATUS ReadImagePackage(const uint8_t *P, size_t Length, ImagePackage *Out) {
  *Out = ImagePackage();
  if (Length < sizeof(EFI_HII_IMAGE_PACKAGE_HDR) || HiiPackageType(P) != EFI_HII_PACKAGE_IMAGES)
    return EFI_INVALID_PARAMETER;
  size_t ImageOffset = Read32(P + 4), PaletteOffset = Read32(P + 8);
  if (ImageOffset > Length || PaletteOffset > Length) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = ReadPalettes(P, Length, PaletteOffset, Out);
  if (EFI_ERROR(Status) || ImageOffset == 0) return Status;
  if (ImageOffset < sizeof(EFI_HII_IMAGE_PACKAGE_HDR)) return EFI_INVALID_PARAMETER;
  uint32_t Next = 1;
  for (size_t Pos = ImageOffset;;) {
    if (Pos >= Length) return EFI_INVALID_PARAMETER;  // no end block
    if (P[Pos] == EFI_HII_IIBT_END) break;
    size_t Size = ImageBlockSize(P, Pos, Length);
    if (Size == 0) return EFI_INVALID_PARAMETER;
    Status = AssignIds(P + Pos, Out, &Next);
    if (EFI_ERROR(Status)) return Status;
    Out->Blocks.push_back({P[Pos], std::vector<uint8_t>(P + Pos, P + Pos + Size)});
    Pos += Size;
  }
  Out->LastId = Next - 1;
  return EFI_SUCCESS;
}

std::vector<uint8_t> WriteImagePackage(const ImagePackage &Package) {
  std::vector<uint8_t> Out(sizeof(EFI_HII_IMAGE_PACKAGE_HDR), 0);
  Write32(Out.data() + 4, (uint32_t)Out.size());
  for (const ImageBlock &B : Package.Blocks) Out.insert(Out.end(), B.Bytes.begin(), B.Bytes.end());
  Out.push_back(EFI_HII_IIBT_END);
  if (!Package.Palettes.empty()) {
    Write32(Out.data() + 8, (uint32_t)Out.size());
    uint8_t Count[2];
    Write16(Count, (uint16_t)Package.Palettes.size());
    Out.insert(Out.end(), Count, Count + 2);
    for (const auto &Palette : Package.Palettes) {
      uint8_t Size[2];
      Write16(Size, (uint16_t)(Palette.size() * 3));
      Out.insert(Out.end(), Size, Size + 2);
      for (const EFI_HII_RGB_PIXEL &C : Palette) Out.insert(Out.end(), {C.b, C.g, C.r});
    }
  }
  if (Out.size() > kMaxPackageLength) return {};
  Out[0] = (uint8_t)Out.size();
  Out[1] = (uint8_t)(Out.size() >> 8);
  Out[2] = (uint8_t)(Out.size() >> 16);
  Out[3] = EFI_HII_PACKAGE_IMAGES;
  return Out;
}

EFI_STATUS DecodeImage(const ImagePackage &Package, EFI_IMAGE_ID Id, DecodedImage *Out) {
  *Out = DecodedImage();
  auto It = Package.Ids.find(Id);
  if (It == Package.Ids.end()) return EFI_NOT_FOUND;
  const ImageBlock *Block = &Package.Blocks[It->second];
  // A duplicate names an earlier id, so the chain ends; the bound guards a model edited by hand.
  for (int Hops = 0; Block->Type == EFI_HII_IIBT_DUPLICATE; Hops++) {
    auto Of = Package.Ids.find(Read16(Block->Bytes.data() + 1));
    if (Of == Package.Ids.end() || Hops > 0xFFFF) return EFI_NOT_FOUND;
    Block = &Package.Blocks[Of->second];
  }
  if (IsPaletteImage(Block->Type)) {
    if (Block->Bytes[1] == 0 || Block->Bytes[1] > Package.Palettes.size()) return EFI_NOT_FOUND;
    DecodePaletteImage(*Block, Package.Palettes[Block->Bytes[1] - 1], Out);
    return EFI_SUCCESS;
  }
  if (Block->Type != EFI_HII_IIBT_IMAGE_24BIT && Block->Type != EFI_HII_IIBT_IMAGE_24BIT_TRANS)
    return EFI_UNSUPPORTED;
  const uint8_t *P = Block->Bytes.data();
  Out->Width = Read16(P + 1);
  Out->Height = Read16(P + 3);
  Out->Transparent = Block->Type == EFI_HII_IIBT_IMAGE_24BIT_TRANS;
  size_t Count = (size_t)Out->Width * Out->Height;
  Out->Pixels.resize(Count);
  for (size_t I = 0; I < Count; I++) Out->Pixels[I] = {P[5 + 3 * I], P[6 + 3 * I], P[7 + 3 * I], 0};
  return EFI_SUCCESS;
}

ImageBlock Encode24BitImage(const DecodedImage &Image) {
  ImageBlock B;
  B.Type = Image.Transparent ? EFI_HII_IIBT_IMAGE_24BIT_TRANS : EFI_HII_IIBT_IMAGE_24BIT;
  B.Bytes.resize(5 + 3 * Image.Pixels.size());
  B.Bytes[0] = B.Type;
  Write16(B.Bytes.data() + 1, Image.Width);
  Write16(B.Bytes.data() + 3, Image.Height);
  for (size_t I = 0; I < Image.Pixels.size(); I++) {
    B.Bytes[5 + 3 * I] = Image.Pixels[I].Blue;
    B.Bytes[6 + 3 * I] = Image.Pixels[I].Green;
    B.Bytes[7 + 3 * I] = Image.Pixels[I].Red;
  }
  return B;
}

}  // namespace host::hii
