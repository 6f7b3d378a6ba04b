// The firmware's image-by-identifier protocol, simulated over image packages
// that the simulator gives (by default one empty package under the toolkit's
// image package GUID). Unknown packages and images give EFI_NOT_FOUND.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "SetupGuids.h"
#include "efi/Efi.h"
#include "efi/protocols/ImageById.h"

namespace host {

// The package the graphical setup opens for its images.
constexpr EFI_GUID kToolkitImagePackageGuid = TOOLKIT_IMAGE_PACKAGE_GUID;

struct ImageByIdImage {
  uint16_t Id = 0;
  // Group and index for GetGroupImage; an image without a group is found by id only.
  bool InGroup = false;
  uint64_t Group = 0;
  int64_t Index = 0;
  std::vector<uint8_t> Data;  // the image file (PNG, BMP, JPEG)
};

struct ImageByIdPackage {
  EFI_GUID Guid = kToolkitImagePackageGuid;
  std::vector<ImageByIdImage> Images;
};

// Installs the protocol on a new handle. Returns nullptr when one is already
// installed in this machine or the installation failed.
EFI_HANDLE InstallImageById(const std::vector<ImageByIdPackage> &Packages = {ImageByIdPackage()});

IMAGE_BY_ID_PROTOCOL *ImageById();  // null when none is installed here

// Adds an image to a package of the installed protocol (the package is made
// when it is new). False when no protocol is installed here.
bool AddImageByIdImage(const EFI_GUID &Package, const ImageByIdImage &Image);

// Open count of a package now (OpenPackage/PreparePackage minus ClosePackage).
int ImagePackageOpenCount(const EFI_GUID &Package);

// Reads a package from a folder of files named "<id>.png", "<id>.bmp",
// "<id>.jpg" or "<id>.jpeg" (decimal id 1-65535; names starting with "." are
// skipped). False with a message naming the file for any other name, a
// repeated id, an unreadable file or one above 16 MiB.
bool LoadImagePackageFolder(const std::string &Folder, const EFI_GUID &Guid, ImageByIdPackage *Out, std::string *Error);

}  // namespace host
