// The graphical setup's links to the boot side in whole x900sim boots: F8's
// boot menu popup (the enabled entries by name, the chosen one booted from
// inside setup, the screen back as it was when the image returns) and the
// Boot page's deletion lists (a boot or driver option leaves its order and
// its variable when setup saves, and nothing changes when it does not).
// Damaged boot options are skipped as the boot side skips them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "HandshakeScenario.h"
#include "Screenshot.h"
#include "Simulator.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "efi/protocols/GraphicsOutput.h"

namespace {

using namespace scenario;

struct InProcessRun {
  sim::RunResult Result;
  std::string Nvram;  // the NVRAM file as the run left it
  std::vector<std::string> Trace;
  std::filesystem::path Dir;  // the script's shots
  unsigned AppStarts = 0;
};

// VenHw(GUID) and the end node: the path of the tool that returns.
const EFI_GUID kToolVendor = {0x5B2C7E10, 0x3D4A, 0x4F6B, {0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D}};
std::vector<uint8_t> ToolPath() {
  std::vector<uint8_t> P = {1, 4, 20, 0};
  const uint8_t *G = (const uint8_t *)&kToolVendor;
  P.insert(P.end(), G, G + sizeof kToolVendor);
  P.insert(P.end(), {0x7F, 0xFF, 4, 0});
  return P;
}

// A tool that paints the whole screen blue and returns, as a UEFI
// application that exits does.
EFI_STATUS ReturningTool(EFI_HANDLE, EFI_SYSTEM_TABLE *St, unsigned *Starts) {
  (*Starts)++;
  EFI_GUID GopGuid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
  if (!EFI_ERROR(St->BootServices->LocateProtocol(&GopGuid, nullptr, (VOID **)&Gop)) && Gop != nullptr) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL Blue = {0xFF, 0, 0, 0};
    Gop->Blt(Gop, &Blue, EfiBltVideoFill, 0, 0, 0, 0, Gop->Mode->Info->HorizontalResolution,
             Gop->Mode->Info->VerticalResolution, 0);
  }
  return EFI_SUCCESS;
}

InProcessRun RunInProcess(const std::string &Name, const std::string &Nvram, const std::string &Script,
                          unsigned Reboots = 0) {
  InProcessRun R;
  R.Dir = simtest::TempFolder("setup-boot-options-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (R.Dir / "nvram.txt").string();
  O.TracePath = (R.Dir / "trace.txt").string();
  O.ScriptPath = (R.Dir / "script.txt").string();
  O.MaxMs = 60000;
  O.Reboots = Reboots;
  std::ofstream(O.NvramPath) << Nvram;
  std::ofstream(O.ScriptPath) << Script;
  O.AfterConnect = [&R](unsigned) {
    host::ImageOptions App;
    App.Kind = host::ImageKind::Application;
    host::RegisterSimulatedImage(
        "returning-tool", [&R](EFI_HANDLE H, EFI_SYSTEM_TABLE *St) { return ReturningTool(H, St, &R.AppStarts); },
        App);
    std::vector<uint8_t> Path = ToolPath();
    host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), "returning-tool");
  };
  std::string Cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(R.Dir);
  R.Result = sim::RunSimulation(O);
  std::filesystem::current_path(Cwd);
  R.Nvram = simtest::ReadFile(O.NvramPath);
  R.Trace = simtest::TraceLines(O.TracePath);
  return R;
}

struct RunFolder {
  InProcessRun R;
  ~RunFolder() {
    if (std::getenv("X900_KEEP_RUN") == nullptr) std::filesystem::remove_all(R.Dir);
  }
};

using simtest::FindLine;

std::vector<std::string> Matching(const InProcessRun &R, const std::string &Text) {
  std::vector<std::string> Out;
  for (const std::string &L : R.Trace) {
    size_t At = L.find(Text);
    if (At != std::string::npos) Out.push_back(L.substr(At + Text.size()));
  }
  return Out;
}

std::string Joined(const InProcessRun &R) {
  std::string T;
  for (const std::string &L : R.Trace) T += L + "\n";
  return T + "end: " + R.Result.EndLine;
}

struct Shot {
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

bool ReadShot(const std::filesystem::path &P, Shot *S) {
  std::string Error;
  return sim::ReadPng(P.string(), &S->Width, &S->Height, &S->Pixels, &Error);
}

// An option of Description on the stick, with Attributes (1 active, 0 not).
std::string StickOption(const std::string &Description, uint32_t Attributes) {
  std::string Hex = LoadOption(Description, StickFullPath());
  const char *Digits = "0123456789ABCDEF";
  std::string A;
  for (int I = 0; I < 4; I++) {
    uint8_t B = (uint8_t)(Attributes >> (8 * I));
    A += Digits[B >> 4];
    A += Digits[B & 15];
  }
  return A + Hex.substr(8);
}

const std::string kEnterSetup = "at 1000\nkey DEL\nwait 3000\n";
// The Boot tab; its deletion lists are six and seven rows down.
const std::string kBootTab = "mouse move 343 94\nmouse click\nwait 1000\n";
std::string Downs(int N) {
  std::string S;
  for (int I = 0; I < N; I++) S += "key DOWN\nwait 200\n";
  return S;
}

// F8 over the Main page: the stick's inactive option and the missing
// Boot0007 are not listed, a damaged Boot0004 neither; the second listed
// name, the tool, is chosen. It paints the screen and returns; setup shows
// its page again.
TEST(SetupBootOptionsScenario, F8ListsTheEnabledEntriesByNameAndAReturningToolGivesTheScreenBack) {
  std::string Nvram = NvramWith("02000700000004000300", Variable("Boot0002", StickOption("USB stick", 0)) +
                                             Variable("Boot0003", LoadOption("Tool", ToolPath())) +
                                             Variable("Boot0004", "01000000FF00"));
  // The menu is left once with Cancel, for the page as setup shows it after
  // the popup; then the second name is clicked (the rows stand 22 pixels
  // apart).
  std::string Script = kEnterSetup + "key F8\nwait 1000\nshot menu.png\nmouse move 510 550\nmouse click\nwait 1000\n" +
                       "shot before.png\nkey F8\nwait 1000\nmouse move 345 262\nmouse click\nwait 1000\n" +
                       "shot after.png\nwait 500\n";
  RunFolder F{RunInProcess("f8", Nvram, Script)};
  const InProcessRun &R = F.R;
  ASSERT_GE(FindLine(R, "Setup: the graphical setup runs"), 0) << Joined(R);
  // The boot list holds the board's option, the stick (disabled) and the
  // tool; the menu lists the two enabled ones by name, anew at each opening.
  std::vector<std::string> Listed = Matching(R, "Setup: boot menu lists entry ");
  ASSERT_EQ(Listed.size(), 4u) << Joined(R);
  EXPECT_EQ(std::vector<std::string>(Listed.begin() + 2, Listed.end()),
            std::vector<std::string>(Listed.begin(), Listed.begin() + 2));
  EXPECT_EQ(Listed[0], "0: UEFI OS (65537MB) ") << Joined(R);
  EXPECT_EQ(Listed[1], "2: Tool") << Joined(R);
  // The second name is entry 2, past the disabled entry 1.
  int Boots = FindLine(R, "Setup: boot menu boots entry 2");
  ASSERT_GE(Boots, 0) << Joined(R);
  EXPECT_EQ(R.AppStarts, 1u);
  EXPECT_EQ(FindLine(R, "Setup: the graphical setup ends", Boots), -1) << Joined(R);
  EXPECT_EQ(R.Result.EndLine, "time limit") << Joined(R);
  // The screen the tool painted blue is setup's again, as after a Cancel.
  Shot Before, Menu, After;
  ASSERT_TRUE(ReadShot(R.Dir / "before.png", &Before));
  ASSERT_TRUE(ReadShot(R.Dir / "menu.png", &Menu));
  ASSERT_TRUE(ReadShot(R.Dir / "after.png", &After));
  ASSERT_EQ(Before.Pixels.size(), After.Pixels.size());
  ASSERT_EQ(Before.Pixels.size(), Menu.Pixels.size());
  // The clock, the system time and the hardware monitor's figures (its
  // value column, x 925 to 1020 over rows 128 to 394) move on meanwhile;
  // every other pixel is as it was.
  auto Ticking = [](uint32_t X, uint32_t Y) {
    return (Y >= 40 && Y < 85 && X < 180) || (Y >= 354 && Y < 384) || (X >= 925 && X < 1020 && Y >= 128 && Y < 394);
  };
  size_t MenuDiffers = 0, AfterDiffers = 0, Blue = 0;
  uint32_t MinX = 1024, MinY = 768, MaxX = 0, MaxY = 0;
  for (uint32_t Y = 0; Y < Before.Height; Y++)
    for (uint32_t X = 0; X < Before.Width; X++) {
      size_t I = (size_t)Y * Before.Width + X;
      MenuDiffers += Menu.Pixels[I] != Before.Pixels[I];
      Blue += (After.Pixels[I] & 0xFFFFFF) == 0x0000FF;
      if (After.Pixels[I] == Before.Pixels[I] || Ticking(X, Y)) continue;
      AfterDiffers++;
      MinX = std::min(MinX, X), MinY = std::min(MinY, Y), MaxX = std::max(MaxX, X), MaxY = std::max(MaxY, Y);
    }
  EXPECT_GT(MenuDiffers, 10000u);
  EXPECT_EQ(Blue, 0u);
  EXPECT_EQ(AfterDiffers, 0u) << "pixels not given back in (" << MinX << "," << MinY << ")-(" << MaxX << "," << MaxY
                              << ")";
}

// The board's boot option, the stick's and the RAID card's driver.
std::string DeletionNvram() {
  return NvramWith("00000200", Variable("Boot0002", LoadOption("USB stick", StickFullPath())) +
                                   Variable("Driver0001", LoadOption("RAID Driver", ToolPath())) +
                                   Variable("DriverOrder", "0100"));
}

// On the Boot page: "Delete Boot Option", its list opened and "USB stick"
// (the third entry) chosen, the success box answered; back, then "Delete
// Driver Option" and "RAID Driver" (the second entry) likewise.
std::string DeleteBoth(bool SuccessBoxes = true) {
  std::string Answer = SuccessBoxes ? "key ENTER\nwait 1000\n" : "";
  // A submenu opens with the focus on its path row: Down to the list.
  std::string Open = "key ENTER\nwait 1000\n" + Downs(1) + "key ENTER\nwait 500\n";
  return kEnterSetup + kBootTab + Downs(6) + Open + Downs(2) + "key ENTER\nwait 1000\n" + Answer +
         "key ESC\nwait 1000\n" + Downs(1) + Open + Downs(1) + "key ENTER\nwait 1000\n" + Answer;
}
const std::string kSaveAndExit = "key F10\nwait 1000\nkey ENTER\nwait 2000\n";
// Esc back to the Boot page, Esc and Ok there: "Quit without saving?".
const std::string kLeaveWithoutSaving = "key ESC\nwait 1000\nkey ESC\nwait 1000\nkey ENTER\nwait 2000\n";

TEST(SetupBootOptionsScenario, DeletedOptionsLeaveTheirOrdersAndVariablesWhenSetupSaves) {
  RunFolder F{RunInProcess("delete-save", DeletionNvram(), DeleteBoth() + kSaveAndExit)};
  const InProcessRun &R = F.R;
  int Boot = FindLine(R, "Setup: message box SUCCESS: Boot Option Deleted Successfully");
  ASSERT_GE(Boot, 0) << Joined(R);
  int Driver = FindLine(R, "Setup: message box SUCCESS: Driver Deleted Successfully", Boot);
  ASSERT_GT(Driver, Boot) << Joined(R);
  EXPECT_GT(FindLine(R, "Setup: saved; the machine resets", Driver), Driver) << Joined(R);
  EXPECT_EQ(R.Result.EndLine, "reset Cold") << Joined(R);
  EXPECT_EQ(R.Nvram.find(" Boot0002 "), std::string::npos) << R.Nvram;
  EXPECT_EQ(R.Nvram.find(" Driver0001 "), std::string::npos) << R.Nvram;
  EXPECT_NE(R.Nvram.find(" Boot0000 "), std::string::npos) << R.Nvram;
  EXPECT_EQ(VariableHex(R.Nvram, "BootOrder"), "0000") << R.Nvram;
  EXPECT_EQ(VariableHex(R.Nvram, "DriverOrder"), "") << R.Nvram;
}

TEST(SetupBootOptionsScenario, DeletionsAreDroppedWhenSetupIsLeftWithoutSaving) {
  RunFolder F{RunInProcess("delete-discard", DeletionNvram(), DeleteBoth() + kLeaveWithoutSaving)};
  const InProcessRun &R = F.R;
  ASSERT_GE(FindLine(R, "Setup: message box SUCCESS: Driver Deleted Successfully"), 0) << Joined(R);
  EXPECT_GE(FindLine(R, "Setup: the graphical setup ends"), 0) << Joined(R);
  EXPECT_EQ(FindLine(R, "Setup: saved"), -1) << Joined(R);
  EXPECT_NE(R.Nvram.find(" Boot0002 "), std::string::npos) << R.Nvram;
  EXPECT_NE(R.Nvram.find(" Driver0001 "), std::string::npos) << R.Nvram;
  EXPECT_EQ(VariableHex(R.Nvram, "BootOrder"), "00000200") << R.Nvram;
  EXPECT_EQ(VariableHex(R.Nvram, "DriverOrder"), "0100") << R.Nvram;
}

// The list names options the NVRAM does not hold (the stick's, the RAID
// driver's) and BootOrder a missing and a damaged one: choosing them deletes
// nothing and says nothing; the board's own option is still there to boot.
TEST(SetupBootOptionsScenario, DeletingAnOptionThatIsNotThereChangesNothing) {
  std::string Nvram = NvramWith("000007000400", Variable("Boot0004", "01000000FF00"));
  RunFolder F{RunInProcess("delete-missing", Nvram, DeleteBoth(false) + kSaveAndExit)};
  const InProcessRun &R = F.R;
  EXPECT_GE(FindLine(R, "Setup: the graphical setup runs"), 0) << Joined(R);
  // Both choices reached the boot side, which found nothing to delete.
  int Boot = FindLine(R, "DeleteBootOption((UINT16)Value): Not Found");
  EXPECT_GE(Boot, 0) << Joined(R);
  EXPECT_GT(FindLine(R, "DeleteDriverOption((UINT16)Value): Not Found", Boot), Boot) << Joined(R);
  EXPECT_EQ(FindLine(R, "Deleted Successfully"), -1) << Joined(R);
  EXPECT_GE(FindLine(R, "Setup: saved; the machine resets"), 0) << Joined(R);
  EXPECT_NE(R.Nvram.find(" Boot0000 "), std::string::npos) << R.Nvram;
}

}  // namespace
