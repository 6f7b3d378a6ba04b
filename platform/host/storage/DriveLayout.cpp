/*
 * Turns a DriveConfig into a Drive ready to be installed, built around a host folder or an image.
 * Both builders check the configuration, fill in defaults, create one BlockStore and lay the
 * whole-disk and partition devices over that same store. A folder drive gets a newly written table
 * (a CD-ROM none), while an image's own table is scanned. The order matters: defaults come before
 * paths, the disk path before the partition nodes appended to it, and the disk device before the
 * identity computed from its media. A failed build returns null and drops what was made so far.
 */
#include "storage/DriveLayout.h"

#include <cstdio>
#include <cstring>

#include "core/Strings.h"
#include "storage/DrivePaths.h"
#include "storage/Partitions.h"

namespace host::storage {
namespace {

constexpr uint64_t kDefaultCapacity = 8ULL << 30;
constexpr uint64_t kDefaultCdCapacity = 650ULL << 20;
// Larger volumes are refused: nothing in the simulator needs them, and the
// block arithmetic stays far from overflowing.
constexpr uint64_t kMaxCapacity = 1ULL << 50;
constexpr uint64_t kPartitionStart = 2048;  // 1 MiB, the usual alignment
// Counted in 2048-byte CD blocks, so the volume begins at byte 32 * 2048 = 65536.
constexpr uint64_t kCdBootImageRba = 32;
// Room behind the partition for the backup GPT: 32 blocks of entries and one header block.
constexpr uint64_t kGptBackupBlocks = 33;
constexpr uint8_t kFat32LbaType = 0x0C;
const EFI_GUID kEfiSystemPartitionType = {0xC12A7328, 0xF81F, 0x11D2, {0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B}};

bool IsUsb(DriveKind K) { return K == DriveKind::UsbStick || K == DriveKind::UsbCdrom; }

// The seed is mixed into the start value, so the same text gives unrelated values for different
// seeds.
uint64_t Fnv1a(const std::string &Text, uint64_t Seed) {
  uint64_t H = 0xCBF29CE484222325ULL ^ Seed;
  for (unsigned char C : Text) {
    H ^= C;
    H *= 0x100000001B3ULL;
  }
  return H;
}

// A value derived from what identifies the drive, different for each use.
uint64_t Derive(const DriveConfig &C, const std::string &Source, uint64_t Use) {
  // The result depends on kind, port and source alone, so a drive keeps its identifiers from run
  // to run and gets new ones when one of these changes. Uses taken so far are 1 (MBR signature), 2
  // and 102 (partition GUID), 3 (EUI-64), 4 and 104 (disk GUID) and 7 (serial).
  return Fnv1a(std::string(DriveKindName(C.Kind)) + ":" + std::to_string(C.Port) + ":" + Source, Use * 0x9E3779B97F4A7C15ULL);
}

EFI_GUID DerivedGuid(const DriveConfig &C, const std::string &Source, uint64_t Use) {
  // One hash has 64 bits and a GUID needs 128, so a second one is taken at Use + 100; keep new Use
  // numbers clear of both.
  uint64_t A = Derive(C, Source, Use), B = Derive(C, Source, Use + 100);
  EFI_GUID G;
  G.Data1 = (UINT32)(A >> 32);
  G.Data2 = (UINT16)(A >> 16);
  // The top four bits make way for the version: a low word of 0xABCD becomes 0x4BCD.
  G.Data3 = (UINT16)((A & 0x0FFF) | 0x4000);  // version 4
  for (int I = 0; I < 8; I++) G.Data4[I] = (UINT8)(B >> (8 * I));
  G.Data4[0] = (UINT8)((G.Data4[0] & 0x3F) | 0x80);  // variant 1
  return G;
}

void FillDefaults(DriveConfig &C, const std::string &Source) {
  char Serial[24];
  // The low 48 bits print as 12 hex digits, so the serial has 14 characters and fits the
  // 20-character identity field.
  std::snprintf(Serial, sizeof Serial, "HS%012llX", (unsigned long long)(Derive(C, Source, 7) & 0xFFFFFFFFFFFFULL));
  // Indexed by DriveKind, so the order must follow the enum; CheckCommon has to reject unknown
  // kinds first.
  static const char *const Models[] = {"HOST Flash Disk", "HOST CD-ROM Drive", "HOST SATA SSD", "HOST NVMe SSD"};
  if (C.Model.empty()) C.Model = Models[(int)C.Kind];
  if (C.Serial.empty()) C.Serial = Serial;
  if (C.Firmware.empty()) C.Firmware = "1.00";
  if (C.Pci.empty()) C.Pci = DefaultPciPath(C.Kind);
  if (C.Kind == DriveKind::UsbCdrom) C.ReadOnly = true;
}

bool CheckCommon(const DriveConfig &C, std::string *Error) {
  // The comma expression sets the message and then yields false, so Error must not be null.
  if ((int)C.Kind < 0 || (int)C.Kind > (int)DriveKind::NvmeDisk) return *Error = "unknown drive kind", false;
  // The USB path node stores the port in one byte; 256 would turn into port 0 there.
  if (IsUsb(C.Kind) && C.Port > 255) return *Error = "a USB port is 0 to 255", false;
  for (const PciLocation &L : C.Pci)
    if (L.Device > 31 || L.Function > 7) return *Error = "a PCI device is 0 to 31 and a function 0 to 7", false;
  return true;
}

void MakePaths(Drive &D) {
  DiskPathConfig P;
  P.Kind = D.Config.Kind;
  P.Pci = D.Config.Pci;
  P.Port = D.Config.Port;
  // Derived for each kind without a configured value, though just the NVMe node carries it.
  P.Eui64 = D.Config.Eui64 != 0 ? D.Config.Eui64 : Derive(D.Config, D.Source, 3);
  D.ControllerPath = BuildControllerPath(P);
  D.DiskPath = BuildDiskPath(P);
}

DriveIdentity IdentityOf(const Drive &D) {
  DriveIdentity Id;
  Id.Model = D.Config.Model;
  Id.Serial = D.Config.Serial;
  Id.Firmware = D.Config.Firmware;
  // Converts to 512-byte sectors: a CD with LastBlock 332831 has 332832 * 4 = 1331328. The disk
  // device must exist by now.
  Id.Sectors = (D.Disk->Media.LastBlock + 1) * (D.Disk->Media.BlockSize / 512);
  Id.Security = D.Config.Security;
  return Id;
}

void MakeDiskInfo(Drive &D) {
  switch (D.Config.Kind) {
    case DriveKind::SataDisk:
      D.Info = NewDiskInfo(DiskInfoBus::Ahci);
      D.Info->Channel = D.Config.Port;
      break;
    case DriveKind::NvmeDisk:
      D.Info = NewDiskInfo(DiskInfoBus::Nvme);
      break;
    case DriveKind::UsbStick:
    case DriveKind::UsbCdrom:
      D.Info = NewDiskInfo(DiskInfoBus::Usb);
      // USB drives get INQUIRY data and leave Identify empty; the SATA and NVMe cases do the
      // reverse.
      D.Info->Inquiry = BuildScsiInquiry(IdentityOf(D), D.Config.Kind == DriveKind::UsbCdrom);
      break;
  }
  RefreshIdentifyData(D);
}

// Writes the table of a folder drive's virtual disk; *Part gets the partition
// as its device path node describes it.
bool WriteTable(Drive &D, uint64_t Start, uint64_t Blocks, uint64_t DiskBlocks, PartitionInfo *Part,
                std::string *Error) {
  BlockStore &Store = *D.Store;
  // The fixed 512 matches the block size of the drives that get a table; CD-ROMs do not come here.
  auto Write = [&](UINT64 Lba, const UINT8 *Block) { return Store.Write(Lba * 512, Block, 512); };
  Part->Number = 1;
  Part->StartLba = Start;
  Part->Blocks = Blocks;
  if (D.Config.Kind == DriveKind::UsbStick) {
    // The | 1 belongs to the derived value and keeps it from being zero; a configured signature is
    // used unchanged.
    UINT32 Signature = D.Config.MbrSignature != 0 ? D.Config.MbrSignature : (UINT32)Derive(D.Config, D.Source, 1) | 1;
    Part->MbrType = 1;
    Part->SignatureType = 1;
    // Low byte first, as on disk: 0x12345678 is stored as 78 56 34 12.
    for (int I = 0; I < 4; I++) Part->Signature[I] = (UINT8)(Signature >> (8 * I));
    return WriteMbrTable(Write, Signature, Start, Blocks, kFat32LbaType) || (*Error = "MBR table failed", false);
  }
  EFI_GUID PartGuid = DerivedGuid(D.Config, D.Source, 2);
  // Without a configured GUID the derived one stays; text that does not parse fails the build
  // instead of falling back to it.
  if (!D.Config.PartitionGuid.empty() && !TextToGuid(D.Config.PartitionGuid, &PartGuid))
    return *Error = "not a GUID: " + D.Config.PartitionGuid, false;
  Part->MbrType = 2;
  Part->SignatureType = 2;
  std::memcpy(Part->Signature, &PartGuid, 16);
  return WriteGptTable(Write, DerivedGuid(D.Config, D.Source, 4), kEfiSystemPartitionType, PartGuid, Start, Blocks,
                       DiskBlocks) ||
         (*Error = "GPT table failed", false);
}

}  // namespace

void RefreshIdentifyData(Drive &D) {
  // Does nothing before MakeDiskInfo has run. The data is a snapshot of the configuration, so a
  // change to the security state shows up after another call here.
  if (!D.Info) return;
  if (D.Config.Kind == DriveKind::SataDisk) D.Info->Identify = BuildAtaIdentify(IdentityOf(D));
  if (D.Config.Kind == DriveKind::NvmeDisk) D.Info->Identify = BuildNvmeIdentify(IdentityOf(D));
}

std::unique_ptr<Drive> BuildFolderDrive(const DriveConfig &Config, std::string *Error) {
  if (Config.Folder.empty()) return *Error = "a folder drive needs a folder", nullptr;
  if (!CheckCommon(Config, Error)) return nullptr;
  auto D = std::make_unique<Drive>();
  D->Config = Config;
  D->Source = Config.Folder;
  FillDefaults(D->Config, D->Source);
  // Refers to the Drive's own copy, so the code below sees the defaults, including the ReadOnly
  // forced on a CD-ROM.
  const DriveConfig &C = D->Config;
  bool Cd = C.Kind == DriveKind::UsbCdrom, Gpt = C.Kind == DriveKind::SataDisk || C.Kind == DriveKind::NvmeDisk;
  uint64_t Capacity = C.CapacityBytes != 0 ? C.CapacityBytes : Cd ? kDefaultCdCapacity : kDefaultCapacity;
  if (Capacity > kMaxCapacity) return *Error = "capacity above 1 PiB", nullptr;
  uint32_t BlockSize = Cd ? 2048 : 512;
  // Rounds up, so the partition holds at least the requested capacity. The limit above keeps this
  // sum from overflowing.
  uint64_t Blocks = (Capacity + BlockSize - 1) / BlockSize;
  uint64_t Start = Cd ? kCdBootImageRba : kPartitionStart;
  // For the default 8 GiB, a USB stick has 2048 + 16777216 = 16779264 blocks, and a GPT disk 33
  // more.
  uint64_t DiskBlocks = Start + Blocks + (Gpt ? kGptBackupBlocks : 0);
  // MBR start and size fields are 32 bits wide, which limits a stick to just under 2 TiB.
  if (C.Kind == DriveKind::UsbStick && DiskBlocks > 0xFFFFFFFFULL) return *Error = "too large for an MBR", nullptr;
  std::u16string Label = Utf8ToUtf16(C.Label);
  if (Label.size() > 255) return *Error = "label longer than 255 characters", nullptr;

  D->Store = NewVirtualStore(DiskBlocks * BlockSize, C.ReadOnly);
  PartitionInfo Part;
  if (!Cd && !WriteTable(*D, Start, Blocks, DiskBlocks, &Part, Error)) return nullptr;
  bool Usb = IsUsb(C.Kind);
  D->Disk = NewBlockDevice(D->Store, {0, DiskBlocks, BlockSize, Usb, false, C.ReadOnly, 1});
  Partition P;
  // The partition is a window on the same store, starting at byte 2048 * 512 = 1 MiB, or 65536 on
  // a CD.
  P.Device = NewBlockDevice(D->Store, {Start * BlockSize, Blocks, BlockSize, Usb, true, C.ReadOnly, 1});
  if (!D->Disk || !P.Device) return *Error = "unusable geometry", nullptr;
  MakePaths(*D);
  P.Path = Cd ? AppendCdromNode(D->DiskPath, 0, Start, Blocks) : AppendHardDriveNode(D->DiskPath, Part);
  D->Vol = NewVolume({C.Folder, C.ReadOnly, Capacity, Label}, &P.Device->Media, Error);
  if (!D->Vol) return nullptr;
  // Moves the pointer and not the BlockDevice, so the Media address given to the volume stays
  // valid.
  D->Parts.push_back(std::move(P));
  MakeDiskInfo(*D);
  D->ModelName = Utf8ToUtf16(C.Model);
  return D;
}

std::unique_ptr<Drive> BuildImageDrive(const DriveConfig &Config, std::string *Error) {
  if (Config.Image.empty()) return *Error = "an image drive needs an image", nullptr;
  if (!CheckCommon(Config, Error)) return nullptr;
  auto D = std::make_unique<Drive>();
  D->Config = Config;
  D->Source = Config.Image;
  FillDefaults(D->Config, D->Source);
  const DriveConfig &C = D->Config;
  D->Store = OpenImageStore(C.Image, C.ReadOnly, Error);
  if (!D->Store) return nullptr;
  bool Cd = C.Kind == DriveKind::UsbCdrom, Usb = IsUsb(C.Kind);
  uint32_t BlockSize = Cd ? 2048 : 512;
  // Rounds down: an image of 1000000 bytes has 1953 blocks, and its last 64 bytes are out of
  // reach.
  uint64_t Blocks = D->Store->Size() / BlockSize;
  if (Blocks == 0) return *Error = "the image is smaller than one block", nullptr;
  D->Disk = NewBlockDevice(D->Store, {0, Blocks, BlockSize, Usb, false, C.ReadOnly, 1});
  if (!D->Disk) return *Error = "unusable geometry", nullptr;
  MakePaths(*D);
  // A CD image ends up with no Parts, and no image drive gets a Vol.
  if (!Cd) {
    BlockStore &Store = *D->Store;
    // The range check comes first, so a wild block number from a damaged table fails before it is
    // multiplied into a byte offset.
    auto Read = [&](UINT64 Lba, UINT8 *Block) { return Lba < Blocks && Store.Read(Lba * BlockSize, Block, BlockSize); };
    for (const PartitionInfo &Info : ScanPartitions(Read, BlockSize, Blocks)) {
      Partition P;
      P.Device = NewBlockDevice(D->Store, {Info.StartLba * BlockSize, Info.Blocks, BlockSize, Usb, true, C.ReadOnly, 1});
      // An entry that gives no usable device is skipped without failing the drive; the others keep
      // the numbers from their table.
      if (!P.Device) continue;
      P.Path = AppendHardDriveNode(D->DiskPath, Info);
      D->Parts.push_back(std::move(P));
    }
  }
  MakeDiskInfo(*D);
  D->ModelName = Utf8ToUtf16(C.Model);
  return D;
}

}  // namespace host::storage
