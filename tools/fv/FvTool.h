// The x900fv command line and its listing of volumes.
//
//   x900fv build MANIFEST -o OUT.fv [--depfile OUT.d]
//   x900fv list IMAGE
#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace fvtool {

// One line for the volume, one per file, one per section (indented two spaces
// per level of nesting). False with *Error for an image the firmware would refuse.
bool ListVolume(const uint8_t *Data, size_t Size, std::string *Out, std::string *Error);

// Runs x900fv with Args (without the program name); returns the exit status:
// 0 done, 1 failed (the message on Err), 2 usage error.
int RunFvTool(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);

}  // namespace fvtool
