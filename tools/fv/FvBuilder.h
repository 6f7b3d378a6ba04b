// Builds PI firmware volumes: sections, FFS files and the volume around them.
//
// Every function returns finished bytes, so callers compose them: sections are
// joined into a file's data, files into a volume. Inputs that cannot be encoded
// (a section past 4 GiB, an unknown attribute, two files of one name) throw
// FvBuildError.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "efi/FirmwareVolume.h"

namespace fvtool {

using Bytes = std::vector<uint8_t>;

struct FvBuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A leaf section: the common header (the large form with its 32-bit size when
// the section would reach 0xFFFFFF bytes) followed by Data.
Bytes LeafSection(EFI_SECTION_TYPE Type, const Bytes &Data);
Bytes RawSection(const Bytes &Data);
Bytes Pe32Section(const Bytes &Image);
// The data begins with the 16-byte subtype GUID.
Bytes FreeformSection(const EFI_GUID &SubType, const Bytes &Data);
// A NUL-terminated UTF-16 name.
Bytes UiSection(const std::u16string &Name);
// The build number, then a NUL-terminated UTF-16 version string.
Bytes VersionSection(uint16_t BuildNumber, const std::u16string &Version);
Bytes FvImageSection(const Bytes &Volume);
// Encapsulations: Children is a section stream (see JoinSections).
Bytes GuidDefinedSection(const EFI_GUID &Definition, uint16_t Attributes, const Bytes &Children);
Bytes CompressionSection(const Bytes &Children);  // EFI_NOT_COMPRESSED

// Concatenates sections, each starting 4-byte aligned from the stream start.
Bytes JoinSections(const std::vector<Bytes> &Sections);

// The bytes a simulated PE32 image holds: "X900SIM-IMAGE:" + Name + NUL.
Bytes SimulatedImage(const std::string &Name);

struct FileSpec {
  EFI_GUID Name{};
  EFI_FV_FILETYPE Type = EFI_FV_FILETYPE_RAW;
  // FFS_ATTRIB_FIXED and FFS_ATTRIB_CHECKSUM (a real data checksum instead of
  // 0xAA); the large-file bit is chosen from the size.
  EFI_FFS_FILE_ATTRIBUTES Attributes = 0;
  Bytes Data;  // a section stream, or raw contents for raw and pad files
};

// A complete FFS file with both checksums and the state of a valid file for
// the given erase polarity; the large header when the file passes 0xFFFFFF bytes.
Bytes BuildFile(const FileSpec &File, bool ErasePolarity);

struct VolumeSpec {
  std::optional<EFI_GUID> Name;  // written in an extended header when set
  uint32_t BlockSize = 4096;
  bool ErasePolarity = true;
  // The length of the volume; 0 rounds the contents up to whole blocks.
  uint64_t Size = 0;
  std::vector<FileSpec> Files;
};

// The volume attributes the builder writes: readable, memory-mapped, locked,
// 8-byte aligned, and the erase polarity.
EFI_FVB_ATTRIBUTES_2 VolumeAttributes(bool ErasePolarity);

// The whole volume: header with block map and checksum, the optional extended
// header, files at 8-byte alignment, erased bytes after them. The file system
// is FFS2, or FFS3 when a file needs the large header.
Bytes BuildVolume(const VolumeSpec &Volume);

}  // namespace fvtool
