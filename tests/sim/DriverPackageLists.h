// Package lists of other drivers, as an --hpk file gives them to x900sim.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IfrBuilder.h"
#include "PackageList.h"
#include "StringPackage.h"

namespace driverlists {

inline constexpr EFI_GUID kRaidFormset = {0x31F5B7C9, 0x0A2D, 0x4E6F, {0x81, 0x93, 0xA5, 0xB7, 0xC9, 0xDB, 0xED, 0xF1}};
inline constexpr EFI_GUID kRaidStore = {0x42A6C8DA, 0x1B3E, 0x4F70, {0x92, 0xA4, 0xB6, 0xC8, 0xDA, 0xEC, 0xFE, 0x02}};
inline constexpr EFI_GUID kRaidValues = {0x64C8EAFC, 0x3D50, 0x4192, {0xB4, 0xC6, 0xD8, 0xEA, 0xFC, 0x0E, 0x20, 0x24}};

// A vendor's RAID utility as a standard firmware build exports it: strings
// 1-9, a buffer store, a name/value store, two forms; ClassGuid decides
// whether setup takes it.
inline std::vector<uint8_t> RaidPackageList(const EFI_GUID &ClassGuid = EFI_HII_PLATFORM_SETUP_FORMSET_GUID) {
  using hiitool::IfrValue;
  hiitool::IfrBuilder B;
  B.FormSet(kRaidFormset, 1, 2, {ClassGuid});
  B.VarStore(kRaidStore, 1, 16, "RaidSetup");
  B.VarStoreNameValue(2, kRaidValues);
  B.Form(0x100, 3);
  B.OneOf({.Prompt = 4, .Help = 2, .Id = 0x101, .VarStore = 1, .VarOffset = 6}, EFI_IFR_NUMERIC_SIZE_1)
      .Option(5, EFI_IFR_OPTION_DEFAULT, IfrValue::U8(0))
      .Option(6, 0, IfrValue::U8(1))
      .End();
  B.Numeric({.Prompt = 7, .Help = 2, .Id = 0x102, .VarStore = 2, .VarOffset = 8}, EFI_IFR_NUMERIC_SIZE_2, 4, 256);
  B.Ref({.Prompt = 9, .Help = 2, .Id = 0x103}, 0x200);
  B.End();
  B.Form(0x200, 9);
  B.Checkbox({.Prompt = 9, .Help = 2, .Id = 0x201, .VarStore = 1, .VarOffset = 8}, EFI_IFR_CHECKBOX_DEFAULT);
  B.End();
  B.End();
  hiitool::StringMap Strings = {{1, u"RAID Utility"}, {2, u"Help"},  {3, u"RAID Arrays"},
                                {4, u"RAID Level"},   {5, u"RAID 0"}, {6, u"RAID 1"},
                                {7, u"Stripe Size"},  {8, u"StripeSize"}, {9, u"Array Members"}};
  return hiitool::BuildPackageList(kRaidFormset, {hiitool::BuildStringPackage("en-US", Strings), B.Package()});
}

inline constexpr EFI_GUID kNvmeFormset = {0x75D9FB0D, 0x4E61, 0x42A3, {0xC5, 0xD7, 0xE9, 0xFB, 0x0D, 0x1F, 0x31, 0x35}};
inline constexpr EFI_GUID kNvmeStore = {0x86EA0C1E, 0x5F72, 0x43B4, {0xD6, 0xE8, 0xFA, 0x0C, 0x1E, 0x20, 0x42, 0x46}};
inline constexpr EFI_GUID kLoginFormset = {0x97FB1D2F, 0x6083, 0x44C5, {0xE7, 0xF9, 0x0B, 0x1D, 0x2F, 0x31, 0x53, 0x57}};

// A second vendor's driver: one form of one question.
inline std::vector<uint8_t> NvmePackageList() {
  hiitool::IfrBuilder B;
  B.FormSet(kNvmeFormset, 1, 2);
  B.VarStore(kNvmeStore, 1, 8, "NvmeSetup");
  B.Form(0x300, 3);
  B.Checkbox({.Prompt = 4, .Help = 2, .Id = 0x301, .VarStore = 1, .VarOffset = 0}, EFI_IFR_CHECKBOX_DEFAULT);
  B.End();
  B.End();
  hiitool::StringMap Strings = {{1, u"NVMe Tool"}, {2, u"Help"}, {3, u"NVMe Namespaces"}, {4, u"Write Cache"}};
  return hiitool::BuildPackageList(kNvmeFormset, {hiitool::BuildStringPackage("en-US", Strings), B.Package()});
}

// A user-credential provider's formset: setup takes it, but its page is
// reached through the user manager, not through the list of drivers' pages.
inline std::vector<uint8_t> LoginPackageList() {
  hiitool::IfrBuilder B;
  B.FormSet(kLoginFormset, 1, 2, {EFI_HII_PLATFORM_SETUP_FORMSET_GUID, EFI_HII_USER_CREDENTIAL_FORMSET_GUID});
  B.Form(0x400, 3);
  B.Subtitle(3, 2);
  B.End();
  B.End();
  hiitool::StringMap Strings = {{1, u"Fingerprint Login"}, {2, u"Help"}, {3, u"Enrolled Fingers"}};
  return hiitool::BuildPackageList(kLoginFormset, {hiitool::BuildStringPackage("en-US", Strings), B.Package()});
}

inline std::string WriteFile(const std::filesystem::path &Dir, const std::string &Name,
                             const std::vector<uint8_t> &Bytes) {
  std::string Path = (Dir / Name).string();
  std::ofstream(Path, std::ios::binary).write((const char *)Bytes.data(), (std::streamsize)Bytes.size());
  return Path;
}

}  // namespace driverlists
