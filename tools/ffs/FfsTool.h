// x900ffs: builds one firmware file of a volume manifest as a stand-alone FFS
// file, the form in which a driver is handed to a board's firmware build.
//
//   x900ffs build MANIFEST --file GUID -o OUT.ffs [--depfile OUT.d]
//
// The file is encoded exactly as x900fv would place it in the volume (both
// checksums, the state of a valid file for the volume's erase polarity).
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "FvBuilder.h"

namespace fvtool {

// The FFS bytes of the manifest file named Guid; a ManifestError when the
// manifest is bad or has no such file.
Bytes BuildManifestFfs(const std::string &ManifestPath, const EFI_GUID &Guid, std::vector<std::string> *Inputs);

// Runs x900ffs with Args (without the program name): 0 done, 1 failed (the
// message on Err), 2 usage error.
int RunFfsTool(const std::vector<std::string> &Args, std::ostream &Err);

}  // namespace fvtool
