#include "core/Trace.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Services.h"

namespace host {

struct TraceState {
  std::vector<std::string> Lines;
  std::unique_ptr<std::ofstream> File;
};

namespace {
void (*gEcho)(const std::string &) = nullptr;
}

TraceState *NewTraceState(const MachineConfig &Config) {
  auto *State = new TraceState;
  if (!Config.TracePath.empty()) {
    // Later boots of one run append, so the file tells the whole story.
    auto Mode = Config.BootIndex == 0 ? std::ios::trunc : std::ios::app;
    State->File = std::make_unique<std::ofstream>(Config.TracePath, std::ios::out | Mode);
    if (!*State->File) {
      std::fprintf(stderr, "host: cannot write trace file %s\n", Config.TracePath.c_str());
      State->File.reset();
    }
  }
  return State;
}

void DeleteTraceState(TraceState *State) { delete State; }

void SetTraceEcho(void (*Echo)(const std::string &Line)) { gEcho = Echo; }

void TraceLine(const char *Kind, const char *Format, ...) {
  if (!HaveMachine() || Current().Trace == nullptr) return;
  TraceState &State = *Current().Trace;
  char Text[2048];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Text, sizeof Text, Format, Args);
  va_end(Args);
  // The clock module may not exist yet while the machine starts.
  uint64_t Now = Current().Events != nullptr ? Now100ns() : 0;
  char Line[2200];
  std::snprintf(Line, sizeof Line, "%llu.%06llu %s %s", (unsigned long long)(Now / 10000000ULL),
                (unsigned long long)((Now / 10ULL) % 1000000ULL), Kind, Text);
  State.Lines.emplace_back(Line);
  if (State.File) {
    *State.File << Line << '\n';
    State.File->flush();
  }
  if (gEcho != nullptr) gEcho(State.Lines.back());
}

const std::vector<std::string> &TraceLines() {
  static const std::vector<std::string> kEmpty;
  if (!HaveMachine() || Current().Trace == nullptr) return kEmpty;
  return Current().Trace->Lines;
}

std::vector<std::string> TraceLinesOfKind(const std::string &Kind) {
  std::vector<std::string> Out;
  for (const std::string &Line : TraceLines()) {
    size_t Space = Line.find(' ');
    if (Space == std::string::npos) continue;
    if (Line.compare(Space + 1, Kind.size(), Kind) == 0 &&
        (Line.size() == Space + 1 + Kind.size() || Line[Space + 1 + Kind.size()] == ' '))
      Out.push_back(Line);
  }
  return Out;
}

}  // namespace host
