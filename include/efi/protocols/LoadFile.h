// EFI_LOAD_FILE_PROTOCOL: a device that hands over a whole file (a network
// boot image, a file of a firmware device) into the caller's buffer.
#pragma once
#include "../DevicePath.h"
#include "../SystemTable.h"

#define EFI_LOAD_FILE_PROTOCOL_GUID \
  { 0x56EC3091, 0x954C, 0x11D2, { 0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B } }

struct EFI_LOAD_FILE_PROTOCOL;
// With a NULL Buffer or a *BufferSize too small: EFI_BUFFER_TOO_SMALL and the
// size needed in *BufferSize.
typedef EFI_STATUS(EFIAPI *EFI_LOAD_FILE)(EFI_LOAD_FILE_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *FilePath,
                                          BOOLEAN BootPolicy, UINTN *BufferSize, VOID *Buffer);

struct EFI_LOAD_FILE_PROTOCOL {
  EFI_LOAD_FILE LoadFile;
};
