// Text dumps: the text console's grid as UTF-8, one line per row.
#pragma once
#include <string>

namespace sim {

// The dump: every row of the grid as a line. With attributes, a line
// "--- attributes ---" follows and then one line per row with two hex digits
// per cell.
std::string TextDumpText(bool WithAttributes = false);

// Writes TextDumpText to a file; false with a message when it cannot be written.
bool WriteTextDump(const std::string &Path, std::string *Error, bool WithAttributes = false);

}  // namespace sim
