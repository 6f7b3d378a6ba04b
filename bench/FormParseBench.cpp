// Formset loading: the full parse of 50 registered formsets holding 10,000
// questions in all, against a plain walk over the same opcodes; and the
// drain of one package change (one formset's forms replaced, so removed and
// added again), against the HII database's own update and export of it.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "BlobBuilder.h"
#include "EngineBlob.h"
#include "IfrBuilder.h"
#include "PackageList.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "efi/HiiIfr.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ExprStack.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/strings/HiiStrings.h"
#include "engine/forms/PackageChanges.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"
#include "hii/HiiServices.h"

namespace {

constexpr int kFormsets = 50;
constexpr int kFormsPerFormset = 4;
constexpr int kQuestionsPerForm = 50;  // 50 x 4 x 50 = 10,000 questions
constexpr int kQuestions = kFormsets * kFormsPerFormset * kQuestionsPerForm;
const EFI_GUID kMainFormset = {0x47A9B926, 0x8022, 0x4C21, {0xB5, 0xC7, 0x92, 0xC8, 0x44, 0x2D, 0x14, 0x18}};
const EFI_GUID kListGuid = {0x6B2E0100, 0x1111, 0x4A4A, {0x8A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};

using Bytes = std::vector<uint8_t>;

EFI_GUID Numbered(EFI_GUID Guid, int N) {
  Guid.Data1 += (uint32_t)N;
  return Guid;
}

// Formset N: its own store, a first form linking to the others, and
// one-of, numeric and checkbox questions with defaults.
Bytes BenchFormset(int N) {
  const EFI_GUID Formset = Numbered({0x6B2E0000, 0x2222, 0x4B4B, {0x8B, 1, 2, 3, 4, 5, 6, 7}}, N);
  const EFI_GUID Store = Numbered({0x6B2E1000, 0x3333, 0x4C4C, {0x8C, 1, 2, 3, 4, 5, 6, 7}}, N);
  hiitool::IfrBuilder B;
  B.FormSet(Formset, 1, 2);
  B.VarStore(Store, 1, 256, "Setup");
  uint16_t Id = 0x100;
  for (uint16_t F = 1; F <= kFormsPerFormset; F++) {
    B.Form(F, (uint16_t)(0x10 + F));
    if (F == 1)
      for (uint16_t G = 2; G <= kFormsPerFormset; G++) B.Ref({.Prompt = 3, .Help = 4}, G);
    for (int Q = 0; Q < kQuestionsPerForm; Q++, Id++) {
      hiitool::IfrQuestion Header{.Prompt = 5, .Help = 6, .Id = Id, .VarStore = 1, .VarOffset = (uint16_t)(Q * 4)};
      if (Q % 3 == 0) {
        B.OneOf(Header, EFI_IFR_NUMERIC_SIZE_1)
            .Option(7, EFI_IFR_OPTION_DEFAULT, hiitool::IfrValue::U8(0))
            .Option(8, 0, hiitool::IfrValue::U8(1))
            .End();
      } else if (Q % 3 == 1) {
        B.Numeric(Header, EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 1, hiitool::Scope::Open)
            .Default(EFI_HII_DEFAULT_CLASS_STANDARD, hiitool::IfrValue::U16(10))
            .End();
      } else {
        B.SuppressIf().EqIdVal(0x100, 1).Checkbox(Header, EFI_IFR_CHECKBOX_DEFAULT).End();
      }
    }
    B.End();
  }
  B.End();
  return B.Package();
}

struct Fixture {
  std::unique_ptr<host::Machine> M;
  std::vector<Bytes> Packages;
  std::vector<EFI_HII_HANDLE> Handles;

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable());
    host::InstallHiiServices();
    LocateHiiProtocols();
    InstallBlob();
    for (int N = 0; N < kFormsets; N++) {
      Packages.push_back(BenchFormset(N));
      Bytes List = hiitool::BuildPackageList(Numbered(kListGuid, N), {Packages.back()});
      EFI_HII_HANDLE Handle = nullptr;
      host::HiiDatabase()->NewPackageList(host::HiiDatabase(), (EFI_HII_PACKAGE_LIST_HEADER *)List.data(), nullptr,
                                          &Handle);
      Handles.push_back(Handle);
    }
  }
  ~Fixture() {
    ResetFormTables();
    FreePackageChangeQueue();
    FreeExprStacks();
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
    DriverLibDestructor();
  }

  // A blob of the main page and the fixed variables: every formset is parsed.
  static void InstallBlob() {
    blobtool::BlobSpec S;
    S.MainFormsetGuid = kMainFormset;
    S.Formsets = {{kMainFormset, 0, 0, 0}};
    S.Pages.push_back({});
    S.Variables.resize(26);
    for (size_t I = 0; I < S.Variables.size(); I++) {
      S.Variables[I].Guid = kMainFormset;
      S.Variables[I].Name = u"Fixed" + std::u16string(1, (char16_t)(u'A' + I));
      S.Variables[I].Flags = VARIABLE_FLAG_NEVER_WRITTEN | VARIABLE_FLAG_CACHE_ONLY;
    }
    Bytes Blob = blobtool::BuildBlob(S);
    blobtool::InstallEngineBlob(Blob);
  }

  void ReplaceForms(int N) {
    Bytes List = hiitool::BuildPackageList(Numbered(kListGuid, N), {Packages[N]});
    host::HiiDatabase()->UpdatePackageList(host::HiiDatabase(), Handles[N], (EFI_HII_PACKAGE_LIST_HEADER *)List.data());
  }
};

std::unique_ptr<Fixture> gFixture;

Fixture &Board() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_ParseAllFormsets(benchmark::State &State) {
  Board();
  for (auto _ : State) {
    EFI_STATUS Status = ParseAllFormsets();
    benchmark::DoNotOptimize(Status);
  }
  if (gSetupData.PageList == nullptr || gSetupData.PageList->Count != 1 + kFormsets * kFormsPerFormset)
    State.SkipWithError("the formsets did not all become pages");
  State.SetItemsProcessed((int64_t)State.iterations() * kQuestions);
}

// Every opcode of the same packages visited once, scopes counted.
void BM_BaselineOpcodeWalk(benchmark::State &State) {
  Fixture &F = Board();
  for (auto _ : State) {
    size_t Opcodes = 0, Depth = 0;
    for (const Bytes &P : F.Packages)
      for (size_t At = 4; At + 2 <= P.size() && (P[At + 1] & 0x7F) >= 2; At += P[At + 1] & 0x7F) {
        Opcodes++;
        if (P[At] == EFI_IFR_END_OP) Depth--;
        else if (P[At + 1] & 0x80) Depth++;
      }
    benchmark::DoNotOptimize(Opcodes);
    benchmark::DoNotOptimize(Depth);
  }
  State.SetItemsProcessed((int64_t)State.iterations() * kQuestions);
}

void BM_DrainOneChange(benchmark::State &State) {
  Fixture &F = Board();
  if (gSetupData.PageList == nullptr || gSetupData.PageList->Count <= 1) ParseAllFormsets();
  for (auto _ : State) {
    State.PauseTiming();
    F.ReplaceForms(kFormsets / 2);  // a removal and an add queued
    State.ResumeTiming();
    EFI_STATUS Status = DrainPackageChanges();
    benchmark::DoNotOptimize(Status);
  }
  if (gSetupData.PageList == nullptr || gSetupData.PageList->Count != 1 + kFormsets * kFormsPerFormset)
    State.SkipWithError("the replaced formset's pages were not reused");
}

// The database replacing the forms and exporting them, with nobody watching.
void BM_BaselineUpdateAndExport(benchmark::State &State) {
  Fixture &F = Board();
  ResetFormTables();
  std::vector<uint8_t> Buffer(1 << 20);
  for (auto _ : State) {
    F.ReplaceForms(kFormsets / 2);
    UINTN Size = Buffer.size();
    EFI_STATUS Status = host::HiiDatabase()->ExportPackageLists(host::HiiDatabase(), F.Handles[kFormsets / 2], &Size,
                                                                (EFI_HII_PACKAGE_LIST_HEADER *)Buffer.data());
    benchmark::DoNotOptimize(Status);
  }
}

BENCHMARK(BM_ParseAllFormsets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineOpcodeWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrainOneChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineUpdateAndExport)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"parse 10k questions", "BM_ParseAllFormsets", "BM_BaselineOpcodeWalk"},
                               {"drain one change", "BM_DrainOneChange", "BM_BaselineUpdateAndExport"}},
                              [] { gFixture.reset(); });
}
