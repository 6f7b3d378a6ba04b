// Whole runs of the graphical setup driven by scripted keys: a string, a
// one-of and a numeric question changed in Advanced Mode, F10's Save & Exit
// popup listing exactly those changes, Ok saving and resetting (only once
// setup has put the POST services, the screen and the console back), and the
// next boot on the same NVRAM file; Esc and its discard; F5's defaults.
// Checked on the trace (the driver's debug log) and on the NVRAM file the run
// leaves.
#include <sstream>

#include "HandshakeScenario.h"
#include "Screenshot.h"

namespace {

using namespace scenario;

// The NVRAM file's variables, one "name data" line each, sorted, so that two
// files with the same content compare equal whatever their comments.
std::string Contents(const std::string &Nvram) {
  std::istringstream In(Nvram);
  std::string Line;
  std::vector<std::string> Names;
  while (std::getline(In, Line)) {
    std::string Code = Line.substr(0, Line.find('#'));
    if (Code.empty() || std::isspace((unsigned char)Code[0])) continue;
    std::istringstream W(Code);
    std::string Guid, Name;
    W >> Guid >> Name;
    Names.push_back(Guid + " " + Name);
  }
  std::sort(Names.begin(), Names.end());
  std::string Out;
  for (const std::string &N : Names) Out += N + " " + VariableHex(Nvram, N.substr(N.find(' ') + 1)) + "\n";
  return Out;
}

// DEL at the prompt, then on the Main page the asset tag typed, the
// Advanced tab clicked, Chipset Configuration opened, Above 4G Decoding's
// list opened and its next option chosen, and the UMA frame buffer typed in.
const std::string kEnterSetup = "at 1000\nkey DEL\nwait 3000\n";
const std::string kThreeChanges =
    "type \"ASSET9\"\nkey ENTER\nwait 500\n"
    "mouse move 221 94\nmouse click\nwait 1000\n"
    "key DOWN\nwait 300\nkey ENTER\nwait 1000\n"
    "key DOWN\nwait 300\nkey DOWN\nwait 300\nkey ENTER\nwait 500\nkey DOWN\nwait 300\nkey ENTER\nwait 500\n"
    "key DOWN\nwait 300\nkey DOWN\nwait 300\nkey DOWN\nwait 300\nkey DOWN\nwait 300\n"
    "type \"256\"\nkey ENTER\nwait 500\n";
const std::string kSaveAndExit = "key F10\nwait 1000\nkey ENTER\nwait 2000\n";

const std::string kListed = "Setup: Save & Exit lists ";
const std::string kChange = "Setup: change ";
const std::string kAssetLine = "Asset Tag []->[ASSET9]";
const std::string kAbove4GLine = "Above 4G Decoding [Disabled]->[Enabled]";
const std::string kUmaLine = "UMA Frame Buffer Size [0]->[256]";

std::vector<std::string> ChangeLines(const Scenario &S, int From, int To) {
  std::vector<std::string> Lines;
  for (int I = From; I < To && I < (int)S.Trace.size(); I++) {
    size_t At = S.Trace[I].find(kChange);
    if (At != std::string::npos) Lines.push_back(S.Trace[I].substr(At + kChange.size()));
  }
  return Lines;
}

TEST(SaveExitScenario, TheThreeChangesAreListedSavedAndFoundAtTheNextBoot) {
  // In the next boot: F10 (nothing to list), Esc back to the page, then the
  // bottom bar's "Last Modified" button.
  std::string Script = kEnterSetup + kThreeChanges + kSaveAndExit + "boot\n" + kEnterSetup +
                       "key F10\nwait 1000\nkey ESC\nwait 500\nmouse move 71 719\nmouse click\nwait 1000\n";
  Scenario S = RunWithNvram("save-exit", NvramWith("", ""), Script, {"--reboots", "1", "--max-ms", "40000"});
  int Listed = Find(S, kListed + "3 change(s)");
  ASSERT_GE(Listed, 0) << Joined(S);
  int Saved = Find(S, "Setup: saved; the machine resets", Listed);
  ASSERT_GT(Saved, Listed) << Joined(S);
  EXPECT_EQ(ChangeLines(S, Listed, Saved), (std::vector<std::string>{kAssetLine, kAbove4GLine, kUmaLine}));
  // The event log is stored with the save, before the reset.
  int Log = Find(S, "variable.set BiosEventLog", Listed);
  int Reset = Find(S, " reset Cold", Saved);
  EXPECT_GT(Log, Listed);
  EXPECT_LT(Log, Reset);
  // The next boot's setup starts from the saved values: nothing to list.
  int Next = Find(S, "machine boot 1 start");
  ASSERT_GT(Next, Reset) << Joined(S);
  EXPECT_GT(Find(S, kListed + "0 change(s)", Next), Next) << Joined(S);
  // "Last modified" shows the stored event log: its time stamp, then the lines.
  int Shown = Find(S, "Setup: last modified [", Next);
  ASSERT_GT(Shown, Next) << Joined(S);
  for (const std::string &Line : {kAssetLine, kAbove4GLine, kUmaLine})
    EXPECT_GT(Find(S, "Setup: last modified " + Line, Shown), Shown) << Line;
  // The values and the event log are in the NVRAM file: a time stamp, then
  // the three lines, each ending with its NUL.
  EXPECT_NE(VariableHex(S.NvramAfter, "AssetInfo").find(Utf16Hex("ASSET9") + "0000"), std::string::npos);
  std::string Setup = VariableHex(S.NvramAfter, "Setup");
  ASSERT_GE(Setup.size(), 2u * 24);
  EXPECT_EQ(Setup.substr(2 * 17, 2), "01");    // Above 4G Decoding
  EXPECT_EQ(Setup.substr(2 * 22, 4), "0001");  // 256, little-endian
  std::string Log16 = VariableHex(S.NvramAfter, "BiosEventLog");
  std::string Lines = Utf16Hex(kAssetLine) + "0000" + Utf16Hex(kAbove4GLine) + "0000" + Utf16Hex(kUmaLine) + "0000";
  ASSERT_GT(Log16.size(), Lines.size());
  EXPECT_EQ(Log16.substr(Log16.size() - Lines.size()), Lines);
  EXPECT_EQ(Log16.substr(0, 4), "5B00");  // "["
}

TEST(SaveExitScenario, TheResetTheSaveAsksForComesAfterSetupsTeardown) {
  // No reboot is followed: the run ends with the reset, and its last frame
  // is the screen the reset left.
  auto Dir = simtest::TempFolder("save-exit-teardown");
  std::string Frame = (Dir / "end.png").string();
  Scenario S = RunWithNvram("teardown", NvramWith("", ""), kEnterSetup + kSaveAndExit,
                            {"--max-ms", "20000", "--screenshot", Frame});
  EXPECT_EQ(S.Run.EndLine, "reset Cold") << Joined(S);
  int Saved = Find(S, "Setup: saved; the machine resets");
  ASSERT_GE(Saved, 0) << Joined(S);
  // In order: the GUI's loop ends, the POST services get their own boxes
  // back, the screen is cleared, the engine resets the console; only then
  // the reset.
  int Ends = Find(S, "Setup: the graphical setup ends", Saved);
  int Boxes = Find(S, "Setup: the POST services' own boxes are back", Ends);
  int Cleared = Find(S, "Setup: the screen cleared: Success", Boxes);
  int Console = Find(S, "console text mode 0", Cleared);
  int Reset = Find(S, " reset Cold", Saved);
  EXPECT_GT(Ends, Saved) << Joined(S);
  EXPECT_GT(Boxes, Ends) << Joined(S);
  EXPECT_GT(Cleared, Boxes) << Joined(S);
  EXPECT_GT(Console, Cleared) << Joined(S);
  EXPECT_GT(Reset, Console) << Joined(S);
  EXPECT_EQ(Count(S, " reset Cold"), 1) << Joined(S);
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  std::string Error;
  ASSERT_TRUE(sim::ReadPng(Frame, &Width, &Height, &Pixels, &Error)) << Error;
  EXPECT_EQ(std::count_if(Pixels.begin(), Pixels.end(), [](uint32_t P) { return (P & 0xFFFFFF) != 0; }), 0);
  std::filesystem::remove_all(Dir);
}

TEST(SaveExitScenario, EscAndDiscardLeaveTheNvramAsItWas) {
  // The same run without changes is the reference: the boot itself writes
  // some variables, setup must write none. In the sub-form the first Esc goes
  // back to its parent form; on a top form Esc asks "Quit without saving?".
  const std::string Leave = "key ESC\nwait 1000\nkey ENTER\nwait 2000\n";
  Scenario Plain = RunWithNvram("discard-plain", NvramWith("", ""), kEnterSetup + Leave, {"--max-ms", "30000"});
  Scenario Changed = RunWithNvram("discard-changed", NvramWith("", ""),
                                  kEnterSetup + kThreeChanges + "key ESC\nwait 1000\n" + Leave, {"--max-ms", "30000"});
  EXPECT_EQ(Plain.Run.EndLine, simtest::kSampleBootedLine) << Joined(Plain);
  EXPECT_EQ(Changed.Run.EndLine, simtest::kSampleBootedLine) << Joined(Changed);
  EXPECT_GE(Find(Changed, "Setup: confirmation"), 0) << Joined(Changed);
  EXPECT_EQ(Find(Changed, "variable.set BiosEventLog"), -1);
  EXPECT_EQ(Contents(Changed.NvramAfter), Contents(Plain.NvramAfter));
}

TEST(SaveExitScenario, F5LoadsTheDefaultsThatF10ThenLists) {
  Scenario S = RunWithNvram("defaults", NvramWith("", ""),
                            kEnterSetup + "key F5\nwait 500\nkey ENTER\nwait 500\n" + "key F10\nwait 1000\n",
                            {"--max-ms", "20000"});
  int Listed = Find(S, kListed);
  ASSERT_GE(Listed, 0) << Joined(S);
  std::vector<std::string> Lines = ChangeLines(S, Listed, (int)S.Trace.size());
  // The board's defaults of the Setup variable differ from its zeros.
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "UMA Frame Buffer Size [0]->[512]"), Lines.end()) << Joined(S);
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), kAbove4GLine), Lines.end()) << Joined(S);
}

}  // namespace

namespace {

using namespace scenario;

// The Security tab, Enter on its first question (the administrator
// password): with no password installed the popup asks only for the new one
// and its confirmation.
const std::string kSetAdminPassword =
    "mouse move 461 94\nmouse click\nwait 1000\nkey ENTER\nwait 1000\n"
    "type \"Secret1\"\nkey ENTER\nwait 300\ntype \"Secret1\"\nkey ENTER\nwait 1000\n";

TEST(SaveExitScenario, AnAdministratorPasswordSetInThePopupIsAskedForAtTheNextSetupEntry) {
  std::string Script = kEnterSetup + kSetAdminPassword + kSaveAndExit + "boot\n" + kEnterSetup;
  Scenario S = RunWithNvram("admin-password", NvramWith("", ""), Script, {"--reboots", "1", "--max-ms", "30000"});
  int Accepted = Find(S, "Setup: password check result 1");
  ASSERT_GE(Accepted, 0) << Joined(S);
  int Next = Find(S, "machine boot 1 start", Accepted);
  ASSERT_GT(Next, Accepted) << Joined(S);
  // The setup-entry check of the next boot asks for it.
  EXPECT_GT(Find(S, "value=0x03051006", Next), Next) << Joined(S);
  // Stored only in its one-way form: bytes 40-79 set, no trace of the text.
  std::string Stored = VariableHex(S.NvramAfter, "ELBZOPSetup");
  ASSERT_EQ(Stored.size(), 2u * 81);
  EXPECT_EQ(Stored.substr(0, 80), std::string(80, '0'));
  EXPECT_NE(Stored.substr(80, 80), std::string(80, '0'));
  for (const std::string &Text : {"Secret1", "SECRET1"}) {
    EXPECT_EQ(S.NvramAfter.find(Utf16Hex(Text)), std::string::npos) << Text;
    for (const std::string &Line : S.Trace) EXPECT_EQ(Line.find(Text), std::string::npos) << Line;
  }
}

TEST(SaveExitScenario, AMismatchedConfirmationStoresNothing) {
  std::string Script = kEnterSetup +
                       "mouse move 461 94\nmouse click\nwait 1000\nkey ENTER\nwait 1000\n"
                       "type \"Secret1\"\nkey ENTER\nwait 300\ntype \"Secret2\"\nkey ENTER\nwait 1000\n" +
                       "key ENTER\nwait 500\n" + kSaveAndExit;
  Scenario S = RunWithNvram("password-mismatch", NvramWith("", ""), Script, {"--max-ms", "20000"});
  EXPECT_GE(Find(S, "Setup: password check result 3"), 0) << Joined(S);
  EXPECT_EQ(Find(S, "Setup: password check result 1"), -1) << Joined(S);
  EXPECT_EQ(VariableHex(S.NvramAfter, "ELBZOPSetup").substr(0, 160), std::string(160, '0'));
}

}  // namespace

namespace {

using namespace scenario;

TEST(SaveExitScenario, F8InSetupListsTheBootEntriesAndBootsTheChosenOne) {
  Scenario S = RunWithNvram("boot-menu", NvramWith("", ""), kEnterSetup + "key F8\nwait 1000\nkey ENTER\nwait 3000\n",
                            {"--max-ms", "20000"});
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  int Chosen = Find(S, "Setup: boot menu boots entry 0");
  ASSERT_GE(Chosen, 0) << Joined(S);
  // The entry boots from inside setup, before setup has ended.
  int Started = Find(S, "image.start PciRoot(0x0)/Pci(0x11,0x0)", Chosen);
  EXPECT_GT(Started, Chosen);
  EXPECT_EQ(Find(S, "Setup: the graphical setup ends", Chosen), -1);
}

}  // namespace

namespace {

using namespace scenario;

// Without any boot option F8 says so in a modal Ok box; Enter answers it and
// setup goes on (a second F8 asks again).
TEST(SaveExitScenario, F8WithoutBootEntriesShowsAModalMessageBox) {
  Scenario S =
      RunWithNvram("no-boot-entries", NvramWith("", "", "Boot0000"),
                   kEnterSetup + "key F8\nwait 1000\nkey ENTER\nwait 1000\nkey F8\nwait 1000\n", {"--max-ms", "10000"});
  const std::string Box = "Setup: message box Boot Menu: The system cannot find any bootable devices.";
  int First = Find(S, Box);
  ASSERT_GE(First, 0) << Joined(S);
  int Answered = Find(S, "Setup: message box answered 0", First);
  EXPECT_GT(Answered, First) << Joined(S);
  EXPECT_GT(Find(S, Box, Answered), Answered) << Joined(S);
  EXPECT_EQ(Find(S, "Setup: the graphical setup ends"), -1);
}

}  // namespace
