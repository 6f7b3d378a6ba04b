// The simulated drives of the board, for the simulator and tests.
//
// A drive is a disk handle (Device Path, Block I/O over the whole disk, Disk
// I/O, Disk Info for SATA, NVMe and USB drives, and the drive-security
// protocol for SATA and NVMe drives with the security feature,
// storage/DriveSecurity.h) and its partition handles
// (Device Path ending in HD(...) or CDROM(...), Block I/O with
// LogicalPartition set, Disk I/O), as a bus driver and a partition driver
// make them. A folder drive shows a host folder as the Simple File System of
// its one partition; its blocks are a virtual disk whose first sectors hold a
// partition table that matches the device path (an MBR for USB sticks, a GPT
// for SATA and NVMe disks) and whose partition reads as zeros where nothing
// was written: the blocks and the folder's files are independent views. An
// image drive shows a host image file of a whole disk; its partitions come
// from the image's MBR or GPT, and carry no file system.
//
// The host storage driver's handle carries Component Name 2. It opens each
// disk's Block I/O and Disk I/O BY_DRIVER and each partition's parent
// BY_CHILD_CONTROLLER, and its controller's Device Path BY_CHILD_CONTROLLER for
// the disk, so that controller names resolve as on a real firmware: the name
// of a disk (and of a disk as the child of its controller) is its model.
//
// Identifiers are stable from run to run: MBR disk signatures, GPT GUIDs and
// NVMe EUI-64s not given in the configuration are derived from the kind, the
// port and the folder or image path, so a boot option saved in NVRAM still
// names the same partition at the next boot. MediaId starts at 1, not 0, so a
// caller that passes 0 instead of reading Media->MediaId is caught.
//
// Trace: "drive add <kind> <device path text> <folder or image>", "drive
// remove <kind> <device path text>", "drive media present|absent <path text>".
//
// The drives belong to the current machine; when a new machine starts, the
// drives of the previous one are forgotten at the next call here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "storage/DiskInfo.h"
#include "storage/DrivePaths.h"

namespace host {

struct DriveConfig {
  DriveKind Kind = DriveKind::UsbStick;
  std::string Folder;  // AddFolderDrive: the host folder the drive shows
  std::string Image;   // AddImageDrive: the host file holding the whole disk
  uint16_t Port = 0;   // USB parent port (0 to 255) or SATA HBA port
  bool ReadOnly = false;  // a CD-ROM is always read-only
  // Folder drives: the volume size; 0 gives 8 GiB (650 MiB for a CD-ROM).
  uint64_t CapacityBytes = 0;
  std::string Label = "NO NAME";  // the volume label, UTF-8
  // What Disk Info and Component Name report; empty gives a default per kind.
  std::string Model;
  std::string Serial;
  std::string Firmware;
  std::vector<PciLocation> Pci;  // the controller's PCI path; empty gives the kind's default
  AtaSecurityState Security;     // SATA and NVMe drives
  std::string PartitionGuid;     // GPT partition GUID text; empty: derived
  uint32_t MbrSignature = 0;     // USB stick disk signature; 0: derived
  uint64_t Eui64 = 0;            // NVMe namespace EUI-64; 0: derived
  bool MediaPresent = true;
};

// Adds a folder drive. Returns its partition handle (the one with Simple File
// System), or NULL when the configuration or the installation failed
// (LastDriveError says why).
EFI_HANDLE AddFolderDrive(const DriveConfig &Config);

// Adds an image drive. Returns its disk handle, or NULL (see LastDriveError).
EFI_HANDLE AddImageDrive(const DriveConfig &Config);

// Why the last AddFolderDrive or AddImageDrive failed; empty after a success.
const std::string &LastDriveError();

// Uninstalls the drive that Handle (its disk or one of its partitions) belongs
// to. Files still open on it answer EFI_NO_MEDIA until closed. EFI_NOT_FOUND
// for a handle of no drive; the status of the uninstallation when another
// agent holds the drive's interfaces (the drive then stays).
EFI_STATUS RemoveDrive(EFI_HANDLE Handle);

// Takes the medium out or puts it back. Out: Block I/O and the file system
// answer EFI_NO_MEDIA. Back in: MediaId grows by one, so files opened before
// answer EFI_MEDIA_CHANGED. Block I/O is reinstalled on every handle so that
// listeners hear of the change. EFI_NOT_FOUND for a handle of no drive; the
// status of a reinstallation that another agent refused.
EFI_STATUS SetDriveMediaPresent(EFI_HANDLE Handle, bool Present);

// Changes the drive's security state: what its identify data and its
// drive-security protocol report, and whether it refuses reads (locked).
EFI_STATUS SetDriveSecurity(EFI_HANDLE Handle, const AtaSecurityState &Security);
// The drive's security state as it is now; false for no drive.
bool GetDriveSecurity(EFI_HANDLE Handle, AtaSecurityState *Out);

struct DriveHandles {
  EFI_HANDLE Controller = nullptr;  // the handle of the controller's device path
  EFI_HANDLE Disk = nullptr;
  std::vector<EFI_HANDLE> Partitions;
};

// The handles of the drive that Handle belongs to; false for no drive.
bool GetDriveHandles(EFI_HANDLE Handle, DriveHandles *Out);

// The disk handles of every drive, in the order they were added.
std::vector<EFI_HANDLE> DriveDiskHandles();

// Files and directories open on the drive's file system (0 for image drives).
size_t DriveOpenFileCount(EFI_HANDLE Handle);

// The host storage driver's handle (created with the first drive), or NULL.
EFI_HANDLE StorageDriverHandle();

}  // namespace host
