// Other drivers' pages in the graphical setup: each driver given with --hpk
// is listed on the Advanced form (one row for its formset, named after it);
// Enter opens its page with its questions, Esc comes back to the list with
// the focus on that driver's row. A user-credential formset, which setup
// parses but does not list, adds no row. A package list whose forms cannot
// be parsed is left out, and setup opens all the same. Checked by the trace
// (the forms shown) and by screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DriverPackageLists.h"
#include "Screenshot.h"
#include "SimRun.h"

namespace {

// DEL; the Advanced tab; Down past its four submenus to the fifth row;
// Enter, Esc; Down to the second driver's row, Enter, Esc; Down again, past
// the last row; then Esc and Ok leave setup.
const char *kSession = R"(at 1000
key DEL
wait 2000
mouse move 221 94
mouse click
wait 500
key DOWN
key DOWN
key DOWN
key DOWN
wait 300
shot listed.png
key ENTER
wait 500
shot opened.png
key ESC
wait 500
shot back.png
key DOWN
wait 300
key ENTER
wait 500
key ESC
wait 500
shot second-back.png
key DOWN
wait 300
shot last.png
key ESC
wait 500
key ENTER
wait 1000
)";

struct SessionRun {
  simtest::SimRunResult Result;
  std::vector<std::string> Trace;
  std::filesystem::path Dir;
  int Find(const std::string &Text, int From = 0) const {
    for (size_t I = (size_t)std::max(From, 0); I < Trace.size(); I++)
      if (Trace[I].find(Text) != std::string::npos) return (int)I;
    return -1;
  }
  std::string Joined() const {
    std::string All;
    for (const auto &L : Trace) All += L + "\n";
    return All + Result.Stderr;
  }
};

// DEL; the Advanced tab; Down twice to "Storage Configuration", a submenu of
// the form's own; Enter, Esc; then Esc and Ok leave setup.
const char *kSubmenuSession = R"(at 1000
key DEL
wait 2000
mouse move 221 94
mouse click
wait 500
key DOWN
key DOWN
key ENTER
wait 500
key ESC
wait 500
shot back.png
key ESC
wait 500
key ENTER
wait 1000
)";

// A run of a session with the package lists Hpks, in their order.
SessionRun RunSession(const std::string &Name, const std::vector<std::vector<uint8_t>> &Hpks,
                      const char *Session = kSession) {
  SessionRun R;
  R.Dir = simtest::TempFolder("driver-pages-" + Name);
  std::ofstream(R.Dir / "session.txt") << Session;
  std::vector<std::string> Args = {"--headless", "--script", "session.txt", "--max-ms", "30000",
                                   "--trace", "trace.txt"};
  for (size_t I = 0; I < Hpks.size(); I++) {
    Args.push_back("--hpk");
    Args.push_back(driverlists::WriteFile(R.Dir, "driver" + std::to_string(I) + ".hpk", Hpks[I]));
  }
  std::string Cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(R.Dir);
  R.Result = simtest::RunSim(Args);
  std::filesystem::current_path(Cwd);
  R.Trace = simtest::TraceLines(R.Dir / "trace.txt");
  return R;
}

struct Shot {
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};
::testing::AssertionResult Read(const SessionRun &R, const std::string &Name, Shot *Out) {
  std::string Error;
  if (!sim::ReadPng((R.Dir / Name).string(), &Out->Width, &Out->Height, &Out->Pixels, &Error))
    return ::testing::AssertionFailure() << Name << ": " << Error;
  return ::testing::AssertionSuccess();
}
// Text strokes in row Row of a form's list (rows 30 pixels high from y 116)
// in its label column: white or golden pixels, or (Focused) golden ones only.
int LabelInk(const Shot &S, int Row, bool Focused = false) {
  int N = 0;
  for (int32_t Y = 116 + Row * 30 + 4; Y < 116 + Row * 30 + 26; Y++)
    for (int32_t X = 0; X < 300; X++) {
      uint32_t P = S.Pixels[size_t(Y) * S.Width + size_t(X)];
      bool Text = ((P >> 16) & 0xFF) > 0xC0 && ((P >> 8) & 0xFF) > 0x90;
      N += Text && (!Focused || (P & 0xFF) < 0x60) ? 1 : 0;
    }
  return N;
}

// The RAID utility, a credential provider's formset, then a second driver.
class DriverPagesScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Raid = new SessionRun(RunSession("raid", {driverlists::RaidPackageList(), driverlists::LoginPackageList(),
                                              driverlists::NvmePackageList()}));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(Raid->Dir);
    delete Raid;
  }
  static SessionRun *Raid;
};
SessionRun *DriverPagesScenario::Raid = nullptr;

TEST_F(DriverPagesScenario, TheDriversFormsetIsListedAndEnterOpensItsPage) {
  const SessionRun &R = *Raid;
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << R.Joined();
  int Advanced = R.Find("Setup: form 0x2000 \"Advanced\"");
  ASSERT_GE(Advanced, 0) << R.Joined();
  // Enter on the fifth row opened the driver's top page, named after its formset.
  int Enter = R.Find("script line 13: key", Advanced);
  int Opened = R.Find("Setup: form 0x0100 \"RAID Utility\"", Enter);
  ASSERT_GT(Enter, Advanced) << R.Joined();
  ASSERT_GT(Opened, Enter) << R.Joined();
  // Esc came back to the Advanced form, not to the question of leaving setup.
  int Esc = R.Find("script line 16: key", Opened);
  int Back = R.Find("Setup: form 0x2000 \"Advanced\"", Esc);
  ASSERT_GT(Esc, Opened) << R.Joined();
  EXPECT_GT(Back, Esc) << R.Joined();
  // The row below led to the second driver's page, and Esc came back again;
  // the credential formset's page was never shown.
  int SecondEnter = R.Find("script line 21: key", Back);
  int Second = R.Find("Setup: form 0x0300 \"NVMe Tool\"", SecondEnter);
  ASSERT_GT(SecondEnter, Back) << R.Joined();
  ASSERT_GT(Second, SecondEnter) << R.Joined();
  int SecondEsc = R.Find("script line 23: key", Second);
  ASSERT_GT(SecondEsc, Second) << R.Joined();
  EXPECT_GT(R.Find("Setup: form 0x2000 \"Advanced\"", SecondEsc), SecondEsc) << R.Joined();
  EXPECT_EQ(R.Find("Setup: form 0x0400"), -1) << R.Joined();
  EXPECT_LT(Back, R.Find("Setup: confirmation", Esc)) << R.Joined();
  EXPECT_GT(R.Find("Setup: confirmation", Esc), R.Find("script line 29: key", Esc)) << R.Joined();
}

TEST_F(DriverPagesScenario, TheDriversPageShowsItsQuestions) {
  Shot Listed, Opened, Back;
  ASSERT_TRUE(Read(*Raid, "listed.png", &Listed));
  ASSERT_TRUE(Read(*Raid, "opened.png", &Opened));
  ASSERT_TRUE(Read(*Raid, "back.png", &Back));
  // The list's row, under the four submenus, is the focused one.
  EXPECT_GT(LabelInk(Listed, 5), 20);
  // The driver's page: the path back, then its one-of, its number and its submenu.
  for (int Row = 0; Row <= 3; Row++) EXPECT_GT(LabelInk(Opened, Row), 20) << Row;
  EXPECT_EQ(LabelInk(Opened, 5), 0);
  EXPECT_GT(LabelInk(Back, 5, true), 20);
}

TEST_F(DriverPagesScenario, EscFromTheSecondDriversPageFocusesItsRowAndNoRowLeadsNowhere) {
  Shot Back, Last;
  ASSERT_TRUE(Read(*Raid, "second-back.png", &Back));
  ASSERT_TRUE(Read(*Raid, "last.png", &Last));
  // Two rows of drivers' pages: the second one, which was opened, has the focus.
  EXPECT_GT(LabelInk(Back, 5), 20);
  EXPECT_EQ(LabelInk(Back, 5, true), 0);
  EXPECT_GT(LabelInk(Back, 6, true), 20);
  // The credential formset has no row: Down from the second driver's row
  // finds none below it, and the focus stays.
  EXPECT_GT(LabelInk(Last, 6, true), 20);
  EXPECT_EQ(LabelInk(Last, 7), 0);
}

TEST(DriverPagesScenarioSubmenu, EscFromASubmenuOfTheFormComesBackToItsLinkThoughTheListIsRebuilt) {
  SessionRun R = RunSession("submenu", {driverlists::RaidPackageList()}, kSubmenuSession);
  int Storage = R.Find("Setup: form", R.Find("script line 9: key"));
  int Back = R.Find("Setup: form 0x2000 \"Advanced\"", R.Find("script line 11: key"));
  ASSERT_GT(Storage, 0) << R.Joined();
  ASSERT_GT(Back, Storage) << R.Joined();
  Shot Shown;
  ASSERT_TRUE(Read(R, "back.png", &Shown));
  // The third row (Storage Configuration) has the focus, the first and the
  // driver's row below the submenus not.
  EXPECT_GT(LabelInk(Shown, 3, true), 20);
  EXPECT_EQ(LabelInk(Shown, 1, true), 0);
  EXPECT_GT(LabelInk(Shown, 5), 20);
  EXPECT_EQ(LabelInk(Shown, 5, true), 0);
  std::filesystem::remove_all(R.Dir);
}

TEST(DriverPagesScenarioFaults, WithoutADriverOrWithItsFormsDamagedSetupOpensWithNoRow) {
  // A formset whose form is a FORM_MAP without a method: the HII database
  // takes the package, the engine cannot parse it.
  hiitool::IfrBuilder B;
  B.FormSet(driverlists::kRaidFormset, 1, 2).Raw({EFI_IFR_FORM_MAP_OP, 0x84, 0x00, 0x01, EFI_IFR_END_OP, 0x02});
  B.End();
  std::vector<uint8_t> Strings = hiitool::BuildStringPackage("en-US", {{1, u"RAID Utility"}, {2, u"Help"}});
  std::vector<uint8_t> Damaged = hiitool::BuildPackageList(driverlists::kRaidFormset, {Strings, B.Package()});
  for (const auto &[Name, Hpks] : std::vector<std::pair<std::string, std::vector<std::vector<uint8_t>>>>{
           {"none", {}}, {"damaged", {Damaged}}}) {
    SessionRun R = RunSession(Name, Hpks);
    EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << Name << "\n" << R.Joined();
    EXPECT_GE(R.Find("Setup: form 0x2000 \"Advanced\""), 0) << Name << "\n" << R.Joined();
    EXPECT_EQ(R.Find("Setup: form 0x0100"), -1) << Name;
    if (Name == "damaged") EXPECT_GE(R.Find("FORM_MAP of 4 bytes holds no method"), 0) << R.Joined();
    std::filesystem::remove_all(R.Dir);
  }
}

}  // namespace
