// What x900sim says of the pool when a run ends: the live bytes and blocks
// on stderr, and in the trace the same totals with every allocation site.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SimRun.h"
#include "Simulator.h"
#include "core/Machine.h"

namespace {

using simtest::ReadFile;
using simtest::RunSim;
using simtest::TempFolder;

// The totals of each boot's report in a trace, and what its site lines add up to.
struct BootReport {
  std::pair<uint64_t, uint64_t> Totals, SiteSums;  // bytes, blocks
  bool DriverSite = false;  // a site named by function and place in the driver module
};

std::vector<BootReport> PoolReports(const std::string &Trace) {
  std::vector<BootReport> Out;
  std::istringstream In(Trace);
  const std::regex Live(" pool live ([0-9]+) bytes in ([0-9]+) blocks, 0 pages$");
  const std::regex Site(" pool site ([0-9]+) bytes in ([0-9]+) blocks? at (.+)$");
  const std::regex DriverName("^[A-Za-z_][A-Za-z0-9_:]*\\+0x[0-9a-f]+ \\(libx900driver\\.so\\+0x[0-9a-f]+\\)$");
  for (std::string L; std::getline(In, L);) {
    std::smatch M;
    if (std::regex_search(L, M, Live)) {
      Out.push_back({{std::stoull(M[1]), std::stoull(M[2])}, {0, 0}});
    } else if (std::regex_search(L, M, Site) && !Out.empty()) {
      Out.back().SiteSums.first += std::stoull(M[1]);
      Out.back().SiteSums.second += std::stoull(M[2]);
      Out.back().DriverSite |= std::regex_search(M[3].str(), DriverName);
    }
  }
  return Out;
}

TEST(PoolReport, TheRunEndsWithTheLivePoolOnStderrAndBySiteInTheTrace) {
  auto Dir = TempFolder("pool-report");
  auto Trace = (Dir / "trace.txt").string();
  auto R = RunSim({"--headless", "--trace", Trace});
  ASSERT_EQ(R.EndLine, simtest::kSampleBootedLine) << R.Stderr;
  std::smatch Said;
  ASSERT_TRUE(std::regex_search(R.Stderr, Said,
                                std::regex("x900sim: pool at the end of the run: ([0-9]+) bytes in ([0-9]+) blocks\nend: ")))
      << "the pool line comes just before the end line:\n" << R.Stderr;
  std::vector<BootReport> Reports = PoolReports(ReadFile(Trace));
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].Totals, std::make_pair((uint64_t)std::stoull(Said[1]), (uint64_t)std::stoull(Said[2])));
  EXPECT_EQ(Reports[0].SiteSums, Reports[0].Totals) << "the sites add up to the totals";
  EXPECT_GT(Reports[0].Totals.first, 0u) << "the resident driver holds pool";
  EXPECT_TRUE(Reports[0].DriverSite);
  std::filesystem::remove_all(Dir);
}

TEST(PoolReport, EveryBootOfARunReportsItsOwnPool) {
  auto Dir = TempFolder("pool-reboot");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.Reboots = 1;
  O.AfterConnect = [](unsigned Boot) {
    if (Boot == 0) host::Current().RuntimeServices()->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
  };
  ::testing::internal::CaptureStderr();
  sim::RunResult R = sim::RunSimulation(O);
  std::string Err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(R.Boots, 2u) << Err;
  std::vector<BootReport> Reports = PoolReports(ReadFile(O.TracePath));
  ASSERT_EQ(Reports.size(), 2u);
  for (const BootReport &B : Reports) EXPECT_EQ(B.SiteSums, B.Totals);
  // Only the run's end is said on stderr.
  size_t First = Err.find("x900sim: pool at the end of the run: ");
  ASSERT_NE(First, std::string::npos) << Err;
  EXPECT_EQ(Err.find("x900sim: pool at", First + 1), std::string::npos) << Err;
  std::filesystem::remove_all(Dir);
}

}  // namespace
