// The drives as the firmware sees them: device paths of each kind, the disk
// and partition handles, Disk Info and its IDENTIFY data, controller names,
// the trace, and drives outliving their machine.
#include <cstring>

#include "StorageTestUtil.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/ComponentName2.h"
#include "efi/protocols/DiskInfo.h"

namespace storage_test {
namespace {

using host::DriveKind;

// Adds folder drives of several kinds and reads back what the firmware interfaces publish about
// them: device paths, block media, Disk Info, driver names and trace lines. AddDrive returns a
// partition handle, and Handles leads from there to the disk and controller handles that the other
// checks need. Identify fetches a drive's raw data, which Word and AtaString then decode. Tests of
// refused drives call host::AddFolderDrive directly and read the reason from LastDriveError. The
// last test builds its own machines, one after the other, to see what outlasts a machine.
class DriveTest : public StorageTest {
 protected:
  std::string PathText(EFI_HANDLE H) {
    EFI_GUID G = EFI_DEVICE_PATH_PROTOCOL_GUID;
    VOID *P = nullptr;
    // A text no real path has, so a handle without a device path fails the comparison with a
    // readable message.
    if (Bs->HandleProtocol(H, &G, &P) != EFI_SUCCESS) return "<none>";
    return host::DevicePathToText((EFI_DEVICE_PATH_PROTOCOL *)P);
  }
  // Null means the handle carries no Disk Info, which is what a partition is expected to give.
  EFI_DISK_INFO_PROTOCOL *DiskInfo(EFI_HANDLE H) {
    EFI_GUID G = EFI_DISK_INFO_PROTOCOL_GUID;
    VOID *I = nullptr;
    return Bs->HandleProtocol(H, &G, &I) == EFI_SUCCESS ? (EFI_DISK_INFO_PROTOCOL *)I : nullptr;
  }
  host::DriveHandles Handles(EFI_HANDLE H) {
    host::DriveHandles D;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(host::GetDriveHandles(H, &D));
    return D;
  }
  // Asks twice: a size of 0 makes the call fail but report the size it needs, and the second call
  // fills a buffer of that size. This fits SATA's 512 bytes and NVMe's 4096 alike.
  std::vector<uint8_t> Identify(EFI_HANDLE Disk) {
    EFI_DISK_INFO_PROTOCOL *Info = DiskInfo(Disk);
    UINT32 Size = 0;
    EXPECT_EQ(Info->Identify(Info, nullptr, &Size), EFI_BUFFER_TOO_SMALL);
    std::vector<uint8_t> Data(Size);
    EXPECT_EQ(Info->Identify(Info, Data.data(), &Size), EFI_SUCCESS);
    return Data;
  }
  // Words are little-endian, so word 82 is made of bytes 164 and 165.
  static uint16_t Word(const std::vector<uint8_t> &D, size_t W) { return (uint16_t)(D[2 * W] | (D[2 * W + 1] << 8)); }
  // An ATA string: the first character of each pair sits in the word's high byte.
  static std::string AtaString(const std::vector<uint8_t> &D, size_t First, size_t Words) {
    // "SE" is stored as the bytes E, S and comes out as S, E again. The result keeps its padding
    // and is always twice as long as the number of words.
    std::string S;
    for (size_t W = First; W < First + Words; W++) {
      S += (char)(Word(D, W) >> 8);
      S += (char)(Word(D, W) & 0xFF);
    }
    return S;
  }
};

TEST_F(DriveTest, EachKindHasTheDevicePathsOfItsBus) {
  struct Case {
    host::DriveConfig Config;
    // The expected text of the partition's whole path; the disk's and the controller's paths are
    // cut from it.
    const char *Partition;
  };
  host::DriveConfig Usb;
  Usb.Kind = DriveKind::UsbStick;
  Usb.Port = 3;
  Usb.MbrSignature = 0x12345678;
  host::DriveConfig Cd;
  Cd.Kind = DriveKind::UsbCdrom;
  Cd.Port = 4;
  host::DriveConfig Sata;
  Sata.Kind = DriveKind::SataDisk;
  Sata.Port = 2;
  Sata.PartitionGuid = "9E2B7D10-4C3A-4F55-8A11-0123456789AB";
  host::DriveConfig Nvme;
  Nvme.Kind = DriveKind::NvmeDisk;
  // The path prints the identifier from its lowest byte up, hence 01-02 and so on to 08.
  Nvme.Eui64 = 0x0807060504030201ULL;
  Nvme.PartitionGuid = "00112233-4455-6677-8899-AABBCCDDEEFF";
  // 1 GiB in 512-byte sectors is 2097152, the 0x200000 at the end of the expected path.
  Nvme.CapacityBytes = 1ULL << 30;
  const Case Cases[] = {
      {Usb, "PciRoot(0x0)/Pci(0x14,0x0)/USB(0x3,0x0)/HD(1,MBR,0x12345678,0x800,0x1000000)"},
      {Cd, "PciRoot(0x0)/Pci(0x14,0x0)/USB(0x4,0x0)/CDROM(0x0,0x20,0x51400)"},
      {Sata, "PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x2,0xFFFF,0x0)/HD(1,GPT,9E2B7D10-4C3A-4F55-8A11-0123456789AB,0x800,"
             "0x1000000)"},
      {Nvme, "PciRoot(0x0)/Pci(0x1,0x1)/Pci(0x0,0x0)/NVMe(0x1,01-02-03-04-05-06-07-08)/HD(1,GPT,"
             "00112233-4455-6677-8899-AABBCCDDEEFF,0x800,0x200000)"},
  };
  for (const Case &C : Cases) {
    host::DriveConfig Config = C.Config;
    // A folder named after the kind gives each of the four drives its own.
    Config.Folder = Tmp.MakeDir(host::DriveKindName(Config.Kind));
    EFI_HANDLE Part = AddDrive(Config);
    ASSERT_NE(Part, nullptr);
    std::string Expected = C.Partition;
    EXPECT_EQ(PathText(Part), Expected);
    host::DriveHandles D = Handles(Part);
    // Cutting at the last slash takes off one node. The SATA path without HD(...) is the disk's,
    // and without Sata(...) as well it is the controller's, PciRoot(0x0)/Pci(0x11,0x0).
    EXPECT_EQ(PathText(D.Disk), Expected.substr(0, Expected.rfind('/'))) << "the disk lacks the media node";
    std::string Controller = Expected.substr(0, Expected.rfind('/'));
    EXPECT_EQ(PathText(D.Controller), Controller.substr(0, Controller.rfind('/')));
  }
}

TEST_F(DriveTest, ThePciPathOfTheControllerCanBeChosen) {
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  // Device and function pairs, from the root bridge outwards.
  C.Pci = {{0x8, 0x1}, {0x0, 0x2}};
  EFI_HANDLE Part = AddDrive(C);
  EXPECT_EQ(PathText(Handles(Part).Disk), "PciRoot(0x0)/Pci(0x8,0x1)/Pci(0x0,0x2)/Sata(0x0,0xFFFF,0x0)");
  // A PCI device number has five bits, so 31 is the highest.
  C.Pci = {{32, 0}};
  // With a real folder and a free port, the PCI path is the one thing left to refuse; the check
  // for "PCI" in the error confirms it.
  C.Folder = DriveDir;
  C.Port = 1;
  EXPECT_EQ(host::AddFolderDrive(C), nullptr);
  EXPECT_NE(host::LastDriveError().find("PCI"), std::string::npos);
}

TEST_F(DriveTest, DiskAndPartitionHandlesAreWhatAPartitionDriverMakes) {
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  EFI_HANDLE Part = AddDrive(C);
  host::DriveHandles D = Handles(Part);
  ASSERT_EQ(D.Partitions, std::vector<EFI_HANDLE>{Part});
  EFI_BLOCK_IO_PROTOCOL *DiskIo = BlockIo(D.Disk), *PartIo = BlockIo(Part);
  EXPECT_EQ(DiskIo->Media->LogicalPartition, FALSE);
  EXPECT_EQ(PartIo->Media->LogicalPartition, TRUE);
  EXPECT_EQ(PartIo->Media->RemovableMedia, FALSE);
  // The partition counts its blocks from its own start. 2048 sectors come before it and 33 after
  // it, for the backup GPT: with 0x1000000 sectors its last block is 16777215 and the disk's is
  // 16779296.
  EXPECT_EQ(DiskIo->Media->LastBlock, PartIo->Media->LastBlock + 2048 + 33);
  EXPECT_EQ(DiskIo->Media->MediaId, 1u);
  EXPECT_NE(DiskInfo(D.Disk), nullptr);
  EXPECT_EQ(DiskInfo(Part), nullptr);
  EFI_GUID Sfs = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  VOID *I;
  // The file system belongs to the partition alone; the disk handle must not offer it.
  EXPECT_EQ(Bs->HandleProtocol(D.Disk, &Sfs, &I), EFI_UNSUPPORTED);

  // Finding the whole disk: drop the partition's last node and look again.
  EFI_GUID Dp = EFI_DEVICE_PATH_PROTOCOL_GUID, Bio = EFI_BLOCK_IO_PROTOCOL_GUID;
  ASSERT_EQ(Bs->HandleProtocol(Part, &Dp, &I), EFI_SUCCESS);
  // A copy, since the path is shortened below and the one installed on the handle must stay whole.
  std::vector<uint8_t> Path((uint8_t *)I, (uint8_t *)I + host::DevicePathSize((EFI_DEVICE_PATH_PROTOCOL *)I));
  auto *Remaining = (EFI_DEVICE_PATH_PROTOCOL *)Path.data();
  EFI_HANDLE Found = nullptr;
  // LocateDevicePath picks the handle whose path matches the most nodes, so the full path finds
  // the partition before the disk.
  ASSERT_EQ(Bs->LocateDevicePath(&Bio, &Remaining, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, Part);
  // Where the hard drive node starts: the path's size less the 4-byte end node and that node
  // itself.
  size_t Last = Path.size() - 4 - sizeof(HARDDRIVE_DEVICE_PATH);
  // Puts the end node over the start of the hard drive node, so the path now stops at the disk.
  std::memcpy(&Path[Last], Path.data() + Path.size() - 4, 4);
  // The first search moved this pointer past the nodes it matched, so it has to go back to the
  // start.
  Remaining = (EFI_DEVICE_PATH_PROTOCOL *)Path.data();
  ASSERT_EQ(Bs->LocateDevicePath(&Bio, &Remaining, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, D.Disk);
}

TEST_F(DriveTest, TheStorageDriverManagesTheDisksAndNamesThem) {
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  C.Model = "Example SSD 1TB";
  EFI_HANDLE Part = AddDrive(C);
  host::DriveHandles D = Handles(Part);
  EFI_HANDLE Driver = host::StorageDriverHandle();
  ASSERT_NE(Driver, nullptr);

  EFI_GUID Bio = EFI_BLOCK_IO_PROTOCOL_GUID;
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *Entries = nullptr;
  UINTN Count = 0;
  // Lists who has the disk's Block I/O open. A driver that manages the disk shows up once as
  // BY_DRIVER, and once more as BY_CHILD_CONTROLLER for the partition it made.
  ASSERT_EQ(Bs->OpenProtocolInformation(D.Disk, &Bio, &Entries, &Count), EFI_SUCCESS);
  bool ByDriver = false, ByChild = false;
  for (UINTN K = 0; K < Count; K++) {
    // The results are gathered over all entries, so their order does not matter.
    ByDriver |= Entries[K].AgentHandle == Driver && Entries[K].Attributes == EFI_OPEN_PROTOCOL_BY_DRIVER;
    ByChild |= Entries[K].AgentHandle == Driver && Entries[K].ControllerHandle == Part &&
               Entries[K].Attributes == EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;
  }
  // The list is allocated for the caller, who has to free it.
  Bs->FreePool(Entries);
  EXPECT_TRUE(ByDriver);
  EXPECT_TRUE(ByChild);

  EFI_GUID Cn2Guid = EFI_COMPONENT_NAME2_PROTOCOL_GUID;
  VOID *I = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Driver, &Cn2Guid, &I), EFI_SUCCESS);
  auto *Cn2 = (EFI_COMPONENT_NAME2_PROTOCOL *)I;
  EXPECT_EQ(std::string(Cn2->SupportedLanguages), "en-US;en");
  CHAR16 *Name = nullptr;
  // Writable arrays, because the protocol takes its language as a pointer to non-const characters.
  char EnUs[] = "en-US", En[] = "en", Fr[] = "fr";
  ASSERT_EQ(Cn2->GetControllerName(Cn2, D.Disk, nullptr, EnUs, &Name), EFI_SUCCESS);
  EXPECT_EQ(host::Utf16ToUtf8(Name), "Example SSD 1TB");
  // The same name has to come back when the disk is given as the child of its controller.
  ASSERT_EQ(Cn2->GetControllerName(Cn2, D.Controller, D.Disk, En, &Name), EFI_SUCCESS);
  EXPECT_EQ(host::Utf16ToUtf8(Name), "Example SSD 1TB");
  EXPECT_EQ(Cn2->GetControllerName(Cn2, D.Disk, nullptr, Fr, &Name), EFI_UNSUPPORTED);
  // A controller without a child has no name here, even in a supported language.
  EXPECT_EQ(Cn2->GetControllerName(Cn2, D.Controller, nullptr, En, &Name), EFI_UNSUPPORTED);
  ASSERT_EQ(Cn2->GetDriverName(Cn2, En, &Name), EFI_SUCCESS);
  EXPECT_EQ(host::Utf16ToUtf8(Name), "Host Storage Driver");
}

TEST_F(DriveTest, SataIdentifyDataCarriesTheDriveAndItsSecurityState) {
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  C.Port = 5;
  C.Model = "Example SATA Disk";
  C.Serial = "SER123";
  C.Firmware = "FW1.2";
  C.CapacityBytes = 1ULL << 30;
  C.Security.Enabled = true;
  C.Security.EraseTimeMinutes = 60;
  EFI_HANDLE Disk = Handles(AddDrive(C)).Disk;
  EFI_DISK_INFO_PROTOCOL *Info = DiskInfo(Disk);
  EFI_GUID Ahci = EFI_DISK_INFO_AHCI_INTERFACE_GUID;
  EXPECT_TRUE(Info->Interface == Ahci);
  // Values the drive cannot have, so an output left unwritten shows up. The channel is the port,
  // 5.
  UINT32 Channel = 99, Device = 99;
  ASSERT_EQ(Info->WhichIde(Info, &Channel, &Device), EFI_SUCCESS);
  EXPECT_EQ(Channel, 5u);
  EXPECT_EQ(Device, 0u);

  std::vector<uint8_t> Id = Identify(Disk);
  ASSERT_EQ(Id.size(), 512u);
  // 20 words hold 40 characters: 17 of text and 23 spaces.
  EXPECT_EQ(AtaString(Id, 27, 20), "Example SATA Disk" + std::string(23, ' '));
  EXPECT_EQ(AtaString(Id, 10, 10), "SER123" + std::string(14, ' '));
  EXPECT_EQ(AtaString(Id, 23, 4), "FW1.2   ");
  uint64_t Sectors = 0;
  // The sector count lies in words 100 to 103 with the lowest first. Going down from 103, each
  // step shifts the sum up by 16 bits before adding the next word.
  for (int K = 3; K >= 0; K--) Sectors = (Sectors << 16) | Word(Id, 100 + K);
  EXPECT_EQ(Sectors, BlockIo(Disk)->Media->LastBlock + 1);
  EXPECT_EQ(Word(Id, 82) & 0x2, 0x2) << "security feature set supported";
  EXPECT_EQ(Word(Id, 85) & 0x2, 0x2) << "and enabled";
  EXPECT_EQ(Word(Id, 89), 30) << "erase time in units of two minutes";
  // 0x23 is bits 0, 1 and 5. Bits 2 to 4, for locked, frozen and count expired, must therefore be
  // clear at this point.
  EXPECT_EQ(Word(Id, 128) & 0x3F, 0x23) << "supported, enabled, enhanced erase";
  // Eight bits wide, so the sum wraps at 256. Byte 511 is chosen to bring it to 0, and byte 510
  // holds the mark 0xA5.
  uint8_t Sum = 0;
  for (uint8_t B : Id) Sum = (uint8_t)(Sum + B);
  EXPECT_EQ(Id[510], 0xA5);
  EXPECT_EQ(Sum, 0) << "the integrity word makes the bytes sum to zero";

  host::AtaSecurityState Locked = C.Security;
  Locked.Locked = true;
  Locked.Frozen = true;
  Locked.CountExpired = true;
  ASSERT_EQ(host::SetDriveSecurity(Disk, Locked), EFI_SUCCESS);
  // Read again after the change: the data has to follow the drive's present state, not the one it
  // was added with.
  Id = Identify(Disk);
  // The low five bits: supported, enabled, locked, frozen and count expired.
  EXPECT_EQ(Word(Id, 128) & 0x1F, 0x1F);

  UINT32 Small = 100;
  std::vector<uint8_t> Buf(100);
  EXPECT_EQ(Info->Identify(Info, Buf.data(), &Small), EFI_BUFFER_TOO_SMALL);
  // The failed call still reports the size that would have been enough.
  EXPECT_EQ(Small, 512u);
  UINT32 Size = 64;
  // Inquiry and sense data are SCSI matters, which a SATA drive does not answer.
  EXPECT_EQ(Info->Inquiry(Info, Buf.data(), &Size), EFI_NOT_FOUND);
  UINT8 Number;
  EXPECT_EQ(Info->SenseData(Info, Buf.data(), &Size, &Number), EFI_NOT_FOUND);
}

TEST_F(DriveTest, SecurityCanBeAbsentFromIdentifyData) {
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  C.Security.Supported = false;
  std::vector<uint8_t> Id = Identify(Handles(AddDrive(C)).Disk);
  EXPECT_EQ(Word(Id, 82) & 0x2, 0);
  // The whole word is zero, not just its "supported" bit.
  EXPECT_EQ(Word(Id, 128), 0);
}

TEST_F(DriveTest, NvmeAndUsbDrivesHaveTheirOwnDiskInfo) {
  host::DriveConfig N;
  N.Kind = DriveKind::NvmeDisk;
  N.Model = "Example NVMe";
  N.Folder = Tmp.MakeDir("nvme");
  EFI_HANDLE NvmeDisk = Handles(AddDrive(N)).Disk;
  EFI_DISK_INFO_PROTOCOL *Info = DiskInfo(NvmeDisk);
  EFI_GUID NvmeGuid = EFI_DISK_INFO_NVME_INTERFACE_GUID, UsbGuid = EFI_DISK_INFO_USB_INTERFACE_GUID;
  EXPECT_TRUE(Info->Interface == NvmeGuid);
  UINT32 A, B;
  // Channel and device numbers mean nothing for NVMe, so the call is refused.
  EXPECT_EQ(Info->WhichIde(Info, &A, &B), EFI_UNSUPPORTED);
  std::vector<uint8_t> Id = Identify(NvmeDisk);
  ASSERT_EQ(Id.size(), 4096u);
  // NVMe keeps its text in plain byte order, so the pairs are not swapped as in ATA data: 12
  // characters and 28 spaces from byte 24 on.
  EXPECT_EQ(std::string((const char *)&Id[24], 40), "Example NVMe" + std::string(28, ' '));
  EXPECT_EQ(Id[256] & 1, 1) << "security send and receive";

  host::DriveConfig U;
  U.Kind = DriveKind::UsbCdrom;
  U.Model = "Generic Optical Drive";
  U.Folder = Tmp.MakeDir("cd");
  EFI_HANDLE CdDisk = Handles(AddDrive(U)).Disk;
  Info = DiskInfo(CdDisk);
  EXPECT_TRUE(Info->Interface == UsbGuid);
  std::vector<uint8_t> Inq(36);
  UINT32 Size = 36;
  ASSERT_EQ(Info->Inquiry(Info, Inq.data(), &Size), EFI_SUCCESS);
  EXPECT_EQ(Inq[0], 0x05) << "a CD-ROM device";
  // The 8-byte vendor and 16-byte product fields are read as one, and the model runs across both:
  // 21 characters and 3 spaces.
  EXPECT_EQ(std::string((const char *)&Inq[8], 24), "Generic Optical Drive   ");
  Size = 512;
  std::vector<uint8_t> Buf(512);
  // The buffer is large enough, so the refusal is about the kind of drive and not the size.
  EXPECT_EQ(Info->Identify(Info, Buf.data(), &Size), EFI_NOT_FOUND);
  EXPECT_EQ(BlockIo(CdDisk)->Media->BlockSize, 2048u);
  EXPECT_EQ(BlockIo(CdDisk)->Media->ReadOnly, TRUE) << "a CD-ROM is read-only";
  EXPECT_EQ(BlockIo(CdDisk)->Media->RemovableMedia, TRUE);
}

TEST_F(DriveTest, TwoDrivesCannotShareADevicePath) {
  AddDrive();
  // Another folder but the default kind and port, so the device path is the one already taken.
  host::DriveConfig C;
  C.Folder = Tmp.MakeDir("other");
  EXPECT_EQ(host::AddFolderDrive(C), nullptr);
  EXPECT_FALSE(host::LastDriveError().empty());
  C.Port = 1;
  EXPECT_NE(host::AddFolderDrive(C), nullptr);
  // A drive that is added clears the error of the attempt before it.
  EXPECT_TRUE(host::LastDriveError().empty());
  EXPECT_EQ(host::DriveDiskHandles().size(), 2u);
}

TEST_F(DriveTest, RefusesUnusableConfigurations) {
  struct Case {
    const char *What;
    // Filled in below, because the folders are known only at run time. The indices must follow the
    // order of this list; entry 0 stays without a folder.
    host::DriveConfig Config;
  } Cases[] = {
      {"no folder", {}},
      {"missing folder", {}},
      {"a file, not a folder", {}},
      {"USB port above 255", {}},
      {"bad GUID", {}},
      {"huge capacity", {}},
  };
  Tmp.Write("file", "x");
  Cases[1].Config.Folder = Tmp.At("nope");
  Cases[2].Config.Folder = Tmp.At("file");
  Cases[3].Config.Folder = DriveDir;
  Cases[3].Config.Port = 256;
  Cases[4].Config.Folder = DriveDir;
  Cases[4].Config.Kind = DriveKind::SataDisk;
  Cases[4].Config.PartitionGuid = "not-a-guid";
  Cases[5].Config.Folder = DriveDir;
  Cases[5].Config.CapacityBytes = ~0ULL;
  for (const Case &C : Cases) {
    EXPECT_EQ(host::AddFolderDrive(C.Config), nullptr) << C.What;
    EXPECT_FALSE(host::LastDriveError().empty()) << C.What;
  }
  // A refused drive leaves nothing behind, neither a handle nor a trace line.
  EXPECT_TRUE(host::DriveDiskHandles().empty());
  EXPECT_TRUE(host::TraceLinesOfKind("drive").empty());
}

TEST_F(DriveTest, AddingAndRemovingTrace) {
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  C.Port = 1;
  C.PartitionGuid = "9E2B7D10-4C3A-4F55-8A11-0123456789AB";
  // 1 MiB is 2048 sectors, so the partition's start and its length are both 0x800 in the path.
  C.CapacityBytes = 1 << 20;
  EFI_HANDLE Part = AddDrive(C);
  // Given the partition's handle here; the disk's handle works as well, as the security tests
  // show.
  ASSERT_EQ(host::RemoveDrive(Part), EFI_SUCCESS);
  std::vector<std::string> Lines = host::TraceLinesOfKind("drive");
  ASSERT_EQ(Lines.size(), 2u);
  std::string Path = "PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x1,0xFFFF,0x0)/HD(1,GPT,9E2B7D10-4C3A-4F55-8A11-0123456789AB,"
                     "0x800,0x800)";
  EXPECT_NE(Lines[0].find(" drive add SataDisk " + Path + " " + DriveDir), std::string::npos) << Lines[0];
  EXPECT_NE(Lines[1].find(" drive remove SataDisk " + Path), std::string::npos) << Lines[1];
  EXPECT_TRUE(host::DriveDiskHandles().empty());
}

// Does without the fixture, because it needs two machines in turn. The folder and the
// configuration outlive both.
TEST(DriveMachineTest, DrivesBelongToTheirMachineAndKeepTheirIdentifiers) {
  TempDir Tmp;
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  C.Folder = Tmp.MakeDir("d");
  std::string First;
  {
    // Lives until the end of this block. It must be gone before the second machine is made below.
    host::Machine M{host::MachineConfig{}};
    EFI_HANDLE Part = host::AddFolderDrive(C);
    ASSERT_NE(Part, nullptr);
    EFI_GUID G = EFI_DEVICE_PATH_PROTOCOL_GUID;
    VOID *P;
    ASSERT_EQ(M.BootServices()->HandleProtocol(Part, &G, &P), EFI_SUCCESS);
    First = host::DevicePathToText((EFI_DEVICE_PATH_PROTOCOL *)P);
    EFI_FILE_PROTOCOL *Root;
    EFI_GUID S = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
    VOID *Sfs;
    ASSERT_EQ(M.BootServices()->HandleProtocol(Part, &S, &Sfs), EFI_SUCCESS);
    ASSERT_EQ(((EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *)Sfs)->OpenVolume((EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *)Sfs, &Root),
              EFI_SUCCESS);  // left open: the machine ends with it
  }
  host::Machine M{host::MachineConfig{}};
  EXPECT_TRUE(host::DriveDiskHandles().empty()) << "the old machine's drives are forgotten";
  // The driver's handle is not there until the new machine gets its first drive.
  EXPECT_EQ(host::StorageDriverHandle(), nullptr);
  EFI_HANDLE Part = host::AddFolderDrive(C);
  ASSERT_NE(Part, nullptr) << host::LastDriveError();
  EFI_GUID G = EFI_DEVICE_PATH_PROTOCOL_GUID;
  VOID *P;
  ASSERT_EQ(M.BootServices()->HandleProtocol(Part, &G, &P), EFI_SUCCESS);
  // No GUID was configured, so the one in the path must come out the same for the same drive.
  EXPECT_EQ(host::DevicePathToText((EFI_DEVICE_PATH_PROTOCOL *)P), First) << "the same GUIDs at the next boot";
  // The root left open on the first machine must not count against the new drive.
  EXPECT_EQ(host::DriveOpenFileCount(Part), 0u);
}

}  // namespace
}  // namespace storage_test
