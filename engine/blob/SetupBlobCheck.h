// The structural check of a setup-data blob: every offset, count and record
// that a reader follows must lie inside the blob, at the alignment its record
// needs. The blob comes from the firmware build, but a truncated or damaged
// section must not make the driver read past it.
#pragma once
#include "SetupTypes.h"
#include "efi/Base.h"

// EFI_SUCCESS for a sound blob of Size bytes at Blob (8-byte aligned);
// EFI_VOLUME_CORRUPTED otherwise.
EFI_STATUS EFIAPI ValidateSetupDataBlob(const UINT8 *Blob, UINTN Size);
