// The end-of-POST handshake's own cost: with the boot timeout 0, the time
// from the boot manager's call to the StartImage of the first boot option
// (option enumeration, orders, languages, key polls, boot-flow rows, the
// launch's signals and hooks), against the firmware's own LoadImage and
// StartImage of the same path. The ratio printed at the end is what to watch.
// And whether a handshake costs the same after 10,000 of them on one machine
// as after 100: nothing the firmware or the driver keeps may grow with them.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BlobBuilder.h"
#include "BootTestOptions.h"
#include "EngineBlob.h"
#include "StandAlone.h"
#include "SetupGuids.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/PostServices.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/UnicodeCollation.h"
#include "core/Variables.h"
#include "driver/ModuleStates.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
constexpr EFI_GUID kSetupGuid = SETUP_VARIABLE_GUID;
constexpr int kOptions = 8;  // Boot0000 first, seven more behind it

// The engine's fixed variables as a board's blob names them; index 2 is the
// boot timeout.
blobtool::BlobSpec FixedVariables() {
  blobtool::BlobSpec S;
  S.Variables = {{kSetupGuid, u"Setup", 7, 1, 0x1000, 456}, {kGlobal, u"PlatformLang"}, {kGlobal, u"Timeout", 7, 0, 0, 2},
                 {kSetupGuid, u"UserDefaults"},             {kSetupGuid, u"Slot4"},       {kSetupGuid, u"Slot5"},
                 {kSetupGuid, u"Slot6"},                    {kGlobal, u"BootOrder"},
                 {LEGACY_DEV_ORDER_GUID, u"LegacyDevOrder"}};
  return S;
}

// A machine with the driver library, the POST services' state, the blob's
// variable table and eight boot options whose images return at once.
struct Fixture {
  std::unique_ptr<host::Machine> M;
  std::vector<uint8_t> FirstPath;
  Clock::time_point Started;  // set by the first option's image
  bool Booted = false;

  static void Fail(const char *Why) {
    std::fprintf(stderr, "HandshakeBench: %s\n", Why);
    std::exit(1);
  }
  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    // The modules' states still point into the machine before this one.
    ForgetModuleStates();
    if (EFI_ERROR(DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable())))
      Fail("the driver library did not start");
    ResetPostServicesState();
    ConnectPostServices();
    // The boot options are read only where the firmware can compare names.
    host::InstallUnicodeCollationProtocol();
    InstallBlob();
    for (int I = 0; I < kOptions; I++) AddOption(I);
    std::vector<uint8_t> Order;
    for (int I = 0; I < kOptions; I++) Put16(Order, (uint16_t)I);
    host::HostSetVariable(u"BootOrder", kGlobal, 7, Order);
    host::HostSetVariable(u"Timeout", kGlobal, 7, {0, 0});
  }
  ~Fixture() {
    FreeBootOptions();
    ResetHandshakeState();
    ResetPostServicesState();
    FreeVariableCache();
    FreeVariableReadCopies();
    ReleaseSetupDataBlob();
    FreeModuleStates();
    DriverLibDestructor();
    M.reset();
  }
  void InstallBlob() {
    std::vector<uint8_t> Blob = blobtool::BuildBlob(FixedVariables());
    if (EFI_ERROR(blobtool::InstallEngineBlob(Blob))) Fail("the blob of the fixed variables does not parse");
    InitVariableCache(nullptr);
  }
  void AddOption(int I) {
    std::string Name = "bench-os-" + std::to_string(I);
    bool Placed = AddApplicationOption((uint16_t)I, Name, [this, I](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
      if (I == 0 && !Booted) {
        Started = Clock::now();
        Booted = true;
      }
      return EFI_SUCCESS;
    }, u"Bench OS");
    if (!Placed) Fail("an option's image could not be placed");
    if (I == 0) FirstPath = FilePath(u"\\" + std::u16string(Name.begin(), Name.end()) + u".efi");
  }
  // One whole handshake, from its call to its return: the seconds of
  // processor time it took, which other load on the machine leaves alone.
  double WholeHandshake() {
    ResetHandshakeState();
    double Call = ThreadSeconds();
    RunPostHandshake();
    return ThreadSeconds() - Call;
  }
  static double ThreadSeconds() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return (double)T.tv_sec + (double)T.tv_nsec * 1e-9;
  }
  // One handshake; the seconds from its call to the first option's start.
  double Handshake() {
    ResetHandshakeState();
    Booted = false;
    Clock::time_point Call = Clock::now();
    RunPostHandshake();
    if (!Booted) Fail("the handshake did not start the first boot option");
    return std::chrono::duration<double>(Started - Call).count();
  }
  // The firmware's own load and start of the first option's path.
  double DirectStart() {
    Booted = false;
    Clock::time_point Call = Clock::now();
    EFI_HANDLE Image = nullptr;
    EFI_BOOT_SERVICES *Bs = M->BootServices();
    if (EFI_ERROR(Bs->LoadImage(TRUE, host::FirmwareImageHandle(), (EFI_DEVICE_PATH_PROTOCOL *)FirstPath.data(),
                                nullptr, 0, &Image)))
      Fail("the first option's image does not load");
    Bs->StartImage(Image, nullptr, nullptr);
    if (!Booted) Fail("the first option's image did not start");
    return std::chrono::duration<double>(Started - Call).count();
  }
};

std::unique_ptr<Fixture> gFixture;
Fixture &F() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_HandshakeToFirstStartImage(benchmark::State &State) {
  Fixture &Fx = F();
  for (auto _ : State) State.SetIterationTime(Fx.Handshake());
}

void BM_BaselineLoadAndStartImage(benchmark::State &State) {
  Fixture &Fx = F();
  for (auto _ : State) State.SetIterationTime(Fx.DirectStart());
}

// The median time of kWindow whole handshakes after the first N on a new
// machine (the median, so that a preempted one does not count).
constexpr int kWindow = 201;
void BM_HandshakeAfter(benchmark::State &State) {
  gFixture.reset();
  Fixture &Fx = F();
  for (auto _ : State) {
    for (int64_t I = 0; I < State.range(0); I++) Fx.WholeHandshake();
    std::vector<double> Times;
    for (int I = 0; I < kWindow; I++) Times.push_back(Fx.WholeHandshake());
    std::nth_element(Times.begin(), Times.begin() + kWindow / 2, Times.end());
    State.SetIterationTime(Times[kWindow / 2]);
  }
  gFixture.reset();
}

BENCHMARK(BM_HandshakeToFirstStartImage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandshakeAfter)->Arg(100)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineLoadAndStartImage)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"handshake vs LoadImage", "BM_HandshakeToFirstStartImage/manual_time", "BM_BaselineLoadAndStartImage/manual_time"},
       {"handshake 10,000 vs 100", "BM_HandshakeAfter/10000/iterations:1/manual_time",
        "BM_HandshakeAfter/100/iterations:1/manual_time"}},
      [] { gFixture.reset(); }, [] { F().Handshake(); });
}
