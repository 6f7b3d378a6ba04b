// The conditions of every control of a board-sized page set evaluated after
// one value change, as the screens do after each edit: 12 pages of 40
// questions, each question inside a suppress-if on its page's mode question
// that holds a grey-out-if on a question of the previous page. The baseline
// is a plain loop over the same condition bytes.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BlobBuilder.h"
#include "EngineBlob.h"
#include "IfrBuilder.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "engine/expr/Conditions.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExprStack.h"
#include "engine/expr/Expressions.h"
#include "engine/forms/FormParser.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"

namespace {

constexpr int kPages = 12;
constexpr int kQuestionsPerPage = 40;
constexpr uint16_t kSetupSize = 1024;
const EFI_GUID kSetupGuid = {0x6B3E0A7D, 0x2C41, 0x4F0E, {0x9A, 0x55, 0x1D, 0x7C, 0x20, 0xB3, 0x88, 0x10}};
const EFI_GUID kMainGuid = {0x0F5C2E94, 0x8D13, 0x47A2, {0xB6, 0x0E, 0x33, 0x71, 0x5A, 0xC9, 0x04, 0x6E}};

EFI_QUESTION_ID ModeId(int Page) { return (EFI_QUESTION_ID)(0x1000 + Page); }
EFI_QUESTION_ID ItemId(int Page, int Item) { return (EFI_QUESTION_ID)(0x2000 + Page * 64 + Item); }

struct Fixture {
  std::unique_ptr<host::Machine> M;
  std::vector<uint8_t> Ifr;
  std::vector<CONTROL_INFO *> Controls;
  std::vector<std::pair<size_t, size_t>> Spans;  // each control's condition chain in Ifr
  uint8_t Mode = 0;

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable());
    Build();
  }
  ~Fixture() {
    FreeVariableCache();
    FreeVariableReadCopies();
    FreeExpressionPackages();
    FreeExprStacks();
    ReleaseSetupDataBlob();
    DriverLibDestructor();
  }

  // One form per page: the mode question, then the guarded questions.
  void Build() {
    hiitool::IfrBuilder B;
    B.FormSet(kMainGuid, 1, 2);
    B.VarStore(kSetupGuid, 1, kSetupSize, "Setup");
    std::vector<std::vector<size_t>> Marks(kPages);  // per page: mode, then condition and question pairs
    for (int P = 0; P < kPages; P++) {
      B.Form((EFI_FORM_ID)(P + 1), 3);
      Marks[P].push_back(B.Offset());
      B.Checkbox({.Prompt = 1, .Help = 2, .Id = ModeId(P), .VarStore = 1, .VarOffset = (uint16_t)P});
      for (int I = 0; I < kQuestionsPerPage; I++) {
        Marks[P].push_back(B.Offset());
        B.SuppressIf().EqIdVal(ModeId(P), 1);
        B.GrayOutIf().EqIdVal(ItemId((P + kPages - 1) % kPages, I), 2);
        Marks[P].push_back(B.Offset());
        uint16_t Offset = (uint16_t)(64 + P * kQuestionsPerPage + I);
        B.Checkbox({.Prompt = 1, .Help = 2, .Id = ItemId(P, I), .VarStore = 1, .VarOffset = Offset});
        B.End().End();
      }
      B.End();
    }
    B.End();
    Ifr = B.Ifr();
    RegisterExpressionPackage(Ifr.data(), Ifr.size());

    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainGuid;
    S.Formsets = {{kMainGuid, 0, 0, 0}};
    S.Pages.push_back({});
    for (int P = 0; P < kPages; P++) {
      blobtool::PageSpec Page;
      blobtool::ControlSpec C;
      C.Type = CONTROL_TYPE_CHECKBOX;
      C.QuestionId = ModeId(P);
      Page.Controls.push_back(C);
      for (int I = 0; I < kQuestionsPerPage; I++) {
        C.QuestionId = ItemId(P, I);
        Page.Controls.push_back(C);
      }
      S.Pages.push_back(Page);
    }
    S.Variables.push_back({kSetupGuid, u"Setup", 7, 1, VARIABLE_FLAG_PLAIN_NVRAM, kSetupSize});
    blobtool::InstallEngineBlob(blobtool::BuildBlob(S));
    std::vector<uint8_t> Zero(kSetupSize, 0);
    M->RuntimeServices()->SetVariable((CHAR16 *)u"Setup", (EFI_GUID *)&kSetupGuid, 7, Zero.size(), Zero.data());
    InitVariableCache(nullptr);

    for (int P = 0; P < kPages; P++) {
      PAGE_INFO *Page = nullptr;
      GetPageInfo((UINT32)(P + 1), &Page);
      Page->HiiHandle = 0x1234;
      for (UINT32 I = 0; I < Page->ControlCount; I++) {
        CONTROL_INFO *C = GetPageControl(Page, I);
        C->HiiHandle = Page->HiiHandle;
        if (I == 0) {
          C->Opcode = (UINT64)(UINTN)(Ifr.data() + Marks[P][0]);
          continue;
        }
        size_t Condition = Marks[P][2 * I - 1];
        size_t Question = Marks[P][2 * I];
        C->Condition = (UINT64)(UINTN)(Ifr.data() + Condition);
        C->Opcode = (UINT64)(UINTN)(Ifr.data() + Question);
        Controls.push_back(C);
        Spans.push_back({Condition, Question + (Ifr[Question + 1] & 0x7F)});
      }
    }
  }

};

std::unique_ptr<Fixture> gFixture;

Fixture &Board() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_ConditionsAfterOneChange(benchmark::State &State) {
  Fixture &F = Board();
  UINT64 Suppressed = 0;
  for (auto _ : State) {
    F.Mode ^= 1;
    SetVariableValue(0, 3, 1, &F.Mode);
    for (CONTROL_INFO *C : F.Controls) Suppressed += EvaluateControlCondition(C) == CONDITION_SUPPRESSED;
  }
  benchmark::DoNotOptimize(Suppressed);
  if (Suppressed == 0) State.SkipWithError("the changed mode suppressed nothing");
  State.SetItemsProcessed((int64_t)State.iterations() * (int64_t)F.Controls.size());
}

void BM_BaselineConditionBytes(benchmark::State &State) {
  Fixture &F = Board();
  UINT64 Sum = 0;
  for (auto _ : State)
    for (const auto &[Start, End] : F.Spans)
      for (size_t At = Start; At < End; At++) Sum += F.Ifr[At];
  benchmark::DoNotOptimize(Sum);
  State.SetItemsProcessed((int64_t)State.iterations() * (int64_t)F.Controls.size());
}

BENCHMARK(BM_ConditionsAfterOneChange);
BENCHMARK(BM_BaselineConditionBytes);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(
      argc, argv, {{"conditions after a change", "BM_ConditionsAfterOneChange", "BM_BaselineConditionBytes"}},
      [] { gFixture.reset(); });
}
