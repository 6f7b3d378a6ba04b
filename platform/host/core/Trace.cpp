#include "core/Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Clock.h"
#include "core/Machine.h"
#include "core/Services.h"

namespace host {

struct TraceState {
  std::vector<std::string> Lines;
  size_t Bytes = 0;  // of the lines kept
  size_t Limit = 0;
  uint64_t Dropped = 0;
  std::string Path;
  int Fd = -1;
  std::string Error;  // the first failure of the trace file; it is not written after one
};

namespace {
void (*gEcho)(const std::string &) = nullptr;
}

namespace {

void FileFailed(TraceState &State) {
  State.Error = "cannot write the trace file " + State.Path + ": " + std::strerror(errno);
  if (State.Fd >= 0) ::close(State.Fd);
  State.Fd = -1;
}

void WriteToFile(TraceState &State, const std::string &Line) {
  std::string Text = Line + '\n';
  for (size_t Done = 0; Done < Text.size();) {
    ssize_t N = ::write(State.Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      if (N == 0) errno = EIO;
      return FileFailed(State);
    }
    Done += (size_t)N;
  }
}

// Past the limit, the older half of the text goes at once, so that a long run
// pays for each line once rather than shifting the list for every new one.
void Keep(TraceState &State, std::string Line) {
  State.Bytes += Line.size();
  State.Lines.push_back(std::move(Line));
  if (State.Bytes <= State.Limit) return;
  // The newest line stays, whatever its size.
  size_t Drop = 0;
  while (Drop + 1 < State.Lines.size() && State.Bytes > State.Limit / 2) State.Bytes -= State.Lines[Drop++].size();
  State.Lines.erase(State.Lines.begin(), State.Lines.begin() + (std::ptrdiff_t)Drop);
  State.Dropped += Drop;
}

}  // namespace

TraceState *NewTraceState(const MachineConfig &Config) {
  auto *State = new TraceState;
  State->Limit = Config.TraceMemoryBytes;
  if (!Config.TracePath.empty()) {
    State->Path = Config.TracePath;
    // Later boots of one run append, so the file tells the whole story.
    int Mode = Config.BootIndex == 0 ? O_TRUNC : O_APPEND;
    State->Fd = ::open(Config.TracePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | Mode, 0644);
    if (State->Fd < 0) FileFailed(*State);
  }
  return State;
}

void DeleteTraceState(TraceState *State) {
  if (State->Fd >= 0) ::close(State->Fd);
  delete State;
}

std::string TraceFileError() {
  if (!HaveMachine() || Current().Trace == nullptr) return std::string();
  return Current().Trace->Error;
}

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
  std::string Kept(Line);
  if (State.Fd >= 0) WriteToFile(State, Kept);
  if (gEcho != nullptr) gEcho(Kept);
  Keep(State, std::move(Kept));
}

uint64_t TraceDroppedLines() {
  if (!HaveMachine() || Current().Trace == nullptr) return 0;
  return Current().Trace->Dropped;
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
