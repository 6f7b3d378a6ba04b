// The x900strings command line.
//
//   x900strings build SOURCE -o OUT.hpk --guid GUID [--header OUT.h] [--namespace NS] [--require LANG]...
//
// Writes the package list of SOURCE's string packages (one per #language) to
// OUT.hpk and, with --header, a C++ header of the string ids. --require makes
// a string without a text in LANG an error.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "HiiBytes.h"

namespace hiitool {

// Runs x900strings with Args (without the program name); returns the exit
// status: 0 done, 1 failed (the message on Err), 2 usage error.
int RunStringTool(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);

// Writes Data to Path through a temporary file renamed over it; throws Error.
void WriteFileAtomically(const std::string &Path, const std::string &Data);

}  // namespace hiitool
