// The board's other boot devices through the handshake: an NVRAM option on
// the USB stick booted by BootNext, and a legacy (BBS) option booted through
// the Legacy BIOS when its group of the legacy order is enabled.
#include "HandshakeScenario.h"

namespace {

using namespace scenario;

// HD(1,MBR,signature,0x800,0x800000): the stick's one partition.
std::vector<uint8_t> StickPartitionNode() {
  std::vector<uint8_t> N = {4, 1, 42, 0};
  Put(N, 1, 4);
  Put(N, 0x800, 8);
  Put(N, 0x800000, 8);
  Put(N, sim::kBoardUsbStickSignature, 4);
  Put(N, 0, 12);
  N.push_back(1);  // MBR partition format
  N.push_back(1);  // 32-bit MBR signature
  return N;
}

// PciRoot(0x0)/Pci(0x14,0x0)/USB(0x8,0x0)/HD(...), then the end node.
std::vector<uint8_t> StickFullPath() {
  std::vector<uint8_t> P = {2, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0};  // PciRoot(0x0)
  P.insert(P.end(), {1, 1, 6, 0, 0, 0x14});                                    // Pci(0x14,0x0)
  P.insert(P.end(), {3, 5, 6, 0, (uint8_t)sim::kBoardUsbStickPort, 0});        // USB(0x8,0x0)
  std::vector<uint8_t> Hd = StickPartitionNode();
  P.insert(P.end(), Hd.begin(), Hd.end());
  P.insert(P.end(), {0x7F, 0xFF, 4, 0});
  return P;
}

std::vector<uint8_t> ShortFormPath() {
  std::vector<uint8_t> P = StickPartitionNode();
  P.insert(P.end(), {0x7F, 0xFF, 4, 0});
  return P;
}

// A BBS node of Type named "HDD", then the end node.
std::vector<uint8_t> BbsPath(uint16_t Type) {
  std::vector<uint8_t> P = {5, 1, 12, 0};
  Put(P, Type, 2);
  Put(P, 0, 2);
  P.insert(P.end(), {'H', 'D', 'D', 0, 0x7F, 0xFF, 4, 0});
  return P;
}

const std::string kStickBooted =
    "booted PciRoot(0x0)/Pci(0x14,0x0)/USB(0x8,0x0)/HD(1,MBR,0x5842900A,0x800,0x800000)/\\EFI\\BOOT\\BOOTX64.EFI";

TEST(HandshakeBootDevices, BootNextBootsTheBoardsUsbStick) {
  struct Case {
    const char *What;
    std::vector<uint8_t> Path;
  } Cases[] = {{"full path", StickFullPath()}, {"short-form partition path", ShortFormPath()}};
  for (const Case &C : Cases) {
    std::string Nvram = NvramWith("", Variable("Boot0002", LoadOption("USB stick", C.Path)) + Variable("BootNext", "0200"));
    Scenario S = RunWithNvram("usb", Nvram);
    EXPECT_EQ(S.Run.EndLine, kStickBooted) << C.What << Joined(S);
    EXPECT_EQ(S.Run.ExitStatus, 0) << C.What;
    int Deleted = Find(S, "variable.delete BootNext");
    ASSERT_GE(Deleted, 0) << C.What << Joined(S);
    // BootNext went first: the SATA disk's loader was never loaded.
    EXPECT_EQ(Count(S, kLoaderLoad), 0) << C.What << Joined(S);
    EXPECT_EQ(S.NvramAfter.find(" BootNext "), std::string::npos) << C.What;
  }
}

const char *const kLegacyOrderGuid = "A56074DB-65FE-45F7-BD21-2D2BDD8E9652";

// BootOrder 0003 0000, Boot0003 a legacy hard-disk option, and a legacy
// order of one hard-disk group whose only entry is First.
std::string LegacyNvram(const std::string &First) {
  return NvramWith("03000000", Variable("Boot0003", LoadOption("Legacy HDD", BbsPath(2))) +
                                   std::string(kLegacyOrderGuid) + " LegacyDevOrder 0x7 020000000400" + First + "\n");
}

TEST(HandshakeBootDevices, ALegacyOptionBootsThroughTheLegacyBios) {
  Scenario S = RunWithNvram("legacy", LegacyNvram("0000"));
  EXPECT_EQ(S.Run.EndLine, "booted legacy HDD KVT SATA SSD 64GB") << Joined(S);
  EXPECT_EQ(S.Run.ExitStatus, 0);
  int Boot = Find(S, "legacy boot HDD KVT SATA SSD 64GB");
  ASSERT_GE(Boot, 0) << Joined(S);
  EXPECT_LT(Find(S, "variable.set BootCurrent"), Boot) << Joined(S);
  EXPECT_EQ(Count(S, kLoaderLoad), 0) << Joined(S);
}

// DisabledDevs naming the board's SATA disk: the user disabled it, so the
// rebuild of the legacy order keeps it disabled.
const std::string kSataDiskDisabled =
    "B4909CF3-7B93-4751-9BD8-5BA8220B9BB2 DisabledDevs 0x3 "
    "02010C00D041030A0000000001010600001103120A000000FFFF00007FFF0400\n";

TEST(HandshakeBootDevices, ALegacyOptionWhoseFirstDeviceIsDisabledIsSkipped) {
  for (const char *Entry : {"00FF", ""}) {  // disabled; a group without devices
    Scenario S = RunWithNvram("legacy-off", LegacyNvram(Entry) + kSataDiskDisabled);
    EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Entry << Joined(S);
    EXPECT_EQ(Count(S, "legacy boot"), 0) << Entry << Joined(S);
  }
}

}  // namespace
