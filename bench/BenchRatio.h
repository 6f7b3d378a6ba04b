// What every benchmark program here shares: the usual console table, then
// each measured path as a multiple of its baseline, the number to watch.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// One line of the ratio summary: "<What> <Measured/Baseline>x baseline",
// each side its median over the repetitions (--benchmark_repetitions).
struct RatioPair {
  const char *What;
  std::string Measured;  // benchmark names, as registered
  std::string Baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<RatioPair> Pairs)
      : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular), Pairs_(std::move(Pairs)) {}
  void ReportRuns(const std::vector<Run> &Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run &R : Runs) {
      if (R.error_occurred) continue;
      if (R.run_type == Run::RT_Iteration)
        Times_[R.benchmark_name()].push_back(R.GetAdjustedRealTime());
      else if (R.aggregate_name == "median")  // all there is with --benchmark_report_aggregates_only
        Medians_[R.run_name.str()] = R.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const RatioPair &P : Pairs_) Ratio(P);
  }

 private:
  // The median time of a benchmark's repetitions, or -1 when it did not run.
  double Median(const std::string &Name) {
    if (auto It = Medians_.find(Name); It != Medians_.end()) return It->second;
    auto It = Times_.find(Name);
    if (It == Times_.end() || It->second.empty()) return -1;
    std::vector<double> T = It->second;
    std::sort(T.begin(), T.end());
    size_t Half = T.size() / 2;
    return T.size() % 2 == 1 ? T[Half] : (T[Half - 1] + T[Half]) / 2;
  }
  // A pair with a side filtered out or failed prints nothing.
  void Ratio(const RatioPair &P) {
    double Measured = Median(P.Measured), Baseline = Median(P.Baseline);
    if (Measured < 0 || Baseline <= 0) return;
    std::printf("%-24s %.2fx baseline\n", P.What, Measured / Baseline);
  }
  std::vector<RatioPair> Pairs_;
  std::map<std::string, std::vector<double>> Times_;  // each repetition's
  std::map<std::string, double> Medians_;             // the library's own, when only aggregates are reported
};

// A benchmark program's main: parses the library's flags, runs Preamble (once
// the flags are good, before the first benchmark), the benchmarks with the
// ratios of Pairs, then Teardown, which must drop any machine the fixtures
// hold: the machine has to go before the host layer's static state does.
inline int RunWithRatios(int argc, char **argv, std::vector<RatioPair> Pairs, const std::function<void()> &Teardown,
                         const std::function<void()> &Preamble = nullptr) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (Preamble) Preamble();
  RatioReporter Reporter(std::move(Pairs));
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  if (Teardown) Teardown();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
