// Block I/O and Disk I/O of folder and image drives: the checks before every
// access, partition windows, read-only media, and partition tables read from
// images and written for virtual disks.
#include <cstring>
#include <numeric>

#include "StorageTestUtil.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "efi/protocols/DiskIo.h"
#include "storage/Partitions.h"

namespace storage_test {
namespace {

using host::DriveKind;
using host::storage::PartitionInfo;

// Fixture for drives attached to the test machine. The helpers that return a value use EXPECT,
// since ASSERT works only in functions returning void, so a failed lookup is reported but the test
// runs on with what the helper returned.
class BlockIoTest : public StorageTest {
 protected:
  EFI_DISK_IO_PROTOCOL *DiskIo(EFI_HANDLE H) {
    EFI_GUID G = EFI_DISK_IO_PROTOCOL_GUID;
    VOID *I = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(H, &G, &I), EFI_SUCCESS);
    return (EFI_DISK_IO_PROTOCOL *)I;
  }
  // Accepts the handle of a partition as well as that of a disk: tests go from a partition to its
  // disk and from a disk to its partitions.
  host::DriveHandles Handles(EFI_HANDLE H) {
    host::DriveHandles D;
    EXPECT_TRUE(host::GetDriveHandles(H, &D));
    return D;
  }
  // Runs the partition scanner over a live drive, one block per call, through the same Block I/O
  // that a guest would use. The scanner wants a block count, hence LastBlock + 1.
  std::vector<PartitionInfo> Scan(EFI_BLOCK_IO_PROTOCOL *Io) {
    auto Read = [&](UINT64 Lba, UINT8 *Block) {
      return Io->ReadBlocks(Io, Io->Media->MediaId, Lba, Io->Media->BlockSize, Block) == EFI_SUCCESS;
    };
    return host::storage::ScanPartitions(Read, Io->Media->BlockSize, Io->Media->LastBlock + 1);
  }
  // A copy: the node is packed and its fields are not aligned.
  HARDDRIVE_DEVICE_PATH HardDriveNode(EFI_HANDLE H) {
    EFI_GUID G = EFI_DEVICE_PATH_PROTOCOL_GUID;
    VOID *P = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(H, &G, &P), EFI_SUCCESS);
    auto *N = (const EFI_DEVICE_PATH_PROTOCOL *)P;
    while (!IsDevicePathEnd(NextDevicePathNode(N))) N = NextDevicePathNode(N);
    // The loop above stops at the last node before the end node, which for a partition has to be
    // its hard drive node.
    EXPECT_EQ(N->SubType, MEDIA_HARDDRIVE_DP);
    HARDDRIVE_DEVICE_PATH Copy;
    std::memcpy(&Copy, N, sizeof Copy);
    return Copy;
  }
  // A disk image of Blocks 512-byte blocks whose bytes count up, with a GPT of
  // one partition unless Table is false.
  std::string MakeGptImage(const std::string &Name, UINT64 Blocks, UINT64 Start, UINT64 Size) {
    std::vector<UINT8> Image(Blocks * 512);
    // A block is filled with the low byte of its number, so block 107 holds 107 and block 256
    // starts again at 0. Data read back thus tells which block it came from.
    for (size_t K = 0; K < Image.size(); K++) Image[K] = (UINT8)(K / 512);
    // Copies without a range check, so Blocks has to be large enough for the table and the
    // partition.
    auto Write = [&](UINT64 Lba, const UINT8 *B) {
      std::memcpy(&Image[Lba * 512], B, 512);
      return true;
    };
    EFI_GUID Disk = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, Type = {0xAA, 0, 0, {}}, Part = {0x11223344, 0x5566, 0x7788, {}};
    // Written after the fill, so the table replaces the pattern in its own blocks while the
    // partition's blocks keep it.
    EXPECT_TRUE(host::storage::WriteGptTable(Write, Disk, Type, Part, Start, Size, Blocks));
    // Built from the byte range, because the image contains zeros at which a C string would end.
    Tmp.Write(Name, std::string(Image.begin(), Image.end()));
    return Tmp.At(Name);
  }
};

TEST_F(BlockIoTest, ChecksComeBeforeEveryBlockAccess) {
  EFI_HANDLE Part = AddDrive();
  EFI_BLOCK_IO_PROTOCOL *Io = BlockIo(Part);
  const UINT32 Id = Io->Media->MediaId;
  const EFI_LBA Last = Io->Media->LastBlock;
  std::vector<UINT8> Buf(4096);
  // Reads and writes share one table, as both must make the same checks. The wrapping LBA matters
  // because ~0 plus two blocks comes to 1 in 64 bits, which a plain comparison of the sum with the
  // disk's size would let through.
  struct Case {
    const char *What;
    UINT32 MediaId;
    EFI_LBA Lba;
    UINTN Size;
    bool NullBuffer;
    EFI_STATUS Expected;
  } Cases[] = {
      {"one block", Id, 0, 512, false, EFI_SUCCESS},
      {"the last block", Id, Last, 512, false, EFI_SUCCESS},
      {"nothing", Id, 0, 0, false, EFI_SUCCESS},
      {"part of a block", Id, 0, 100, false, EFI_BAD_BUFFER_SIZE},
      {"a block and a half", Id, 0, 768, false, EFI_BAD_BUFFER_SIZE},
      {"past the end", Id, Last + 1, 512, false, EFI_INVALID_PARAMETER},
      {"across the end", Id, Last, 1024, false, EFI_INVALID_PARAMETER},
      {"an LBA that wraps", Id, ~0ULL, 1024, false, EFI_INVALID_PARAMETER},
      {"a stale medium", Id + 1, 0, 512, false, EFI_MEDIA_CHANGED},
      {"no buffer", Id, 0, 512, true, EFI_INVALID_PARAMETER},
  };
  for (const Case &C : Cases) {
    VOID *B = C.NullBuffer ? nullptr : Buf.data();
    EXPECT_EQ(Io->ReadBlocks(Io, C.MediaId, C.Lba, C.Size, B), C.Expected) << "read " << C.What;
    // Runs after the read, so where both succeed it puts back the bytes just read.
    EXPECT_EQ(Io->WriteBlocks(Io, C.MediaId, C.Lba, C.Size, B), C.Expected) << "write " << C.What;
  }
  // From here the old media id is still passed, and the missing medium has to be reported as
  // EFI_NO_MEDIA, not as a changed one. The same goes for flushing and for Disk I/O.
  ASSERT_EQ(host::SetDriveMediaPresent(Part, false), EFI_SUCCESS);
  EXPECT_EQ(Io->ReadBlocks(Io, Id, 0, 512, Buf.data()), EFI_NO_MEDIA);
  EXPECT_EQ(Io->FlushBlocks(Io), EFI_NO_MEDIA);
  EXPECT_EQ(DiskIo(Part)->ReadDisk(DiskIo(Part), Id, 0, 1, Buf.data()), EFI_NO_MEDIA);
}

TEST_F(BlockIoTest, APartitionIsAWindowOfItsDisk) {
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  EFI_HANDLE Part = AddDrive(C);
  EFI_BLOCK_IO_PROTOCOL *P = BlockIo(Part), *D = BlockIo(Handles(Part).Disk);
  std::vector<UINT8> Data(1024), Back(1024);
  // Counts up and wraps at 256, so Data[511] is 255 and Data[512] is 0 again.
  std::iota(Data.begin(), Data.end(), 0);
  ASSERT_EQ(P->WriteBlocks(P, P->Media->MediaId, 5, Data.size(), Data.data()), EFI_SUCCESS);
  // The partition starts at block 2048 of the disk, so its block 5 is disk block 2053.
  ASSERT_EQ(D->ReadBlocks(D, D->Media->MediaId, 2048 + 5, Back.size(), Back.data()), EFI_SUCCESS);
  EXPECT_EQ(Back, Data);
  // Refills just the first half of Back, which is why only 512 bytes are counted below.
  ASSERT_EQ(P->ReadBlocks(P, P->Media->MediaId, 100, 512, Back.data()), EFI_SUCCESS);
  EXPECT_EQ(std::count(Back.begin(), Back.begin() + 512, 0), 512) << "unwritten blocks read as zeros";

  EFI_DISK_IO_PROTOCOL *Dio = DiskIo(Part);
  UINT8 Three[3];
  // Starts at the last byte of block 5 and takes two more from block 6: 255, 0, 1.
  ASSERT_EQ(Dio->ReadDisk(Dio, P->Media->MediaId, 5 * 512 + 511, 3, Three), EFI_SUCCESS) << "across a block edge";
  EXPECT_EQ(std::vector<UINT8>(Three, Three + 3), std::vector<UINT8>({Data[511], Data[512], Data[513]}));
  // Changes two bytes inside a block. The rest of that block has to survive, which the check of
  // byte 0 through the disk confirms.
  ASSERT_EQ(Dio->WriteDisk(Dio, P->Media->MediaId, 5 * 512 + 1, 2, (VOID *)"\xAA\xBB"), EFI_SUCCESS);
  ASSERT_EQ(D->ReadBlocks(D, D->Media->MediaId, 2048 + 5, 512, Back.data()), EFI_SUCCESS);
  EXPECT_EQ(Back[0], 0);
  EXPECT_EQ(Back[1], 0xAA);
  EXPECT_EQ(Back[2], 0xBB);
  UINT64 End = (P->Media->LastBlock + 1) * 512;
  EXPECT_EQ(Dio->ReadDisk(Dio, P->Media->MediaId, End - 1, 1, Three), EFI_SUCCESS);
  // One byte fits at End - 1 and two do not. The next call adds 2 to ~0, which wraps to 1 and must
  // be refused as well.
  EXPECT_EQ(Dio->ReadDisk(Dio, P->Media->MediaId, End - 1, 2, Three), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Dio->ReadDisk(Dio, P->Media->MediaId, ~0ULL, 2, Three), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Dio->ReadDisk(Dio, P->Media->MediaId + 7, 0, 1, Three), EFI_MEDIA_CHANGED);
}

TEST_F(BlockIoTest, VirtualDisksCarryATableThatMatchesTheirDevicePaths) {
  for (DriveKind Kind : {DriveKind::UsbStick, DriveKind::SataDisk, DriveKind::NvmeDisk}) {
    SCOPED_TRACE(host::DriveKindName(Kind));
    host::DriveConfig C;
    C.Kind = Kind;
    C.Folder = Tmp.MakeDir(host::DriveKindName(Kind));
    C.CapacityBytes = 64ULL << 20;
    EFI_HANDLE Part = AddDrive(C);
    // Scans the parent disk, not the partition, because the table lies outside the partition's
    // window.
    std::vector<PartitionInfo> Found = Scan(BlockIo(Handles(Part).Disk));
    ASSERT_EQ(Found.size(), 1u);
    const HARDDRIVE_DEVICE_PATH Node = HardDriveNode(Part);
    // The unary plus yields a plain value. EXPECT_EQ takes references, and those cannot bind to
    // fields of a packed struct.
    EXPECT_EQ(Found[0].Number, +Node.PartitionNumber);
    EXPECT_EQ(Found[0].StartLba, +Node.PartitionStart);
    EXPECT_EQ(Found[0].Blocks, +Node.PartitionSize);
    EXPECT_EQ(Found[0].SignatureType, +Node.SignatureType);
    EXPECT_EQ(std::memcmp(Found[0].Signature, Node.Signature, 16), 0);
    EXPECT_EQ(+Node.PartitionSize, BlockIo(Part)->Media->LastBlock + 1);
  }
}

TEST_F(BlockIoTest, ReadOnlyDrivesRefuseWrites) {
  host::DriveConfig C;
  C.ReadOnly = true;
  EFI_HANDLE Part = AddDrive(C);
  // Write protection must hold on the partition and on the whole disk, or one could be used to get
  // round the other. Flushing still succeeds, as it changes nothing.
  for (EFI_HANDLE H : {Part, Handles(Part).Disk}) {
    EFI_BLOCK_IO_PROTOCOL *Io = BlockIo(H);
    EXPECT_EQ(Io->Media->ReadOnly, TRUE);
    std::vector<UINT8> Buf(512);
    EXPECT_EQ(Io->ReadBlocks(Io, Io->Media->MediaId, 0, 512, Buf.data()), EFI_SUCCESS);
    EXPECT_EQ(Io->WriteBlocks(Io, Io->Media->MediaId, 0, 512, Buf.data()), EFI_WRITE_PROTECTED);
    EXPECT_EQ(DiskIo(H)->WriteDisk(DiskIo(H), Io->Media->MediaId, 0, 1, Buf.data()), EFI_WRITE_PROTECTED);
    EXPECT_EQ(Io->FlushBlocks(Io), EFI_SUCCESS);
  }
}

TEST_F(BlockIoTest, AVirtualDiskRefusesARunawayWriter) {
  EFI_BLOCK_IO_PROTOCOL *Io = BlockIo(AddDrive());
  // 64 MiB and 4096 bytes, still a whole number of 512-byte blocks, so the size check for partial
  // blocks is not what refuses it.
  std::vector<UINT8> Huge((64u << 20) + 4096, 0x5A);
  EXPECT_EQ(Io->WriteBlocks(Io, Io->Media->MediaId, 0, Huge.size(), Huge.data()), EFI_DEVICE_ERROR);
  // Filled with 1, so that a read which leaves the buffer untouched cannot pass for zeros.
  std::vector<UINT8> Back(512, 1);
  ASSERT_EQ(Io->ReadBlocks(Io, Io->Media->MediaId, 0, 512, Back.data()), EFI_SUCCESS);
  EXPECT_EQ(Back[0], 0) << "the refused write left nothing behind";
}

TEST_F(BlockIoTest, ImageDrivesShowTheImageAndItsGptPartitions) {
  // 4096 blocks with a partition of 1000 blocks at block 100, which gives the last blocks 4095 and
  // 999 below.
  std::string Image = MakeGptImage("disk.img", 4096, 100, 1000);
  host::DriveConfig C;
  C.Kind = DriveKind::SataDisk;
  C.Image = Image;
  EFI_HANDLE Disk = host::AddImageDrive(C);
  ASSERT_NE(Disk, nullptr) << host::LastDriveError();
  host::DriveHandles D = Handles(Disk);
  ASSERT_EQ(D.Partitions.size(), 1u);
  EFI_BLOCK_IO_PROTOCOL *Io = BlockIo(Disk), *P = BlockIo(D.Partitions[0]);
  EXPECT_EQ(Io->Media->LastBlock, 4095u);
  EXPECT_EQ(P->Media->LastBlock, 999u);
  EXPECT_EQ(P->Media->LogicalPartition, TRUE);
  const HARDDRIVE_DEVICE_PATH Node = HardDriveNode(D.Partitions[0]);
  EXPECT_EQ(+Node.PartitionStart, 100u);
  EXPECT_EQ(+Node.SignatureType, 2);
  // The partition GUID begins with 0x11223344, stored low byte first as 44 33 22 11. Bytes 0 and 3
  // together therefore give 0x11000044.
  EXPECT_EQ(Node.Signature[0] | (UINT32)Node.Signature[3] << 24, 0x11000044u);

  std::vector<UINT8> Block(512);
  ASSERT_EQ(P->ReadBlocks(P, P->Media->MediaId, 7, 512, Block.data()), EFI_SUCCESS);
  // Block 7 of the partition is disk block 100 + 7 = 107, and the image's fill pattern names it.
  EXPECT_EQ(Block[0], (UINT8)107);
  std::fill(Block.begin(), Block.end(), 0xEE);
  ASSERT_EQ(P->WriteBlocks(P, P->Media->MediaId, 7, 512, Block.data()), EFI_SUCCESS);
  // Read from the file while the drive is still attached and without a flush, so a write must not
  // linger in a cache of the drive.
  EXPECT_EQ((UINT8)Tmp.Read("disk.img")[107 * 512], 0xEE) << "writes reach the image file";
  EFI_GUID Sfs = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  VOID *I;
  EXPECT_EQ(Bs->HandleProtocol(D.Partitions[0], &Sfs, &I), EFI_UNSUPPORTED) << "image partitions have no file system";
  // Removing a drive by one of its partitions takes the whole drive away, including the disk
  // handle.
  ASSERT_EQ(host::RemoveDrive(D.Partitions[0]), EFI_SUCCESS);
  EXPECT_FALSE(host::IsValidHandle(Disk));
}

TEST_F(BlockIoTest, ReadOnlyImagesAreNeverWritten) {
  std::string Image = MakeGptImage("ro.img", 200, 34, 100);
  // Taken before the drive is added, so a change made while attaching or scanning would show too.
  std::string Before = Tmp.Read("ro.img");
  host::DriveConfig C;
  C.Kind = DriveKind::NvmeDisk;
  C.Image = Image;
  C.ReadOnly = true;
  EFI_HANDLE Disk = host::AddImageDrive(C);
  ASSERT_NE(Disk, nullptr) << host::LastDriveError();
  EFI_BLOCK_IO_PROTOCOL *Io = BlockIo(Disk);
  std::vector<UINT8> Block(512, 0x77);
  EXPECT_EQ(Io->WriteBlocks(Io, Io->Media->MediaId, 50, 512, Block.data()), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Tmp.Read("ro.img"), Before);
}

TEST_F(BlockIoTest, ImageGeometryAndTablesAreReadSafely) {
  Tmp.Write("odd.img", std::string(1000, 'x'));  // one block and a partial one
  Tmp.Write("empty.img", "");
  Tmp.Write("cd.iso", std::string(4096 * 3, 'c'));
  host::DriveConfig C;
  C.Image = Tmp.At("odd.img");
  EFI_HANDLE Odd = host::AddImageDrive(C);
  ASSERT_NE(Odd, nullptr);
  EXPECT_EQ(BlockIo(Odd)->Media->LastBlock, 0u) << "the partial block is not part of the disk";
  EXPECT_TRUE(Handles(Odd).Partitions.empty()) << "no table, no partitions";

  // One file exists without a single block, the other does not exist. Both have to give a null
  // handle and an error text.
  for (const char *Bad : {"empty.img", "missing.img"}) {
    host::DriveConfig B;
    B.Image = Tmp.At(Bad);
    B.Port = 2;
    EXPECT_EQ(host::AddImageDrive(B), nullptr) << Bad;
    EXPECT_FALSE(host::LastDriveError().empty());
  }
  host::DriveConfig Cd;
  Cd.Kind = DriveKind::UsbCdrom;
  Cd.Port = 3;
  Cd.Image = Tmp.At("cd.iso");
  EFI_HANDLE CdDisk = host::AddImageDrive(Cd);
  ASSERT_NE(CdDisk, nullptr);
  EXPECT_EQ(BlockIo(CdDisk)->Media->BlockSize, 2048u);
  // 12288 bytes are 6 blocks of 2048. ReadOnly was not set in the configuration, so the next check
  // shows that it follows from the drive kind.
  EXPECT_EQ(BlockIo(CdDisk)->Media->LastBlock, 5u);
  EXPECT_EQ(BlockIo(CdDisk)->Media->ReadOnly, TRUE);
}

// Partition tables from outside: broken ones give fewer partitions, never a
// read past the disk.
class PartitionScanTest : public ::testing::Test {
 protected:
  // The disk that Scan reads and that MbrEntry and Gpt write: 256 blocks kept in memory.
  std::vector<UINT8> Disk = std::vector<UINT8>(256 * 512, 0);
  UINT64 Reads = 0;
  std::vector<PartitionInfo> Scan() {
    auto Read = [&](UINT64 Lba, UINT8 *B) {
      // Counted before the range check, so attempts past the end count as well.
      Reads++;
      if (Lba >= 256) return false;
      std::memcpy(B, &Disk[Lba * 512], 512);
      return true;
    };
    return host::storage::ScanPartitions(Read, 512, 256);
  }
  void MbrEntry(int I, UINT8 Type, UINT32 Start, UINT32 Size) {
    UINT8 *E = &Disk[446 + 16 * I];
    E[4] = Type;
    std::memcpy(E + 8, &Start, 4);
    std::memcpy(E + 12, &Size, 4);
    Disk[510] = 0x55;
    Disk[511] = 0xAA;
  }
  // Writes a partition over blocks 40 to 139, with the primary header in block 1 and the backup in
  // block 255. Calling it again undoes patches to either header.
  void Gpt() {
    auto Write = [&](UINT64 Lba, const UINT8 *B) {
      std::memcpy(&Disk[Lba * 512], B, 512);
      return true;
    };
    ASSERT_TRUE(host::storage::WriteGptTable(Write, {9, 0, 0, {}}, {8, 0, 0, {}}, {7, 0, 0, {}}, 40, 100, 256));
  }
};

TEST_F(PartitionScanTest, MbrEntriesThatDoNotFitAreDropped) {
  std::memcpy(&Disk[440], "\x78\x56\x34\x12", 4);
  // Covers blocks 16 to 79, so the next entry, 60 to 69, lies inside it.
  MbrEntry(0, 0x0C, 16, 64);
  MbrEntry(1, 0x07, 60, 10);   // overlaps the first
  MbrEntry(2, 0x05, 100, 10);  // extended: its logical partitions are not read
  MbrEntry(3, 0x83, 200, 57);  // one block past the end
  std::vector<PartitionInfo> P = Scan();
  ASSERT_EQ(P.size(), 1u);
  EXPECT_EQ(P[0].Number, 1u);
  EXPECT_EQ(P[0].StartLba, 16u);
  EXPECT_EQ(P[0].Blocks, 64u);
  UINT32 Signature;
  std::memcpy(&Signature, P[0].Signature, 4);
  EXPECT_EQ(Signature, 0x12345678u);
  // 200 + 56 = 256 is an exact fit, so this entry now counts beside the first.
  MbrEntry(3, 0x83, 200, 56);
  EXPECT_EQ(Scan().size(), 2u);
  Disk[511] = 0;
  EXPECT_TRUE(Scan().empty()) << "no boot signature, no table";
}

TEST_F(PartitionScanTest, AGptWithABrokenPrimaryFallsBackToItsBackup) {
  Gpt();
  ASSERT_EQ(Scan().size(), 1u);
  // Byte 60 lies in the header's disk GUID. The header still looks plausible, and the checksum
  // alone gives the damage away.
  Disk[512 + 60] ^= 1;  // the primary header's CRC no longer matches
  std::vector<PartitionInfo> P = Scan();
  ASSERT_EQ(P.size(), 1u) << "the backup header at the last block";
  EXPECT_EQ(P[0].StartLba, 40u);
  EXPECT_EQ(P[0].SignatureType, 2);
  Disk[255 * 512 + 60] ^= 1;
  EXPECT_TRUE(Scan().empty()) << "a protective MBR without a valid GPT holds nothing";
}

TEST_F(PartitionScanTest, GptHeadersThatPointOutsideAreRefused) {
  Gpt();
  // Changes one field and renews the checksum over the first 92 bytes, so the entry fields are not
  // refused merely for a stale CRC. The CRC field has to be zero while the sum is computed.
  auto Patch = [&](UINT64 Lba, size_t Offset, UINT32 Value) {
    UINT8 *H = &Disk[Lba * 512];
    std::memcpy(H + Offset, &Value, 4);
    std::memset(H + 16, 0, 4);
    UINT32 Crc = host::storage::Crc32(H, 92);
    std::memcpy(H + 16, &Crc, 4);
  };
  // Block 250 leaves 6 blocks for the entry array. The huge count times 128 bytes is 2^37, which
  // becomes 0 in 32-bit arithmetic and would then seem to fit.
  struct Case {
    const char *What;
    size_t Offset;
    UINT32 Value;
  } Cases[] = {
      {"entry array past the end", 72, 250},
      {"huge entry count", 80, 0x40000000},
      {"entries smaller than 128 bytes", 84, 64},
      {"header larger than a block", 12, 600},
  };
  for (const Case &C : Cases) {
    Gpt();
    Patch(1, C.Offset, C.Value);
    // The backup gets the same fault, otherwise the scan would fall back to it and find the
    // partition.
    Patch(255, C.Offset, C.Value);
    Reads = 0;
    EXPECT_TRUE(Scan().empty()) << C.What;
    // An empty result is not enough: a scanner that believed the huge count could still spend a
    // very long time reading before it gave up.
    EXPECT_LT(Reads, 100u) << C.What;
  }
}

}  // namespace
}  // namespace storage_test
