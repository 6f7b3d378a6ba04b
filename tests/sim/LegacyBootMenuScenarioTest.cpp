// The legacy device order, the boot menus, the boot options' names and
// option deletion in whole x900sim boots. Setup's part is played through the
// driver's link table, as the graphical front end will play it: a session
// that edits the order, names the options or deletes one; and a harness in
// place of setup that runs the boot menu through its hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "HandshakeScenario.h"
#include "Simulator.h"
#include "board/BootDevices.h"
#include "board/SetupEngineLink.h"
#include "console/PostOverride.h"

namespace {

using namespace scenario;

const char *const kLegacyGuidText = "A56074DB-65FE-45F7-BD21-2D2BDD8E9652";

// A BBS node of Type, then the end node.
std::vector<uint8_t> BbsPath(uint16_t Type) {
  std::vector<uint8_t> P = {5, 1, 12, 0};
  Put(P, Type, 2);
  Put(P, 0, 2);
  P.insert(P.end(), {'B', 'B', 'S', 0, 0x7F, 0xFF, 4, 0});
  return P;
}

// The board's hard disks (BBS entries 0 and 2) and USB devices (1 and 3) as
// two groups of two, the hard disks first.
const std::string kTwoGroups =
    "020000000600"
    "00000200"
    "050000000600"
    "01000300";

std::string LegacyNvram(const std::string &Order) {
  return NvramWith("030004000000", Variable("Boot0003", LoadOption("Hard disks", BbsPath(2))) +
                                       Variable("Boot0004", LoadOption("USB devices", BbsPath(5))) + kLegacyGuidText +
                                       std::string(" LegacyDevOrder 0x7 ") + Order + "\n");
}

// HD(1,...) of the board's SATA disk (GPT) and of its USB stick (MBR), alone.
std::vector<uint8_t> SataPartition() {
  std::vector<uint8_t> N = {4, 1, 42, 0};
  Put(N, 1, 4);
  Put(N, 0x800, 8);
  Put(N, 0x8000000, 8);
  N.insert(N.end(), {0x4E, 0x3F, 0x1D, 0x3C, 0x36, 0x8A, 0x1F, 0x4B, 0x9C, 0x2E, 0x6E, 0x7A, 0x8B, 0x9C, 0x0D, 0x1E});
  N.insert(N.end(), {2, 2, 0x7F, 0xFF, 4, 0});
  return N;
}
std::vector<uint8_t> StickPartition() {
  std::vector<uint8_t> N = StickPartitionNode();
  N.insert(N.end(), {0x7F, 0xFF, 4, 0});
  return N;
}

struct LinkedRun {
  sim::RunResult Result;
  std::string Nvram;  // the NVRAM file as the run left it
  std::vector<std::string> Trace;
  std::string BindError;
};

const sim::SetupEngine *gEngine;
std::function<void()> gHarness;

// In place of setup: the harness with the driver's routines.
EFI_STATUS EFIAPI RunHarness(VOID) {
  if (gHarness) gHarness();
  return EFI_SUCCESS;
}

// One boot of x900sim on Nvram with Script's keys; Session, when given, is
// setup's session, else Harness (when given) stands in for setup.
LinkedRun RunLinked(const std::string &Name, const std::string &Nvram, const std::string &Script,
                    std::function<EFI_STATUS(const sim::SetupEngine &)> Session,
                    std::function<void(const sim::SetupEngine &)> Harness = nullptr, bool AnswerBoxes = false) {
  auto Dir = simtest::TempFolder("legacy-menu-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.ScriptPath = (Dir / "script.txt").string();
  O.MaxMs = 120000;
  std::ofstream(O.NvramPath) << Nvram;
  std::ofstream(O.ScriptPath) << Script;
  LinkedRun R;
  sim::SetupEngine E;
  O.AfterConnect = [&](unsigned Boot) {
    if (Boot != 0 || !sim::BindSetupEngine(&E, &R.BindError)) return;
    if (AnswerBoxes) host::InstallPostOverride(host::PostOverrideConfig());
    gEngine = &E;
    if (Session) {
      sim::PlaySetupSession(E, [&] { return Session(E); });
    } else if (Harness) {
      gHarness = [&] { Harness(E); };
      E.Link->HandshakeSlots->RunSetup = RunHarness;
    }
  };
  R.Result = sim::RunSimulation(O);
  sim::ForgetSetupSession();
  gHarness = nullptr;
  gEngine = nullptr;
  R.Nvram = simtest::ReadFile(O.NvramPath);
  R.Trace = simtest::TraceLines(O.TracePath);
  std::filesystem::remove_all(Dir);
  return R;
}

using simtest::Joined;

TEST(LegacyBootMenuScenario, AnOrderEditedInSetupIsSavedAndTheMovedDeviceBootsFirst) {
  std::string Error;
  // The session: the hard disks' group, its first position set to the
  // second disk (BBS entry 2), then Save.
  auto Session = [](const sim::SetupEngine &E) -> EFI_STATUS {
    if (E.Link->SelectLegacyBootGroup(0) != 2) return EFI_NOT_FOUND;
    const BOOT_OPTION_RECORD *Group = E.Link->CurrentLegacyGroup();
    UINT16 Second = sim::kBoardBbsSecondDisk;
    EFI_STATUS Status = E.Link->SetVariableValue(VAR_INDEX_LEGACY_DEV_ORDER, Group->LegacyGroupOffset + 6, 2, &Second);
    if (EFI_ERROR(Status)) return Status;
    return E.Link->SaveAllVariables();
  };
  LinkedRun Edited = RunLinked("edit", LegacyNvram(kTwoGroups), "at 500\nkey F2\n", Session);
  ASSERT_EQ(Edited.BindError, "");
  EXPECT_EQ(Edited.Result.EndLine, "booted legacy HDD KVT SATA HDD 1TB") << Joined(Edited);
  EXPECT_NE(Edited.Nvram.find("LegacyDevOrder 0x7 020000000600020000000500000006000100030"), std::string::npos)
      << Edited.Nvram;
  // The next boot, without setup, on the NVRAM the first one left.
  LinkedRun Next = RunLinked("edit-next", Edited.Nvram, "", nullptr);
  EXPECT_EQ(Next.Result.EndLine, "booted legacy HDD KVT SATA HDD 1TB") << Joined(Next);
  bool Priority0 = false;
  for (const std::string &L : Next.Trace)
    Priority0 |= L.find("legacy boot HDD KVT SATA HDD 1TB priority=0") != std::string::npos;
  EXPECT_TRUE(Priority0) << Joined(Next);
}

TEST(LegacyBootMenuScenario, ADamagedLegacyOrderIsLeftAsItWasAndItsGroupsAreNotBooted) {
  // The USB group's length runs past the variable.
  const std::string Damaged =
      "020000000600"
      "00000200"
      "050000000800"
      "01000300";
  Scenario S = RunWithNvram("legacy-damaged", LegacyNvram(Damaged));
  EXPECT_EQ(S.Run.EndLine, simtest::kSampleBootedLine) << Joined(S);
  EXPECT_EQ(Count(S, "legacy boot"), 0) << Joined(S);
  EXPECT_NE(S.NvramAfter.find("LegacyDevOrder 0x7 " + Damaged), std::string::npos) << S.NvramAfter;
}

TEST(LegacyBootMenuScenario, TheTextBootMenuThroughItsHookBootsThePickedEntry) {
  std::string Nvram = NvramWith("00000200", Variable("Boot0002", LoadOption("USB stick", StickFullPath())));
  // BbsMenuHook without the board's handler: its default, the text menu.
  static const HOOK_GROUP kNoHandlers[] = {{HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0}};
  UINT32 Entries = 0;
  UINT16 Picked = 0xFFFF;
  std::u16string PickedName;
  auto Harness = [&](const sim::SetupEngine &E) {
    if (EFI_ERROR(E.Link->PrepareBootMenuList())) return;
    Entries = E.Link->BootMenu->EntryCount;
    const HOOK_GROUP *Old = E.Link->SelectHookTable(kNoHandlers);
    E.Link->InvokeHook(HOOK_BBS_MENU, E.Link->TextBootMenu);
    E.Link->SelectHookTable(Old);
    Picked = E.Link->BootMenu->Selection;
    if (Picked < Entries) PickedName = (const char16_t *)E.Link->BootMenu->List[Picked].Name;
    // The hot key asked for setup; the menu's choice boots instead.
    E.Link->Handshake->EnterSetupRequest = 0;
    E.Link->BootChosenEntryThenOthers();
  };
  LinkedRun R = RunLinked("text-menu", Nvram, "at 500\nkey F8\nat 9000\nkey DOWN\nkey ENTER\n", nullptr, Harness);
  ASSERT_EQ(R.BindError, "");
  EXPECT_EQ(Entries, 2u);
  EXPECT_EQ(Picked, 1);
  // The second entry, the stick, boots though BootOrder names the disk first.
  EXPECT_EQ(PickedName, u"USB stick (4097MB) ");
  EXPECT_EQ(R.Result.EndLine, kStickBooted) << Joined(R);
}

TEST(LegacyBootMenuScenario, ThePopupBootMenuOffersEnterSetupLast) {
  std::string Nvram = NvramWith("00000200", Variable("Boot0002", LoadOption("USB stick", StickFullPath())));
  UINT8 EnterSetup = 0;
  auto Harness = [&](const sim::SetupEngine &E) {
    if (EFI_ERROR(E.Link->PrepareBootMenuList())) return;
    E.Link->Handshake->EnterSetupRequest = 0;                 // the hot key's request; the menu decides now
    E.Link->InvokeHook(HOOK_BBS_MENU, E.Link->TextBootMenu);  // the board's handler, the popup
    EnterSetup = E.Link->Handshake->EnterSetupRequest;
    E.Link->BootChosenEntryThenOthers();  // setup was chosen: nothing boots
    E.Link->Handshake->EnterSetupRequest = 0;
  };
  // Down twice to "Enter Setup", the third item.
  LinkedRun R =
      RunLinked("popup-menu", Nvram, "at 500\nkey F8\nat 9000\nkey DOWN\nkey DOWN\nkey ENTER\n", nullptr, Harness);
  EXPECT_EQ(EnterSetup, 1) << Joined(R);
  // Nothing booted from the menu: the handshake goes on with BootOrder.
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << Joined(R);
}

TEST(LegacyBootMenuScenario, BootOptionsShowThePortOrControllerOfTheirDrive) {
  std::string Nvram =
      NvramWith("0000050006000200", Variable("Boot0005", LoadOption("SATA disk", SataPartition())) +
                                        Variable("Boot0006", LoadOption("USB stick", StickPartition())));
  std::vector<std::u16string> Names;
  auto Session = [&](const sim::SetupEngine &E) -> EFI_STATUS {
    E.Link->UpdateBootOptionNames();
    const BOOT_OPTION_LIST *List = E.Link->BootOptionList();
    for (UINT32 I = 0; List != nullptr && I < List->Count; I++)
      Names.push_back((const char16_t *)List->Records[I].Description);
    return EFI_SUCCESS;
  };
  LinkedRun R = RunLinked("names", Nvram, "at 500\nkey F2\n", Session);
  ASSERT_EQ(R.BindError, "");
  // The board's own option names its whole path and carries its disk's size.
  EXPECT_EQ(Names, (std::vector<std::u16string>{u"UEFI OS (65537MB) ", u"SATA disk (SATA6G_5: KVT SATA SSD 64GB)",
                                                u"USB stick (KVT USB Stick 4GB)"}))
      << Joined(R);
}

TEST(LegacyBootMenuScenario, ADeletedOptionLeavesBootOrderAndItsVariableWithTheSave) {
  std::string Nvram = NvramWith("02000000", Variable("Boot0002", LoadOption("USB stick", StickFullPath())));
  EFI_STATUS Deleted = EFI_NOT_STARTED;
  auto Session = [&](const sim::SetupEngine &E) -> EFI_STATUS {
    Deleted = E.Link->DeleteBootOption(2);
    return E.Link->SaveAllVariables();
  };
  LinkedRun R = RunLinked("delete", Nvram, "at 500\nkey F2\n", Session, nullptr, /*AnswerBoxes=*/true);
  ASSERT_EQ(R.BindError, "");
  EXPECT_EQ(Deleted, EFI_SUCCESS) << Joined(R);
  EXPECT_EQ(R.Nvram.find(" Boot0002 "), std::string::npos) << R.Nvram;
  EXPECT_NE(R.Nvram.find(" BootOrder 0x7 0000"), std::string::npos) << R.Nvram;
  EXPECT_EQ(R.Nvram.find(" BootOrder 0x7 00000200"), std::string::npos) << R.Nvram;
  EXPECT_EQ(host::PostOverrideCallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << Joined(R);
}

}  // namespace
