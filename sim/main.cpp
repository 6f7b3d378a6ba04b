// x900sim: the board simulator. See --help and the README.
#include <cstdio>
#include <string>

#include "Options.h"
#include "Simulator.h"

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
  sim::RunResult R = sim::RunSimulation(O);
  std::fprintf(stderr, "end: %s\n", R.EndLine.c_str());
  return R.Status;
}
