// One check of a typed password against its stored form, as the POST prompt
// makes it (the text encoded again with the stored salt, then compared),
// against a bare SHA-256 of 64 bytes: the ratio is the cost the stored form
// puts on each guess.
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "engine/core/DriverLib.h"
#include "engine/passwords/PasswordHash.h"
#include "engine/passwords/Passwords.h"

namespace {

struct Fixture {
  std::unique_ptr<host::Machine> M;
  UINT8 Stored[PASSWORD_FIELD_SIZE] = {};

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable());
    const UINT8 Salt[PASSWORD_SALT_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};
    HashPasswordText((const CHAR16 *)u"Secret7", PASSWORD_MAX_CHARS, Salt, Stored, sizeof Stored);
  }
  ~Fixture() { DriverLibDestructor(); }
};

std::unique_ptr<Fixture> gFixture;

Fixture &Setup() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_PasswordCheck(benchmark::State &State) {
  Fixture &F = Setup();
  for (auto _ : State) {
    BOOLEAN Match = PasswordMatchesStored((const CHAR16 *)u"Secret7", F.Stored, sizeof F.Stored);
    benchmark::DoNotOptimize(Match);
  }
}

void BM_BaselineSha256Of64Bytes(benchmark::State &State) {
  UINT8 Block[64] = {7};
  UINT8 Digest[SHA256_DIGEST_SIZE];
  for (auto _ : State) {
    Sha256(Block, sizeof Block, Digest);
    benchmark::DoNotOptimize(Digest);
  }
}

BENCHMARK(BM_PasswordCheck);
BENCHMARK(BM_BaselineSha256Of64Bytes);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv, {{"password check", "BM_PasswordCheck", "BM_BaselineSha256Of64Bytes"}},
                              [] { gFixture.reset(); });
}
