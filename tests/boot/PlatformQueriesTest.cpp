// The board's platform queries and the boot options' display names, over
// simulated drives on PCI controllers and the chipset's registers.
#include "boot/PlatformQueries.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "PlatformRegisterProtocol.h"
#include "core/Hardware.h"
#include "core/PciIo.h"
#include "efi/protocols/PciIo.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "storage/Storage.h"

namespace fs = std::filesystem;

namespace {

const uint32_t kChipsetSata = 0x43B51022;

class PlatformQueriesTest : public BootTest {
 protected:
  PlatformQueriesTest() {
    std::string Pattern = (fs::temp_directory_path() / "x900-ports-XXXXXX").string();
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back(0);
    if (mkdtemp(Buf.data()) != nullptr) Root = Buf.data();
    M2(0x01, 0x01);
  }
  ~PlatformQueriesTest() override {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
  // A drive of Kind on Port behind the PCI path, its controller the function
  // Bus:Device.Function with vendor and device Id; its handles.
  host::DriveHandles Drive(host::DriveKind Kind, uint16_t Port, std::vector<host::PciLocation> Pci, uint8_t Bus,
                           uint32_t Id, uint16_t Class = 0x0106) {
    std::string Dir = Root + "/d" + std::to_string(Drives_++);
    fs::create_directories(Dir);
    host::DriveConfig C;
    C.Kind = Kind;
    C.Folder = Dir;
    C.Port = Port;
    C.Pci = Pci;
    C.CapacityBytes = 64ULL << 20;
    C.Model = "Model " + std::to_string(Drives_);
    EFI_HANDLE Partition = host::AddFolderDrive(C);
    EXPECT_NE(Partition, nullptr) << host::LastDriveError();
    host::DriveHandles H;
    EXPECT_TRUE(host::GetDriveHandles(Partition, &H));
    const host::PciLocation &Last = Pci.back();
    std::vector<uint8_t> Space(4096, 0);
    for (int I = 0; I < 4; I++) Space[(size_t)I] = (uint8_t)(Id >> (8 * I));
    Space[0x0A] = (uint8_t)Class;
    Space[0x0B] = (uint8_t)(Class >> 8);
    host::SetPciConfig(Bus, Last.Device, Last.Function, Space);
    // Drives behind one controller share its handle and its PCI I/O.
    EFI_GUID PciIoGuid = EFI_PCI_IO_PROTOCOL_GUID;
    VOID *PciIo = nullptr;
    if (EFI_ERROR(Bs->HandleProtocol(H.Controller, &PciIoGuid, &PciIo)))
      EXPECT_EQ(host::InstallPciIo(H.Controller, Bus, Last.Device, Last.Function), EFI_SUCCESS);
    return H;
  }
  // The M.2 state registers and the slot register.
  void M2(uint8_t State, uint8_t Slot) {
    host::SetMmioHandler(
        0xFED81600, 0x200,
        [State, Slot](uint64_t Address, int) -> uint32_t { return Address == M2_SLOT_REGISTER ? Slot : State; },
        [](uint64_t, int, uint32_t) {});
  }
  void Cpu(uint32_t Eax, uint32_t PackageType) { host::SetCpuid(0x80000001, 0, {Eax, PackageType << 28, 0, 0}); }
  std::string Root;
  int Drives_ = 0;
};

TEST_F(PlatformQueriesTest, TheSataPortComesFromTheControllerAndItsChannel) {
  using K = host::DriveKind;
  struct Case {
    const char *What;
    K Kind;
    uint16_t Port;
    std::vector<host::PciLocation> Pci;
    uint8_t Bus;
    uint32_t Id;
    uint8_t M2State;
    uint32_t CpuEax;
    UINT8 Expected;
  } Cases[] = {
      {"chipset SATA, channel 2", K::SataDisk, 2, {{2, 1}, {0, 1}}, 1, kChipsetSata, 1, 0, 4},
      {"chipset SATA, channel 4", K::SataDisk, 4, {{2, 1}, {0, 1}}, 1, 0x43C81022, 1, 0, 2},
      {"chipset SATA past its map", K::SataDisk, 8, {{2, 1}, {0, 1}}, 1, kChipsetSata, 1, 0, SATA_PORT_NONE},
      {"CPU SATA, no M.2 drive", K::SataDisk, 0, {{0x11, 0}}, 0, 0x79011022, 1, 0, 4},
      {"CPU SATA, the M.2 channel", K::SataDisk, 1, {{0x11, 0}}, 0, 0x79011022, 0, 0, SATA_PORT_M2},
      {"CPU SATA, another channel", K::SataDisk, 6, {{0x11, 0}}, 0, 0x79011022, 0, 0, 0},
      {"chipset bridge, generation 5 registers",
       K::SataDisk,
       5,
       {{2, 2}, {0, 0}},
       2,
       0x79041022,
       0,
       0x00870F00,
       SATA_PORT_M2},
      {"chipset bridge of another device id",
       K::SataDisk,
       3,
       {{2, 2}, {0, 0}},
       2,
       0x79051022,
       0,
       0x00870F00,
       SATA_PORT_NONE},
      {"another controller", K::SataDisk, 0, {{0x12, 0}}, 0, 0x12341022, 0, 0, SATA_PORT_NONE},
      {"NVMe", K::NvmeDisk, 0, {{1, 1}, {0, 0}}, 3, 0x50121D1D, 0, 0, SATA_PORT_NONE},
      {"USB", K::UsbStick, 3, {{0x14, 0}}, 0, 0x149C1022, 0, 0, SATA_PORT_NONE},
  };
  for (const Case &C : Cases) {
    M2(C.M2State, C.M2State);
    Cpu(C.CpuEax, 2);
    host::DriveHandles H = Drive(C.Kind, C.Port, C.Pci, C.Bus, C.Id);
    EXPECT_EQ(GetSataPortNumber(H.Disk), C.Expected) << C.What;
  }
}

TEST_F(PlatformQueriesTest, TheProcessorGenerationAndModel) {
  const struct {
    uint32_t Eax;
    uint32_t Package;
    UINTN Generation;
    BOOLEAN Model800F80;
  } Cases[] = {{0x00660F01, 2, 1, FALSE},
               {0x00800F82, 2, 2, TRUE},
               {0x00810F10, 2, 3, FALSE},
               {0x00820F00, 2, 4, FALSE},
               {0x00870F10, 2, 5, FALSE},
               {0x00870F10, 1, CPU_GENERATION_NONE, FALSE},
               {0x00A20F10, 2, CPU_GENERATION_NONE, FALSE}};
  for (const auto &C : Cases) {
    Cpu(C.Eax, C.Package);
    EXPECT_EQ(GetCpuGeneration() & 0xFF, C.Generation) << std::hex << C.Eax;
    EXPECT_EQ(IsCpuModel800F80(), C.Model800F80) << std::hex << C.Eax;
  }
}

TEST_F(PlatformQueriesTest, TheControllerClassTestKnowsTheChipsetsOwnSata) {
  host::DriveHandles Ahci = Drive(host::DriveKind::SataDisk, 0, {{0x11, 0}}, 0, 0x79011022, 0x0106);
  host::DriveHandles Chipset = Drive(host::DriveKind::SataDisk, 0, {{2, 1}, {0, 1}}, 1, kChipsetSata, 0x0106);
  host::DriveHandles Nvme = Drive(host::DriveKind::NvmeDisk, 0, {{1, 1}, {0, 0}}, 3, 0x50121D1D, 0x0108);
  host::DriveHandles Usb = Drive(host::DriveKind::UsbStick, 1, {{0x14, 0}}, 0, 0x149C1022, 0x0C03);
  auto Class = [&](EFI_HANDLE Disk) {
    EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
    EFI_GUID G = EFI_DEVICE_PATH_PROTOCOL_GUID;
    EXPECT_EQ(Bs->HandleProtocol(Disk, &G, (VOID **)&Path), EFI_SUCCESS);
    return IsNvmeOrAhciController(Path);
  };
  EXPECT_EQ(Class(Ahci.Disk), 0x0101);
  EXPECT_EQ(Class(Chipset.Disk), 0x0100);
  EXPECT_EQ(Class(Nvme.Disk), 0x0101);
  EXPECT_EQ(Class(Usb.Disk), 0x0C00);
  EXPECT_EQ(IsNvmeOrAhciController(nullptr), 0);
}

UINT8 gStatus;
EFI_STATUS EFIAPI ReadStatus(PLATFORM_REGISTER_PROTOCOL *, UINTN Register, UINT8 *Value) {
  *Value = Register == PLATFORM_STATUS_REGISTER ? gStatus : 0x55;
  return EFI_SUCCESS;
}

TEST_F(PlatformQueriesTest, TheStatusByteComesThroughThePlatformProtocol) {
  UINT8 Low = 9, High = 9;
  EXPECT_EQ(ReadPlatformStatusByte(&Low, &High), EFI_NOT_FOUND);
  EXPECT_EQ(Low, 9);
  PLATFORM_REGISTER_PROTOCOL Registers = {nullptr, ReadStatus};
  EFI_HANDLE H = nullptr;
  EFI_GUID G = PLATFORM_REGISTER_PROTOCOL_GUID;
  ASSERT_EQ(Bs->InstallProtocolInterface(&H, &G, EFI_NATIVE_INTERFACE, &Registers), EFI_SUCCESS);
  gStatus = 0x83;
  EXPECT_EQ(ReadPlatformStatusByte(&Low, &High), EFI_SUCCESS);
  EXPECT_EQ(Low, 3);
  EXPECT_EQ(High, 1);
  gStatus = 0x74;
  EXPECT_EQ(ReadPlatformStatusByte(&Low, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Low, 4);
  EXPECT_EQ(Bs->UninstallProtocolInterface(H, &G, &Registers), EFI_SUCCESS);
}

// HD(1,GPT,...) of a drive's partition as a short-form path.
std::vector<uint8_t> ShortForm(EFI_HANDLE Partition) {
  EFI_DEVICE_PATH_PROTOCOL *Path = nullptr;
  EFI_GUID G = EFI_DEVICE_PATH_PROTOCOL_GUID;
  Bs()->HandleProtocol(Partition, &G, (VOID **)&Path);
  const uint8_t *Node = (const uint8_t *)Path;
  while (!(Node[0] == MEDIA_DEVICE_PATH && Node[1] == MEDIA_HARDDRIVE_DP)) Node += Node[2] | (Node[3] << 8);
  std::vector<uint8_t> P(Node, Node + (Node[2] | (Node[3] << 8)));
  P.insert(P.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return P;
}

TEST_F(PlatformQueriesTest, ABootOptionOnAPartitionIsNamedWhereItsDriveIsConnected) {
  host::DriveHandles Chipset = Drive(host::DriveKind::SataDisk, 2, {{2, 1}, {0, 1}}, 1, kChipsetSata);
  host::DriveHandles Cpu = Drive(host::DriveKind::SataDisk, 1, {{0x11, 0}}, 0, 0x79011022);
  host::DriveHandles Nvme = Drive(host::DriveKind::NvmeDisk, 0, {{1, 1}, {0, 0}}, 3, 0x50121D1D, 0x0108);
  M2(0x00, 0x00);
  auto Named = [](const std::vector<uint8_t> &Path) {
    CHAR16 *N = GetBootOptionDisplayName((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), (CHAR16 *)u"Disk");
    std::u16string S = N != nullptr ? (const char16_t *)N : u"(none)";
    FreePool(N);
    return S;
  };
  EXPECT_EQ(Named(ShortForm(Chipset.Partitions[0])), u"Disk (SATA6G_5: Model 1)");
  EXPECT_EQ(Named(ShortForm(Cpu.Partitions[0])), u"Disk (M.2: Model 2)");
  EXPECT_EQ(Named(ShortForm(Nvme.Partitions[0])), u"Disk (Model 3)");
  EXPECT_EQ(FindWholeDiskHandle(Cpu.Partitions[0]), Cpu.Disk);
  EXPECT_EQ(FindWholeDiskHandle(Cpu.Disk), Cpu.Disk);
  // A partition no longer there keeps the name; one without its volume is
  // not present.
  std::vector<uint8_t> Gone = ShortForm(Nvme.Partitions[0]);
  Gone[30] ^= 0xFF;  // another partition signature
  EXPECT_EQ(Named(Gone), u"(none)");
  EFI_GUID FsGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
  VOID *Fs = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Chipset.Partitions[0], &FsGuid, &Fs), EFI_SUCCESS);
  ASSERT_EQ(Bs->UninstallProtocolInterface(Chipset.Partitions[0], &FsGuid, Fs), EFI_SUCCESS);
  EXPECT_EQ(Named(ShortForm(Chipset.Partitions[0])), u"Disk (Drive not present)");
  ASSERT_EQ(Bs->InstallProtocolInterface(&Chipset.Partitions[0], &FsGuid, EFI_NATIVE_INTERFACE, Fs), EFI_SUCCESS);
}

}  // namespace
