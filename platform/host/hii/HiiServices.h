// The simulated HII services of the firmware: HII Database, String, Font,
// Image and Config Routing, and the loading of exported package-list files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/HiiConfigRouting.h"
#include "efi/protocols/HiiDatabase.h"
#include "efi/protocols/HiiFont.h"
#include "efi/protocols/HiiImage.h"
#include "efi/protocols/HiiString.h"

namespace host {

// Starts the HII services of the current machine with an empty database and
// installs the five protocols on one new handle. Call once per machine, after
// the machine is built. Returns InstallMultipleProtocolInterfaces' status.
EFI_STATUS InstallHiiServices();

// The protocol instances, for host code that has no need to locate them.
EFI_HII_DATABASE_PROTOCOL *HiiDatabase();
EFI_HII_STRING_PROTOCOL *HiiString();
EFI_HII_FONT_PROTOCOL *HiiFont();
EFI_HII_IMAGE_PROTOCOL *HiiImage();
EFI_HII_CONFIG_ROUTING_PROTOCOL *HiiConfigRouting();

// Reads a file holding one exported package list (EFI_HII_PACKAGE_LIST_HEADER
// and its packages), checks it and adds it as a further simulated driver with
// a handle and device path of its own; its variable stores start zeroed and
// live in memory. Device path packages in the file are replaced by the new
// driver's. Returns EFI_NOT_FOUND for a missing file, EFI_INVALID_PARAMETER
// for a malformed one (Error, when given, says why), or NewPackageList's status.
EFI_STATUS LoadPackageListFile(const std::string &Path, EFI_HII_HANDLE *Handle = nullptr,
                               std::string *Error = nullptr);

// Removes every driver LoadPackageListFile added.
void UnloadPackageListFiles();

// Installs the HII Package List protocol on a loaded image's handle with a
// pool copy of the image's package list, as the image loader does for an image
// with HII resources.
EFI_STATUS InstallImagePackageList(EFI_HANDLE ImageHandle, const std::vector<uint8_t> &PackageList);

// The system font's glyph source: by default the unifont hex file of the host,
// else a small built-in ASCII set. Tests point it elsewhere; "" restores the
// default. The file is read once per path.
void SetSystemFontFile(const std::string &Path);

}  // namespace host
