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

}  // namespace

TraceState *NewTraceState(const MachineConfig &Config) {
  auto *State = new TraceState;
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
  State.Lines.emplace_back(Line);
  if (State.Fd >= 0) WriteToFile(State, State.Lines.back());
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
