// A firmware volume built in memory around firmware files, and the loader's
// own Firmware Volume 2 protocol over it, installed with a firmware-volume
// device path so that images loaded from it find their files the way drivers
// dispatched from a board's flash do.
//
// Freestanding: every service it needs comes from the boot-services table it
// is given, so the host tests run it on the simulated firmware.
#pragma once
#include "efi/Efi.h"
#include "platform/fv/FvProtocol.h"

#define MEMORY_FV_SIGNATURE SIGNATURE_64('X', '9', 'M', 'E', 'M', 'F', 'V', '2')
#define MEMORY_FV_BLOCK_SIZE 0x1000

#pragma pack(push, 1)
struct MEMORY_FV_DEVICE_PATH {
  MEDIA_FW_VOL_DEVICE_PATH Volume;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

struct MEMORY_FV {
  UINT64 Signature;
  EFI_FIRMWARE_VOLUME2_PROTOCOL Protocol;
  EFI_BOOT_SERVICES *Bs;
  FV_VOLUME_VIEW Volume;  // checked by MemoryFvOpen
  MEMORY_FV_DEVICE_PATH DevicePath;
  EFI_HANDLE Handle;  // set while installed
};

// Builds a volume named Name holding the given FFS files (each checked first)
// at 8-byte alignment, with erased space up to whole blocks, in new pool
// memory at *Volume. FFS3 is used when a file has the large header. Returns
// EFI_VOLUME_CORRUPTED for a file that is malformed or not valid under the
// erase polarity, EFI_INVALID_PARAMETER for two files of one name,
// EFI_OUT_OF_RESOURCES when the pool is exhausted.
EFI_STATUS MemoryFvBuild(EFI_BOOT_SERVICES *Bs, const EFI_GUID *Name, BOOLEAN ErasePolarity, const UINT8 *const *Files,
                         const UINTN *FileSizes, UINTN FileCount, UINT8 **Volume, UINTN *VolumeSize);

// Checks the whole volume at Volume (header, block map, extended header with
// its name, every file and section) and prepares Fv over it; the volume must
// outlive Fv. EFI_VOLUME_CORRUPTED for a volume that does not hold together,
// EFI_UNSUPPORTED for a file system other than FFS2/FFS3 or a volume without
// a name.
EFI_STATUS MemoryFvOpen(MEMORY_FV *Fv, EFI_BOOT_SERVICES *Bs, const UINT8 *Volume, UINTN Size);

// Installs the protocol and the device path Fv(<name>) on a new handle, or
// removes them again. Uninstall fails, and leaves them, while another agent
// holds the protocol open.
EFI_STATUS MemoryFvInstall(MEMORY_FV *Fv);
EFI_STATUS MemoryFvUninstall(MEMORY_FV *Fv);

// The instance behind an FV2 interface, or NULL for one that is not ours.
MEMORY_FV *MemoryFvFromProtocol(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This);
