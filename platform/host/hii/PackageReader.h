// Bounds-checked readers of HII package lists and packages.
//
// Package lists come from other drivers and from files, so every length is
// checked against the bytes really there before anything is read, and values
// are copied out byte by byte (packages are not aligned). A malformed list or
// package gives EFI_INVALID_PARAMETER; string blocks in a compression this
// firmware does not decode give EFI_UNSUPPORTED.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "efi/Hii.h"

namespace host::hii {

inline uint16_t Read16(const uint8_t *P) { return (uint16_t)(P[0] | (P[1] << 8)); }
inline uint32_t Read32(const uint8_t *P) {
  return (uint32_t)P[0] | ((uint32_t)P[1] << 8) | ((uint32_t)P[2] << 16) | ((uint32_t)P[3] << 24);
}
inline void Write16(uint8_t *P, uint16_t V) {
  P[0] = (uint8_t)V;
  P[1] = (uint8_t)(V >> 8);
}
inline void Write32(uint8_t *P, uint32_t V) {
  for (int I = 0; I < 4; I++) P[I] = (uint8_t)(V >> (8 * I));
}
EFI_GUID ReadGuid(const uint8_t *P);

// Packages are at most 24 bits long.
constexpr size_t kMaxPackageLength = 0xFFFFFF;

// One package inside a list: its type and where its bytes are.
struct PackageSpan {
  uint8_t Type = 0;
  size_t Offset = 0;  // from the start of the package list
  size_t Length = 0;  // header included
};

struct PackageListInfo {
  EFI_GUID Guid{};
  size_t Length = 0;                  // the header's PackageLength
  std::vector<PackageSpan> Packages;  // in list order, the end package left out
};

// Checks a whole package list of Size bytes: its header, the framing of every
// package, and each package's own format. Size may exceed the header's length;
// the bytes past it are not looked at.
EFI_STATUS ReadPackageList(const uint8_t *Data, size_t Size, PackageListInfo *Out);

// Checks one package (header included) of the given type.
EFI_STATUS ValidatePackage(const uint8_t *Package, size_t Length);

// A string package in decoded form.
struct StringEntry {
  std::u16string Text;
  uint8_t FontId = 0;
  bool HasFont = false;  // written with a *_FONT block
};

struct StringFont {
  uint16_t Size = 0;
  uint32_t Style = 0;
  std::u16string Name;
};

struct StringPackage {
  std::string Language;  // the whole Language field, e.g. "en-US" or "en-US;en-GB"
  EFI_STRING_ID LanguageName = 0;
  CHAR16 LanguageWindow[16] = {};
  std::map<EFI_STRING_ID, StringEntry> Strings;
  std::map<uint8_t, StringFont> Fonts;
  // The highest id the blocks gave or stepped over (0 for an empty package).
  uint32_t LastId = 0;

  std::string Primary() const;    // the first language of Language
  std::string Secondary() const;  // the others, still ';'-separated ("" when none)
  bool Serves(const std::string &Code) const;  // primary or secondary, any case
};

EFI_STATUS ReadStringPackage(const uint8_t *Package, size_t Length, StringPackage *Out);

// A forms package holds whole IFR opcodes of at least two bytes each.
EFI_STATUS ValidateFormsPackage(const uint8_t *Package, size_t Length);

// A device path package holds one device path whose end node closes it.
EFI_STATUS ValidateDevicePathPackage(const uint8_t *Package, size_t Length);

// Case-insensitive comparison of RFC 4646 codes.
bool SameLanguage(const std::string &A, const std::string &B);

}  // namespace host::hii
