// What every benchmark program here shares: the usual console table, then
// each measured path as a multiple of its baseline, the number to watch.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// One line of the ratio summary: "<What> <Measured/Baseline>x baseline".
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
    for (const Run &R : Runs)
      if (!R.error_occurred) Times_[R.benchmark_name()] = R.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const RatioPair &P : Pairs_) Ratio(P);
  }

 private:
  // A pair with a side filtered out or failed prints nothing.
  void Ratio(const RatioPair &P) {
    if (!Times_.count(P.Measured) || !Times_.count(P.Baseline) || Times_[P.Baseline] <= 0) return;
    std::printf("%-24s %.2fx baseline\n", P.What, Times_[P.Measured] / Times_[P.Baseline]);
  }
  std::vector<RatioPair> Pairs_;
  std::map<std::string, double> Times_;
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
