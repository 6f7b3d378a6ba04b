// The reads of the Firmware Volume 2 protocol over a checked, read-only,
// memory-mapped volume. The simulated firmware's volumes and the loader's
// in-memory one answer their callers through these; each finds its own
// instance behind This and passes its volume view.
//
// Freestanding, like the reader beneath it. The volume must have been checked
// whole (header, every file and section) before it is served.
#pragma once
#include "platform/fv/FvReader.h"

// What a GetNextFile key holds: the offset of the next file to consider. A
// zeroed key starts from the first file.
#define FV_PROTOCOL_KEY_SIZE sizeof(UINT64)

// GetVolumeAttributes: the FV2 attributes of the volume.
EFI_FV_ATTRIBUTES FvProtocolVolumeAttributes(const FV_VOLUME_VIEW *Volume);

// SetVolumeAttributes: the volume cannot change; asking for the attributes it
// has succeeds, any change is refused with EFI_UNSUPPORTED and *Attributes
// set to what they are.
EFI_STATUS FvProtocolSetVolumeAttributes(const FV_VOLUME_VIEW *Volume, EFI_FV_ATTRIBUTES *Attributes);

// ReadFile: the data of the present file Name (pad files only fill space).
// Without Buffer only the size, type and attributes are given; otherwise the
// data goes to *Buffer or to new pool from Bs (see FvCopyOut).
EFI_STATUS FvProtocolReadFile(EFI_BOOT_SERVICES *Bs, const FV_VOLUME_VIEW *Volume, const EFI_GUID *Name, VOID **Buffer,
                              UINTN *BufferSize, EFI_FV_FILETYPE *FoundType, EFI_FV_FILE_ATTRIBUTES *FileAttributes,
                              UINT32 *AuthenticationStatus);

// ReadSection: the data of the Instance-th section of Type in the file Name,
// counted depth first as FfsFindSection does.
EFI_STATUS FvProtocolReadSection(EFI_BOOT_SERVICES *Bs, const FV_VOLUME_VIEW *Volume, const EFI_GUID *Name,
                                 EFI_SECTION_TYPE Type, UINTN Instance, VOID **Buffer, UINTN *BufferSize,
                                 UINT32 *AuthenticationStatus);

// GetNextFile: the next file of *FileType (EFI_FV_FILETYPE_ALL: any but pad
// files) after the one Key names; Key moves on. EFI_NOT_FOUND past the last.
EFI_STATUS FvProtocolGetNextFile(const FV_VOLUME_VIEW *Volume, VOID *Key, EFI_FV_FILETYPE *FileType, EFI_GUID *Name,
                                 EFI_FV_FILE_ATTRIBUTES *Attributes, UINTN *Size);

// The FV2 attributes of a file: its data alignment (log2), the fixed bit,
// memory-mapped.
UINT32 FfsFileAttributes(UINT8 FfsAttributes);

// The FV2 attributes of a read-only, memory-mapped volume with the given FVB
// attributes.
UINT64 FvVolumeAttributes(UINT32 FvbAttributes);

// Copies Size bytes to an FV2 caller: into *Buffer when it is set (cut short
// with EFI_WARN_BUFFER_TOO_SMALL when *BufferSize is smaller), else into new
// pool from Bs. *BufferSize always ends as the full size.
EFI_STATUS FvCopyOut(EFI_BOOT_SERVICES *Bs, const UINT8 *Data, UINTN Size, VOID **Buffer, UINTN *BufferSize);
