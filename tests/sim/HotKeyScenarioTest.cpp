// Hot keys pressed during POST, fed by a script: the setup keys open setup,
// Esc and Ok leave it, and the boot goes on; F8 asks for the boot menu; a Key####
// hot key boots its own option before BootOrder is walked; Tab puts the text
// POST screen in place of the logo.
#include "HandshakeScenario.h"

namespace {

using namespace scenario;

// The CRC-32 of UEFI (the one CalculateCrc32 gives) of a hex text's bytes.
uint32_t Crc32OfHex(const std::string &Hex) {
  uint32_t Crc = 0xFFFFFFFFU;
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) {
    Crc ^= (uint32_t)std::stoul(Hex.substr(I, 2), nullptr, 16);
    for (int B = 0; B < 8; B++) Crc = (Crc >> 1) ^ (0xEDB88320U & (0U - (Crc & 1)));
  }
  return ~Crc;
}

std::string Hex32(uint32_t V) {
  char B[9];
  std::snprintf(B, sizeof B, "%02X%02X%02X%02X", V & 0xFF, (V >> 8) & 0xFF, (V >> 16) & 0xFF, V >> 24);
  return B;
}

// Key#### for one key without modifiers (KeyData: one key, bits 30-31).
std::string KeyOption(const std::string &BootHex, uint16_t Option, uint16_t Scan, uint16_t Char) {
  char Tail[13];
  std::snprintf(Tail, sizeof Tail, "%02X%02X%02X%02X%02X%02X", Option & 0xFF, Option >> 8, Scan & 0xFF, Scan >> 8,
                Char & 0xFF, Char >> 8);
  return "00000040" + Hex32(Crc32OfHex(BootHex)) + Tail;
}

const std::string kSetupAsked = "Setup: the graphical setup runs at 1024x768";
const std::string kSetupReturned = "install 03CCB061-CDA8-4C45-9609-ECDBCFD9E239";
const std::string kWaitEnded = "install CAD40D6E-C871-4398-910D-2D74EE94711A";

TEST(HotKeyScenario, ASetupKeyDuringPostAsksForSetupAndTheBootGoesOn) {
  for (const char *Key : {"DEL", "F2"}) {
    Scenario S = RunWithNvram(std::string("setupkey-") + Key, NvramWith("", ""),
                              std::string("key ") + Key + "\nwait 2000\nkey ESC\nwait 500\nkey ENTER\n");
    EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Key << Joined(S);
    int Pressed = Find(S, "script line 1: key");
    int Asked = Find(S, kSetupAsked);
    ASSERT_GE(Pressed, 0) << Joined(S);
    ASSERT_GT(Asked, Pressed) << Joined(S);
    // Setup came before any boot, and its end was announced.
    EXPECT_GT(Find(S, kSetupReturned, Asked), Asked) << Joined(S);
    EXPECT_GT(Find(S, kLoaderLoad + kBootLoaded, Asked), Asked) << Joined(S);
    EXPECT_EQ(Count(S, kSetupAsked), 1) << Joined(S);
    // The key ended the board's five-second wait at once.
    int Ended = Find(S, kWaitEnded);
    ASSERT_GE(Ended, 0) << Joined(S);
    EXPECT_LT(TraceTime(S, Ended), 1.0) << S.Trace[Ended];
  }
}

TEST(HotKeyScenario, F8AsksForTheBootMenuOnce) {
  auto Dir = TempFolder("hotkey-f8");
  std::string Dump = (Dir / "text.txt").string();
  // The boot menu waits for its choice: Esc boots the first entry.
  Scenario S = RunWithNvram("f8", NvramWith("", ""), "key F8\nkey F8\nwait 1000\nkey ESC\n", {"--text-dump", Dump});
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  int Pressed = Find(S, "script line 1: key scan=0x12");
  ASSERT_GE(Pressed, 0) << Joined(S);
  // The boot-menu flow is what the handshake records, at once.
  int Flow = Find(S, "variable.set BootFlow", Pressed);
  ASSERT_GT(Flow, Pressed) << Joined(S);
  EXPECT_LT(TraceTime(S, Flow), 1.0) << S.Trace[Flow];
  std::string Text = ReadFile(Dump);
  size_t At = Text.find("Entering Boot Menu...");
  EXPECT_NE(At, std::string::npos) << Text;
  EXPECT_EQ(Text.find("Entering Boot Menu...", At + 1), std::string::npos) << Text;
  std::filesystem::remove_all(Dir);
}

// The board's NVRAM with quiet boot on (byte 80 of ELBZOPSetup is 1).
std::string QuietBootNvram() {
  std::string Text = NvramWith("", "");
  const std::string Last = "  0000000000000000000000000000000000\n";
  size_t At = Text.find(Last, Text.find(" ELBZOPSetup "));
  EXPECT_NE(At, std::string::npos);
  if (At != std::string::npos) Text.replace(At + Last.size() - 3, 2, "01");
  return Text;
}

TEST(HotKeyScenario, TabPutsTheTextPostScreenInPlaceOfTheLogo) {
  for (bool Tab : {false, true}) {
    auto Dir = TempFolder("hotkey-tab");
    std::string Dump = (Dir / "text.txt").string();
    Scenario S = RunWithNvram("tab", QuietBootNvram(), Tab ? "at 500\nkey TAB\n" : "at 500\nkey a\n",
                              {"--text-dump", Dump, "--max-ms", "2000"});
    EXPECT_EQ(S.Run.EndLine, "time limit") << Joined(S);
    // The board's POST messages, kept behind the logo, come out only with Tab.
    std::string Text = ReadFile(Dump);
    EXPECT_EQ(Text.find("Simulated 8-Core Processor") != std::string::npos, Tab) << Text;
    std::filesystem::remove_all(Dir);
  }
}

TEST(HotKeyScenario, CtrlDeleteDoesNotAskForSetup) {
  Scenario S = RunWithNvram("ctrldel", NvramWith("", ""), "key ctrl+DEL\n");
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  EXPECT_GE(Find(S, "script line 1: key"), 0) << Joined(S);
  EXPECT_EQ(Count(S, kSetupAsked), 0) << Joined(S);
  // The whole wait passed.
  int Ended = Find(S, kWaitEnded);
  ASSERT_GE(Ended, 0) << Joined(S);
  EXPECT_GE(TraceTime(S, Ended), 5.0) << S.Trace[Ended];
}

TEST(HotKeyScenario, AKeyOptionHotKeyBootsItsOption) {
  // Boot0000 names a missing file; Boot0001, inactive and so never walked,
  // names the loader; Key0000 binds F5 to Boot0001.
  std::string Boot0001 = OptionLike0000(kInactive, "\\EFI\\BOOT\\BOOTX64.EFI");
  std::string Nvram = NvramWith("0000",
                                Variable("Boot0000", OptionLike0000(kActive, kMissingFile)) +
                                    Variable("Boot0001", Boot0001) +
                                    Variable("Key0000", KeyOption(Boot0001, 1, 0x0F, 0)),
                                "Boot0000");
  Scenario S = RunWithNvram("keyoption", Nvram, "wait 500\nkey F5\n");
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  EXPECT_EQ(S.Run.ExitStatus, 0);
  int Pressed = Find(S, "script line 2: key");
  ASSERT_GE(Pressed, 0) << Joined(S);
  EXPECT_GT(Find(S, "variable.set BootFlow", Pressed), Pressed) << Joined(S);
  EXPECT_GT(Find(S, kLoaderLoad + kBootLoaded, Pressed), Pressed) << Joined(S);
  // The hot key's option went first: the walk never came to Boot0000.
  EXPECT_EQ(Count(S, "MISSING.EFI"), 0) << Joined(S);
}

TEST(HotKeyScenario, AKeyOptionWhoseCrcDoesNotMatchIsIgnored) {
  std::string Boot0001 = OptionLike0000(kInactive, "\\EFI\\BOOT\\BOOTX64.EFI");
  std::string Stale = KeyOption(Boot0001 + "00", 1, 0x0F, 0);  // the CRC of another option
  std::string Nvram = NvramWith("0000",
                                Variable("Boot0000", OptionLike0000(kActive, kMissingFile)) +
                                    Variable("Boot0001", Boot0001) + Variable("Key0000", Stale),
                                "Boot0000");
  Scenario S = RunWithNvram("keystale", Nvram, "wait 500\nkey F5\n");
  EXPECT_EQ(S.Run.EndLine, "halted") << Joined(S);
  EXPECT_EQ(Count(S, kLoaderLoad + kBootLoaded), 0) << Joined(S);
}

}  // namespace
