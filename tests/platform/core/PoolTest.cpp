/*
 * Exercises the memory services of a firmware boot table run on a host: pool and page allocation,
 * injected failures, the memory map, and the copy, fill and CRC helpers. Tests call through the
 * EFI_BOOT_SERVICES table of a Machine, as firmware code would, and then look at the effect
 * through host functions such as GetPoolStats and PoolLeaks. Those functions take no machine
 * argument, and a machine may hold blocks of its own, so many checks take a baseline first and
 * compare differences. The final test leaves memory allocated on purpose, to be released with its
 * machine.
 */
#include "core/Pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Machine.h"
#include "core/Trace.h"

namespace {

using host::GetPoolStats;
using host::PoolStats;

class PoolTest : public ::testing::Test {
 protected:
  host::Machine M{host::MachineConfig{}};
  // Initialised from M, so it must stay declared below it. gtest builds a new fixture object for
  // each test, which gives each one its own machine.
  EFI_BOOT_SERVICES *Bs = M.BootServices();

  // A failure is recorded but does not end the test, and the caller then gets whatever P holds.
  // ASSERT macros cannot be used here, as they return without a value.
  void *Alloc(UINTN Size, EFI_MEMORY_TYPE Type = EfiBootServicesData) {
    void *P = nullptr;
    EXPECT_EQ(Bs->AllocatePool(Type, Size, &P), EFI_SUCCESS);
    return P;
  }
};

TEST_F(PoolTest, CountsBytesPeakAndBlocks) {
  PoolStats Start = GetPoolStats();
  void *A = Alloc(100);
  void *B = Alloc(300);
  void *C = Alloc(50);
  PoolStats S = GetPoolStats();
  EXPECT_EQ(S.BytesInUse - Start.BytesInUse, 450u);
  EXPECT_EQ(S.LiveBlocks - Start.LiveBlocks, 3u);
  EXPECT_EQ(S.TotalAllocations - Start.TotalAllocations, 3u);

  ASSERT_EQ(Bs->FreePool(B), EFI_SUCCESS);
  void *D = Alloc(10);
  S = GetPoolStats();
  // A, C and D are live: 100 + 50 + 10 = 160 bytes.
  EXPECT_EQ(S.BytesInUse - Start.BytesInUse, 160u);
  // The peak stays at the 450 bytes reached before B was freed. It is measured from the bytes in
  // use at the start, so the check needs that no earlier peak was higher.
  EXPECT_EQ(S.PeakBytes - Start.BytesInUse, 450u);
  EXPECT_EQ(S.LiveBlocks - Start.LiveBlocks, 3u);
  // This counter does not drop when a block is freed, so it reads 4 while only three blocks are
  // live.
  EXPECT_EQ(S.TotalAllocations - Start.TotalAllocations, 4u);

  for (void *P : {A, C, D}) EXPECT_EQ(Bs->FreePool(P), EFI_SUCCESS);
  S = GetPoolStats();
  EXPECT_EQ(S.BytesInUse, Start.BytesInUse);
  EXPECT_EQ(S.LiveBlocks, Start.LiveBlocks);
  EXPECT_EQ(S.PeakBytes - Start.BytesInUse, 450u);
}

TEST_F(PoolTest, LeakReportListsWhatIsStillAllocatedInOrder) {
  size_t Before = host::PoolLeaks().size();
  void *A = Alloc(24);
  void *B = nullptr;
  {
    host::ScopedPoolTag Tag("hii");
    B = Alloc(64, EfiRuntimeServicesData);
  }
  void *C = Alloc(8);
  ASSERT_EQ(Bs->FreePool(A), EFI_SUCCESS);

  std::vector<host::PoolLeak> Leaks = host::PoolLeaks();
  // A is gone, while B and C remain. The list is in allocation order, so they follow the blocks
  // that were there before, at indexes Before and Before + 1.
  ASSERT_EQ(Leaks.size(), Before + 2);
  const host::PoolLeak &L1 = Leaks[Before];
  const host::PoolLeak &L2 = Leaks[Before + 1];
  EXPECT_EQ(L1.Address, B);
  EXPECT_EQ(L1.Size, 64u);
  EXPECT_EQ(L1.Type, (uint32_t)EfiRuntimeServicesData);
  EXPECT_EQ(L1.Tag, "hii");
  EXPECT_EQ(L2.Address, C);
  EXPECT_EQ(L2.Tag, "");  // the tag ended with its scope
  EXPECT_LT(L1.Sequence, L2.Sequence);

  std::string Report = host::PoolLeakReport();
  EXPECT_NE(Report.find("pool 64 bytes RuntimeServicesData tag=hii"), std::string::npos) << Report;
  // The line break straight after the type shows that an untagged block gets no tag field at all.
  EXPECT_NE(Report.find("pool 8 bytes BootServicesData\n"), std::string::npos) << Report;
  EXPECT_EQ(Report.find("24 bytes"), std::string::npos) << Report;

  Bs->FreePool(B);
  Bs->FreePool(C);
  // The text of an empty report can be compared only if nothing else was allocated before the
  // test.
  if (Before == 0) {
    EXPECT_EQ(host::PoolLeakReport(), "no pool leaks\n");
  }
}

TEST_F(PoolTest, BlocksAreAlignedDistinctAndNotZeroed) {
  std::vector<void *> Blocks;
  // Zero is asked for twice: each request must still get a non-null address of its own that
  // FreePool accepts later.
  for (UINTN Size : {0, 0, 1, 3, 7, 8, 13, 4096, 100000}) {
    void *P = Alloc(Size);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ((uintptr_t)P % 8, 0u) << Size;
    for (void *Q : Blocks) EXPECT_NE(P, Q);
    // For a size of zero there is no byte to look at, and Size - 1 would wrap round to a huge
    // index.
    if (Size != 0) {
      // New memory is filled with 0xAF, so code that counts on zeroed pool does not pass by luck.
      // Looking at the last byte shows that the fill reaches the end, for odd sizes too.
      EXPECT_EQ(((UINT8 *)P)[Size - 1], 0xAF);
    }
    Blocks.push_back(P);
  }
  for (void *P : Blocks) EXPECT_EQ(Bs->FreePool(P), EFI_SUCCESS);
}

TEST_F(PoolTest, AllocatePoolRejectsBadTypesAndNullBuffer) {
  // 0x6FFFFFFF and 0x70000000 lie on either side of the border between refused and accepted types,
  // so a range check that is off by one fails on one of them.
  struct Case {
    uint32_t Type;
    EFI_STATUS Expected;
  } Cases[] = {
      {EfiLoaderData, EFI_SUCCESS},
      {EfiBootServicesData, EFI_SUCCESS},
      {EfiRuntimeServicesCode, EFI_SUCCESS},
      {EfiACPIMemoryNVS, EFI_SUCCESS},
      {0x70000000, EFI_SUCCESS},  // OEM range
      {0x7FFFFFFF, EFI_SUCCESS},
      {0x80000000, EFI_SUCCESS},  // OS range
      {0xFFFFFFFF, EFI_SUCCESS},
      {EfiConventionalMemory, EFI_INVALID_PARAMETER},
      {EfiPersistentMemory, EFI_INVALID_PARAMETER},
      {EfiMaxMemoryType, EFI_INVALID_PARAMETER},
      {0x6FFFFFFF, EFI_INVALID_PARAMETER},
  };
  for (const Case &C : Cases) {
    void *P = nullptr;
    // OEM and OS types lie outside the enumerators: cast in the call itself, as
    // an enum variable holding one trips the undefined-behaviour sanitizer.
    EXPECT_EQ(Bs->AllocatePool(static_cast<EFI_MEMORY_TYPE>(C.Type), 16, &P), C.Expected) << std::hex << C.Type;
    if (C.Expected == EFI_SUCCESS) {
      EXPECT_EQ(Bs->FreePool(P), EFI_SUCCESS);
    } else {
      // After a refusal the pointer must be null, so it cannot be taken for a block.
      EXPECT_EQ(P, nullptr);
    }
  }
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 16, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(PoolTest, InvalidFreesAreRefusedAndChangeNothing) {
  UINT8 *P = (UINT8 *)Alloc(32);
  EFI_PHYSICAL_ADDRESS Page = 0;
  ASSERT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, 1, &Page), EFI_SUCCESS);
  int OnStack = 0;
  PoolStats Before = GetPoolStats();
  size_t BugLines = host::TraceLinesOfKind("bug").size();

  EXPECT_EQ(Bs->FreePool(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->FreePool(P + 8), EFI_INVALID_PARAMETER);  // inside a block
  EXPECT_EQ(Bs->FreePool(&OnStack), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->FreePool((void *)(uintptr_t)Page), EFI_INVALID_PARAMETER);  // pages are not pool
  EXPECT_EQ(GetPoolStats().BytesInUse, Before.BytesInUse);
  EXPECT_EQ(GetPoolStats().LiveBlocks, Before.LiveBlocks);
  // The four refused frees must add at least three trace lines of kind "bug"; the bound leaves
  // room for one of them to go untraced.
  EXPECT_GE(host::TraceLinesOfKind("bug").size(), BugLines + 3);

  // The block must still be freeable after the refused free of P + 8. Once it is gone, the same
  // address is refused like any other that is not live.
  EXPECT_EQ(Bs->FreePool(P), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePool(P), EFI_INVALID_PARAMETER);  // double free
  EXPECT_EQ(Bs->FreePages(Page, 1), EFI_SUCCESS);
}

// Thousands of blocks freed in a scrambled order: every block still live is
// found with its size, every freed one is refused, the counts agree.
TEST_F(PoolTest, ManyBlocksFreedInAnyOrderStayFindable) {
  PoolStats Start = GetPoolStats();
  constexpr size_t kBlocks = 6000;
  std::vector<std::pair<void *, uint64_t>> Blocks;
  // Sizes cycle from 1 to 97 and are stored beside the address, to be compared with what the
  // lookup returns later.
  for (size_t I = 0; I < kBlocks; I++) Blocks.push_back({Alloc(I % 97 + 1), I % 97 + 1});
  std::vector<size_t> Order(kBlocks);
  // Without a common factor, the products modulo 6000 hit each index exactly once: 0, 2713, 5426,
  // 2139 and so on. With a shared factor some blocks would be freed twice and others not at all.
  for (size_t I = 0; I < kBlocks; I++) Order[I] = (I * 2713) % kBlocks;  // 2713 is prime to 6000
  std::vector<bool> Freed(kBlocks);
  for (size_t Round = 0; Round < 2; Round++) {
    // Round 0 takes positions 0 to 2999 and round 1 takes 3000 to 5999, so the full check below
    // runs once with half of the blocks live and once with none.
    for (size_t K = Round * kBlocks / 2; K < (Round + 1) * kBlocks / 2; K++) {
      ASSERT_EQ(Bs->FreePool(Blocks[Order[K]].first), EFI_SUCCESS) << K;
      Freed[Order[K]] = true;
    }
    for (size_t I = 0; I < kBlocks; I++) {
      uint64_t Size = 0;
      ASSERT_EQ(host::IsLivePoolBlock(Blocks[I].first, &Size), !Freed[I]) << "block " << I << ", round " << Round;
      // The size has a meaning only where the lookup succeeded, so it is not compared for freed
      // blocks.
      if (!Freed[I]) {
        ASSERT_EQ(Size, Blocks[I].second) << I;
      }
    }
    EXPECT_EQ(GetPoolStats().LiveBlocks - Start.LiveBlocks, Round == 0 ? kBlocks / 2 : 0u);
  }
  EXPECT_EQ(Bs->FreePool(Blocks[0].first), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetPoolStats().BytesInUse, Start.BytesInUse);
}

// Has the same body as AllocateHere, but the unnamed namespace gives it internal linkage and so no
// exported symbol. Inlining it would not matter, as the test body around it is hidden in the same
// way.
void *AllocateHidden(EFI_BOOT_SERVICES *Bs, UINTN Size) {
  void *P = nullptr;
  Bs->AllocatePool(EfiBootServicesData, Size, &P);
  return P;
}

}  // namespace

// Exported (the test program is linked so), so that a site inside it has a name.
__attribute__((noinline)) void *AllocateHere(EFI_BOOT_SERVICES *Bs, UINTN Size) {
  void *P = nullptr;
  Bs->AllocatePool(EfiBootServicesData, Size, &P);
  return P;
}

namespace {

// The allocating function of a block is its site, in the leak list, the
// site list and the trace.
TEST_F(PoolTest, BlocksAreListedByTheirAllocationSite) {
  size_t Before = host::PoolLeaks().size();
  void *A = AllocateHere(Bs, 100);
  void *B = AllocateHere(Bs, 28);
  void *C = Alloc(5000);
  std::vector<host::PoolLeak> Leaks = host::PoolLeaks();
  ASSERT_EQ(Leaks.size(), Before + 3);
  // A and B come from the same call instruction, so they must share one site, while the call for C
  // sits in Alloc.
  const void *Here = Leaks[Before].Site;
  EXPECT_NE(Here, nullptr);
  EXPECT_EQ(Leaks[Before + 1].Site, Here);
  EXPECT_NE(Leaks[Before + 2].Site, Here);
  std::string Name = host::PoolSiteName(Here);
  EXPECT_NE(Name.find("AllocateHere+0x"), std::string::npos) << Name;
  EXPECT_EQ(Name.find("(EFI_BOOT_SERVICES"), std::string::npos) << "arguments are left out: " << Name;
  // The function and its offset come first, then the module and its offset in brackets. The module
  // is the test program's own file name, so renaming that program breaks this check and the one on
  // Hidden.
  EXPECT_NE(Name.find(" (platform_core_tests+0x"), std::string::npos) << Name;
  // A function of no exported symbol is named by its module and offset only.
  void *D = AllocateHidden(Bs, 8);
  // The newest block is last in the list, so back() is D.
  std::string Hidden = host::PoolSiteName(host::PoolLeaks().back().Site);
  EXPECT_EQ(Hidden.rfind("platform_core_tests+0x", 0), 0u) << Hidden;
  // Freed before the site totals are taken, so that it adds no site to them.
  Bs->FreePool(D);

  std::vector<host::PoolSite> Sites = host::PoolSites();
  ASSERT_GE(Sites.size(), 2u);
  // Holds only while no other site has more than the 5000 bytes of C.
  EXPECT_EQ(Sites[0].Bytes, 5000u);  // the most bytes first
  auto Mine = std::find_if(Sites.begin(), Sites.end(), [&](const host::PoolSite &S) { return S.Site == Here; });
  ASSERT_NE(Mine, Sites.end());
  // The two calls add up under one site: 100 + 28 = 128 bytes in two blocks.
  EXPECT_EQ(Mine->Bytes, 128u);
  EXPECT_EQ(Mine->Blocks, 2u);

  size_t Lines = host::TraceLinesOfKind("pool").size();
  host::TracePoolReport();
  std::vector<std::string> Pool = host::TraceLinesOfKind("pool");
  // A report adds one summary line and then one line for each site. Lines is the count from
  // before, so it is also the index of the summary, and the largest site follows at Lines + 1.
  ASSERT_EQ(Pool.size(), Lines + 1 + Sites.size());
  PoolStats S = GetPoolStats();
  EXPECT_NE(Pool[Lines].find("pool live " + std::to_string(S.BytesInUse) + " bytes in " +
                             std::to_string(S.LiveBlocks) + " blocks, 0 pages"),
            std::string::npos)
      << Pool[Lines];
  EXPECT_NE(Pool[Lines + 1].find("pool site 5000 bytes in 1 block at "), std::string::npos) << Pool[Lines + 1];
  bool Listed = false;
  for (const std::string &L : Pool) Listed |= L.find("pool site 128 bytes in 2 blocks at " + Name) != std::string::npos;
  EXPECT_TRUE(Listed) << "no line for " << Name;
  for (void *P : {A, B, C}) Bs->FreePool(P);
}

TEST_F(PoolTest, NthAllocationFailsOnce) {
  uint64_t Refused = host::PoolFailedAllocations();
  // Counting starts at this call: two requests pass, the third is refused, and the order is then
  // used up, so the fourth passes again.
  host::PoolFailNthAllocation(3);
  void *P[4] = {};
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, &P[0]), EFI_SUCCESS);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, &P[1]), EFI_SUCCESS);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, &P[2]), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(P[2], nullptr);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, &P[3]), EFI_SUCCESS);
  // The counter may already hold refusals from earlier, hence the comparison with its starting
  // value.
  EXPECT_EQ(host::PoolFailedAllocations(), Refused + 1);
  for (void *Q : P)
    if (Q != nullptr) Bs->FreePool(Q);
}

TEST_F(PoolTest, AllocationsAboveASizeFailUntilCleared) {
  // The limit itself is still allowed: 1024 bytes pass and 1025 fail. It covers pages as well, and
  // a single page of 4096 bytes is already over it.
  host::PoolFailAllocationsAbove(1024);
  void *P = nullptr;
  EFI_PHYSICAL_ADDRESS Page = 0;
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 1025, &P), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, 1, &Page), EFI_OUT_OF_RESOURCES);
  ASSERT_EQ(Bs->AllocatePool(EfiBootServicesData, 1024, &P), EFI_SUCCESS);
  Bs->FreePool(P);
  host::PoolClearFailures();
  ASSERT_EQ(Bs->AllocatePool(EfiBootServicesData, 1025, &P), EFI_SUCCESS);
  Bs->FreePool(P);
}

TEST_F(PoolTest, HugeRequestsFailInsteadOfExhaustingTheHost) {
  void *P = nullptr;
  EFI_PHYSICAL_ADDRESS Page = 0;
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, (UINTN)-1, &P), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, host::kMaxSingleAllocation + 1, &P), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, (UINTN)-1, &Page), EFI_OUT_OF_RESOURCES);
  // At 4096 bytes a page, 2^52 + 1 pages come to 2^64 + 4096 bytes, which wraps to 4096 in 64
  // bits. A limit checked only after the multiplication would see one harmless page, so the page
  // count has to be checked first.
  EXPECT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, ((UINTN)1 << 52) + 1, &Page),
            EFI_OUT_OF_RESOURCES);
}

TEST_F(PoolTest, PagesAreAlignedAndFreedOnlyWithTheirCount) {
  EFI_PHYSICAL_ADDRESS A = 0;
  ASSERT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiLoaderData, 3, &A), EFI_SUCCESS);
  EXPECT_EQ(A % EFI_PAGE_SIZE, 0u);
  // Writing to all three pages shows that the whole range is backed by memory, not just its start.
  std::memset((void *)(uintptr_t)A, 0x11, 3 * EFI_PAGE_SIZE);
  // Compared with 3 itself, not with a difference, so a new machine must hold no pages.
  EXPECT_EQ(GetPoolStats().PagesInUse, 3u);
  EXPECT_NE(host::PoolLeakReport().find("pages 12288 bytes LoaderData"), std::string::npos);

  // A free must name the start and the full count of one allocation. A part of it, a page in its
  // middle or an unknown address is not found and leaves the allocation whole, so the exact call
  // below still works.
  EXPECT_EQ(Bs->FreePages(A, 2), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->FreePages(A + EFI_PAGE_SIZE, 1), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->FreePages(0x1000, 1), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->FreePages(A, 3), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePages(A, 3), EFI_NOT_FOUND);
  EXPECT_EQ(GetPoolStats().PagesInUse, 0u);
}

TEST_F(PoolTest, PageRequestsWithBadArgumentsOrFixedAddresses) {
  EFI_PHYSICAL_ADDRESS A = 0x200000;
  // A fixed address is a well-formed request that cannot be met here, so the answer is "not found"
  // and not "invalid parameter".
  EXPECT_EQ(Bs->AllocatePages(AllocateAddress, EfiBootServicesData, 1, &A), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, 1, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiConventionalMemory, 1, &A), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, 0, &A), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->AllocatePages(MaxAllocateType, EfiBootServicesData, 1, &A), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->AllocatePages(static_cast<EFI_ALLOCATE_TYPE>(0x40), EfiBootServicesData, 1, &A),
            EFI_INVALID_PARAMETER);

  // A ceiling above every host address is always met.
  A = ~0ULL;
  // With AllocateMaxAddress, A carries the ceiling in and the address out, so it must be set again
  // before each such call.
  ASSERT_EQ(Bs->AllocatePages(AllocateMaxAddress, EfiBootServicesData, 2, &A), EFI_SUCCESS);
  EXPECT_EQ(Bs->FreePages(A, 2), EFI_SUCCESS);
  // A ceiling below the host heap is refused, not silently broken.
  A = 0xFFFFF;
  EXPECT_EQ(Bs->AllocatePages(AllocateMaxAddress, EfiBootServicesData, 1, &A), EFI_NOT_FOUND);
}

// A copy of the memory map as raw bytes, stepped through by the reported descriptor size. That
// size may exceed sizeof(EFI_MEMORY_DESCRIPTOR), so indexing the buffer as an array of descriptors
// could land between entries.
struct MapView {
  std::vector<UINT8> Bytes;
  UINTN DescriptorSize = 0;
  UINTN Key = 0;
  // DescriptorSize is zero until ReadMap has filled it in, and calling this earlier would divide
  // by zero.
  size_t Count() const { return Bytes.size() / DescriptorSize; }
  EFI_MEMORY_DESCRIPTOR At(size_t I) const {
    EFI_MEMORY_DESCRIPTOR D;
    std::memcpy(&D, Bytes.data() + I * DescriptorSize, sizeof D);
    return D;
  }
};

// Reads the map in the usual two steps, first asking for the size with an empty buffer and then
// fetching the contents, and checks the refusals on the way.
MapView ReadMap(EFI_BOOT_SERVICES *Bs) {
  MapView V;
  UINTN Size = 0;
  UINT32 Version = 0;
  EXPECT_EQ(Bs->GetMemoryMap(&Size, nullptr, &V.Key, &V.DescriptorSize, &Version), EFI_BUFFER_TOO_SMALL);
  EXPECT_GT(Size, 0u);
  EXPECT_GE(V.DescriptorSize, sizeof(EFI_MEMORY_DESCRIPTOR));
  EXPECT_EQ(Version, 1u);
  V.Bytes.resize(Size);
  // A buffer one byte too short must be refused as well, and the call must write the full size
  // needed back into Small.
  UINTN Small = Size - 1;
  EXPECT_EQ(Bs->GetMemoryMap(&Small, (EFI_MEMORY_DESCRIPTOR *)V.Bytes.data(), &V.Key, &V.DescriptorSize, &Version),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Small, Size);
  EXPECT_EQ(Bs->GetMemoryMap(&Size, (EFI_MEMORY_DESCRIPTOR *)V.Bytes.data(), &V.Key, &V.DescriptorSize, &Version),
            EFI_SUCCESS);
  // On success Size holds the bytes really written. Trimming to it keeps Count from including
  // unused space at the end.
  V.Bytes.resize(Size);
  return V;
}

TEST_F(PoolTest, MemoryMapIsOrderedWithoutOverlapsAndShowsPageAllocations) {
  MapView V = ReadMap(Bs);
  ASSERT_GT(V.Count(), 3u);
  bool HaveConventional = false;
  for (size_t I = 0; I < V.Count(); I++) {
    EFI_MEMORY_DESCRIPTOR D = V.At(I);
    EXPECT_EQ(D.PhysicalStart % EFI_PAGE_SIZE, 0u);
    EXPECT_GT(D.NumberOfPages, 0u);
    if (D.Type == EfiConventionalMemory) HaveConventional = true;
    if (I > 0) {
      EFI_MEMORY_DESCRIPTOR P = V.At(I - 1);
      // The previous range must end at or before the start of this one; gaps between ranges are
      // allowed.
      EXPECT_LE(P.PhysicalStart + P.NumberOfPages * EFI_PAGE_SIZE, D.PhysicalStart) << I;
    }
  }
  EXPECT_TRUE(HaveConventional);

  EFI_PHYSICAL_ADDRESS A = 0;
  ASSERT_EQ(Bs->AllocatePages(AllocateAnyPages, EfiRuntimeServicesData, 5, &A), EFI_SUCCESS);
  MapView W = ReadMap(Bs);
  // One allocation must add exactly one descriptor, and the changed key marks the first map as out
  // of date.
  EXPECT_EQ(W.Count(), V.Count() + 1);
  EXPECT_NE(W.Key, V.Key);
  bool Found = false;
  for (size_t I = 0; I < W.Count(); I++) {
    EFI_MEMORY_DESCRIPTOR D = W.At(I);
    if (D.PhysicalStart == A && D.NumberOfPages == 5 && D.Type == EfiRuntimeServicesData) Found = true;
  }
  EXPECT_TRUE(Found);
  Bs->FreePages(A, 5);
}

TEST_F(PoolTest, MapKeyChangesWithEveryAllocationAndFree) {
  UINTN K0 = host::PoolMapKey();
  void *P = Alloc(10);
  UINTN K1 = host::PoolMapKey();
  EXPECT_NE(K1, K0);
  Bs->FreePool(P);
  EXPECT_NE(host::PoolMapKey(), K1);
  // ReadMap keeps its bytes in a host vector and takes nothing from the pool, so the key it
  // returns is still current afterwards.
  EXPECT_EQ(ReadMap(Bs).Key, host::PoolMapKey());

  UINTN Size = 0;
  EXPECT_EQ(Bs->GetMemoryMap(nullptr, nullptr, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->GetMemoryMap(&Size, nullptr, nullptr, nullptr, nullptr), EFI_BUFFER_TOO_SMALL);
  // With a claimed megabyte the size is no longer the obstacle, so the null buffer itself becomes
  // the error.
  Size = 1 << 20;
  EXPECT_EQ(Bs->GetMemoryMap(&Size, nullptr, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(PoolTest, CopyMemHandlesOverlapBothWays) {
  char Buf[16];
  std::memcpy(Buf, "0123456789abcdef", 16);
  // Source and target overlap by six bytes. Copying upwards byte by byte would reread what it had
  // just written and give 0101010101; the second copy, towards lower addresses, would fail in a
  // similar way if done downwards.
  Bs->CopyMem(Buf + 2, Buf, 8);
  EXPECT_EQ(std::string(Buf, 16), "0101234567abcdef");
  std::memcpy(Buf, "0123456789abcdef", 16);
  Bs->CopyMem(Buf, Buf + 2, 8);
  EXPECT_EQ(std::string(Buf, 16), "2345678989abcdef");
  // A length of zero must be accepted even with null pointers, here and for SetMem below.
  Bs->CopyMem(nullptr, nullptr, 0);
  // The size comes before the value, the reverse of memset.
  Bs->SetMem(Buf + 4, 3, 'z');
  EXPECT_EQ(std::string(Buf, 16), "2345zzz989abcdef");
  Bs->SetMem(nullptr, 0, 0);
}

TEST_F(PoolTest, Crc32IsTheStandardOne) {
  struct Case {
    const char *Text;
    UINT32 Crc;
  } Cases[] = {
      {"123456789", 0xCBF43926},
      {"a", 0xE8B7BE43},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const Case &C : Cases) {
    UINT32 Crc = 0;
    // The length comes from strlen, so the closing zero byte is not part of the sum.
    ASSERT_EQ(Bs->CalculateCrc32((void *)C.Text, std::strlen(C.Text), &Crc), EFI_SUCCESS);
    EXPECT_EQ(Crc, C.Crc) << C.Text;
  }
  UINT32 Crc = 0;
  char Byte = 0;
  EXPECT_EQ(Bs->CalculateCrc32(nullptr, 4, &Crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CalculateCrc32(&Byte, 0, &Crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CalculateCrc32(&Byte, 1, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(PoolTest, TableHeadersCarryTheirCrc) {
  EFI_BOOT_SERVICES Copy = *Bs;
  UINT32 Stored = Copy.Hdr.CRC32;
  // The stored sum was taken with its own field at zero, so the field must be cleared before
  // summing again. Doing this on a copy leaves the live table intact.
  Copy.Hdr.CRC32 = 0;
  UINT32 Crc = 0;
  ASSERT_EQ(Bs->CalculateCrc32(&Copy, Copy.Hdr.HeaderSize, &Crc), EFI_SUCCESS);
  EXPECT_EQ(Crc, Stored);
}

TEST(PoolLifetime, LeakedBlocksGoWithTheMachine) {
  // Under the leak sanitizer, a block left here would be reported at exit.
  host::Machine M(host::MachineConfig{});
  void *P = nullptr;
  EFI_PHYSICAL_ADDRESS A = 0;
  ASSERT_EQ(M.BootServices()->AllocatePool(EfiBootServicesData, 4000, &P), EFI_SUCCESS);
  ASSERT_EQ(M.BootServices()->AllocatePages(AllocateAnyPages, EfiBootServicesData, 2, &A), EFI_SUCCESS);
  // Both allocations are left unfreed and still count as leaks here; the machine's destructor runs
  // only at the closing brace.
  EXPECT_FALSE(host::PoolLeaks().empty());
}

}  // namespace
