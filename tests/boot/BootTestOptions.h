// Load options and variables for the boot tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
