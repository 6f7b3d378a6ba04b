// The checked reader of firmware volumes: the volume header, its block map and
// extended header, the FFS files and their section streams. The simulated
// firmware and the loader's in-memory volume both read volumes through it.
//
// Freestanding: it builds for the UEFI images and for the host alike, and
// needs nothing but the bytes it is given. Nothing here trusts a size field:
// every header is checked against what remains of the volume, file or section
// that holds it, and fields are copied out byte by byte because headers in a
// hostile image need not be aligned.
#pragma once
#include "efi/Efi.h"

// Why a volume, file or section was refused. The host names the reason in
// its trace; the loader only needs the status.
enum FV_FAULT {
  FvFaultNone,
  FvFaultImageTooSmall,        // smaller than the fixed volume header
  FvFaultSignature,            // no _FVH
  FvFaultRevision,             // Value: the revision
  FvFaultHeaderLength,         // Value: the header length (too short or odd)
  FvFaultHeaderPastImage,      // the header length runs past the image
  FvFaultLengthBelowHeader,    // FvLength is smaller than the header
  FvFaultLengthPastImage,      // Value: FvLength, Other: the image size
  FvFaultHeaderChecksum,
  FvFaultBlockMapUnterminated,  // no {0, 0} entry inside the header
  FvFaultBlockMapEntry,         // an entry of zero blocks or zero length
  FvFaultBlockMapCoverage,      // Value: bytes covered, Other: FvLength
  FvFaultExtHeaderOffset,       // Value: the offset
  FvFaultExtHeaderSize,         // Value: the size
  FvFaultFileSystem,            // neither FFS2 nor FFS3 (EFI_UNSUPPORTED)
  FvFaultFileState,             // Value: the state byte as stored
  FvFaultLargeFileHeader,       // the large header runs past the volume
  FvFaultFileHeaderChecksum,
  FvFaultFileBelowHeader,       // Value: the file size
  FvFaultFilePastVolume,        // Value: the file size
  FvFaultFileChecksum,
  FvFaultFixedChecksum,         // Value: the checksum byte found
  FvFaultSectionDepth,          // encapsulations nested too deeply
  FvFaultLargeSectionHeader,    // the large header runs past its stream
  FvFaultSectionBelowHeader,    // Value: the section size
  FvFaultSectionPastStream,     // Value: the section size
  FvFaultFreeformTooShort,      // no room for the subtype GUID
  FvFaultGuidedTooShort,        // no room for the GUID-defined header
  FvFaultGuidedDataOffset,      // Value: the data offset
  FvFaultCompressionTooShort,   // no room for the compression header
  FvFaultUncompressedLength,    // Value: the bytes held, Other: the length declared
};

// What was wrong and where: Offset is that of the volume, file or section
// header at fault, counted from the start of the bytes the call was given.
struct FV_ERROR {
  FV_FAULT Fault;
  UINT64 Offset;
  UINT64 Value;
  UINT64 Other;
};

// A volume whose header, block map and extended header were checked.
struct FV_VOLUME_VIEW {
  const UINT8 *Data;
  UINT64 Length;  // FvLength, at most the image size
  EFI_GUID FileSystemGuid;
  UINT32 Attributes;
  UINT16 HeaderLength;
  UINT8 Revision;
  BOOLEAN Ffs3;
  BOOLEAN ErasePolarity;
  BOOLEAN HasName;
  EFI_GUID Name;            // from the extended header, when there is one
  UINTN BlockMapEntries;    // before the terminating entry, from offset 0x38
  UINTN FilesStart;         // where the first file may start
};

// One firmware file as it lies in the volume or buffer.
struct FFS_FILE_VIEW {
  EFI_GUID Name;
  UINT8 Type;
  UINT8 Attributes;
  UINT8 State;       // with the erase polarity taken out: 0x07 for a complete file
  UINTN Offset;      // of the file header (FvNextFile; 0 from FfsCheckFile)
  UINTN HeaderSize;  // 24, or 32 for a large file
  UINTN Size;        // header and data
  BOOLEAN Present;   // data valid or marked for update (deleted and unfinished files are not)
  BOOLEAN Skip;      // a header not to be trusted: step over the header alone
};

// One section of a stream. Children of an encapsulation that is searched
// (GUID-defined needing no processing, or compression holding data that is
// not compressed) lie in [ChildStart, ChildEnd); both are 0 otherwise.
struct FFS_SECTION_VIEW {
  UINT8 Type;
  UINTN Depth;       // 0 for the sections of the file itself
  UINTN Offset;      // of the section header, from the base the walk was given
  UINTN HeaderSize;  // 4, or 8 in the large form
  UINTN Size;        // header and data
  UINTN ChildStart;
  UINTN ChildEnd;
};

// Checks the volume header at Data (Size bytes): signature, revision, header
// length, FvLength, checksum, block map, extended header, file system.
// EFI_VOLUME_CORRUPTED for a malformed header, EFI_UNSUPPORTED for a file
// system other than FFS2 and FFS3, with the reason in *Error (may be NULL).
EFI_STATUS FvReadHeader(const UINT8 *Data, UINTN Size, FV_VOLUME_VIEW *Volume, FV_ERROR *Error);

// The next present file at or after *Offset (start from Volume->FilesStart);
// *Offset moves past it. Files start 8-byte aligned; a header whose state
// shows erased flash ends the list. EFI_NOT_FOUND past the last file,
// EFI_VOLUME_CORRUPTED for a malformed file.
EFI_STATUS FvNextFile(const FV_VOLUME_VIEW *Volume, UINTN *Offset, FFS_FILE_VIEW *File, FV_ERROR *Error);

// Checks the file header at Data (Remaining bytes to the end of the volume):
// state, size, checksums. Ffs3 allows the large header; an FFS2 reader steps
// over a large file as not present. EFI_VOLUME_CORRUPTED for a malformed file.
EFI_STATUS FfsCheckFile(const UINT8 *Data, UINTN Remaining, BOOLEAN ErasePolarity, BOOLEAN Ffs3, FFS_FILE_VIEW *File,
                        FV_ERROR *Error);

// True for file types whose data is a section stream.
BOOLEAN FfsTypeHasSections(UINT8 Type);

// Called for each section in depth-first order, the order in which
// ReadSection counts instances; returning TRUE stops the walk.
typedef BOOLEAN (*FFS_SECTION_VISITOR)(VOID *Context, const UINT8 *Base, const FFS_SECTION_VIEW *Section);

// Walks the section stream Base[Start, End): sections start 4-byte aligned
// from the start of their stream, and fewer than 4 bytes left end it.
// Visitor may be NULL (only check). EFI_VOLUME_CORRUPTED for a malformed
// stream; EFI_SUCCESS also when the visitor stopped the walk.
EFI_STATUS FfsWalkSections(const UINT8 *Base, UINTN Start, UINTN End, FFS_SECTION_VISITOR Visitor, VOID *Context,
                           FV_ERROR *Error);

// The Instance-th section (from 0) of type Type in Stream[0, Size), with
// EFI_SECTION_ALL counting every section; *Data and *DataSize give its data
// after the common header. EFI_NOT_FOUND past the last one,
// EFI_VOLUME_CORRUPTED for a malformed stream.
EFI_STATUS FfsFindSection(const UINT8 *Stream, UINTN Size, UINT8 Type, UINTN Instance, const UINT8 **Data,
                          UINTN *DataSize);
