/*
 * Exercises the growable pool array against a counting pool whose state is static, because the
 * array takes its pool as a type and not as an object. The fixture clears that state before each
 * test and requires a live count of zero afterwards, so a lost block fails the test that lost it.
 * The tests follow the storage through growth, refusal, shrinking, hand-over and wiping. The last
 * test uses the array's default pool instead, on a simulated machine, where the driver library
 * must be set up before the first allocation and torn down after the last free.
 */
#include "base/PoolArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Images.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "engine/core/DriverLib.h"

namespace {

// A pool that records what it is asked for, can refuse, and looks at what
// it is given back.
struct TestPool {
  static inline std::vector<UINTN> Sizes;  // of every allocation asked for
  static inline int Live = 0;
  static inline int FailAfter = -1;  // allocations left before one fails; -1 never
  static inline bool LastFreedWasZero = false;
  // Address and size of each live block, since Free gets the address alone and needs the size to
  // know how many bytes to inspect.
  static inline std::vector<std::pair<VOID *, UINTN>> Blocks;

  static void Reset() {
    Sizes.clear();
    Live = 0;
    FailAfter = -1;
    LastFreedWasZero = false;
    Blocks.clear();
  }
  static VOID *EFIAPI Allocate(UINTN Size) {
    // The size is recorded ahead of the refusal check, so a refused request shows up in Sizes too.
    // An empty Sizes therefore proves the pool was never asked.
    Sizes.push_back(Size);
    if (FailAfter == 0) return nullptr;
    // With FailAfter at 2, two requests succeed and count it down to 0. It then stays at 0, so
    // later requests keep failing until a test changes it; -1 is neither 0 nor positive and is
    // left alone.
    if (FailAfter > 0) FailAfter--;
    VOID *P = std::calloc(1, Size);
    Blocks.push_back({P, Size});
    Live++;
    return P;
  }
  static VOID EFIAPI Free(VOID *Buffer) {
    if (Buffer == nullptr) return;
    for (auto It = Blocks.begin(); It != Blocks.end(); ++It) {
      if (It->first != Buffer) continue;
      const UINT8 *B = (const UINT8 *)Buffer;
      // The bytes have to be read before std::free gives them up. The flag starts true and is
      // combined with each byte, so a single non-zero byte turns it false.
      LastFreedWasZero = true;
      for (UINTN I = 0; I < It->second; I++) LastFreedWasZero = LastFreedWasZero && B[I] == 0;
      Blocks.erase(It);
      break;
    }
    std::free(Buffer);
    Live--;
  }
};

// Sixteen bytes in all, 4 for Id and 12 for Bytes, which is the factor in the size checks below.
struct Record {
  UINT32 Id;
  UINT8 Bytes[12];
};

template <UINTN Step, BOOLEAN Wipe = FALSE>
using TestArray = ScopedPoolArray<Record, Step, Wipe, TestPool>;

class PoolArrayTest : public ::testing::Test {
 protected:
  PoolArrayTest() { TestPool::Reset(); }
  // A test's local arrays are destroyed when its body returns, before this destructor runs, so
  // their scoped frees are already counted.
  ~PoolArrayTest() override { EXPECT_EQ(TestPool::Live, 0) << "a buffer was not given back"; }
};

// Fills the tail with the low byte of the Id, so a copy that moved only part of an entry shows in
// Bytes even when Id is right.
Record R(UINT32 Id) {
  Record X{};
  X.Id = Id;
  std::memset(X.Bytes, (int)(Id & 0xFF), sizeof X.Bytes);
  return X;
}

TEST_F(PoolArrayTest, AppendsGrowByTheStepAndKeepTheEntries) {
  TestArray<10> A;
  for (UINT32 I = 0; I < 25; I++) ASSERT_EQ(A.Append(R(I)), EFI_SUCCESS);
  EXPECT_EQ(A.Count(), 25u);
  EXPECT_EQ(A.Capacity(), 30u);
  // Appends 0, 10 and 20 find the storage full, giving three requests of 160, 320 and 480 bytes.
  // Each asks for the whole new size, not just the ten added entries.
  EXPECT_EQ(TestPool::Sizes, (std::vector<UINTN>{10 * sizeof(Record), 20 * sizeof(Record), 30 * sizeof(Record)}));
  for (UINT32 I = 0; I < 25; I++) {
    EXPECT_EQ(A[I].Id, I);
    EXPECT_EQ(A[I].Bytes[11], (UINT8)I);
  }
  EXPECT_EQ(A.At(24)->Id, 24u);
  EXPECT_EQ(A.At(25), nullptr);
}

// Reserve's first allocation and its steps, as the tables that grow in
// explicit sizes use them.
TEST_F(PoolArrayTest, ReserveStartsAtTheFirstSizeThenAddsWholeSteps) {
  struct Case {
    const char *Name;
    UINTN Have;  // capacity reserved before (0: none)
    UINTN Needed, First, GrowBy;
    UINTN Capacity;
  } Cases[] = {
      {"first size when it is enough", 0, 100, 512, 128, 512},
      {"first size plus steps", 0, 600, 512, 128, 640},
      {"exact fit of a step", 0, 768, 512, 128, 768},
      {"steps from what is there", 512, 513, 512, 128, 640},
      {"nothing when it fits", 640, 640, 512, 128, 640},
      {"a zero step grows to the need", 0, 9, 4, 0, 9},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // One-byte entries make capacities and byte sizes the same number.
    ScopedPoolArray<UINT8, 4096, FALSE, TestPool> B;
    if (C.Have != 0) {
      // Passing Have as the first size gives exactly that capacity to start from, with no step
      // added.
      ASSERT_EQ(B.Reserve(C.Have, C.Have, 1), EFI_SUCCESS);
    }
    size_t Before = TestPool::Sizes.size();
    ASSERT_EQ(B.Reserve(C.Needed, C.First, C.GrowBy), EFI_SUCCESS);
    EXPECT_EQ(B.Capacity(), C.Capacity);
    // Growth takes one request however many steps it spans: 768 is 512 plus two steps of 128, yet
    // one allocation is expected.
    EXPECT_EQ(TestPool::Sizes.size() - Before, C.Capacity == C.Have ? 0u : 1u);
  }
}

TEST_F(PoolArrayTest, AFailedGrowthLeavesTheArrayAsItWas) {
  TestArray<4> A;
  // Four entries fill the first step exactly, so every operation below has to grow and meets the
  // refusal.
  for (UINT32 I = 0; I < 4; I++) ASSERT_EQ(A.Append(R(I)), EFI_SUCCESS);
  TestPool::FailAfter = 0;
  struct Case {
    const char *Name;
    EFI_STATUS (*Grow)(TestArray<4> &);
  } Cases[] = {
      {"append", [](TestArray<4> &X) { return X.Append(R(9)); }},
      {"zeroed append", [](TestArray<4> &X) { return X.AppendZeroed(); }},
      {"array append", [](TestArray<4> &X) {
         Record Two[2] = {R(7), R(8)};
         return X.AppendArray(Two, 2);
       }},
      {"resize", [](TestArray<4> &X) { return X.Resize(9); }},
      {"reserve", [](TestArray<4> &X) { return X.Reserve(100); }},
  };
  // The cases share one array, so damage done by one of them would also be seen by the next.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Grow(A), EFI_OUT_OF_RESOURCES);
    ASSERT_EQ(A.Count(), 4u);
    EXPECT_EQ(A.Capacity(), 4u);
    for (UINT32 I = 0; I < 4; I++) EXPECT_EQ(A[I].Id, I);
  }
}

TEST_F(PoolArrayTest, ASizeBeyondTheAddressSpaceIsRefusedWithoutAnAllocation) {
  TestArray<4> A;
  // With a 64-bit UINTN this is 2^60 entries; times 16 bytes that is 2^64, which would wrap to a
  // request for 0 bytes.
  EXPECT_EQ(A.Reserve((UINTN)-1 / sizeof(Record) + 1), EFI_OUT_OF_RESOURCES);
  // Here two steps of 2^63 - 1 on top of 1 reach 2^64 - 1, so the entry count still fits and it is
  // the byte size that cannot.
  EXPECT_EQ(A.Reserve((UINTN)-2, 1, (UINTN)-1 / 2), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(TestPool::Sizes.empty());
  EXPECT_EQ(A.Count(), 0u);
  Record One = R(1);
  ASSERT_EQ(A.Append(One), EFI_SUCCESS);
  // One entry is already held, so adding the largest UINTN would wrap the count to 0. This is
  // reported as a bad parameter, unlike the sizes above.
  EXPECT_EQ(A.AppendArray(&One, (UINTN)-1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(A.AppendArray(nullptr, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(A.Count(), 1u);
}

TEST_F(PoolArrayTest, ResizeZeroesNewEntriesAndSetCountStaysInsideTheStorage) {
  TestArray<8> A;
  ASSERT_EQ(A.Append(R(5)), EFI_SUCCESS);
  ASSERT_EQ(A.Resize(3), EFI_SUCCESS);
  EXPECT_EQ(A[0].Id, 5u);
  EXPECT_EQ(A[2].Id, 0u);
  EXPECT_EQ(A[2].Bytes[0], 0);
  A.SetCount(100);
  EXPECT_EQ(A.Count(), A.Capacity());
  ASSERT_EQ(A.Resize(1), EFI_SUCCESS);
  EXPECT_EQ(A.Count(), 1u);
  Record Last{};
  EXPECT_EQ(A.RemoveLast(&Last), EFI_SUCCESS);
  EXPECT_EQ(Last.Id, 5u);
  EXPECT_EQ(A.RemoveLast(), EFI_NOT_FOUND);
}

TEST_F(PoolArrayTest, ShrinkAdoptAndReleaseHandTheStorageOnOnce) {
  TestArray<10> A;
  for (UINT32 I = 0; I < 3; I++) ASSERT_EQ(A.Append(R(I)), EFI_SUCCESS);
  ASSERT_EQ(A.ShrinkToFit(), EFI_SUCCESS);
  EXPECT_EQ(A.Capacity(), 3u);
  // Shrinking moves the entries to a new block of exactly 48 bytes. The live count of 1 checked
  // after Release shows that the larger block was given back.
  EXPECT_EQ(TestPool::Sizes.back(), 3 * sizeof(Record));
  EXPECT_EQ(A[2].Id, 2u);
  // From here the caller owns the block: it stays live although the array is empty, until B adopts
  // it.
  Record *Taken = A.Release();
  EXPECT_EQ(A.Count(), 0u);
  EXPECT_EQ(A.Data(), nullptr);
  EXPECT_EQ(TestPool::Live, 1);
  TestArray<10> B;
  B.Adopt(Taken, 5, 3);  // a count past the capacity is cut to it
  EXPECT_EQ(B.Count(), 3u);
  EXPECT_EQ(B[1].Id, 1u);
  B.Clear();
  ASSERT_EQ(B.ShrinkToFit(), EFI_SUCCESS);  // empty: the storage goes
  EXPECT_EQ(B.Data(), nullptr);
  EXPECT_EQ(TestPool::Live, 0);
}

// An array that may hold secrets never hands back storage that still holds them.
TEST_F(PoolArrayTest, AWipedArrayZeroesWhatItGivesBackAndWhatItDrops) {
  {
    // The inner scope makes the destructor's free the last one, so the check after the brace is
    // about the destructor.
    TestArray<2, TRUE> A;
    ASSERT_EQ(A.Append(R(0x41)), EFI_SUCCESS);
    ASSERT_EQ(A.Append(R(0x42)), EFI_SUCCESS);
    ASSERT_EQ(A.Append(R(0x43)), EFI_SUCCESS);  // the first storage goes
    EXPECT_TRUE(TestPool::LastFreedWasZero);
    // Removing the last entry keeps the storage in place, so this pointer can still read the
    // dropped entry and see it zeroed.
    Record *Slot = &A[2];
    ASSERT_EQ(A.RemoveLast(), EFI_SUCCESS);
    EXPECT_EQ(Slot->Id, 0u);
    EXPECT_EQ(Slot->Bytes[0], 0);
    // Cleared by hand, since the growth above already set it and would hide a destructor that does
    // not wipe.
    TestPool::LastFreedWasZero = false;
  }
  EXPECT_TRUE(TestPool::LastFreedWasZero);
  // Without Wipe the bytes are left as they are.
  TestArray<2> Plain;
  ASSERT_EQ(Plain.Append(R(0x41)), EFI_SUCCESS);
  // Freed explicitly because the flag has to be read before the end of the test would free the
  // array.
  Plain.Free();
  EXPECT_FALSE(TestPool::LastFreedWasZero);
}

// All zeros is an empty array: module state holding one is reset with it.
TEST_F(PoolArrayTest, AZeroedArrayIsEmptyAndUsable) {
  struct State {
    UINT32 Flags;
    PoolArray<Record, 4, FALSE, TestPool> Items;
  } S;
  std::memset((void *)&S, 0, sizeof S);
  EXPECT_TRUE(S.Items.Empty());
  EXPECT_EQ(S.Items.At(0), nullptr);
  EXPECT_EQ(S.Items.RemoveLast(), EFI_NOT_FOUND);
  ASSERT_EQ(S.Items.Append(R(3)), EFI_SUCCESS);
  UINTN Sum = 0;
  for (const Record &E : S.Items) Sum += E.Id;
  EXPECT_EQ(Sum, 3u);
  EXPECT_EQ(S.Items.View().Count(), 1u);
  // This array is the plain PoolArray, not the scoped one, so its block is given back by hand to
  // satisfy the fixture's live count.
  S.Items.Free();
}

// The driver's own pool: the firmware's pool services, with their failures.
TEST(DriverPoolTest, TheDriversArraysAllocateFromTheFirmwarePool) {
  host::Machine M{host::MachineConfig{}};
  ASSERT_EQ(DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable()), EFI_SUCCESS);
  // Taken after the constructor, so blocks the library itself may hold do not enter the
  // comparison.
  uint64_t Before = host::GetPoolStats().LiveBlocks;
  {
    ScopedPoolArray<UINT32, 50> Pages;
    ASSERT_EQ(Pages.Append(7), EFI_SUCCESS);
    EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before + 1);
    // The failure is armed for the next allocation. Appends 1 to 49 fit the first step of 50 and
    // do not use it up, so it strikes the 51st entry.
    host::PoolFailNthAllocation(1);
    for (UINT32 I = 1; I < 50; I++) ASSERT_EQ(Pages.Append(I), EFI_SUCCESS);  // no allocation needed
    EXPECT_EQ(Pages.Append(50), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Pages.Count(), 50u);
    EXPECT_EQ(Pages[0], 7u);
  }
  host::PoolClearFailures();
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before);
  DriverLibDestructor();
}

}  // namespace
