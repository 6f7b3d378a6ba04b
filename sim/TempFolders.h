// Folders a run makes in the temporary folder (its NVRAM copy, the board's
// drives), removed when the process ends.
#pragma once
#include <string>

namespace sim {

// A new folder named x900sim-PREFIX-XXXXXX (x900sim-XXXXXX for an empty
// prefix); empty when it cannot be made.
std::string MakeTempFolder(const std::string &Prefix);

// Removes every folder made so far; exit does it too, a death by a signal
// does not.
void RemoveTempFolders();

}  // namespace sim
