// LocateProtocol and HandleProtocol on a database of a realistic size (300
// handles, about 1000 interfaces over 80 protocols), against a plain
// std::map lookup of the same answer. The ratios printed at the end are
// what to watch.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "BenchRatio.h"
#include "core/Machine.h"
#include "core/Protocols.h"

namespace {

// Fills a simulated machine's protocol database through its boot services and records the same
// installations in two std::maps, so that each lookup can be timed against a map search for the
// same key. Setup() builds the fixture on first use, and the benchmarks call it before their timed
// loops. The maps and the probe list take in only what the first installation loop got into the
// database, plus the rare protocol added at the end.
constexpr int kHandles = 300;
constexpr int kProtocols = 80;

// N goes into both the first field and the last byte, so the GUIDs differ at both ends while the
// bytes between are equal.
EFI_GUID ProtocolGuid(int N) {
  return {0x6A7B8C00u + (UINT32)N, 0x1D2E, 0x4F30, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, (UINT8)N}};
}

// Orders GUIDs as two 64-bit halves so that they can be map keys. The order depends on the host's
// byte order and means nothing beyond being consistent. memcpy avoids any alignment demand on the
// GUID.
struct GuidKey {
  uint64_t A, B;
  explicit GuidKey(const EFI_GUID &G) {
    std::memcpy(&A, &G, 8);
    std::memcpy(&B, (const uint8_t *)&G + 8, 8);
  }
  bool operator<(const GuidKey &O) const { return A != O.A ? A < O.A : B < O.B; }
};

struct Fixture {
  std::unique_ptr<host::Machine> M;
  std::vector<std::vector<uint8_t>> Paths;
  std::vector<EFI_HANDLE> Handles;
  // Four slots per handle, 1,200 in all. Only the addresses serve, as interface pointers, so the
  // vector must not be resized once they are installed.
  std::vector<int> Interfaces = std::vector<int>(kHandles * 4);
  // Probes for HandleProtocol, spread over the whole database.
  std::vector<std::pair<EFI_HANDLE, EFI_GUID>> Probes;
  EFI_GUID Rare;  // installed late, on a few handles: LocateProtocol's hard case
  std::map<GuidKey, void *> FirstByProtocol;
  std::map<std::pair<EFI_HANDLE, GuidKey>, void *> ByHandle;

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    EFI_BOOT_SERVICES *Bs = M->BootServices();
    Paths.resize(kHandles);
    for (int H = 0; H < kHandles; H++) {
      // PciRoot(0)/Pci(H/8, H%8)/end: a distinct device path per handle.
      Paths[H] = {2, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 1, 1, 6, 0, (uint8_t)(H % 8), (uint8_t)(H / 8),
                  0x7F, 0xFF, 4, 0};
      EFI_HANDLE Handle = host::NewHandleWithDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Paths[H].data());
      Handles.push_back(Handle);
      int Extra = 1 + H % 4;  // 1..4 more protocols per handle
      for (int K = 0; K < Extra; K++) {
        // The multipliers spread the protocols over the handles. For one handle, K adds 0, 13, 26
        // or 39 modulo 80, so it never gets the same GUID twice in this loop.
        EFI_GUID G = ProtocolGuid((H * 7 + K * 13) % kProtocols);
        void *Interface = &Interfaces[H * 4 + K];
        // A refused installation is skipped before the maps are touched, which keeps them in step
        // with the database.
        if (Bs->InstallProtocolInterface(&Handle, &G, EFI_NATIVE_INTERFACE, Interface) != EFI_SUCCESS) continue;
        // emplace leaves an existing entry alone, so the map keeps the first interface installed
        // for a GUID. Handles 0 and 80 both start with protocol 0, and handle 0's interface stays.
        FirstByProtocol.emplace(GuidKey(G), Interface);
        ByHandle[{Handle, GuidKey(G)}] = Interface;
        // Picks every 37th slot that is in use: slot 37 is handle 9, K = 1, and is taken, while
        // slot 259 would be handle 64, K = 3, which has only one extra protocol.
        if ((H * 4 + K) % 37 == 0) Probes.push_back({Handle, G});
      }
    }
    // Number 81 lies outside the 0 to 79 used above, so only the last three handles carry this
    // GUID.
    Rare = ProtocolGuid(kProtocols + 1);
    for (int H = kHandles - 3; H < kHandles; H++) {
      EFI_HANDLE Handle = Handles[H];
      Bs->InstallProtocolInterface(&Handle, &Rare, EFI_NATIVE_INTERFACE, &Interfaces[H * 4 + 3]);
      FirstByProtocol.emplace(GuidKey(Rare), &Interfaces[H * 4 + 3]);
    }
  }
};

std::unique_ptr<Fixture> gFixture;

Fixture &Setup() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_LocateProtocol(benchmark::State &State) {
  Fixture &F = Setup();
  EFI_BOOT_SERVICES *Bs = F.M->BootServices();
  for (auto _ : State) {
    void *Interface = nullptr;
    EFI_STATUS Status = Bs->LocateProtocol(&F.Rare, nullptr, &Interface);
    benchmark::DoNotOptimize(Status);
    benchmark::DoNotOptimize(Interface);
  }
}

void BM_BaselineMapLocate(benchmark::State &State) {
  Fixture &F = Setup();
  for (auto _ : State) {
    auto It = F.FirstByProtocol.find(GuidKey(F.Rare));
    // There is no check for end() because the constructor always enters Rare in this map.
    void *Interface = It->second;
    benchmark::DoNotOptimize(Interface);
  }
}

void BM_HandleProtocol(benchmark::State &State) {
  Fixture &F = Setup();
  EFI_BOOT_SERVICES *Bs = F.M->BootServices();
  size_t K = 0;
  for (auto _ : State) {
    auto &[Handle, Guid] = F.Probes[K];
    // Steps round the probes with a compare instead of a division, which would add to the small
    // time measured. The map baseline steps the same way, so both carry equal overhead.
    K = K + 1 == F.Probes.size() ? 0 : K + 1;
    void *Interface = nullptr;
    EFI_STATUS Status = Bs->HandleProtocol(Handle, &Guid, &Interface);
    benchmark::DoNotOptimize(Status);
    benchmark::DoNotOptimize(Interface);
  }
}

void BM_BaselineMapHandle(benchmark::State &State) {
  Fixture &F = Setup();
  size_t K = 0;
  for (auto _ : State) {
    auto &[Handle, Guid] = F.Probes[K];
    K = K + 1 == F.Probes.size() ? 0 : K + 1;
    // Each probe was recorded right after its entry in ByHandle, so the search always finds it.
    auto It = F.ByHandle.find({Handle, GuidKey(Guid)});
    void *Interface = It->second;
    benchmark::DoNotOptimize(Interface);
  }
}

BENCHMARK(BM_LocateProtocol);
BENCHMARK(BM_BaselineMapLocate);
BENCHMARK(BM_HandleProtocol);
BENCHMARK(BM_BaselineMapHandle);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"LocateProtocol", "BM_LocateProtocol", "BM_BaselineMapLocate"},
       {"HandleProtocol", "BM_HandleProtocol", "BM_BaselineMapHandle"}},
      [] { gFixture.reset(); },
      [] {
        Fixture &F = Setup();
        // One device path per handle, the extra protocols and the three rare ones: 300 + 750 + 3 =
        // 1053 when every installation succeeds. The handle count printed beside it is asked of
        // the host instead.
        size_t Interfaces = F.Paths.size() + F.ByHandle.size() + 3;
        std::printf("database: %zu handles, %zu interfaces\n", host::AllHandlesInOrder().size(), Interfaces);
      });
}
