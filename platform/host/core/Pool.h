// Pool and page accounting of the simulated machine, for tests and the simulator.
//
// Every pool block is its own host heap block, so the address sanitizer sees
// overruns and use after free. New blocks are filled with 0xAF, as debug
// firmware does, so code that relies on zeroed pool shows its fault.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

// Pool blocks only; page allocations are counted in PagesInUse.
struct PoolStats {
  uint64_t BytesInUse = 0;
  uint64_t PeakBytes = 0;
  uint64_t LiveBlocks = 0;
  uint64_t TotalAllocations = 0;
  uint64_t PagesInUse = 0;
};
PoolStats GetPoolStats();

// One block still allocated. Sequence numbers count every pool and page
// allocation of the machine from 1, in order.
struct PoolLeak {
  const void *Address = nullptr;
  uint64_t Size = 0;  // bytes; for pages, the page count times 4096
  uint32_t Type = 0;  // EFI_MEMORY_TYPE value
  uint64_t Sequence = 0;
  bool Pages = false;
  std::string Tag;  // the caller tag in force when it was allocated, or empty
  const void *Site = nullptr;  // the return address in the caller of AllocatePool or AllocatePages
};
// Live pool blocks and page ranges, oldest first.
std::vector<PoolLeak> PoolLeaks();
// One line per live block ("#12 pool 64 bytes BootServicesData tag=hii"), or
// "no pool leaks".
std::string PoolLeakReport();

// The live blocks and page ranges of each allocation site, the most bytes first.
struct PoolSite {
  const void *Site = nullptr;
  bool Pages = false;
  uint64_t Bytes = 0;
  uint64_t Blocks = 0;  // blocks, or page ranges
};
std::vector<PoolSite> PoolSites();
// A site as "Function+0x1c (module+0x3a4f0)", or "module+0x3a4f0" when no
// exported symbol holds the address (addr2line finds its line either way).
std::string PoolSiteName(const void *Site);
// Writes the live pool to the trace: the totals ("pool live 512 bytes in 3
// blocks, 0 pages"), then one line per site ("pool site 256 bytes in 2 blocks
// at ...").
void TracePoolReport();

// Tags the allocations made while it lives (nested tags stack).
class ScopedPoolTag {
 public:
  explicit ScopedPoolTag(std::string Tag);
  ~ScopedPoolTag();
  ScopedPoolTag(const ScopedPoolTag &) = delete;
  ScopedPoolTag &operator=(const ScopedPoolTag &) = delete;

 private:
  std::string Previous_;
};

// Failure injection; these apply to pool and page allocations alike.
// The Nth allocation from now (1 = the next one) fails once with EFI_OUT_OF_RESOURCES.
void PoolFailNthAllocation(uint64_t N);
// Every allocation larger than Bytes fails until cleared.
void PoolFailAllocationsAbove(uint64_t Bytes);
// Removes both kinds of injected failure.
void PoolClearFailures();
// Allocations refused so far, injected or not.
uint64_t PoolFailedAllocations();

// The current memory-map key (what GetMemoryMap returns now); changes with
// every allocation and free, so ExitBootServices can check a caller's key.
UINTN PoolMapKey();

// True when Buffer is the start of a live pool block; *Size gets its size.
bool IsLivePoolBlock(const void *Buffer, uint64_t *Size = nullptr);

// The simulated board's memory: a single pool allocation larger than
// kMaxSingleAllocation, or one that would take the total above kMemoryBytes,
// fails with EFI_OUT_OF_RESOURCES instead of exhausting the host.
constexpr uint64_t kMemoryBytes = 4ULL << 30;
constexpr uint64_t kMaxSingleAllocation = 1ULL << 30;

}  // namespace host
