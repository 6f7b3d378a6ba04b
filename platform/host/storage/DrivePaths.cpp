/*
 * Assembles device paths as byte vectors, appending one node after another and closing with an end
 * node. ControllerNodes makes the shared beginning, so a disk's path starts with the same bytes as
 * its controller's path. The partition functions copy a finished disk path, take off its end node,
 * and add a media node and a new end.
 */
#include "storage/DrivePaths.h"

#include <cstddef>
#include <cstring>

namespace host {

// These names are hashed into the derived serials and GUIDs in DriveLayout.cpp, so rewording one
// changes the identity of drives of that kind.
const char *DriveKindName(DriveKind Kind) {
  switch (Kind) {
    case DriveKind::UsbStick: return "UsbStick";
    case DriveKind::UsbCdrom: return "UsbCdrom";
    case DriveKind::SataDisk: return "SataDisk";
    case DriveKind::NvmeDisk: return "NvmeDisk";
  }
  return "Unknown";
}

std::vector<PciLocation> DefaultPciPath(DriveKind Kind) {
  switch (Kind) {
    case DriveKind::UsbStick:
    case DriveKind::UsbCdrom:
      return {{0x14, 0x0}};
    case DriveKind::SataDisk:
      return {{0x11, 0x0}};
    case DriveKind::NvmeDisk:
      // Two hops: the first entry is the bridge, the second the controller behind it.
      return {{0x1, 0x1}, {0x0, 0x0}};
  }
  return {};
}

namespace storage {
namespace {

constexpr UINT32 kPciRootHid = 0x0A0341D0;  // PNP0A03

// Copies the raw bytes of the struct, so Node must be a packed, plain type whose size equals its
// encoded length.
template <class Node> void Append(std::vector<uint8_t> &Path, const Node &N) {
  const auto *P = (const uint8_t *)&N;
  Path.insert(Path.end(), P, P + sizeof N);
}

template <class Node> Node Header(UINT8 Type, UINT8 SubType) {
  Node N;
  // Clears the whole node, so fields a caller does not set read as zero.
  std::memset(&N, 0, sizeof N);
  N.Header.Type = Type;
  N.Header.SubType = SubType;
  // A reader steps to the next node by this length, so it has to cover the whole struct.
  SetDevicePathNodeLength(&N.Header, sizeof N);
  return N;
}

void AppendEnd(std::vector<uint8_t> &Path) {
  EFI_DEVICE_PATH_PROTOCOL End{END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  Append(Path, End);
}

// The path without its end node.
std::vector<uint8_t> WithoutEnd(const std::vector<uint8_t> &Path) {
  // Path must end with its 4-byte end node; a shorter vector would make the range invalid. A USB
  // disk path of 12 + 6 + 6 + 4 = 28 bytes leaves 24.
  return std::vector<uint8_t>(Path.begin(), Path.end() - (std::ptrdiff_t)sizeof(EFI_DEVICE_PATH_PROTOCOL));
}

// Leaves out the end node so that callers can go on appending.
std::vector<uint8_t> ControllerNodes(const DiskPathConfig &Config) {
  std::vector<uint8_t> Path;
  auto Root = Header<ACPI_HID_DEVICE_PATH>(ACPI_DEVICE_PATH, ACPI_DP);
  Root.HID = kPciRootHid;
  Root.UID = 0;
  Append(Path, Root);
  // Applies the default for callers that skip FillDefaults; the builders in DriveLayout.cpp pass a
  // filled list.
  const std::vector<PciLocation> Pci = Config.Pci.empty() ? DefaultPciPath(Config.Kind) : Config.Pci;
  for (const PciLocation &L : Pci) {
    auto Node = Header<PCI_DEVICE_PATH>(HARDWARE_DEVICE_PATH, HW_PCI_DP);
    Node.Device = L.Device;
    Node.Function = L.Function;
    Append(Path, Node);
  }
  return Path;
}

}  // namespace

std::vector<uint8_t> BuildControllerPath(const DiskPathConfig &Config) {
  std::vector<uint8_t> Path = ControllerNodes(Config);
  AppendEnd(Path);
  return Path;
}

std::vector<uint8_t> BuildDiskPath(const DiskPathConfig &Config) {
  std::vector<uint8_t> Path = ControllerNodes(Config);
  switch (Config.Kind) {
    case DriveKind::UsbStick:
    case DriveKind::UsbCdrom: {
      auto N = Header<USB_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_USB_DP);
      // Keeps the low 8 bits; CheckCommon limits the port to 255 for drives built from a
      // DriveConfig.
      N.ParentPortNumber = (UINT8)Config.Port;
      N.InterfaceNumber = 0;
      Append(Path, N);
      break;
    }
    case DriveKind::SataDisk: {
      auto N = Header<SATA_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_SATA_DP);
      N.HBAPortNumber = Config.Port;
      N.PortMultiplierPortNumber = 0xFFFF;  // attached directly
      N.Lun = 0;
      Append(Path, N);
      break;
    }
    case DriveKind::NvmeDisk: {
      auto N = Header<NVME_NAMESPACE_DEVICE_PATH>(MESSAGING_DEVICE_PATH, MSG_NVME_NAMESPACE_DP);
      N.NamespaceId = Config.NamespaceId;
      N.NamespaceUuid = Config.Eui64;
      Append(Path, N);
      break;
    }
  }
  AppendEnd(Path);
  return Path;
}

std::vector<uint8_t> AppendHardDriveNode(const std::vector<uint8_t> &Disk, const PartitionInfo &Partition) {
  // Works on a copy, so one disk path can serve for each of its partitions.
  std::vector<uint8_t> Path = WithoutEnd(Disk);
  auto N = Header<HARDDRIVE_DEVICE_PATH>(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
  N.PartitionNumber = Partition.Number;
  N.PartitionStart = Partition.StartLba;
  N.PartitionSize = Partition.Blocks;
  // Copies the full field: an MBR disk signature in the first 4 bytes, or a 16-byte GPT partition
  // GUID, as SignatureType tells.
  std::memcpy(N.Signature, Partition.Signature, sizeof N.Signature);
  N.MBRType = Partition.MbrType;
  N.SignatureType = Partition.SignatureType;
  Append(Path, N);
  AppendEnd(Path);
  return Path;
}

std::vector<uint8_t> AppendCdromNode(const std::vector<uint8_t> &Disk, uint32_t BootEntry, uint64_t StartRba,
                                     uint64_t Blocks) {
  std::vector<uint8_t> Path = WithoutEnd(Disk);
  auto N = Header<CDROM_DEVICE_PATH>(MEDIA_DEVICE_PATH, MEDIA_CDROM_DP);
  N.BootEntry = BootEntry;
  // Start and size count the disk's own blocks, 2048 bytes each when BuildFolderDrive calls this.
  N.PartitionStart = StartRba;
  N.PartitionSize = Blocks;
  Append(Path, N);
  AppendEnd(Path);
  return Path;
}

}  // namespace storage
}  // namespace host
