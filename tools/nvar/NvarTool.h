// The x900nvar command line.
//
//   x900nvar build IN -o OUT [--depfile OUT.d] [--nvram FILE --name NAME [--attributes 0x3|0x7]]
//
// Builds the store image that IN describes (NvarSource.h) into OUT. With
// --nvram it also writes the image as an NVRAM-file entry (docs/nvram-format.md)
// of the variable NAME under the defaults-store GUID, ready to go into a
// board's NVRAM file.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "NvarStore.h"

namespace nvartool {

// Runs x900nvar with Args (without the program name); returns the exit
// status: 0 done, 1 failed (the message on Err), 2 usage error.
int RunNvarTool(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err);

// The NVRAM-file lines of one variable: "GUID NAME ATTRIBUTES", then the data
// in indented lines of 32 bytes of upper-case hex.
std::string NvramEntry(const EFI_GUID &Guid, const std::u16string &Name, uint32_t Attributes, const Bytes &Data);

}  // namespace nvartool
