// Checked reading of firmware files and their sections, for the loader's
// in-memory firmware volume. Freestanding: it builds for the UEFI images and
// for the host tests alike.
//
// Nothing here trusts a size field: every header is checked against what
// remains of the buffer, volume, file or section that holds it.
#pragma once
#include "efi/Efi.h"

// One firmware file as it lies in a buffer.
struct FFS_FILE_VIEW {
  EFI_GUID Name;
  UINT8 Type;
  UINT8 Attributes;
  UINT8 State;       // with the erase polarity taken out: 0x07 for a complete file
  UINTN HeaderSize;  // 24, or 32 for a large file
  UINTN Size;        // header and data
  BOOLEAN Present;   // data valid or marked for update (deleted and unfinished files are not)
  BOOLEAN Skip;      // a header not to be trusted: step over the header alone
};

// Checks the file header at Data (Remaining bytes to the end of the volume):
// checksums, size and state. Ffs3 allows the large header. Returns
// EFI_VOLUME_CORRUPTED for a malformed file.
EFI_STATUS FfsCheckFile(const UINT8 *Data, UINTN Remaining, BOOLEAN ErasePolarity, BOOLEAN Ffs3, FFS_FILE_VIEW *File);

// True for file types whose data is a section stream.
BOOLEAN FfsTypeHasSections(UINT8 Type);

// Checks a whole section stream: sizes, encapsulation headers, nesting depth.
// EFI_VOLUME_CORRUPTED when it does not hold together.
EFI_STATUS FfsCheckSections(const UINT8 *Stream, UINTN Size);

// The Instance-th section (from 0) of type Type in depth-first order, EFI_SECTION_ALL
// counting every section; searches inside GUID-defined sections that need no
// processing and uncompressed compression sections. *Data and *DataSize give
// the section's data after its common header. EFI_NOT_FOUND past the last
// one, EFI_VOLUME_CORRUPTED for a malformed stream.
EFI_STATUS FfsFindSection(const UINT8 *Stream, UINTN Size, UINT8 Type, UINTN Instance, const UINT8 **Data,
                          UINTN *DataSize);

// The FV2 file attributes of a file: the data alignment (log2) and fixed bit.
UINT32 FfsFileAttributes(UINT8 FfsAttributes);
