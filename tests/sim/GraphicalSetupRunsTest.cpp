// The graphical setup run ten times in one boot, as a board's boot manager
// or another driver's SendForm may run it, each left with Esc and Ok: every run
// opens the pages afresh, the teardown puts the POST services' operations
// back and leaves the screen black, and no run leaves pool bytes behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PostServicesProtocol.h"
#include "Screenshot.h"
#include "SimRun.h"
#include "Simulator.h"
#include "board/SetupEngineLink.h"
#include "core/Machine.h"
#include "core/Pool.h"

namespace {

constexpr int kRuns = 10;

struct PostOperations {
  POST_SHOW_MESSAGE_BOX ShowMessageBox;
  POST_INIT_PROGRESS_BAR InitProgressBar;
  POST_ADVANCE_PROGRESS_BAR AdvanceProgressBar;
  POST_SHOW_MENU ShowMenu;
  POST_SHOW_PROGRESS_BOX ShowProgressBox;
  bool operator==(const PostOperations &) const = default;
};

PostOperations Operations(const POST_SERVICES_PROTOCOL *Post) {
  return {Post->PostShowMessageBox, Post->PostInitProgressBar, Post->PostAdvanceProgressBar, Post->PostShowMenu,
          Post->PostShowProgressBox};
}

struct TenRuns {
  sim::RunResult Result;
  std::string BindError;
  std::vector<EFI_STATUS> Statuses;
  std::vector<uint64_t> BytesAfter, BlocksAfter;
  std::vector<bool> OperationsBack, ScreenBlack;
  std::vector<std::string> Trace;
};

TenRuns RunTenTimes() {
  auto Dir = simtest::TempFolder("gui-ten-runs");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.ScriptPath = (Dir / "script.txt").string();
  {
    std::ofstream Script(O.ScriptPath);
    // Esc asks "Quit without saving?", Enter takes its Ok.
    for (int I = 1; I <= kRuns; I++) Script << "at " << I * 1000 << "\nkey ESC\nwait 300\nkey ENTER\n";
  }
  TenRuns R;
  O.AfterConnect = [&](unsigned) {
    sim::SetupEngine E;
    if (!sim::BindSetupEngine(&E, &R.BindError)) return;
    EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
    POST_SERVICES_PROTOCOL *Post = nullptr;
    host::Current().BootServices()->LocateProtocol(&Guid, nullptr, (VOID **)&Post);
    if (Post == nullptr) {
      R.BindError = "no POST services";
      return;
    }
    PostOperations Before = Operations(Post);
    for (int I = 0; I < kRuns; I++) {
      R.Statuses.push_back(E.Link->HandshakeSlots->RunSetup());
      host::PoolStats Stats = host::GetPoolStats();
      R.BytesAfter.push_back(Stats.BytesInUse);
      R.BlocksAfter.push_back(Stats.LiveBlocks);
      R.OperationsBack.push_back(Operations(Post) == Before);
      sim::Image Frame = sim::CaptureFrame();
      bool Black = !Frame.Pixels.empty();
      for (uint32_t P : Frame.Pixels) Black = Black && (P & 0xFFFFFF) == 0;
      R.ScreenBlack.push_back(Black);
    }
  };
  R.Result = sim::RunSimulation(O);
  R.Trace = simtest::TraceLines(O.TracePath);
  std::filesystem::remove_all(Dir);
  return R;
}

int Count(const TenRuns &R, const std::string &Text) {
  int N = 0;
  for (const auto &L : R.Trace) N += L.find(Text) != std::string::npos ? 1 : 0;
  return N;
}

TEST(GraphicalSetupRuns, TenRunsEachTornDownWholeLeakNothing) {
  TenRuns R = RunTenTimes();
  ASSERT_EQ(R.BindError, "");
  ASSERT_EQ(R.Statuses.size(), (size_t)kRuns);
  for (int I = 0; I < kRuns; I++) {
    EXPECT_EQ(R.Statuses[I], EFI_SUCCESS) << I;
    EXPECT_TRUE(R.OperationsBack[I]) << "run " << I << ": the POST services' operations";
    EXPECT_TRUE(R.ScreenBlack[I]) << "run " << I << ": the screen after the teardown";
  }
  // Each run parsed and opened the forms afresh and ran its own loop.
  EXPECT_EQ(Count(R, "Setup: the graphical setup runs at 1024x768"), kRuns);
  EXPECT_EQ(Count(R, "Setup: the graphical setup ends"), kRuns);
  // The first run keeps what lives until the driver ends (the values at the
  // first entry); every later run gives back all it took.
  for (int I = 1; I < kRuns; I++) {
    EXPECT_EQ(R.BytesAfter[I], R.BytesAfter[0]) << "pool bytes after run " << I;
    EXPECT_EQ(R.BlocksAfter[I], R.BlocksAfter[0]) << "pool blocks after run " << I;
  }
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine);
}

// Two runs of the simulator in one process, as a benchmark makes them: the
// first ends at its time limit while the graphical setup is open (a string
// question has just taken a typed character), the second enters setup and
// leaves it with Esc and Ok. The first boot's fonts go with its machine, so
// the second teardown finds none of them in the 2D library's font caches.
TEST(GraphicalSetupRuns, ABootEndedInsideSetupLeavesNoFontToTheNextRunsTeardown) {
  auto Dir = simtest::TempFolder("gui-abandoned-run");
  auto Run = [&](const std::string &Name, const std::string &Steps, uint64_t MaxMs) {
    sim::Options O;
    O.Headless = true;
    O.MaxMs = MaxMs;
    O.TracePath = (Dir / (Name + ".trace")).string();
    O.ScriptPath = (Dir / (Name + ".txt")).string();
    std::ofstream(O.ScriptPath) << Steps;
    return sim::RunSimulation(O);
  };
  sim::RunResult First = Run("first", "at 500\nkey DEL\nat 3000\nkey A\n", 5000);
  EXPECT_EQ(First.EndLine, "time limit");
  EXPECT_NE(simtest::ReadFile(Dir / "first.trace").find("Setup: the graphical setup runs"), std::string::npos);
  sim::RunResult Second = Run("second", "at 500\nkey DEL\nat 3000\nkey ESC\nwait 300\nkey ENTER\n", 20000);
  EXPECT_NE(simtest::ReadFile(Dir / "second.trace").find("Setup: the graphical setup ends"), std::string::npos);
  EXPECT_EQ(Second.EndLine, simtest::kSampleBootedLine);
  std::filesystem::remove_all(Dir);
}

}  // namespace
