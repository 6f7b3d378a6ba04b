// The text screen's flush against the least the same output could cost: a
// full-screen redraw (every one of the 100 x 31 cells changed, drawn with
// DrawText, flushed to the simulated console) and a one-row change with its
// flush, each against the same text written straight to the console (one
// SetCursorPosition and one OutputString a row) and against a plain loop
// writing as many UTF-16 cells into an array. The ratios printed at the end
// are what to watch: against the console they are the flush's own overhead.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "console/Display.h"
#include "console/TextConsole.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "engine/core/DriverLib.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"

namespace {

constexpr UINTN kColumns = SCREEN_MAX_COLUMNS, kRows = SCREEN_MAX_ROWS;
constexpr UINTN kChangedRow = 15;
constexpr UINTN kTextMode100x31 = 2;

// Row texts of two phases that differ in every cell.
std::u16string RowText(UINTN Row, UINTN Phase) {
  std::u16string Text(kColumns, u' ');
  for (UINTN C = 0; C < kColumns; C++) Text[C] = char16_t(u'A' + (C + Row + Phase) % 26);
  return Text;
}

// A machine with the driver library, the simulated 800 x 600 display, the
// text console in 100 x 31 and the screen buffers, the console agreeing
// with the shadow.
struct Fixture {
  std::unique_ptr<host::Machine> M;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = nullptr;
  std::vector<std::u16string> Phases[2];

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    if (EFI_ERROR(DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable())) ||
        host::InstallDisplay() == nullptr || host::InstallTextConsole({uint32_t(kTextMode100x31)}) == nullptr ||
        EFI_ERROR(AllocateScreenBuffers(EFI_LIGHTGRAY)))
      Fail("the machine, the console or the screen buffers could not be set up");
    Out = M->SystemTable()->ConOut;
    for (UINTN P = 0; P < 2; P++)
      for (UINTN R = 0; R < kRows; R++) Phases[P].push_back(RowText(R, P));
    MarkScreenRowsDirty(0, kRows - 1);
    FlushScreenBuffer();
    host::ClearTextCallLog();
  }
  ~Fixture() {
    ReleaseTextScreen();
    host::UninstallTextConsole();
    host::UninstallDisplay();
    DriverLibDestructor();
    M.reset();
  }
  static void Fail(const char *Why) {
    std::fprintf(stderr, "TextScreenBench: %s\n", Why);
    std::exit(1);
  }
  // What the redraw and the row change do, with the console's call log
  // emptied as every measured loop here does.
  void Redraw(UINTN Phase) {
    for (UINTN R = 0; R < kRows; R++) DrawText(0, R, Phases[Phase][R].c_str(), 0);
    MarkScreenRowsDirty(0, kRows - 1);
    FlushScreenBuffer();
    host::ClearTextCallLog();
  }
  void ChangeRow(UINTN Phase) {
    DrawText(0, kChangedRow, Phases[Phase][kChangedRow].c_str(), 0);
    MarkScreenRowsDirty(kChangedRow, kChangedRow);
    FlushScreenBuffer();
    host::ClearTextCallLog();
  }
  // The same text straight to the console; the last row leaves out its
  // last cell, as the flush does, so the console does not scroll.
  void WriteRow(UINTN Phase, UINTN Row) {
    Out->SetCursorPosition(Out, 0, Row);
    if (Row + 1 < kRows) {
      Out->OutputString(Out, const_cast<CHAR16 *>(Phases[Phase][Row].c_str()));
    } else {
      std::u16string Short = Phases[Phase][Row].substr(0, kColumns - 1);
      Out->OutputString(Out, Short.data());
    }
  }
};
std::unique_ptr<Fixture> gFixture;
Fixture &F() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

// The benchmarks would time nothing if the flush did not reach the console.
void CheckTheFlushReachesTheConsole() {
  Fixture &Fx = F();
  for (UINTN Phase : {1u, 0u}) {
    Fx.Redraw(Phase);
    if (host::TextRowUtf8(0) != host::Utf16ToUtf8(Fx.Phases[Phase][0]))
      Fixture::Fail("the flush did not put the redrawn text on the console");
  }
}

void BM_FullRedrawAndFlush(benchmark::State &State) {
  Fixture &Fx = F();
  UINTN Phase = 0;
  for (auto _ : State) Fx.Redraw(Phase ^= 1);
  State.SetItemsProcessed(State.iterations() * int64_t(kColumns * kRows - 1));
}

void BM_BaselineFullScreenOutputString(benchmark::State &State) {
  Fixture &Fx = F();
  UINTN Phase = 0;
  for (auto _ : State) {
    Phase ^= 1;
    for (UINTN R = 0; R < kRows; R++) Fx.WriteRow(Phase, R);
    host::ClearTextCallLog();
  }
  State.SetItemsProcessed(State.iterations() * int64_t(kColumns * kRows - 1));
}

// As many cells as the flush writes, into an array.
void BM_BaselineFullScreenCellLoop(benchmark::State &State) {
  Fixture &Fx = F();
  std::vector<char16_t> Cells(kColumns * kRows);
  UINTN Phase = 0;
  for (auto _ : State) {
    Phase ^= 1;
    for (UINTN R = 0; R < kRows; R++)
      for (UINTN C = 0; C < kColumns && R * kColumns + C + 1 < Cells.size(); C++)
        Cells[R * kColumns + C] = Fx.Phases[Phase][R][C];
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * int64_t(kColumns * kRows - 1));
}

void BM_OneRowChangeAndFlush(benchmark::State &State) {
  Fixture &Fx = F();
  UINTN Phase = 0;
  for (auto _ : State) Fx.ChangeRow(Phase ^= 1);
  State.SetItemsProcessed(State.iterations() * int64_t(kColumns));
}

void BM_BaselineOneRowOutputString(benchmark::State &State) {
  Fixture &Fx = F();
  UINTN Phase = 0;
  for (auto _ : State) {
    Fx.WriteRow(Phase ^= 1, kChangedRow);
    host::ClearTextCallLog();
  }
  State.SetItemsProcessed(State.iterations() * int64_t(kColumns));
}

void BM_BaselineOneRowCellLoop(benchmark::State &State) {
  Fixture &Fx = F();
  std::vector<char16_t> Cells(kColumns);
  UINTN Phase = 0;
  for (auto _ : State) {
    Phase ^= 1;
    for (UINTN C = 0; C < kColumns; C++) Cells[C] = Fx.Phases[Phase][kChangedRow][C];
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * int64_t(kColumns));
}

BENCHMARK(BM_FullRedrawAndFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineFullScreenOutputString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineFullScreenCellLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRowChangeAndFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineOneRowOutputString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineOneRowCellLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"full redraw vs console", "BM_FullRedrawAndFlush", "BM_BaselineFullScreenOutputString"},
       {"full redraw vs cells", "BM_FullRedrawAndFlush", "BM_BaselineFullScreenCellLoop"},
       {"one row vs console", "BM_OneRowChangeAndFlush", "BM_BaselineOneRowOutputString"},
       {"one row vs cells", "BM_OneRowChangeAndFlush", "BM_BaselineOneRowCellLoop"}},
      [] { gFixture.reset(); }, CheckTheFlushReachesTheConsole);
}
