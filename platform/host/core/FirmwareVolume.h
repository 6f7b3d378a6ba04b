// Firmware volumes of the simulated firmware: a checked parser of FV images and
// the Firmware Volume 2 protocol over them.
//
// A volume is installed from its image bytes; the machine keeps the bytes as
// the volume's memory-mapped contents until it ends. The parser never trusts a
// size field: every header is bounds-checked against what remains of the
// volume, file or section that holds it, and a malformed image is refused as a
// whole rather than half-used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

// One section of a file. Sections inside an encapsulation section (GUID-defined
// that needs no processing, or a compression section holding data that is not
// compressed) follow their parent with Depth one higher, so the list is the
// depth-first order in which ReadSection counts instances.
struct FvSectionView {
  UINT8 Type = 0;
  unsigned Depth = 0;
  size_t Offset = 0;      // of the section header, from the start of the volume
  size_t HeaderSize = 0;  // the common header: 4, or 8 in the large form
  size_t Size = 0;        // header and data
  bool Encapsulation = false;  // its children were parsed and follow it
};

// One file that is present in the volume (state data-valid or marked for
// update); deleted and unfinished files are skipped.
struct FfsFileView {
  EFI_GUID Name{};
  UINT8 Type = 0;
  UINT8 Attributes = 0;
  UINT8 State = 0;        // with the erase polarity removed: 0x07 for a complete file
  size_t Offset = 0;      // of the file header, from the start of the volume
  size_t HeaderSize = 0;  // 24, or 32 for a large file
  size_t Size = 0;        // header and data
  bool HasSections = false;  // the file type holds sections (not raw, pad or OEM types)
  std::vector<FvSectionView> Sections;
};

struct FvView {
  EFI_GUID FileSystemGuid{};
  EFI_FVB_ATTRIBUTES_2 Attributes = 0;
  uint64_t Length = 0;
  UINT16 HeaderLength = 0;
  UINT8 Revision = 0;
  bool HasName = false;
  EFI_GUID Name{};  // from the extended header, when there is one
  std::vector<EFI_FV_BLOCK_MAP_ENTRY> BlockMap;  // without the terminating entry
  std::vector<FfsFileView> Files;
  bool ErasePolarity() const { return (Attributes & EFI_FVB2_ERASE_POLARITY) != 0; }
};

// Parses and checks a whole FV image held in Data[0..Size). Returns EFI_SUCCESS
// and fills *View; EFI_UNSUPPORTED when the volume is sound but its file system
// is neither FFS2 nor FFS3; EFI_VOLUME_CORRUPTED for any malformed header,
// checksum, size or state, with the reason in *Error (either may be null).
EFI_STATUS ParseFirmwareVolume(const uint8_t *Data, size_t Size, FvView *View, std::string *Error);
// The same, giving only the files.
EFI_STATUS ParseFirmwareVolume(const uint8_t *Data, size_t Size, std::vector<FfsFileView> *Files,
                               std::string *Error);

// "DRIVER", "FREEFORM", ... for a file type; "0xNN" for one without a name.
std::string FvFileTypeName(UINT8 Type);
// "pe32", "freeform", "guid-defined", ... for a section type; "0xNN" otherwise.
std::string FvSectionTypeName(UINT8 Type);

// Checks the image and installs on a new handle the Firmware Volume 2 protocol
// and a device path: Fv(<name>) when the extended header names the volume,
// otherwise MemoryMapped(<memory-mapped I/O>,<base>,<end>). Returns the handle,
// or null with *Status set: the parser's status for a refused image, or the
// protocol database's for a failed install (nothing stays installed then).
EFI_HANDLE InstallFirmwareVolume(std::vector<uint8_t> Image, EFI_STATUS *Status = nullptr);

// The memory-mapped bytes of an installed volume; false for a handle that is
// not one of this module's volumes.
bool FirmwareVolumeMemory(EFI_HANDLE Handle, const uint8_t **Base, size_t *Size);

}  // namespace host
