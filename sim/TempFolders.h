// Folders a run makes in the temporary folder (its NVRAM copy, the board's
// drives), removed when the process ends.
#pragma once
#include <string>

namespace sim {

// A new folder named x900sim-PREFIX-XXXXXX (x900sim-XXXXXX for an empty
// prefix); empty when it cannot be made.
std::string MakeTempFolder(const std::string &Prefix);

}  // namespace sim
