// Partition tables: reading the MBR or GPT of a disk image into the
// partitions a partition driver would expose, and writing the table of a
// virtual disk so that its first sectors agree with its device paths.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "efi/Efi.h"

namespace host::storage {

// One partition as its hard-drive device path node describes it.
struct PartitionInfo {
  UINT32 Number = 0;  // 1-based table index
  UINT64 StartLba = 0;
  UINT64 Blocks = 0;
  UINT8 MbrType = 0;        // 1: MBR, 2: GPT
  UINT8 SignatureType = 0;  // 1: 32-bit MBR disk signature, 2: partition GUID
  UINT8 Signature[16] = {};
};

// Reads one block of BlockSize bytes at an LBA; false when it cannot.
using ReadBlockFn = std::function<bool(UINT64 Lba, UINT8 *Block)>;

// The partitions of a disk of BlockCount blocks: a GPT when the MBR is
// protective (type 0xEE) and a header (primary at LBA 1, else the backup at
// the last block) passes its checks and CRCs; otherwise the primary MBR
// entries. Entries that do not fit the disk are dropped; logical partitions of
// extended MBR entries are not read. Empty when the disk holds no table.
std::vector<PartitionInfo> ScanPartitions(const ReadBlockFn &Read, UINT32 BlockSize, UINT64 BlockCount);

// The CRC32 of UEFI tables (the same as BootServices->CalculateCrc32).
UINT32 Crc32(const void *Data, size_t Size);

// Writes one block of BlockSize bytes at an LBA; false when it cannot.
using WriteBlockFn = std::function<bool(UINT64 Lba, const UINT8 *Block)>;

// An MBR with one primary partition of Type from StartLba over Blocks blocks
// (both below 2^32) and the disk signature.
bool WriteMbrTable(const WriteBlockFn &Write, UINT32 DiskSignature, UINT64 StartLba, UINT64 Blocks, UINT8 Type);

// A protective MBR, primary and backup GPT headers and entry arrays with one
// partition of type TypeGuid and unique PartGuid from StartLba over Blocks, on
// a disk of DiskBlocks 512-byte blocks (the backup takes the last 33).
bool WriteGptTable(const WriteBlockFn &Write, const EFI_GUID &DiskGuid, const EFI_GUID &TypeGuid,
                   const EFI_GUID &PartGuid, UINT64 StartLba, UINT64 Blocks, UINT64 DiskBlocks);

}  // namespace host::storage
