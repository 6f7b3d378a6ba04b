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

inline std::string WriteFile(const std::filesystem::path &Dir, const std::string &Name,
                             const std::vector<uint8_t> &Bytes) {
  std::string Path = (Dir / Name).string();
  std::ofstream(Path, std::ios::binary).write((const char *)Bytes.data(), (std::streamsize)Bytes.size());
  return Path;
}

}  // namespace driverlists
