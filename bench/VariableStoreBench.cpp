// Question values through the setup variable cache: 10,000 questions across
// 50 variables read and written with GetVariableValue / SetVariableValue,
// against a plain memcpy of the same bytes; and a full save of the sample
// board's setup variables, against SetVariable of the same variables alone.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BlobBuilder.h"
#include "EngineBlob.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Variables.h"
#include "engine/core/DriverLib.h"
#include "engine/store/SaveActions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"

namespace {

constexpr int kQuestions = 10000;
constexpr int kBenchVariables = 50;
// The questions address Bench00 as index 26 and Bench49 as index 75, so exactly 26 variables must
// come before them in the installed blob.
constexpr int kFirstBenchVariable = 26;  // past the fixed indices
constexpr uint16_t kVariableSize = 256;
const EFI_GUID kBenchGuid = {0x7A3F0C11, 0x5E22, 0x4C9B, {0x8D, 0x14, 0x62, 0x0B, 0x3E, 0x91, 0xA7, 0x55}};

struct Question {
  UINT32 Variable;
  UINT16 Offset;
  UINT16 Width;
};

// One machine with the driver library on it; the blob in the engine's tables.
struct Fixture {
  std::unique_ptr<host::Machine> M;
  std::vector<Question> Questions;
  // Plain[K] stands for the variable with index kFirstBenchVariable + K and starts with the same
  // bytes, each equal to K.
  std::vector<std::vector<uint8_t>> Plain;  // the baseline's buffers

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable());
  }
  // Members are destroyed after this body, so the machine still exists while the caches, the blob
  // and the driver library are torn down.
  ~Fixture() {
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
    DriverLibDestructor();
  }

  void Install(const blobtool::BlobSpec &Desc) {
    // The caches belong to the blob installed before, so they are freed before a new one takes its
    // place.
    FreeVariableCache();
    FreeVariableReadCopies();
    std::vector<uint8_t> Blob = blobtool::BuildBlob(Desc);
    blobtool::InstallEngineBlob(Blob);
  }

  // The sample board's fixed variables, then 50 plain NVRAM variables.
  void LoadQuestionBoard() {
    blobtool::BlobSpec S = blobtool::LoadBlobDescription(X900_SOURCE_DIR "/sim/board/board-blob.txt");
    for (int I = 0; I < kBenchVariables; I++) {
      char Name[16];
      std::snprintf(Name, sizeof Name, "Bench%02d", I);
      std::u16string N(Name, Name + std::strlen(Name));
      S.Variables.push_back({kBenchGuid, N, 7, 0, VARIABLE_FLAG_PLAIN_NVRAM, kVariableSize});
      host::HostSetVariable(N, kBenchGuid, 7, std::vector<uint8_t>(kVariableSize, (uint8_t)I));
      Plain.emplace_back(kVariableSize, (uint8_t)I);
    }
    Install(S);
    InitVariableCache(nullptr);
    static const UINT16 kWidths[] = {1, 2, 4, 8};
    // Consecutive questions fall in different variables. Q = 123 gives variable 26 + 23 = 49,
    // offset 123 / 50 = 2 and width kWidths[3] = 8. Offsets end at 9999 / 50 = 199, so even an
    // 8-byte value stays within the 256 bytes; the modulo keeps that true if kQuestions grows.
    for (int Q = 0; Q < kQuestions; Q++)
      Questions.push_back({(UINT32)(kFirstBenchVariable + Q % kBenchVariables),
                           (UINT16)((Q / kBenchVariables) % (kVariableSize - 8)), kWidths[Q % 4]});
  }

  // The sample board as it ships: its blob and its NVRAM.
  void LoadSampleBoard() {
    std::string Error;
    // A failed load is only reported; the benchmark goes on with whatever variables the machine
    // then holds.
    if (!host::LoadNvramFile(X900_SOURCE_DIR "/sim/board/nvram.txt", &Error))
      std::fprintf(stderr, "sample board NVRAM: %s\n", Error.c_str());
    Install(blobtool::LoadBlobDescription(X900_SOURCE_DIR "/sim/board/board-blob.txt"));
    InitVariableCache(nullptr);
  }
};

std::unique_ptr<Fixture> gFixture;

// The save benchmarks empty gFixture, so a question benchmark that runs after one of them builds
// the board again.
Fixture &QuestionBoard() {
  if (!gFixture) {
    gFixture = std::make_unique<Fixture>();
    gFixture->LoadQuestionBoard();
  }
  return *gFixture;
}

void BM_QuestionReads(benchmark::State &State) {
  Fixture &F = QuestionBoard();
  uint8_t Value[8];
  for (auto _ : State)
    for (const Question &Q : F.Questions) {
      GetVariableValue(Q.Variable, Q.Offset, Q.Width, Value, FALSE);
      benchmark::DoNotOptimize(Value);
    }
  // One iteration covers all 10,000 questions, so the reported time is for the whole set while the
  // item rate counts single questions.
  State.SetItemsProcessed((int64_t)State.iterations() * kQuestions);
}

void BM_QuestionWrites(benchmark::State &State) {
  Fixture &F = QuestionBoard();
  uint8_t Value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : State)
    for (const Question &Q : F.Questions) {
      // The byte wraps from 255 to 0. A full pass advances it by 10,000, which is 16 modulo 256,
      // so each question writes a different first byte from the one it wrote in the pass before.
      Value[0]++;
      SetVariableValue(Q.Variable, Q.Offset, Q.Width, Value);
    }
  State.SetItemsProcessed((int64_t)State.iterations() * kQuestions);
}

void BM_BaselineMemcpyReads(benchmark::State &State) {
  Fixture &F = QuestionBoard();
  uint8_t Value[8];
  for (auto _ : State)
    for (const Question &Q : F.Questions) {
      std::memcpy(Value, F.Plain[Q.Variable - kFirstBenchVariable].data() + Q.Offset, Q.Width);
      benchmark::DoNotOptimize(Value);
    }
  State.SetItemsProcessed((int64_t)State.iterations() * kQuestions);
}

void BM_BaselineMemcpyWrites(benchmark::State &State) {
  Fixture &F = QuestionBoard();
  uint8_t Value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : State)
    for (const Question &Q : F.Questions) {
      Value[0]++;
      std::memcpy(F.Plain[Q.Variable - kFirstBenchVariable].data() + Q.Offset, Value, Q.Width);
      benchmark::ClobberMemory();
    }
  State.SetItemsProcessed((int64_t)State.iterations() * kQuestions);
}

void BM_FullSaveSampleBoard(benchmark::State &State) {
  // The engine's tables and cache are global, so the question board must be gone before F is
  // built: its destructor, run later, would free the state F had set up. F itself ends with the
  // function, leaving gFixture empty.
  gFixture.reset();
  Fixture F;
  F.LoadSampleBoard();
  uint8_t Toggle = 0;
  for (auto _ : State) {
    // Alternates between 1 and 0, so no two successive edits write the same value.
    Toggle ^= 1;
    SetVariableValue(0, 10, 1, &Toggle);  // one edit, as a user makes before saving
    EFI_STATUS Status = SaveAllVariables();
    benchmark::DoNotOptimize(Status);
  }
}

// The same variables written with SetVariable alone, nothing else.
void BM_BaselineSetVariables(benchmark::State &State) {
  gFixture.reset();
  Fixture F;
  F.LoadSampleBoard();
  EFI_RUNTIME_SERVICES *Rt = F.M->RuntimeServices();
  SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  uint8_t Toggle = 0;
  for (auto _ : State) {
    Toggle ^= 1;
    SetVariableValueQuiet(0, 10, 1, &Toggle);
    for (UINT32 I = 0; I < Cache.Count; I++) {
      VARIABLE_INFO *Info = GetVariableInfo(I);
      if (Cache.Entries[I].Buffer == nullptr || (Info->Flags & VARIABLE_FLAG_NEVER_WRITTEN) != 0) continue;
      // Zero-filled with 41 slots, so a name of up to 40 characters still ends in the null that
      // SetVariable needs, even if Info->Name has none.
      CHAR16 Name[41] = {};
      std::memcpy(Name, Info->Name, sizeof Info->Name);
      // UEFI's SetVariable takes zero attributes as a request to delete the variable, so zero is
      // replaced by 7: non-volatile with boot service and runtime access.
      EFI_STATUS Status = Rt->SetVariable(Name, &Info->VendorGuid, Info->Attributes ? Info->Attributes : 7,
                                          (UINTN)Cache.Entries[I].Size, Cache.Entries[I].Buffer);
      benchmark::DoNotOptimize(Status);
    }
  }
}

BENCHMARK(BM_QuestionReads);
BENCHMARK(BM_BaselineMemcpyReads);
BENCHMARK(BM_QuestionWrites);
BENCHMARK(BM_BaselineMemcpyWrites);
BENCHMARK(BM_FullSaveSampleBoard);
BENCHMARK(BM_BaselineSetVariables);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"10k question reads", "BM_QuestionReads", "BM_BaselineMemcpyReads"},
                               {"10k question writes", "BM_QuestionWrites", "BM_BaselineMemcpyWrites"},
                               {"full save (sample board)", "BM_FullSaveSampleBoard", "BM_BaselineSetVariables"}},
                              [] { gFixture.reset(); });
}
