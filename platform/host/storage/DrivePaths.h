// Device paths of the simulated drives, as a real firmware's bus drivers and
// partition driver build them:
//   USB stick   PciRoot(0x0)/Pci(0x14,0x0)/USB(port,0x0)          + /HD(1,MBR,...)
//   USB CD-ROM  PciRoot(0x0)/Pci(0x14,0x0)/USB(port,0x0)          + /CDROM(0x0,...)
//   SATA disk   PciRoot(0x0)/Pci(0x11,0x0)/Sata(port,0xFFFF,0x0)  + /HD(1,GPT,...)
//   NVMe disk   PciRoot(0x0)/Pci(0x1,0x1)/Pci(0x0,0x0)/NVMe(0x1,EUI-64) + /HD(1,GPT,...)
// The part before the messaging node is the controller's path, the path up to
// and including it the disk's, and the media node makes the partition's.
#pragma once
#include <cstdint>
#include <vector>

#include "efi/Efi.h"
#include "storage/Partitions.h"

namespace host {

enum class DriveKind { UsbStick, UsbCdrom, SataDisk, NvmeDisk };

// "UsbStick", "UsbCdrom", "SataDisk", "NvmeDisk".
const char *DriveKindName(DriveKind Kind);

struct PciLocation {
  uint8_t Device = 0;
  uint8_t Function = 0;
};

// The PCI nodes from the root to the drive's controller when none are given.
std::vector<PciLocation> DefaultPciPath(DriveKind Kind);

struct DiskPathConfig {
  DriveKind Kind = DriveKind::UsbStick;
  std::vector<PciLocation> Pci;  // from the root bridge down to the controller
  uint16_t Port = 0;             // USB parent port or SATA HBA port
  uint32_t NamespaceId = 1;
  uint64_t Eui64 = 0;
};

namespace storage {

// Whole device paths, end node included; the bytes start with the first node.
std::vector<uint8_t> BuildControllerPath(const DiskPathConfig &Config);
std::vector<uint8_t> BuildDiskPath(const DiskPathConfig &Config);
std::vector<uint8_t> AppendHardDriveNode(const std::vector<uint8_t> &Disk, const PartitionInfo &Partition);
std::vector<uint8_t> AppendCdromNode(const std::vector<uint8_t> &Disk, uint32_t BootEntry, uint64_t StartRba,
                                     uint64_t Blocks);

inline EFI_DEVICE_PATH_PROTOCOL *AsPath(std::vector<uint8_t> &Bytes) {
  return (EFI_DEVICE_PATH_PROTOCOL *)Bytes.data();
}

}  // namespace storage
}  // namespace host
