// One run of the simulator: boots the sample board until an OS loader takes
// over, the firmware halts, a reset is not followed, or time runs out.
#pragma once
#include <string>

#include "Options.h"

namespace sim {

struct RunResult {
  ExitStatus Status = kExitError;
  std::string EndLine;  // "booted ...", "reset Cold", "time limit", "halted", "error ...", "signal SIGINT"
  unsigned Boots = 0;
  int Signal = 0;       // the stop signal that ended the run, which the process then dies of
};

RunResult RunSimulation(const Options &O);

}  // namespace sim
