// The text manifest that describes one firmware volume.
//
//   # comment
//   fv name=2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5 block=4096 [size=N] [polarity=1]
//   file guid=GUID type=DRIVER [checksum=yes] [fixed=yes] [content=PATH]
//     section ui text="X900Setup"
//     section version text="1.0" [build=N]
//     section pe32 image=NAME | file=PATH
//     section raw | dxe-depex  file=PATH | text="..." | hex="00 11 22"
//     section freeform subtype=GUID  file=PATH | text="..." | hex="..."
//     section fv file=PATH
//     section guid-defined guid=GUID [attributes=N]    (encapsulation, closed by "end")
//     section compression                              (not compressed; closed by "end")
//     end
//
// One fv line comes first; each file line starts a new file whose sections
// follow. A file with content= holds those bytes as they are and no sections.
// Numbers are decimal or 0x-hex; values with spaces are quoted ("\"" and "\\"
// escape). Paths are relative to the manifest's folder.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "FvBuilder.h"

namespace fvtool {

// The message names the manifest and line: "board-fv.txt:12: unknown section kind 'rwa'".
struct ManifestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses manifest text. Name is used in messages; file= and content= paths are
// taken relative to BaseDir. Inputs, when given, receives every file read.
VolumeSpec ParseManifest(const std::string &Text, const std::string &Name, const std::string &BaseDir,
                         std::vector<std::string> *Inputs = nullptr);

// Reads and parses the manifest at Path.
VolumeSpec LoadManifest(const std::string &Path, std::vector<std::string> *Inputs = nullptr);

// Parses and builds the volume. A volume that cannot be built (contents larger
// than size=, a section past 4 GiB) is a ManifestError naming the fv line.
Bytes BuildManifest(const std::string &Text, const std::string &Name, const std::string &BaseDir,
                    std::vector<std::string> *Inputs = nullptr);
Bytes BuildManifestFile(const std::string &Path, std::vector<std::string> *Inputs = nullptr);

}  // namespace fvtool
