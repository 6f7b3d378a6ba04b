// Load options and variables for the boot tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Images.h"
#include "core/Machine.h"
#include "efi/Efi.h"

inline void Put16(std::vector<uint8_t> &B, uint16_t V) {
  B.push_back(V & 0xFF);
  B.push_back(V >> 8);
}
inline void Put32(std::vector<uint8_t> &B, uint32_t V) {
  for (int I = 0; I < 4; I++) B.push_back((V >> (8 * I)) & 0xFF);
}

// A path of one file-path node of File, then an end node.
inline std::vector<uint8_t> FilePath(const std::u16string &File) {
  std::vector<uint8_t> Path = {MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP};
  Put16(Path, (uint16_t)(4 + (File.size() + 1) * 2));
  for (char16_t C : File) Put16(Path, C);
  Put16(Path, 0);
  Path.insert(Path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return Path;
}

inline std::vector<uint8_t> LoadOptionOf(uint32_t Attributes, const std::u16string &Desc,
                                         const std::vector<uint8_t> &Path, const std::vector<uint8_t> &Optional = {}) {
  std::vector<uint8_t> B;
  Put32(B, Attributes);
  Put16(B, (uint16_t)Path.size());
  for (char16_t C : Desc) Put16(B, C);
  Put16(B, 0);
  B.insert(B.end(), Path.begin(), Path.end());
  B.insert(B.end(), Optional.begin(), Optional.end());
  return B;
}

// Boot option Number (an active Boot#### of the description Desc) of a
// simulated application at the file \Name.efi that runs Entry and is unloaded
// when it returns, as an OS loader that comes back is. False when the option
// could not be placed.
inline bool AddApplicationOption(uint16_t Number, const std::string &Name, host::ImageEntry Entry,
                                 const std::u16string &Desc = u"Application") {
  host::ImageOptions Opts;
  Opts.Kind = host::ImageKind::Application;
  host::RegisterSimulatedImage(Name, std::move(Entry), Opts);
  std::vector<uint8_t> Path = FilePath(u"\\" + std::u16string(Name.begin(), Name.end()) + u".efi");
  if (!host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), Name)) return false;
  std::u16string Var = u"Boot";
  for (int Shift = 12; Shift >= 0; Shift -= 4) Var += u"0123456789ABCDEF"[(Number >> Shift) & 0xF];
  std::vector<uint8_t> Option = LoadOptionOf(1, Desc, Path);  // active
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  return host::Current().RuntimeServices()->SetVariable((CHAR16 *)Var.c_str(), &Global,
                                                        EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                                            EFI_VARIABLE_RUNTIME_ACCESS,
                                                        Option.size(), Option.data()) == EFI_SUCCESS;
}
