// The end-of-POST handshake's own cost: with the boot timeout 0, the time
// from the boot manager's call to the StartImage of the first boot option
// (option enumeration, orders, languages, key polls, boot-flow rows, the
// launch's signals and hooks), against the firmware's own LoadImage and
// StartImage of the same path. The ratio printed at the end is what to watch.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BlobBuilder.h"
#include "EngineBlob.h"
#include "StandAlone.h"
#include "SetupGuids.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/PostServices.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Variables.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"
#include "engine/store/VariableStore.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
constexpr EFI_GUID kSetupGuid = SETUP_VARIABLE_GUID;
constexpr int kOptions = 8;  // Boot0000 first, seven more behind it

void Put16(std::vector<uint8_t> &B, uint16_t V) {
  B.push_back(V & 0xFF);
  B.push_back(V >> 8);
}

std::vector<uint8_t> FilePath(const std::u16string &File) {
  std::vector<uint8_t> Path = {MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP};
  Put16(Path, (uint16_t)(4 + (File.size() + 1) * 2));
  for (char16_t C : File) Put16(Path, C);
  Put16(Path, 0);
  Path.insert(Path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  return Path;
}

std::vector<uint8_t> LoadOption(const std::u16string &Desc, const std::vector<uint8_t> &Path) {
  std::vector<uint8_t> B = {1, 0, 0, 0};  // active
  Put16(B, (uint16_t)Path.size());
  for (char16_t C : Desc) Put16(B, C);
  Put16(B, 0);
  B.insert(B.end(), Path.begin(), Path.end());
  return B;
}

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
    if (EFI_ERROR(DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable())))
      Fail("the driver library did not start");
    ResetPostServicesState();
    ConnectPostServices();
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
    ReleaseSetupDataBlob();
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
    std::u16string File = u"\\os" + std::u16string(1, (char16_t)(u'0' + I)) + u".efi";
    std::vector<uint8_t> Path = FilePath(File);
    host::ImageOptions Opts;
    Opts.Kind = host::ImageKind::Application;
    host::RegisterSimulatedImage(
        Name,
        [this, I](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
          if (I == 0 && !Booted) {
            Started = Clock::now();
            Booted = true;
          }
          return EFI_SUCCESS;
        },
        Opts);
    if (!host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)Path.data(), Name))
      Fail("an option's image could not be placed");
    char16_t Var[9] = u"Boot0000";
    Var[7] = (char16_t)(u'0' + I);
    host::HostSetVariable(Var, kGlobal, 7, LoadOption(u"Bench OS", Path));
    if (I == 0) FirstPath = Path;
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

BENCHMARK(BM_HandshakeToFirstStartImage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineLoadAndStartImage)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(
      argc, argv, {{"handshake vs LoadImage", "BM_HandshakeToFirstStartImage/manual_time", "BM_BaselineLoadAndStartImage/manual_time"}},
      [] { gFixture.reset(); }, [] { F().Handshake(); });
}
