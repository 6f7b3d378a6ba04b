// One question edit in Advanced Mode on the sample board: from the key that
// types a character into the focused string question (the asset tag of the
// first form) to the frame on the screen, i.e. the node event, the dirty
// levels and the compose of the changed rectangle through to the Blt;
// against showing the full-screen Save & Exit popup (F10, a compose of the
// whole frame), the ratio to watch. Each run boots x900sim in this process;
// the span is from the poll that hands the key over to the first poll after
// a Blt wrote the screen.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchRatio.h"
#include "Simulator.h"
#include "board/SetupEngineLink.h"
#include "console/Display.h"
#include "console/InputQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Data {
  std::filesystem::path Dir;
  Data() {
    Dir = std::filesystem::temp_directory_path() / ("x900bench-edit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir / "del.txt") << "at 500\nkey DEL\n";
  }
  ~Data() { std::filesystem::remove_all(Dir); }
};
Data &TheData() {
  static Data D;
  return D;
}

// The steps of one run: wait for the page, let it settle, press the measured
// key, take the end at the poll after it, then leave setup without saving.
enum class Step { WaitPage, Settle, Measure, Leave, Confirm, Done };
struct RunState {
  Step At = Step::WaitPage;
  int Polls = 0;
  const void *Page = nullptr;
  Clock::time_point Start, End;
  uint64_t Generation = 0;
  bool Measured = false;
  bool FullFrame = false;
};
RunState gRun;
sim::SetupEngine gEngine;

const void *ShownPage() {
  return gEngine.Link != nullptr && gEngine.Link->NodeWidgets != nullptr ? gEngine.Link->NodeWidgets->ShownPage
                                                                         : nullptr;
}

void OnPoll() {
  RunState &R = gRun;
  switch (R.At) {
    case Step::WaitPage:
      if (ShownPage() == nullptr || gEngine.Link->Navigation->CurrentPage == nullptr) return;
      R.At = Step::Settle;
      R.Polls = 0;
      return;
    case Step::Settle:
      // A few turns for the first frame's passes to finish.
      if (++R.Polls < 5) return;
      R.Page = ShownPage();
      R.Generation = host::FrameGeneration();
      R.Start = Clock::now();
      if (R.FullFrame) host::PushKeyInput({0x14, 0});  // F10
      else host::PushKeyInput({0, u'A'});
      R.At = Step::Measure;
      R.Polls = 0;
      return;
    case Step::Measure:
      // Until the screen was written, or a turn count no paint takes.
      if (host::FrameGeneration() == R.Generation && ++R.Polls < 100000) return;
      R.End = Clock::now();
      R.Measured = host::FrameGeneration() != R.Generation;
      // Esc closes the Save & Exit popup; the edited string question's Esc
      // asks "Quit without saving?" at once.
      host::PushKeyInput({0x17, 0});  // ESC
      R.At = R.FullFrame ? Step::Leave : Step::Confirm;
      R.Polls = 0;
      return;
    case Step::Leave:
      if (++R.Polls < 3) return;
      host::PushKeyInput({0x17, 0});
      R.At = Step::Confirm;
      R.Polls = 0;
      return;
    case Step::Confirm:
      if (++R.Polls < 3) return;
      host::PushKeyInput({0, u'\r'});
      R.At = Step::Done;
      return;
    case Step::Done: return;
  }
}

void RunBoot(benchmark::State &State, bool FullFrame) {
  Data &D = TheData();
  sim::Options O;
  O.Headless = true;
  O.MaxMs = 60000;
  O.ScriptPath = (D.Dir / "del.txt").string();
  O.AfterConnect = [](unsigned Boot) {
    std::string Error;
    if (Boot != 0 || !sim::BindSetupEngine(&gEngine, &Error)) return;
    host::SetInputPollHook(OnPoll);
  };
  for (auto _ : State) {
    gRun = RunState{};
    gRun.FullFrame = FullFrame;
    sim::RunResult Result = sim::RunSimulation(O);
    host::SetInputPollHook(nullptr);
    if (!gRun.Measured) {
      State.SkipWithError(("the edit was never measured: " + Result.EndLine).c_str());
      return;
    }
    State.SetIterationTime(std::chrono::duration<double>(gRun.End - gRun.Start).count());
  }
}

void BM_QuestionEdit(benchmark::State &S) { RunBoot(S, false); }
void BM_FullFrameCompose(benchmark::State &S) { RunBoot(S, true); }

BENCHMARK(BM_FullFrameCompose)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_QuestionEdit)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

int main(int Argc, char **Argv) {
  benchmark::Initialize(&Argc, Argv);
  bench::RatioReporter Reporter({
      {"one question edit, key to Blt, Advanced Mode", "BM_QuestionEdit/iterations:5/manual_time",
       "BM_FullFrameCompose/iterations:5/manual_time"},
  });
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  return 0;
}
