// The conditions of every control of the sample board's setup pages
// evaluated after one value change, as the screens do after each edit. The
// board's drivers publish their formsets, the engine loads the board's
// generated blob and parses the forms; the changed question is the first one
// that another control's condition tests. The baseline reads each control's
// condition bytes once.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "BlobBuilder.h"
#include "EngineBlob.h"
#include "BlobGenerator.h"
#include "board/forms/BoardDriver.h"
#include "BoardForms.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Variables.h"
#include "engine/expr/Conditions.h"
#include "engine/store/Defaults.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExprStack.h"
#include "engine/expr/Expressions.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/strings/HiiStrings.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"

namespace {

const EFI_GUID kGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;

struct Board {
  std::unique_ptr<host::Machine> M;
  std::vector<std::unique_ptr<boardforms::BoardDriver>> Drivers;
  std::vector<CONTROL_INFO *> Controls;  // every control with an opcode or a condition
  std::vector<std::pair<const uint8_t *, size_t>> Conditions;
  CONTROL_INFO *Changed = nullptr;
  uint8_t Value = 0;

  Board() {
    // The generator runs on a machine of its own, as at build time.
    std::vector<uint8_t> Blob = blobtool::BuildBlob(blobtool::GenerateBlob(
        blobtool::LoadBlobDescription(X900_SOURCE_DIR "/sim/board/board-blob.txt"), boardforms::BuildTimeFormsets()));
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable());
    host::InstallHiiServices();
    std::string Lang = "en-US";
    host::HostSetVariable(u"PlatformLang", kGlobalVariable, 7, std::vector<uint8_t>(Lang.begin(), Lang.end() + 1));
    LocateHiiProtocols();
    blobtool::InstallEngineBlob(Blob);
    for (const boardforms::FormsetSpec &F : boardforms::BoardFormsets()) {
      Drivers.push_back(std::make_unique<boardforms::BoardDriver>(F));
      Drivers.back()->Publish();
    }
    ParseAllFormsets();
    InitVariableCache(nullptr);
    Collect();
  }
  ~Board() {
    ResetFormTables();
    Drivers.clear();
    FreeVariableCache();
    FreeVariableReadCopies();
    FreeDefaultsState();
    ReleaseSetupDataBlob();
    ResetLanguageCaches();
    FreeExpressionPackages();
    FreeExprStacks();
    DriverLibDestructor();
  }


  // The question ids that EQ_ID_VAL opcodes of a condition scope test.
  static void TestedQuestions(const uint8_t *Condition, std::vector<uint16_t> *Ids) {
    size_t Length = ConditionHeaderLength(Condition);
    for (size_t At = 0; At + 2 <= Length && (Condition[At + 1] & 0x7F) >= 2; At += Condition[At + 1] & 0x7F)
      if (Condition[At] == EFI_IFR_EQ_ID_VAL_OP && (Condition[At + 1] & 0x7F) >= 6)
        Ids->push_back((uint16_t)(Condition[At + 2] | Condition[At + 3] << 8));
  }

  void Collect() {
    std::vector<uint16_t> Tested;
    for (UINT32 P = 1; P < GetPageCountOrZero(); P++) {
      PAGE_INFO *Page = nullptr;
      if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0) continue;
      for (UINT32 I = 0; I < Page->ControlCount; I++) {
        CONTROL_INFO *C = GetPageControl(Page, I);
        if (C == nullptr || (C->Opcode == 0 && C->Condition == 0)) continue;
        Controls.push_back(C);
        if (const uint8_t *Cond = ControlCondition(C)) {
          Conditions.push_back({Cond, ConditionHeaderLength(Cond)});
          TestedQuestions(Cond, &Tested);
        }
      }
    }
    for (uint16_t Id : Tested)
      for (CONTROL_INFO *C : Controls)
        if (Changed == nullptr && C->QuestionId == Id && ControlOpcode(C) != nullptr && C->VariableIndex != 0 &&
            IfrGetQuestionWidth(ControlOpcode(C)) == 1)
          Changed = C;
  }

  static UINT32 GetPageCountOrZero() { return gSetupData.PageList != nullptr ? gSetupData.PageList->Count : 0; }
};

std::unique_ptr<Board> gBoard;

Board &SampleBoard() {
  if (!gBoard) gBoard = std::make_unique<Board>();
  return *gBoard;
}

void BM_BoardConditionsAfterOneChange(benchmark::State &State) {
  Board &B = SampleBoard();
  if (B.Changed == nullptr || B.Conditions.empty()) {
    State.SkipWithError("the sample board has no condition on a one-byte question");
    return;
  }
  UINT64 Shown = 0;
  UINT16 Offset = IfrGetVarOffset(ControlOpcode(B.Changed));
  for (auto _ : State) {
    B.Value ^= 1;
    SetVariableValue(B.Changed->VariableIndex, Offset, 1, &B.Value);
    for (CONTROL_INFO *C : B.Controls) Shown += EvaluateControlCondition(C) == 0;
  }
  benchmark::DoNotOptimize(Shown);
  State.SetItemsProcessed((int64_t)State.iterations() * (int64_t)B.Controls.size());
  State.counters["controls"] = (double)B.Controls.size();
}

void BM_BoardBaselineConditionBytes(benchmark::State &State) {
  Board &B = SampleBoard();
  UINT64 Sum = 0;
  for (auto _ : State)
    for (const auto &[Start, Length] : B.Conditions)
      for (size_t At = 0; At < Length; At++) Sum += Start[At];
  benchmark::DoNotOptimize(Sum);
  State.SetItemsProcessed((int64_t)State.iterations() * (int64_t)B.Controls.size());
}

BENCHMARK(BM_BoardConditionsAfterOneChange);
BENCHMARK(BM_BoardBaselineConditionBytes);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"sample board conditions after a change", "BM_BoardConditionsAfterOneChange",
                                "BM_BoardBaselineConditionBytes"}},
                              [] { gBoard.reset(); });
}
