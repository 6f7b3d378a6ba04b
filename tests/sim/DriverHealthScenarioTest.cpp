// Driver health in a setup session of x900sim: the board's storage driver
// reports one controller in Repair Required and one in Reboot Required; F2
// during POST enters setup, whose scripted session does what the front end's
// driver health pages will do: the driver's line, the choice of the driver, the
// controllers' lines, and the choice of each controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SimRun.h"
#include "Simulator.h"
#include "board/HealthDriver.h"
#include "board/SetupEngineLink.h"
#include "console/PostOverride.h"
#include "core/Machine.h"
#include "core/Variables.h"

namespace {

const EFI_GUID kCountGuid = DRIVER_HEALTH_COUNT_VARIABLE_GUID;

struct PageState {
  int Index = -1;
  uint32_t Flags = 0;
  uint16_t Parent = 0;
};

// What one run saw.
struct HealthRun {
  sim::RunResult Result;
  std::vector<std::string> Trace;
  std::string BindError;
  EFI_STATUS Installed = EFI_NOT_STARTED;
  bool SessionRan = false;
  std::vector<std::u16string> Menu;  // one prompt per driver
  EFI_STATUS Saved = EFI_NOT_STARTED;
  std::vector<uint8_t> CountVariable;  // DrvHealthCtrlCnt
  std::vector<std::u16string> Nodes;   // the controller lines
  int RepairNode = -1, RebootNode = -1;
  PageState Before, After;  // the driver's configuration page
  uint16_t LinePage = 0;    // the page of the controller lines
  CONTROL_INFO Line{};      // the repaired controller's line afterwards
  std::u16string Repaired;  // its prompt afterwards
  bool RebootReturned = false;
  std::vector<host::PostOverrideCall> Boxes;  // with an override answering
};

std::u16string Text(const CHAR16 *T) { return T != nullptr ? std::u16string((const char16_t *)T) : u"<none>"; }

int Index(const std::vector<std::u16string> &Lines, const std::u16string &Start) {
  for (size_t I = 0; I < Lines.size(); I++)
    if (Lines[I].rfind(Start, 0) == 0) return (int)I;
  return -1;
}

PageState ReadPage(const sim::SetupEngine &E, int Index) {
  PageState S;
  PAGE_INFO *Page = nullptr;
  if (Index < 0 || EFI_ERROR(E.Link->GetPageInfo((UINT32)Index, &Page))) return S;
  return {Index, Page->Flags, Page->ParentPageIndex};
}

// The page of a form id among the pages that have a formset.
int PageOfForm(const sim::SetupEngine &E, uint16_t FormId) {
  for (uint32_t P = 0; P < E.PageCount(); P++) {
    PAGE_INFO *Page = nullptr;
    if (!EFI_ERROR(E.Link->GetPageInfo(P, &Page)) && Page->HiiHandle != 0 && Page->FormId == FormId) return (int)P;
  }
  return -1;
}

// The front end's part: the driver page, the controller page, then the two
// controllers chosen in turn. The reboot does not come back when it happens.
EFI_STATUS PlayHealthPages(const sim::SetupEngine &E, const sim::BoardDriverHealth &B, HealthRun *R) {
  R->SessionRan = true;
  for (UINT16 N = 0; N < 8; N++) {
    CHAR16 *Prompt = E.Link->BuildDriverHealthMenu(N);
    if (Prompt == nullptr) break;
    R->Menu.push_back(Text(Prompt));
  }
  R->Saved = E.Link->SaveDriverHealthCount(0);
  host::HostGetVariable(DRIVER_HEALTH_COUNT_VARIABLE_NAME, kCountGuid, &R->CountVariable);
  for (UINT16 N = 0; DRIVER_HEALTH_NODE *Node = E.Link->GetDriverHealthNode(N); N++)
    R->Nodes.push_back(Text(E.Link->GetDriverHealthNodeText(Node)));
  R->RepairNode = Index(R->Nodes, u"Sample Controller ");
  R->RebootNode = Index(R->Nodes, u"Sample Reboot Controller ");
  if (R->RepairNode < 0 || R->RebootNode < 0) return EFI_NOT_FOUND;

  // The controller lines stand on a page under Advanced.
  int Advanced = PageOfForm(E, 0x2000);
  R->LinePage = (uint16_t)(Advanced < 0 ? 0 : Advanced);
  CONTROL_INFO Line{};
  Line.PageIndex = R->LinePage;
  Line.DestinationPage = 0xFFFF;
  int Config = E.FindPage(B.Forms->HiiHandle(), sim::kStorageConfigForm);
  R->Before = ReadPage(E, Config);
  E.Link->RepairDriverHealth(&Line, (UINT16)R->RepairNode);
  R->After = ReadPage(E, Config);
  R->Line = Line;
  R->Repaired = Text(E.Link->GetDriverHealthNodeText(E.Link->GetDriverHealthNode((UINT16)R->RepairNode)));

  CONTROL_INFO RebootLine{};
  RebootLine.PageIndex = R->LinePage;
  RebootLine.DestinationPage = 0xFFFF;
  E.Link->RepairDriverHealth(&RebootLine, (UINT16)R->RebootNode);
  R->RebootReturned = true;
  return EFI_SUCCESS;
}

// One run on a fresh NVRAM: F2 at once, one reset followed. With Answer set,
// a POST override answers the boxes with it.
HealthRun RunHealth(const std::string &Name, int Answer = -1) {
  auto Dir = simtest::TempFolder("health-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.ScriptPath = (Dir / "script.txt").string();
  // Without the override the boxes are on the screen: the repair's message
  // comes at once and the reboot question after it; Enter answers each.
  std::ofstream(O.ScriptPath) << "key F2\n" << (Answer < 0 ? "at 1000\nkey ENTER\nat 2000\nkey ENTER\n" : "");
  O.Reboots = 1;
  HealthRun R;
  sim::BoardDriverHealth Board;
  sim::SetupEngine E;
  O.AfterConnect = [&](unsigned Boot) {
    if (Boot != 0 || !sim::BindSetupEngine(&E, &R.BindError)) return;
    R.Installed = sim::InstallBoardDriverHealth(&Board);
    if (Answer >= 0) {
      host::PostOverrideConfig C;
      C.Choice = (uint8_t)Answer;
      host::InstallPostOverride(C);
    }
    // Setup is a scripted session of the engine's driver health pages.
    sim::PlaySetupSession(E, [&] { return PlayHealthPages(E, Board, &R); });
  };
  R.Result = sim::RunSimulation(O);
  sim::ForgetSetupSession();
  if (Answer >= 0) R.Boxes = host::PostOverrideCallsOf("MessageBox");
  R.Trace = simtest::TraceLines(O.TracePath);
  std::filesystem::remove_all(Dir);
  return R;
}

using simtest::FindLine;
using simtest::Joined;

class DriverHealthScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Ok = new HealthRun(RunHealth("ok")); }
  static void TearDownTestSuite() { delete Ok; }
  static HealthRun *Ok;
};
HealthRun *DriverHealthScenario::Ok = nullptr;

TEST_F(DriverHealthScenario, TheDriverAndItsControllersGetTheirLines) {
  const HealthRun &R = *Ok;
  ASSERT_EQ(R.BindError, "");
  ASSERT_EQ(R.Installed, EFI_SUCCESS);
  ASSERT_TRUE(R.SessionRan) << Joined(R);
  EXPECT_EQ(R.Menu, std::vector<std::u16string>{u"Sample Health Driver     Healthy"});
  EXPECT_EQ(R.Saved, EFI_SUCCESS);
  std::vector<uint8_t> Two = {2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(R.CountVariable, Two);
  ASSERT_EQ(R.Nodes.size(), 2u);
  EXPECT_EQ(R.Nodes[R.RepairNode], u"Sample Controller     Repair Required");
  EXPECT_EQ(R.Nodes[R.RebootNode], u"Sample Reboot Controller     Reboot Required");
}

TEST_F(DriverHealthScenario, RepairTurnsTheControllerLineIntoALinkToTheDriversForm) {
  const HealthRun &R = *Ok;
  ASSERT_TRUE(R.SessionRan) << Joined(R);
  // The driver's form is a page of its own, at first hung from the main page.
  ASSERT_GE(R.Before.Index, 0);
  EXPECT_NE(R.Before.Flags & PAGE_FLAG_DYNAMIC_TOP, 0u);
  EXPECT_EQ(R.Before.Parent, 0);
  EXPECT_NE(R.LinePage, 0);
  // Repaired, the controller needs configuration: its line leads to that
  // page, which hangs from the line's page now.
  EXPECT_EQ(R.Line.DestinationPage, R.Before.Index);
  EXPECT_EQ(R.After.Flags & PAGE_FLAG_DYNAMIC_TOP, 0u);
  EXPECT_EQ(R.After.Flags, R.Before.Flags & ~(uint32_t)PAGE_FLAG_DYNAMIC_TOP);
  EXPECT_EQ(R.After.Parent, R.LinePage);
  EXPECT_EQ(R.Repaired, u"Sample Controller     Configuration Required");
  int Repair = FindLine(R, "health repair ");
  ASSERT_GE(Repair, 0) << Joined(R);
  EXPECT_NE(R.Trace[Repair].find("state 1 -> 2"), std::string::npos) << R.Trace[Repair];
  // The new state's message was shown.
  int Message = FindLine(R, "POST message box: [Driver Health] The RAID array was rebuilt; check its settings.", Repair);
  EXPECT_GT(Message, Repair) << Joined(R);
  EXPECT_GT(FindLine(R, "POST message box answered 0", Message), Message) << Joined(R);
}

TEST_F(DriverHealthScenario, RebootRequiredAnsweredOkResetsIntoTheNextBoot) {
  const HealthRun &R = *Ok;
  ASSERT_TRUE(R.SessionRan) << Joined(R);
  EXPECT_FALSE(R.RebootReturned);
  int Asked = FindLine(R, "POST question box: [Driver Health] Proceed with Sytem Reboot");
  int Answered = FindLine(R, "POST question box answered 0", Asked);
  EXPECT_GT(Answered, Asked) << Joined(R);
  int Reset = FindLine(R, "reset Cold status=0x0", Asked);
  int Next = FindLine(R, "machine boot 1 start", Reset);
  ASSERT_GE(Asked, 0) << Joined(R);
  EXPECT_GT(Reset, Asked) << Joined(R);
  EXPECT_GT(Next, Reset) << Joined(R);
  // Nothing was repaired again: the first controller's state had been read anew.
  EXPECT_EQ(FindLine(R, "health repair ", FindLine(R, "health repair ") + 1), -1) << Joined(R);
  // The next boot has no setup session and boots the board's loader.
  EXPECT_EQ(R.Result.Boots, 2u);
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine);
}

TEST(DriverHealthScenarioCancel, RebootRequiredAnsweredCancelDoesNotReset) {
  HealthRun R = RunHealth("cancel", 1);
  ASSERT_TRUE(R.SessionRan) << Joined(R);
  EXPECT_TRUE(R.RebootReturned);
  EXPECT_EQ(FindLine(R, "reset Cold"), -1) << Joined(R);
  EXPECT_EQ(R.Result.Boots, 1u);
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine);
  // Both boxes went to the override: the message (Ok) and the question (Ok/Cancel).
  ASSERT_EQ(R.Boxes.size(), 2u);
  EXPECT_EQ(R.Boxes[0].Text, u"Driver Health");
  EXPECT_EQ(R.Boxes[0].Args[2], 1u);
  EXPECT_EQ(R.Boxes[1].Text, u"Driver Health");
  EXPECT_EQ(R.Boxes[1].Args[2], 2u);
  // The repair still made the link.
  EXPECT_EQ(R.Line.DestinationPage, R.Before.Index);
}

}  // namespace
