// The conditions to evaluate after one edit, at scale: one formset of 250
// forms holding 10,000 questions, parsed by the engine from the HII
// database. Each form has a mode checkbox and 39 checkboxes, each inside a
// suppress-if on its form's mode that holds a grey-out-if on the checkbox of
// the same place on the previous form, so every lookup but the mode's
// crosses pages. One edit flips a mode; the measured path evaluates the
// controls that the dependency index names for it, the reference evaluates
// every control of every page, as a screen without the index has to; the
// ratio is how many times the dependents' time that takes. The first query
// after a parse builds the index, measured against that full evaluation.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BlobBuilder.h"
#include "EngineBlob.h"
#include "IfrBuilder.h"
#include "PackageList.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "engine/blob/QuestionIndex.h"
#include "engine/blob/SetupData.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ConditionDependencies.h"
#include "engine/expr/Conditions.h"
#include "engine/expr/ExprStack.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/forms/PackageChanges.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"

namespace {

constexpr int kForms = 250;
constexpr int kItemsPerForm = 39;  // and the mode: 40 questions a form, 10,000 in all
constexpr uint16_t kItemBase = 256;
constexpr uint16_t kStoreSize = kItemBase + kForms * kItemsPerForm;
const EFI_GUID kMainFormset = {0x47A9B926, 0x8022, 0x4C21, {0xB5, 0xC7, 0x92, 0xC8, 0x44, 0x2D, 0x14, 0x18}};
const EFI_GUID kFormset = {0x3C61D0A4, 0x5B27, 0x4E93, {0xA1, 0x6F, 0x28, 0xD4, 0x07, 0xB9, 0x5E, 0x31}};
const EFI_GUID kStore = {0x3C61D0A5, 0x5B27, 0x4E93, {0xA1, 0x6F, 0x28, 0xD4, 0x07, 0xB9, 0x5E, 0x31}};
const EFI_GUID kList = {0x3C61D0A6, 0x5B27, 0x4E93, {0xA1, 0x6F, 0x28, 0xD4, 0x07, 0xB9, 0x5E, 0x31}};

EFI_QUESTION_ID ModeId(int Form) { return (EFI_QUESTION_ID)(1 + Form); }
EFI_QUESTION_ID ItemId(int Form, int Item) { return (EFI_QUESTION_ID)(0x1000 + Form * 64 + Item); }

std::vector<uint8_t> BenchFormset() {
  hiitool::IfrBuilder B;
  B.FormSet(kFormset, 1, 2);
  // An EFI-variable store: the cache reads it from NVRAM whole.
  B.VarStoreEfi(1, kStore, 7, kStoreSize, "Setup");
  for (int F = 0; F < kForms; F++) {
    B.Form((EFI_FORM_ID)(F + 1), 3);
    B.Checkbox({.Prompt = 4, .Help = 5, .Id = ModeId(F), .VarStore = 1, .VarOffset = (uint16_t)F});
    for (int I = 0; I < kItemsPerForm; I++) {
      B.SuppressIf().EqIdVal(ModeId(F), 1);
      B.GrayOutIf().EqIdVal(ItemId((F + kForms - 1) % kForms, I), 1);
      uint16_t Offset = (uint16_t)(kItemBase + F * kItemsPerForm + I);
      B.Checkbox({.Prompt = 4, .Help = 5, .Id = ItemId(F, I), .VarStore = 1, .VarOffset = Offset});
      B.End().End();
    }
    B.End();
  }
  B.End();
  return B.Package();
}

struct Fixture {
  std::unique_ptr<host::Machine> M;
  std::vector<CONTROL_INFO *> Controls;  // every control of every page
  std::vector<CONTROL_INFO *> Modes;     // each form's mode checkbox
  uint8_t Mode = 0;
  int Next = 0;

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable());
    host::InstallHiiServices();
    LocateHiiProtocols();
    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainFormset;
    S.Formsets = {{kMainFormset, 0, 0, 0}};
    S.Pages.push_back({});
    // The fixed variables, so that the formset's store gets an index of its own.
    S.Variables.resize(26);
    for (size_t I = 0; I < S.Variables.size(); I++) {
      S.Variables[I].Guid = kMainFormset;
      S.Variables[I].Name = u"Fixed" + std::u16string(1, (char16_t)(u'A' + I));
      S.Variables[I].Flags = VARIABLE_FLAG_NEVER_WRITTEN | VARIABLE_FLAG_CACHE_ONLY;
    }
    blobtool::InstallEngineBlob(blobtool::BuildBlob(S));
    std::vector<uint8_t> List = hiitool::BuildPackageList(kList, {BenchFormset()});
    EFI_HII_HANDLE Handle = nullptr;
    host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(), nullptr,
                                        &Handle);
    std::vector<uint8_t> Zero(kStoreSize, 0);
    M->RuntimeServices()->SetVariable((CHAR16 *)u"Setup", (EFI_GUID *)&kStore, 7, Zero.size(), Zero.data());
    ParseAllFormsets();
    InitVariableCache(nullptr);
    for (UINT32 P = 1; gSetupData.PageList != nullptr && P < gSetupData.PageList->Count; P++) {
      PAGE_INFO *Page = nullptr;
      GetPageInfo(P, &Page);
      for (UINT32 I = 0; I < Page->ControlCount; I++) {
        CONTROL_INFO *C = GetPageControl(Page, I);
        Controls.push_back(C);
        if (I == 0) Modes.push_back(C);
      }
    }
  }
  ~Fixture() {
    ResetFormTables();
    FreePackageChangeQueue();
    FreeConditionDependencies();
    FreeExprStacks();
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
    DriverLibDestructor();
  }

  // Flips the mode of the next form; the control that changed.
  CONTROL_INFO *Edit() {
    CONTROL_INFO *Changed = Modes[(size_t)Next];
    Next = (Next + 1) % (int)Modes.size();
    Mode ^= 1;
    SetVariableValue(Changed->VariableIndex, IfrGetVarOffset(ControlOpcode(Changed)), 1, &Mode);
    return Changed;
  }
};

std::unique_ptr<Fixture> gFixture;

Fixture &Board() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

bool Complete(benchmark::State &State, const Fixture &F) {
  if (F.Controls.size() != (size_t)kForms * (kItemsPerForm + 1)) {
    State.SkipWithError("the formset did not become 10,000 controls");
    return false;
  }
  return true;
}

void BM_DependentsAfterOneEdit(benchmark::State &State) {
  Fixture &F = Board();
  if (!Complete(State, F)) return;
  UINT64 Suppressed = 0, Evaluated = 0;
  for (auto _ : State) {
    CONTROL_INFO *Changed = F.Edit();
    CONDITION_DEPENDENTS Dependents = {};
    CollectQuestionDependents(Changed, &Dependents);
    for (CONTROL_INFO *C : Dependents.Controls) Suppressed += EvaluateControlCondition(C) == CONDITION_SUPPRESSED;
    Evaluated += Dependents.Controls.Count();
    if (Dependents.All) State.SkipWithError("the index gave up on a plain edit");
    FreeConditionDependents(&Dependents);
  }
  benchmark::DoNotOptimize(Suppressed);
  if (Suppressed == 0) State.SkipWithError("the changed modes suppressed nothing");
  State.counters["evaluated"] = benchmark::Counter((double)Evaluated, benchmark::Counter::kAvgIterations);
}

void BM_AllConditionsAfterOneEdit(benchmark::State &State) {
  Fixture &F = Board();
  if (!Complete(State, F)) return;
  UINT64 Suppressed = 0;
  for (auto _ : State) {
    F.Edit();
    for (CONTROL_INFO *C : F.Controls) Suppressed += EvaluateControlCondition(C) == CONDITION_SUPPRESSED;
  }
  benchmark::DoNotOptimize(Suppressed);
  if (Suppressed == 0) State.SkipWithError("the changed modes suppressed nothing");
  State.counters["evaluated"] = (double)F.Controls.size();
}

// The first query after the tables changed scans every control's conditions.
void BM_FirstQueryAfterParse(benchmark::State &State) {
  Fixture &F = Board();
  if (!Complete(State, F)) return;
  for (auto _ : State) {
    FreeConditionDependencies();
    CONDITION_DEPENDENTS Dependents = {};
    CollectQuestionDependents(F.Modes[0], &Dependents);
    if (Dependents.All || Dependents.Controls.Count() == 0) State.SkipWithError("the index named no dependents");
    FreeConditionDependents(&Dependents);
  }
}

// The question index of the tables, as a commit builds it.
void BM_QuestionIndexBuild(benchmark::State &State) {
  Fixture &F = Board();
  if (!Complete(State, F)) return;
  for (auto _ : State) {
    EFI_STATUS Status = BuildQuestionIndex();
    benchmark::DoNotOptimize(Status);
  }
}

BENCHMARK(BM_DependentsAfterOneEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuestionIndexBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstQueryAfterParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllConditionsAfterOneEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"all after one edit", "BM_AllConditionsAfterOneEdit", "BM_DependentsAfterOneEdit"},
                               {"index build", "BM_FirstQueryAfterParse", "BM_AllConditionsAfterOneEdit"}},
                              [] { gFixture.reset(); });
}
