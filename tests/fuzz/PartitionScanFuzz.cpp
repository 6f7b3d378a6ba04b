// The partition-table reader gets arbitrary disk bytes: it must never read
// past the disk, and every partition it reports must lie inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "storage/Partitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // The first byte picks the block size, so 4096-byte sectors are covered too.
  if (Size < 1) return 0;
  const UINT32 BlockSize = (Data[0] & 1) ? 4096 : 512;
  Data++;
  Size--;
  const UINT64 Blocks = Size / BlockSize;
  auto Read = [&](UINT64 Lba, UINT8 *Block) {
    if (Lba >= Blocks) std::abort();
    std::memcpy(Block, Data + Lba * BlockSize, BlockSize);
    return true;
  };
  for (const auto &P : host::storage::ScanPartitions(Read, BlockSize, Blocks)) {
    if (P.Blocks == 0 || P.StartLba >= Blocks || P.Blocks > Blocks - P.StartLba) std::abort();
    if (P.Number == 0 || (P.MbrType != 1 && P.MbrType != 2)) std::abort();
  }
  return 0;
}
