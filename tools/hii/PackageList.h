// HII packages and package lists as the build tools write them.
#pragma once
#include <vector>

#include "HiiBytes.h"

namespace hiitool {

// Packages are at most 24 bits long, header included.
constexpr size_t kMaxPackageLength = 0xFFFFFF;

// A package of the given type: the 4-byte header, then Body. Throws Error when
// the package would not fit its 24-bit length.
Bytes BuildPackage(uint8_t Type, const Bytes &Body);

// A forms package around IFR opcodes.
Bytes BuildFormsPackage(const Bytes &Ifr);

// A package list: the 20-byte header, the packages in order, the end package.
// Every package must already carry its own header with its true length.
Bytes BuildPackageList(const EFI_GUID &Guid, const std::vector<Bytes> &Packages);

}  // namespace hiitool
