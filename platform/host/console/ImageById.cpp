#include "console/ImageById.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

struct Package {
  std::vector<ImageByIdImage> Images;
  int OpenCount = 0;
};

struct ImageByIdState {
  Machine *Owner = nullptr;
  EFI_HANDLE Handle = nullptr;
  IMAGE_BY_ID_PROTOCOL Protocol{};
  std::map<std::string, Package> Packages;  // by GUID text
};

std::unique_ptr<ImageByIdState> gImages;

EFI_BOOT_SERVICES &Bs() { return *Current().BootServices(); }

ImageByIdState *Live() {
  if (!gImages || gImages->Owner != &Current() || gImages->Handle == nullptr) return nullptr;
  EFI_GUID Guid = IMAGE_BY_ID_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  if (EFI_ERROR(Bs().HandleProtocol(gImages->Handle, &Guid, &Interface)) || Interface != &gImages->Protocol)
    return nullptr;
  return gImages.get();
}

Package *FindPackage(IMAGE_BY_ID_PROTOCOL *This, const EFI_GUID *Guid) {
  if (!gImages || This != &gImages->Protocol || Guid == nullptr) return nullptr;
  auto It = gImages->Packages.find(GuidToText(*Guid));
  return It == gImages->Packages.end() ? nullptr : &It->second;
}

EFI_STATUS Hand(ImageByIdImage &Image, VOID **Data, UINTN *Size) {
  *Data = Image.Data.data();
  *Size = Image.Data.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OpenPackage(IMAGE_BY_ID_PROTOCOL *This, EFI_GUID *Guid) {
  Package *P = FindPackage(This, Guid);
  if (P == nullptr) return This == nullptr || Guid == nullptr ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
  P->OpenCount++;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ClosePackage(IMAGE_BY_ID_PROTOCOL *This, EFI_GUID *Guid) {
  Package *P = FindPackage(This, Guid);
  if (P == nullptr) return This == nullptr || Guid == nullptr ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
  if (P->OpenCount == 0) return EFI_NOT_STARTED;
  P->OpenCount--;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetImage(IMAGE_BY_ID_PROTOCOL *This, EFI_GUID *Guid, UINT16 ImageId, VOID **Data, UINTN *Size) {
  if (Data == nullptr || Size == nullptr) return EFI_INVALID_PARAMETER;
  *Data = nullptr;
  *Size = 0;
  Package *P = FindPackage(This, Guid);
  if (P == nullptr) return EFI_NOT_FOUND;
  for (ImageByIdImage &Image : P->Images)
    if (!Image.InGroup && Image.Id == ImageId) return Hand(Image, Data, Size);
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI GetGroupImage(IMAGE_BY_ID_PROTOCOL *This, EFI_GUID *Guid, UINT16 ImageId, UINTN Group, INTN Index,
                                VOID **Data, UINTN *Size) {
  if (Data == nullptr || Size == nullptr) return EFI_INVALID_PARAMETER;
  *Data = nullptr;
  *Size = 0;
  Package *P = FindPackage(This, Guid);
  if (P == nullptr) return EFI_NOT_FOUND;
  for (ImageByIdImage &Image : P->Images)
    if (Image.InGroup && Image.Group == Group && Image.Index == Index) return Hand(Image, Data, Size);
  return GetImage(This, Guid, ImageId, Data, Size);
}

EFI_STATUS EFIAPI Nothing(IMAGE_BY_ID_PROTOCOL *) { return EFI_SUCCESS; }

// "<decimal id>.<png|bmp|jpg|jpeg>", id 1-65535.
bool ParseImageFileName(const std::string &Name, uint16_t *Id) {
  size_t Dot = Name.find('.');
  if (Dot == 0 || Dot == std::string::npos || Dot > 5) return false;
  std::string Ext = Name.substr(Dot + 1);
  std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return (char)std::tolower(C); });
  if (Ext != "png" && Ext != "bmp" && Ext != "jpg" && Ext != "jpeg") return false;
  uint32_t Value = 0;
  for (size_t I = 0; I < Dot; I++) {
    if (Name[I] < '0' || Name[I] > '9') return false;
    Value = Value * 10 + (uint32_t)(Name[I] - '0');
  }
  if (Value == 0 || Value > 0xFFFF) return false;
  *Id = (uint16_t)Value;
  return true;
}

}  // namespace

EFI_HANDLE InstallImageById(const std::vector<ImageByIdPackage> &Packages) {
  if (Live() != nullptr) return nullptr;
  auto S = std::make_unique<ImageByIdState>();
  S->Owner = &Current();
  for (const ImageByIdPackage &P : Packages) {
    Package &Into = S->Packages[GuidToText(P.Guid)];
    Into.Images.insert(Into.Images.end(), P.Images.begin(), P.Images.end());
  }
  IMAGE_BY_ID_PROTOCOL &Pr = S->Protocol;
  Pr.OpenPackage = OpenPackage;
  for (IMAGE_BY_ID_NO_ARGS &R : Pr.Reserved) R = Nothing;
  Pr.PreparePackage = OpenPackage;
  Pr.GetImage = GetImage;
  Pr.ClosePackage = ClosePackage;
  Pr.GetGroupImage = GetGroupImage;
  gImages = std::move(S);

  RegisterGuidName(IMAGE_BY_ID_PROTOCOL_GUID, "ImageById");
  EFI_GUID Guid = IMAGE_BY_ID_PROTOCOL_GUID;
  if (EFI_ERROR(Bs().InstallMultipleProtocolInterfaces(&gImages->Handle, &Guid, &gImages->Protocol, nullptr))) {
    gImages.reset();
    return nullptr;
  }
  return gImages->Handle;
}

IMAGE_BY_ID_PROTOCOL *ImageById() { return Live() ? &gImages->Protocol : nullptr; }

bool AddImageByIdImage(const EFI_GUID &Package, const ImageByIdImage &Image) {
  ImageByIdState *S = Live();
  if (S == nullptr) return false;
  S->Packages[GuidToText(Package)].Images.push_back(Image);
  return true;
}

int ImagePackageOpenCount(const EFI_GUID &Guid) {
  if (Live() == nullptr) return 0;
  auto It = gImages->Packages.find(GuidToText(Guid));
  return It == gImages->Packages.end() ? 0 : It->second.OpenCount;
}

bool LoadImagePackageFolder(const std::string &Folder, const EFI_GUID &Guid, ImageByIdPackage *Out, std::string *Error) {
  namespace fs = std::filesystem;
  constexpr uintmax_t kMaxFile = 16u << 20;
  std::error_code Ec;
  fs::directory_iterator It(Folder, Ec);
  if (Ec) {
    *Error = "cannot read image folder " + Folder + ": " + Ec.message();
    return false;
  }
  ImageByIdPackage Result;
  Result.Guid = Guid;
  for (; It != fs::directory_iterator(); It.increment(Ec)) {
    if (Ec) break;
    std::string Name = It->path().filename().string();
    if (Name.empty() || Name[0] == '.') continue;
    uint16_t Id = 0;
    if (!ParseImageFileName(Name, &Id)) {
      *Error = It->path().string() + ": not an image file name (<id>.png, .bmp, .jpg or .jpeg, id 1-65535)";
      return false;
    }
    for (const ImageByIdImage &Seen : Result.Images)
      if (Seen.Id == Id) {
        *Error = It->path().string() + ": image id " + std::to_string(Id) + " given twice";
        return false;
      }
    uintmax_t Size = fs::file_size(It->path(), Ec);
    if (Ec || Size > kMaxFile) {
      *Error = It->path().string() + (Ec ? ": cannot read its size" : ": larger than 16 MiB");
      return false;
    }
    std::ifstream In(It->path(), std::ios::binary);
    ImageByIdImage Image;
    Image.Id = Id;
    Image.Data.resize((size_t)Size);
    if (!In.read((char *)Image.Data.data(), (std::streamsize)Size)) {
      *Error = It->path().string() + ": cannot read the file";
      return false;
    }
    Result.Images.push_back(std::move(Image));
  }
  if (Ec) {
    *Error = "cannot read image folder " + Folder + ": " + Ec.message();
    return false;
  }
  std::sort(Result.Images.begin(), Result.Images.end(),
            [](const ImageByIdImage &A, const ImageByIdImage &B) { return A.Id < B.Id; });
  *Out = std::move(Result);
  return true;
}

}  // namespace host
