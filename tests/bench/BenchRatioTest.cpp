// The ratio summary of the benchmark programs: each side the median of its
// repetitions, however the library reports them.
#include "BenchRatio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

BenchRun Repetition(const std::string &Name, double Milliseconds) {
  BenchRun R;
  R.run_name.function_name = Name;
  R.time_unit = benchmark::kMillisecond;
  R.iterations = 10;
  R.real_accumulated_time = Milliseconds * 10 / 1000;  // seconds for all ten iterations
  R.cpu_accumulated_time = R.real_accumulated_time;
  return R;
}

BenchRun Median(const std::string &Name, double Milliseconds) {
  BenchRun R = Repetition(Name, Milliseconds);
  R.run_type = BenchRun::RT_Aggregate;
  R.aggregate_name = "median";
  R.iterations = 1;
  R.real_accumulated_time = Milliseconds / 1000;
  return R;
}

// The summary's lines for the runs, each vector one ReportRuns call.
std::string Summary(const std::vector<std::vector<BenchRun>> &Calls) {
  bench::RatioReporter Reporter({{"walk", "BM_Measured", "BM_Baseline"}});
  ::testing::internal::CaptureStdout();
  for (const std::vector<BenchRun> &Runs : Calls) Reporter.ReportRuns(Runs);
  Reporter.Finalize();
  std::string Out = ::testing::internal::GetCapturedStdout();
  size_t At = Out.find("walk ");
  return At == std::string::npos ? std::string() : Out.substr(At);
}

TEST(BenchRatio, EachSideIsTheMedianOfItsRepetitions) {
  struct Case {
    const char *What;
    std::vector<std::vector<BenchRun>> Calls;
    std::string Want;
  } Cases[] = {
      {"one repetition each",
       {{Repetition("BM_Measured", 6)}, {Repetition("BM_Baseline", 2)}},
       "walk                     3.00x baseline\n"},
      // The last repetition (30) or the mean (11) would give another ratio.
      {"odd repetitions",
       {{Repetition("BM_Measured", 1), Repetition("BM_Measured", 2), Repetition("BM_Measured", 30)},
        {Repetition("BM_Baseline", 1), Repetition("BM_Baseline", 1), Repetition("BM_Baseline", 1)}},
       "walk                     2.00x baseline\n"},
      {"even repetitions: the mean of the middle two",
       {{Repetition("BM_Measured", 9), Repetition("BM_Measured", 3), Repetition("BM_Measured", 5),
         Repetition("BM_Measured", 1)},
        {Repetition("BM_Baseline", 2), Repetition("BM_Baseline", 2)}},
       "walk                     2.00x baseline\n"},
      {"aggregates only: the library's median",
       {{Median("BM_Measured", 12)}, {Median("BM_Baseline", 4)}},
       "walk                     3.00x baseline\n"},
      {"repetitions with their aggregates: the median, not the mean",
       {{Repetition("BM_Measured", 4), Repetition("BM_Measured", 4), Repetition("BM_Measured", 40),
         Median("BM_Measured", 4)},
        {Repetition("BM_Baseline", 2), Median("BM_Baseline", 2)}},
       "walk                     2.00x baseline\n"},
      {"a side that did not run", {{Repetition("BM_Measured", 4)}}, ""},
  };
  for (const Case &C : Cases) EXPECT_EQ(Summary(C.Calls), C.Want) << C.What;
}

TEST(BenchRatio, FailedRunsDoNotCount) {
  BenchRun Failed = Repetition("BM_Measured", 100);
  Failed.error_occurred = true;
  EXPECT_EQ(Summary({{Failed, Repetition("BM_Measured", 5)}, {Repetition("BM_Baseline", 5)}}),
            "walk                     1.00x baseline\n");
  EXPECT_EQ(Summary({{Failed}, {Repetition("BM_Baseline", 5)}}), "");
}

}  // namespace
