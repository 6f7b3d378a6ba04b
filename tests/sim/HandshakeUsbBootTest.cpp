// Whole boots through USB short-form options: a Boot#### whose path is only a
// USB class or USB WWID node boots the removable-media file of the board's
// stick when the node names it; otherwise the walk goes on to the SATA disk.
// And the first boot of a board without its password variable, which the
// handshake writes at full size.
#include "HandshakeScenario.h"

namespace {

using namespace scenario;

std::vector<uint8_t> ClassPath(uint16_t Vendor, uint16_t Product, uint8_t Class) {
  std::vector<uint8_t> P = {3, 15, 11, 0};
  Put(P, Vendor, 2);
  Put(P, Product, 2);
  P.insert(P.end(), {Class, 0xFF, 0xFF, 0x7F, 0xFF, 4, 0});
  return P;
}

std::vector<uint8_t> WwidPath(uint16_t Vendor, uint16_t Product, const std::u16string &Serial) {
  std::vector<uint8_t> P = {3, 16};
  Put(P, 10 + 2 * Serial.size(), 2);
  Put(P, 0, 2);
  Put(P, Vendor, 2);
  Put(P, Product, 2);
  for (char16_t C : Serial) Put(P, C, 2);
  P.insert(P.end(), {0x7F, 0xFF, 4, 0});
  return P;
}

const std::string kStickFile =
    "PciRoot(0x0)/Pci(0x14,0x0)/USB(0x8,0x0)/HD(1,MBR,0x5842900A,0x800,0x800000)/\\EFI\\BOOT\\BOOTX64.EFI";

TEST(HandshakeUsbBoot, AUsbShortFormOptionBootsTheSticksLoaderOnlyWhenItNamesTheStick) {
  const uint16_t V = sim::kBoardUsbStickVendor, P = sim::kBoardUsbStickProduct;
  const std::u16string Serial = sim::kBoardUsbStickSerial;
  struct Case {
    const char *What;
    std::vector<uint8_t> Path;
    bool Stick;
  } Cases[] = {
      {"class node of any USB device", ClassPath(0xFFFF, 0xFFFF, 0xFF), true},
      {"class node of the stick's vendor and product", ClassPath(V, P, 0xFF), true},
      {"WWID node with the stick's serial", WwidPath(V, P, Serial), true},
      {"WWID node with another serial", WwidPath(V, P, Serial + u"9"), false},
      {"class node of another vendor", ClassPath(V + 1, 0xFFFF, 0xFF), false},
  };
  for (const Case &C : Cases) {
    // Boot0002 first, then the board's SATA option.
    std::string Nvram = NvramWith("02000000", Variable("Boot0002", LoadOption("USB", C.Path)));
    Scenario S = RunWithNvram("usbclass", Nvram);
    EXPECT_EQ(S.Run.ExitStatus, 0) << C.What;
    if (C.Stick) {
      EXPECT_EQ(S.Run.EndLine, "booted " + kStickFile) << C.What << Joined(S);
      EXPECT_EQ(Count(S, kLoaderLoad), 0) << C.What;
      // The volume was found by loading its file once; the boot loads it again.
      EXPECT_GE(Count(S, "image.load " + kStickFile + " status=0x0 "), 1) << C.What << Joined(S);
    } else {
      EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << C.What << Joined(S);
      EXPECT_EQ(Count(S, "image.load " + kStickFile), 0) << C.What << Joined(S);
    }
    // Booted by number: BootCurrent named the option meanwhile.
    int Current = Find(S, "variable.set BootCurrent");
    EXPECT_GE(Current, 0) << C.What << Joined(S);
  }
}

// The hex bytes of Name in an NVRAM text, continuation lines included.
std::string NvramHex(const std::string &Text, const std::string &Name) {
  std::istringstream In(Text);
  std::string Line, Hex;
  bool In_ = false;
  while (std::getline(In, Line)) {
    std::string Code = Line.substr(0, Line.find('#'));
    bool Continues = !Code.empty() && (Code[0] == ' ' || Code[0] == '\t');
    std::istringstream W(Code);
    std::string Word;
    if (!Continues) {
      std::string Guid, N, Attr;
      W >> Guid >> N >> Attr;
      In_ = N == Name;
    }
    if (In_)
      while (W >> Word) Hex += Word;
  }
  return Hex;
}

TEST(HandshakeUsbBoot, AFirstBootWithoutThePasswordVariableWritesItAtFullSizeAndStillBoots) {
  EXPECT_EQ(NvramHex(sim::BoardNvramText(), "ELBZOPSetup"), std::string(162, '0'));
  Scenario S = RunWithNvram("password", NvramWith("", "", "ELBZOPSetup"));
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  EXPECT_EQ(S.Run.ExitStatus, 0);
  EXPECT_EQ(NvramHex(S.NvramAfter, "ELBZOPSetup"), std::string(162, '0')) << S.NvramAfter;
  // Written before the boot began.
  int Written = Find(S, "variable.set ELBZOPSetup");
  int Load = Find(S, kLoaderLoad);
  ASSERT_GE(Written, 0) << Joined(S);
  EXPECT_LT(Written, Load) << Joined(S);
  // A board that has it boots without writing it.
  Scenario Again = RunWithNvram("password-again", sim::BoardNvramText());
  EXPECT_EQ(Count(Again, "variable.set ELBZOPSetup"), 0) << Joined(Again);
}

}  // namespace
