// x900sim: the board simulator. See --help and the README.
#include <csignal>
#include <cstdio>
#include <string>

#include "Options.h"
#include "Simulator.h"
#include "TempFolders.h"
#include "core/Clock.h"

namespace {

// Only records the signal: the run ends at the virtual clock's next advance,
// cleans up and prints its end line. SA_RESETHAND makes a second signal end a
// firmware that no longer lets time pass.
void OnStopSignal(int Signal) { host::RequestStop(Signal); }

void CatchStopSignals() {
  for (int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction Old {};
    // An ignored signal stays ignored (nohup, background jobs).
    if (sigaction(Signal, nullptr, &Old) != 0 || Old.sa_handler == SIG_IGN) continue;
    struct sigaction Act {};
    Act.sa_handler = OnStopSignal;
    sigemptyset(&Act.sa_mask);
    Act.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(Signal, &Act, nullptr);
  }
}

}  // namespace

int main(int Argc, char **Argv) {
  sim::Options O;
  std::string Error;
  if (!sim::ParseOptions(Argc, Argv, &O, &Error)) {
    std::fprintf(stderr, "x900sim: %s\n", Error.c_str());
    return sim::kExitUsage;
  }
  if (O.Help) {
    std::fputs(sim::UsageText(), stdout);
    return 0;
  }
  CatchStopSignals();
  sim::RunResult R = sim::RunSimulation(O);
  std::fprintf(stderr, "end: %s\n", R.EndLine.c_str());
  if (R.Signal != 0) {
    // Ended by the signal, as the caller expects, once the run cleaned up.
    sim::RemoveTempFolders();
    std::fflush(nullptr);
    std::signal(R.Signal, SIG_DFL);
    std::raise(R.Signal);
  }
  return R.Status;
}
