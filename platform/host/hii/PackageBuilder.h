// Writers of HII packages and package lists: the string package encoder the
// database uses after a string changes, and builders for simulated drivers,
// tests and fuzz seeds.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "efi/Hii.h"
#include "hii/PackageReader.h"

namespace host::hii {

using Bytes = std::vector<uint8_t>;

// Encodes a string package: font blocks, then one UCS-2 block per string in id
// order with skip blocks over the gaps, and the end block. Empty when the
// package would not fit its 24-bit length.
Bytes WriteStringPackage(const StringPackage &Package);

// A string package of one language ("en-US", or "en-US;en-GB" with secondary
// languages) holding the given strings.
Bytes BuildStringPackage(const std::string &Language, const std::map<EFI_STRING_ID, std::u16string> &Strings,
                         EFI_STRING_ID LanguageName = 0);

// A forms package around the given IFR opcodes.
Bytes BuildFormsPackage(const Bytes &Ifr);

// A device path package holding a copy of the path (end node included).
Bytes BuildDevicePathPackage(const EFI_DEVICE_PATH_PROTOCOL *Path);

// A GUID package: the GUID, then the data.
Bytes BuildGuidPackage(const EFI_GUID &Guid, const Bytes &Data);

// A simple font package of narrow glyphs (8 x 19) and wide glyphs (16 x 19).
Bytes BuildSimpleFontPackage(const std::vector<EFI_NARROW_GLYPH> &Narrow, const std::vector<EFI_WIDE_GLYPH> &Wide);

// Any package: the header of the type, then the body.
Bytes BuildPackage(uint8_t Type, const Bytes &Body);

// A package list: the header, the packages in order, the end package.
Bytes BuildPackageList(const EFI_GUID &Guid, const std::vector<Bytes> &Packages);

}  // namespace host::hii
