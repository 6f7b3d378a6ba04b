// The driver's start-up on the sample board, as the trace of a run shows it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SimRun.h"
#include "Simulator.h"
#include "core/Machine.h"

namespace {

std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> Out;
  std::istringstream In(Text);
  for (std::string L; std::getline(In, L);) Out.push_back(L);
  return Out;
}

// The first line at or after From that holds Text, or -1.
int Find(const std::vector<std::string> &L, const std::string &Text, int From = 0) {
  if (From < 0) return -1;
  for (size_t I = (size_t)From; I < L.size(); I++)
    if (L[I].find(Text) != std::string::npos) return (int)I;
  return -1;
}

std::string HandleOf(const std::vector<std::string> &L, int Line) {
  if (Line < 0) return "<no line>";
  size_t At = L[Line].find("handle=#");
  return At == std::string::npos ? "<no handle>" : L[Line].substr(At + 8);
}

TEST(SimStartup, TheTraceShowsTheProtocolsOnOneHandleTheEarlierBrowserRemovedAndTheConsoleWatched) {
  auto Dir = simtest::TempFolder("startup");
  std::string Trace = (Dir / "trace.txt").string();
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--trace", Trace});
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine);
  EXPECT_EQ(R.ExitStatus, 0);
  std::vector<std::string> L = Lines(simtest::ReadFile(Trace));

  // The board's own browser is there before the driver starts.
  int Earlier = Find(L, " install B9D4C360-BCFB-4F9B-9298-53C136982258(FormBrowser2)");
  int Start = Find(L, "image.start Fv(", Earlier);
  int Strings = Find(L, "Setup strings registered: Success", Start);
  int Post = Find(L, " install 8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF(PostServices)", Strings);
  int Removed = Find(L, " uninstall B9D4C360-BCFB-4F9B-9298-53C136982258(FormBrowser2)", Post);
  int Browser = Find(L, " install B9D4C360-BCFB-4F9B-9298-53C136982258(FormBrowser2)", Removed);
  int Refresh = Find(L, " install 73905351-EB4D-4637-A83B-D1BF6C1C48EB(ScreenRefresh)", Browser);
  int Watched = Find(L, "RegisterConsoleNotifications: 5 console arrival notifications registered: Success", Refresh);
  int Exit = Find(L, "image.exit Fv(", Watched);
  ASSERT_GE(Earlier, 0);
  ASSERT_GT(Start, Earlier);
  ASSERT_GT(Strings, Start);
  ASSERT_GT(Post, Strings);
  ASSERT_GT(Removed, Post);
  ASSERT_GT(Browser, Removed);
  ASSERT_GT(Refresh, Browser);
  ASSERT_GT(Watched, Refresh);
  ASSERT_GT(Exit, Watched);
  EXPECT_NE(L[Exit].find("status=0x0"), std::string::npos);
  EXPECT_EQ(HandleOf(L, Removed), HandleOf(L, Earlier));
  EXPECT_EQ(HandleOf(L, Browser), HandleOf(L, Post));
  EXPECT_EQ(HandleOf(L, Refresh), HandleOf(L, Post));
  // The image loader gave the driver its package list; its strings took their own HII handle.
  EXPECT_GT(Find(L, "HiiPackageList) handle=#", 0), 0);
  EXPECT_GT(Find(L, "new-package-list", Start), Start);
  // The console starts once the board has connected its devices.
  int Started = Find(L, "Console protocols present (mask 0xf): starting the console", Exit);
  EXPECT_GT(Started, Find(L, "(SimpleTextIn) handle=#", Exit));
  EXPECT_EQ(Find(L, "starting the console", Started + 1), -1);
  std::filesystem::remove_all(Dir);
}

// Each boot of a run loads the driver anew in the same process: nothing of
// the boot before may be freed or used by the next one's start-up.
TEST(SimStartup, EveryBootOfARunStartsTheDriverAfresh) {
  auto Dir = simtest::TempFolder("startup-reboots");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.Reboots = 2;
  O.AfterConnect = [](unsigned Boot) {
    if (Boot < 2) host::Current().RuntimeServices()->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  };
  sim::RunResult R = sim::RunSimulation(O);
  EXPECT_EQ(R.Boots, 3u);
  std::vector<std::string> L = Lines(simtest::ReadFile(O.TracePath));
  int Boots = 0, Watched = 0, Started = 0;
  for (const std::string &Line : L) {
    EXPECT_EQ(Line.find(" bug "), std::string::npos) << Line;
    Boots += Line.find("machine boot ") != std::string::npos && Line.find(" start") != std::string::npos;
    Watched += Line.find("5 console arrival notifications registered: Success") != std::string::npos;
    Started += Line.find("starting the console") != std::string::npos;
  }
  EXPECT_EQ(Boots, 3);
  EXPECT_EQ(Watched, 3);
  EXPECT_EQ(Started, 3);
  std::filesystem::remove_all(Dir);
}

}  // namespace
