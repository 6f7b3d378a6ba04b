// The board's other boot devices through the handshake: an NVRAM option on
// the USB stick booted by BootNext, and a legacy (BBS) option booted through
// the Legacy BIOS when its group of the legacy order is enabled.
#include "HandshakeScenario.h"

namespace {

using namespace scenario;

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
