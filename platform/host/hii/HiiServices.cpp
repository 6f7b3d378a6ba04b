// Start-up of the HII services and their public entry points.
#include "hii/HiiServices.h"

#include <cstring>

#include "core/Machine.h"
#include "core/Pool.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/HiiPackageList.h"
#include "hii/HiiState.h"
#include "hii/PackageReader.h"

namespace host {

namespace {
EFI_GUID gDatabaseGuid = EFI_HII_DATABASE_PROTOCOL_GUID;
EFI_GUID gStringGuid = EFI_HII_STRING_PROTOCOL_GUID;
EFI_GUID gFontGuid = EFI_HII_FONT_PROTOCOL_GUID;
EFI_GUID gImageGuid = EFI_HII_IMAGE_PROTOCOL_GUID;
EFI_GUID gRoutingGuid = EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID;
EFI_GUID gPackageListGuid = EFI_HII_PACKAGE_LIST_PROTOCOL_GUID;
}  // namespace

// Clears the earlier HII state first, then puts the five protocols on one handle. The package list
// GUID only gets a name here; InstallImagePackageList installs that protocol on image handles.
EFI_STATUS InstallHiiServices() {
  hii::ResetHii();
  UnloadPackageListFiles();
  RegisterGuidName(gDatabaseGuid, "HiiDatabase");
  RegisterGuidName(gStringGuid, "HiiString");
  RegisterGuidName(gFontGuid, "HiiFont");
  RegisterGuidName(gImageGuid, "HiiImage");
  RegisterGuidName(gRoutingGuid, "HiiConfigRouting");
  RegisterGuidName(gPackageListGuid, "HiiPackageList");
  // A null handle asks the boot services to create a new one. The null at the end of the argument
  // list below closes the GUID and interface pairs.
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status = Current().BootServices()->InstallMultipleProtocolInterfaces(
      &Handle, &gDatabaseGuid, &hii::gHiiDatabase, &gStringGuid, &hii::gHiiString, &gFontGuid, &hii::gHiiFont,
      &gImageGuid, &hii::gHiiImage, &gRoutingGuid, &hii::gHiiConfigRouting, nullptr);
  // Stored after the reset at the top, so it belongs to the fresh state.
  hii::Hii().ServicesHandle = Handle;
  TraceLine("hii", "services status=0x%llx", (unsigned long long)Status);
  return Status;
}

// These return the addresses of the same static objects that are installed above, so a direct call
// and a lookup by GUID reach the same protocol.
EFI_HII_DATABASE_PROTOCOL *HiiDatabase() { return &hii::gHiiDatabase; }
EFI_HII_STRING_PROTOCOL *HiiString() { return &hii::gHiiString; }
EFI_HII_FONT_PROTOCOL *HiiFont() { return &hii::gHiiFont; }
EFI_HII_IMAGE_PROTOCOL *HiiImage() { return &hii::gHiiImage; }
EFI_HII_CONFIG_ROUTING_PROTOCOL *HiiConfigRouting() { return &hii::gHiiConfigRouting; }

// The list is read first, and its own length, not the size of the vector, decides how much is
// copied; bytes after the list are left out. The interface installed on the image handle is the
// copy itself, so the caller may drop its vector afterwards.
EFI_STATUS InstallImagePackageList(EFI_HANDLE ImageHandle, const std::vector<uint8_t> &PackageList) {
  hii::PackageListInfo Info;
  EFI_STATUS Status = hii::ReadPackageList(PackageList.data(), PackageList.size(), &Info);
  if (EFI_ERROR(Status)) return Status;
  // The image owns its resources for as long as it is loaded; the copy is never freed.
  ScopedPoolTag Tag("hii-image-resources");
  void *Copy = hii::PoolAlloc(Info.Length);
  if (Copy == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memcpy(Copy, PackageList.data(), Info.Length);
  return Current().BootServices()->InstallProtocolInterface(&ImageHandle, &gPackageListGuid, EFI_NATIVE_INTERFACE, Copy);
}

}  // namespace host
