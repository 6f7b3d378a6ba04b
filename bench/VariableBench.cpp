// GetVariable of a 1 KiB variable by name among about 200, and its size
// probe, against the least a store could do: a hash-map lookup plus a memcpy
// of the same bytes (and the lookup alone for the probe). The ratios printed
// at the end are what to watch.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatio.h"
#include "SetupGuids.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Variables.h"

namespace {

constexpr EFI_GUID kGuids[] = {
    EFI_GLOBAL_VARIABLE_GUID,
    SETUP_VARIABLE_GUID,
    {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
};
constexpr char16_t kTarget[] = u"SetupVolatileData";
constexpr size_t kTargetSize = 1024;
// Counts the target too: the fixture's loop makes kVariables - 1 = 199 fillers, and the target is
// added last.
constexpr int kVariables = 200;

// The machine and the baseline map, built once.
struct Fixture {
  std::unique_ptr<host::Machine> M;
  // Keyed by the GUID's text followed by the name, so equal names under different GUIDs would stay
  // apart, as they do in a UEFI variable store.
  std::unordered_map<std::u16string, std::vector<uint8_t>> Baseline;
  std::u16string BaselineKey;

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    for (int I = 0; I < kVariables - 1; I++) {
      char Name[32];
      // The number in each name keeps the fillers distinct. I = 27 gives Boot001B under kGuids[0],
      // holding 35 bytes (8 + 27) of 0x1B; the sizes run from 8 to 71 bytes.
      std::snprintf(Name, sizeof Name, I % 2 ? "Boot%04X" : "Var%03d", I);
      std::u16string N = host::Utf8ToUtf16(Name);
      std::vector<uint8_t> Data((size_t)(8 + I % 64), (uint8_t)I);
      const EFI_GUID &G = kGuids[I % 3];
      host::HostSetVariable(N, G, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, Data);
      Baseline[host::Utf8ToUtf16(host::GuidToText(G)) + N] = Data;
    }
    std::vector<uint8_t> Data(kTargetSize, 0xA5);
    host::HostSetVariable(kTarget, kGuids[1], EFI_VARIABLE_BOOTSERVICE_ACCESS, Data);
    BaselineKey = host::Utf8ToUtf16(host::GuidToText(kGuids[1])) + kTarget;
    Baseline[BaselineKey] = Data;
  }
};

std::unique_ptr<Fixture> gFixture;

// Built on first use and then shared, so the measured calls and their baselines look among the
// same 200 variables. The callers fetch it before their timing loops start.
Fixture &Setup() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_GetVariable(benchmark::State &State) {
  EFI_RUNTIME_SERVICES *Rt = Setup().M->RuntimeServices();
  EFI_GUID Guid = kGuids[1];
  uint8_t Buffer[kTargetSize];
  for (auto _ : State) {
    // GetVariable reads the buffer's size from here and writes back the data's size, so it is set
    // anew for each call. The buffer is exactly as large as the target.
    UINTN Size = sizeof Buffer;
    UINT32 Attributes;
    EFI_STATUS Status = Rt->GetVariable(const_cast<CHAR16 *>(kTarget), &Guid, &Attributes, &Size, Buffer);
    benchmark::DoNotOptimize(Status);
    benchmark::DoNotOptimize(Buffer);
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)kTargetSize);
}

void BM_GetVariableSizeProbe(benchmark::State &State) {
  EFI_RUNTIME_SERVICES *Rt = Setup().M->RuntimeServices();
  EFI_GUID Guid = kGuids[1];
  for (auto _ : State) {
    // With a size of zero, UEFI's GetVariable returns EFI_BUFFER_TOO_SMALL and stores the needed
    // size, here 1024, in Size. The error status is thus the expected result, and no data is
    // copied.
    UINTN Size = 0;
    UINT32 Attributes;
    EFI_STATUS Status = Rt->GetVariable(const_cast<CHAR16 *>(kTarget), &Guid, &Attributes, &Size, nullptr);
    benchmark::DoNotOptimize(Status);
    benchmark::DoNotOptimize(Size);
  }
}

void BM_BaselineMapLookupMemcpy(benchmark::State &State) {
  Fixture &F = Setup();
  uint8_t Buffer[kTargetSize];
  for (auto _ : State) {
    // The result is used without a test against end() because the fixture has inserted
    // BaselineKey, with kTargetSize bytes, which is just what Buffer holds.
    auto It = F.Baseline.find(F.BaselineKey);
    std::memcpy(Buffer, It->second.data(), It->second.size());
    benchmark::DoNotOptimize(Buffer);
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)kTargetSize);
}

void BM_BaselineMapLookup(benchmark::State &State) {
  Fixture &F = Setup();
  for (auto _ : State) {
    auto It = F.Baseline.find(F.BaselineKey);
    size_t Size = It->second.size();
    benchmark::DoNotOptimize(Size);
  }
}

BENCHMARK(BM_GetVariable);
BENCHMARK(BM_GetVariableSizeProbe);
BENCHMARK(BM_BaselineMapLookupMemcpy);
BENCHMARK(BM_BaselineMapLookup);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"GetVariable 1 KiB", "BM_GetVariable", "BM_BaselineMapLookupMemcpy"},
       {"GetVariable size probe", "BM_GetVariableSizeProbe", "BM_BaselineMapLookup"}},
      [] { gFixture.reset(); });
}
