// The state of the simulated HII services, shared by the database, string,
// font, image and routing modules. Package lists are kept as their packages'
// bytes; string and image packages also in decoded form, re-encoded when
// exported after a change.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "efi/protocols/HiiConfigRouting.h"
#include "efi/protocols/HiiDatabase.h"
#include "efi/protocols/HiiFont.h"
#include "efi/protocols/HiiImage.h"
#include "efi/protocols/HiiString.h"
#include "hii/ImagePackage.h"
#include "hii/PackageReader.h"

namespace host::hii {

struct HiiPackage {
  uint8_t Type = 0;
  std::vector<uint8_t> Bytes;              // the whole package, re-encoded after every change
  std::unique_ptr<StringPackage> Strings;  // string packages
  std::unique_ptr<ImagePackage> Images;    // image packages

  EFI_GUID Guid() const;  // of a GUID package
};

struct HiiPackageList {
  uint64_t Serial = 0;
  EFI_HII_HANDLE Handle = nullptr;
  EFI_HANDLE DriverHandle = nullptr;
  EFI_GUID Guid{};
  std::vector<std::unique_ptr<HiiPackage>> Packages;  // in list order, no end package
  bool Removing = false;  // its removal notifications are running

  size_t ExportSize() const;
};

struct HiiNotifyRecord {
  uint64_t Serial = 0;
  EFI_HANDLE Handle = nullptr;
  uint8_t PackageType = 0;
  EFI_GUID PackageGuid{};
  EFI_HII_DATABASE_NOTIFY Function = nullptr;
  EFI_HII_DATABASE_NOTIFY_TYPE Types = 0;
};

struct HiiState {
  // Keyed by handle value, which grows with every list, so the map's order is
  // the order in which the lists were added.
  std::map<uintptr_t, std::unique_ptr<HiiPackageList>> Lists;
  std::vector<HiiNotifyRecord> Notifies;
  uint64_t NextListSerial = 1;
  uint64_t NextNotifySerial = 1;
  EFI_GUID CurrentKeyboardLayout{};
  bool HaveKeyboardLayout = false;
  EFI_HANDLE ServicesHandle = nullptr;
};

// The state of the current machine's HII services; created on first use.
HiiState &Hii();
// Drops every package list and registration (a new machine's start).
void ResetHii();
// Counts the resets, so objects can tell whether their handles are still current.
uint64_t HiiGeneration();

// The list behind a handle, or null for a handle the database does not know.
HiiPackageList *FindList(EFI_HII_HANDLE Handle);
std::string HandleLabel(EFI_HII_HANDLE Handle);
EFI_HII_HANDLE MakeListHandle(uint64_t Serial);

// Pool helpers for what the services hand to their callers.
void *PoolAlloc(size_t Size);
CHAR16 *PoolString(const std::u16string &Text);
void PoolFree(void *Buffer);

// The protocol instances.
extern EFI_HII_DATABASE_PROTOCOL gHiiDatabase;
extern EFI_HII_STRING_PROTOCOL gHiiString;
extern EFI_HII_FONT_PROTOCOL gHiiFont;
extern EFI_HII_IMAGE_PROTOCOL gHiiImage;
extern EFI_HII_CONFIG_ROUTING_PROTOCOL gHiiConfigRouting;

// Copies of the packages of a list, for notifications that must not see the
// list change under them.
struct PackageSnapshot {
  uint8_t Type;
  EFI_GUID Guid;
  std::vector<uint8_t> Bytes;
};

// Runs the functions registered for Type on each package; a function
// unregistered by an earlier one is skipped, one registered meanwhile waits for
// the next event.
void FirePackageNotify(EFI_HII_DATABASE_NOTIFY_TYPE Type, EFI_HII_HANDLE Handle,
                       const std::vector<PackageSnapshot> &Packages);

// Builds a package record from checked bytes.
std::unique_ptr<HiiPackage> MakePackage(const uint8_t *Bytes, size_t Length);

}  // namespace host::hii
