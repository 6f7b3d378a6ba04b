// The platform's RNG protocol: what it offers, and a sequence that each new
// machine starts again.
#include <gtest/gtest.h>

#include <vector>

#include "core/Machine.h"
#include "core/Rng.h"
#include "efi/protocols/Rng.h"

namespace {

// A failed lookup is recorded without stopping the test and yields null, so a caller has to check
// the result before using it.
EFI_RNG_PROTOCOL *Locate(EFI_BOOT_SERVICES *Bs) {
  EFI_GUID G = EFI_RNG_PROTOCOL_GUID;
  EFI_RNG_PROTOCOL *P = nullptr;
  EXPECT_EQ(Bs->LocateProtocol(&G, nullptr, (VOID **)&P), EFI_SUCCESS);
  return P;
}

// The buffer starts as zeros, so a generator that reports success without writing would be caught
// by the comparison with zeros in the sequence test.
std::vector<uint8_t> Draw(EFI_RNG_PROTOCOL *P, size_t Size) {
  std::vector<uint8_t> B(Size, 0);
  EXPECT_EQ(P->GetRNG(P, nullptr, Size, B.data()), EFI_SUCCESS);
  return B;
}

TEST(RngTest, OffersTheRawAlgorithmAndRefusesOthers) {
  host::Machine M{host::MachineConfig{}};
  ASSERT_NE(host::InstallRngProtocol(), nullptr);
  EFI_RNG_PROTOCOL *P = Locate(M.BootServices());
  ASSERT_NE(P, nullptr);
  UINTN Size = 0;
  // A size of 0 with no list asks how much room is needed. The call raises Size to one entry, and
  // the next GetInfo passes that value on.
  EXPECT_EQ(P->GetInfo(P, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, sizeof(EFI_RNG_ALGORITHM));
  EFI_RNG_ALGORITHM Listed{}, Raw = EFI_RNG_ALGORITHM_RAW, Other = {1, 2, 3, {4}};
  ASSERT_EQ(P->GetInfo(P, &Size, &Listed), EFI_SUCCESS);
  EXPECT_TRUE(Listed == Raw);
  UINT8 B[8];
  EXPECT_EQ(P->GetRNG(P, &Raw, sizeof B, B), EFI_SUCCESS);
  EXPECT_EQ(P->GetRNG(P, &Other, sizeof B, B), EFI_UNSUPPORTED);
  EXPECT_EQ(P->GetRNG(P, nullptr, 0, B), EFI_INVALID_PARAMETER);
  EXPECT_EQ(P->GetRNG(P, nullptr, sizeof B, nullptr), EFI_INVALID_PARAMETER);
}

TEST(RngTest, EachRequestIsNewAndEachMachineRepeatsTheSequence) {
  std::vector<std::vector<uint8_t>> Runs;
  for (int Run = 0; Run < 2; Run++) {
    // The machine dies at the end of each pass, so the second pass draws from a newly built one.
    host::Machine M{host::MachineConfig{}};
    ASSERT_NE(host::InstallRngProtocol(), nullptr);
    EFI_RNG_PROTOCOL *P = Locate(M.BootServices());
    // 13 is no multiple of 4 or 8, so a request need not fill whole words.
    std::vector<uint8_t> First = Draw(P, 13), Second = Draw(P, 13);
    EXPECT_NE(First, Second);
    EXPECT_NE(First, std::vector<uint8_t>(13, 0));
    Runs.push_back(First);
  }
  EXPECT_EQ(Runs[0], Runs[1]);
}

}  // namespace
