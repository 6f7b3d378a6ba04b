// Entering the graphical setup: from DEL at the POST prompt to the first
// frame of the setup pages (the forms parsed, the variables, defaults and
// callbacks loaded, the pages built and drawn), on the sample board, and with
// the package lists of 17 further drivers loaded as a reference firmware's
// board carries them; against the parse of the same forms alone, the ratio
// to watch. Each run boots x900sim in this process; only the measured span
// counts.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "IfrBuilder.h"
#include "PackageList.h"
#include "Simulator.h"
#include "StringPackage.h"
#include "board/SetupEngineLink.h"
#include "console/Display.h"
#include "console/InputQueue.h"
#include "efi/HiiIfr.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int kDrivers = 17;

EFI_GUID Numbered(EFI_GUID Guid, int N) {
  Guid.Data1 += (uint32_t)N;
  return Guid;
}

// Driver N: a formset of its own store with a top form linking to three
// more, each with a subtitle, help texts and a mix of one-of, numeric,
// checkbox and string questions, a quarter of them behind a condition, as
// a storage, network or chipset driver of a board has them.
Bytes DriverPackageList(int N) {
  hiitool::IfrBuilder B;
  hiitool::StringMap Strings = {{1, u"Driver " + std::u16string(1, (char16_t)(u'A' + N))},
                                {2, u"Settings of this driver."},
                                {3, u"Options"},
                                {4, u"Disabled"},
                                {5, u"Enabled"},
                                {6, u"Auto"}};
  B.FormSet(Numbered({0x7C3F0000, 0x4D21, 0x4E8A, {0x9B, 1, 2, 3, 4, 5, 6, 7}}, N), 1, 2);
  B.VarStore(Numbered({0x7C3F1000, 0x4D22, 0x4E8B, {0x9C, 1, 2, 3, 4, 5, 6, 7}}, N), 1, 256, "Setup");
  uint16_t Id = 0x100, String = 10;
  const int Forms = 4, Questions = 24;
  for (uint16_t F = 1; F <= Forms; F++) {
    Strings[String] = u"Form " + std::u16string(1, (char16_t)(u'0' + F));
    B.Form(F, String++);
    if (F == 1)
      for (uint16_t G = 2; G <= Forms; G++) B.Ref({.Prompt = 3, .Help = 2}, G);
    B.Subtitle(3, 2);
    for (int Q = 0; Q < Questions; Q++, Id++) {
      Strings[String] = u"Question " + std::u16string(1, (char16_t)(u'a' + Q));
      hiitool::IfrQuestion H{.Prompt = String++, .Help = 2, .Id = Id, .VarStore = 1, .VarOffset = (uint16_t)(Q * 4)};
      bool Conditional = Q % 4 == 3;
      if (Conditional) B.SuppressIf().EqIdVal(0x100, 0);
      switch (Q % 4) {
        case 0:
          B.OneOf(H, EFI_IFR_NUMERIC_SIZE_1)
              .Option(4, EFI_IFR_OPTION_DEFAULT, hiitool::IfrValue::U8(0))
              .Option(5, 0, hiitool::IfrValue::U8(1))
              .Option(6, 0, hiitool::IfrValue::U8(2))
              .End();
          break;
        case 1: B.Numeric(H, EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, 0, 1000, 10); break;
        case 2: B.Checkbox(H); break;
        default: B.String(H, 0, 16); break;
      }
      if (Conditional) B.End();
    }
    B.End();
  }
  B.End();
  return hiitool::BuildPackageList(Numbered({0x7C3F2000, 0x4D23, 0x4E8C, {0x9D, 1, 2, 3, 4, 5, 6, 7}}, N),
                                   {B.Package(), hiitool::BuildStringPackage("en-US", Strings)});
}

struct Data {
  std::filesystem::path Dir;
  std::vector<std::string> Files;
  Data() {
    Dir = std::filesystem::temp_directory_path() / ("x900bench-setup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    for (int N = 0; N < kDrivers; N++) {
      Bytes List = DriverPackageList(N);
      Files.push_back((Dir / ("driver" + std::to_string(N) + ".hpk")).string());
      std::ofstream(Files.back(), std::ios::binary).write((const char *)List.data(), (std::streamsize)List.size());
    }
    std::ofstream(Dir / "del.txt") << "at 500\nkey DEL\n";
  }
  ~Data() { std::filesystem::remove_all(Dir); }
};
Data &TheData() {
  static Data D;
  return D;
}

// One boot with DEL at the prompt; the span measured is set by the hooks.
struct Span {
  Clock::time_point Start, End;
  bool Started = false, Ended = false;
};
Span gSpan;
sim::SetupEngine gEngine;
EFI_STATUS(EFIAPI *gRealSetup)(VOID) = nullptr;

// Setup starts when the handshake calls it.
EFI_STATUS EFIAPI TimedSetup(VOID) {
  gSpan.Start = Clock::now();
  gSpan.Started = true;
  return gRealSetup();
}

// The parse alone: what setup's entry does first, then the driver's clean-up.
EFI_STATUS EFIAPI ParseOnly(VOID) {
  gSpan.Start = Clock::now();
  gSpan.Started = true;
  EFI_STATUS Status = gEngine.Link->ParseAllFormsets();
  gSpan.End = Clock::now();
  gSpan.Ended = true;
  gEngine.Link->SetupDriverCleanup(EFI_SUCCESS);
  return Status;
}

// The setup's first frame has been drawn once its main loop polls the keys;
// ESC then asks "Quit without saving?", and Enter on its Ok, pressed once
// the question is shown, leaves.
const void *gPageAtEsc = nullptr;
bool gOkPressed = false;
void OnPoll() {
  if (!gSpan.Started || gEngine.Link == nullptr || gEngine.Link->NodeWidgets->ShownPage == nullptr ||
      gEngine.Link->Navigation->CurrentPage == nullptr)
    return;
  if (gSpan.Ended) {
    if (!gOkPressed && gEngine.Link->NodeWidgets->ShownPage != gPageAtEsc) {
      gOkPressed = true;
      host::PushKeyInput({0, u'\r'});
    }
    return;
  }
  gSpan.End = Clock::now();
  gSpan.Ended = true;
  gPageAtEsc = gEngine.Link->NodeWidgets->ShownPage;
  gOkPressed = false;
  host::PushKeyInput({SCAN_ESC, 0});
}

void RunBoot(benchmark::State &State, bool Reference, bool ParseAlone) {
  Data &D = TheData();
  sim::Options O;
  O.Headless = true;
  O.MaxMs = 60000;
  O.ScriptPath = (D.Dir / "del.txt").string();
  if (Reference) O.HpkFiles = D.Files;
  O.AfterConnect = [ParseAlone](unsigned Boot) {
    std::string Error;
    if (Boot != 0 || !sim::BindSetupEngine(&gEngine, &Error)) return;
    gRealSetup = gEngine.Link->HandshakeSlots->RunSetup;
    gEngine.Link->HandshakeSlots->RunSetup = ParseAlone ? ParseOnly : TimedSetup;
    host::SetInputPollHook(OnPoll);
  };
  for (auto _ : State) {
    gSpan = Span{};
    sim::RunResult R = sim::RunSimulation(O);
    if (!gSpan.Ended) {
      State.SkipWithError(("setup's first frame never came: " + R.EndLine).c_str());
      return;
    }
    State.SetIterationTime(std::chrono::duration<double>(gSpan.End - gSpan.Start).count());
  }
}

void BM_SetupEntry(benchmark::State &S) { RunBoot(S, false, false); }
void BM_ParseAlone(benchmark::State &S) { RunBoot(S, false, true); }
void BM_SetupEntryReference(benchmark::State &S) { RunBoot(S, true, false); }
void BM_ParseAloneReference(benchmark::State &S) { RunBoot(S, true, true); }

BENCHMARK(BM_SetupEntry)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SetupEntryReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseAloneReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int Argc, char **Argv) {
  benchmark::Initialize(&Argc, Argv);
  bench::RatioReporter Reporter({
      {"setup entry, sample board", "BM_SetupEntry/iterations:5/manual_time", "BM_ParseAlone/iterations:5/manual_time"},
      {"setup entry, with 17 more drivers", "BM_SetupEntryReference/iterations:5/manual_time",
       "BM_ParseAloneReference/iterations:5/manual_time"},
  });
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  return 0;
}
