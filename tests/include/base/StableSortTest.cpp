/*
 * Checks the stable sort by giving each item its original position next to its key, so that a swap
 * of equal keys becomes visible. The Sort helper binds the item type, a key comparison and a
 * counting pool for the scratch buffer. Results are compared with the standard library's stable
 * sort and with orders written out by hand, and the fixture requires the scratch buffer back after
 * each test.
 */
#include "base/StableSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A pool on the C library that counts what is live and can refuse.
struct SortPool {
  static inline int Live = 0;
  static inline bool Refuse = false;
  static VOID *EFIAPI Allocate(UINTN Size) {
    if (Refuse) return nullptr;
    Live++;
    return std::calloc(1, Size);
  }
  static VOID EFIAPI Free(VOID *Buffer) {
    if (Buffer == nullptr) return;
    Live--;
    std::free(Buffer);
  }
};

struct Item {
  UINT32 Key;
  // The comparison ignores this field, so it alone tells equal items apart.
  UINT32 Order;  // where it was before the sort
};

std::vector<Item> Items(const std::vector<UINT32> &Keys) {
  std::vector<Item> Out;
  for (size_t I = 0; I < Keys.size(); I++) Out.push_back({Keys[I], (UINT32)I});
  return Out;
}

EFI_STATUS Sort(std::vector<Item> &V) {
  // The template arguments are spelled out to reach the pool parameter, which is why the
  // comparison is passed as a plain function pointer. It is a strict less-than: equal keys compare
  // false both ways.
  return StableSort<Item, bool (*)(const Item &, const Item &), SortPool>(
      V.data(), V.size(), [](const Item &A, const Item &B) { return A.Key < B.Key; });
}

class StableSortTest : public ::testing::Test {
 protected:
  StableSortTest() { SortPool::Refuse = false; }
  ~StableSortTest() override { EXPECT_EQ(SortPool::Live, 0) << "the scratch buffer was not given back"; }
};

// Runs of every length around the merge widths, with many equal keys: the
// order must be the one the standard library's stable sort gives.
TEST_F(StableSortTest, SortsLikeTheLibrarysStableSortAtEveryLength) {
  // A fixed seed gives the same keys on every run, and the unsigned arithmetic wraps in a defined
  // way.
  unsigned Seed = 12345;
  for (UINT32 Count : {2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 100u, 1000u, 1025u}) {
    SCOPED_TRACE(Count);
    std::vector<UINT32> Keys;
    for (UINT32 I = 0; I < Count; I++) {
      Seed = Seed * 1103515245u + 12345u;
      // The upper bits are taken because the low bits of such a generator repeat quickly. Seven
      // possible keys force duplicates: 1000 items average about 143 per key.
      Keys.push_back((Seed >> 16) % 7);
    }
    std::vector<Item> Mine = Items(Keys), Theirs = Items(Keys);
    ASSERT_EQ(Sort(Mine), EFI_SUCCESS);
    std::stable_sort(Theirs.begin(), Theirs.end(), [](const Item &A, const Item &B) { return A.Key < B.Key; });
    for (UINT32 I = 0; I < Count; I++) {
      ASSERT_EQ(Mine[I].Key, Theirs[I].Key) << I;
      ASSERT_EQ(Mine[I].Order, Theirs[I].Order) << I;
    }
  }
}

// In the last case the 1s stood at places 1, 3 and 5 and the 2s at 0, 2 and 4, and both groups
// must keep that order.
TEST_F(StableSortTest, OrderedReversedAndEqualInputs) {
  struct Case {
    const char *Name;
    std::vector<UINT32> Keys, Sorted;
    std::vector<UINT32> Order;  // the original places, in the sorted order
  } Cases[] = {
      {"ordered", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
      {"reversed", {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {4, 3, 2, 1, 0}},
      {"all equal", {3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}, {0, 1, 2, 3, 4, 5}},
      {"equal keys across runs", {2, 1, 2, 1, 2, 1}, {1, 1, 1, 2, 2, 2}, {1, 3, 5, 0, 2, 4}},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<Item> V = Items(C.Keys);
    ASSERT_EQ(Sort(V), EFI_SUCCESS);
    for (size_t I = 0; I < V.size(); I++) {
      EXPECT_EQ(V[I].Key, C.Sorted[I]);
      EXPECT_EQ(V[I].Order, C.Order[I]);
    }
  }
}

TEST_F(StableSortTest, ShortInputsNeedNoScratchAndARefusedOneLeavesTheItems) {
  // With every request refused, success on one item or none shows that such inputs do not depend
  // on the pool.
  SortPool::Refuse = true;
  std::vector<Item> One = Items({4});
  EXPECT_EQ(Sort(One), EFI_SUCCESS);
  std::vector<Item> None;
  EXPECT_EQ(Sort(None), EFI_SUCCESS);
  std::vector<Item> Three = Items({3, 1, 2});
  // Three items do need scratch. The keys stay 3, 1, 2, so nothing may be moved before the buffer
  // has been obtained.
  EXPECT_EQ(Sort(Three), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Three[0].Key, 3u);
  EXPECT_EQ(Three[1].Key, 1u);
  EXPECT_EQ(Three[2].Key, 2u);
}

}  // namespace
