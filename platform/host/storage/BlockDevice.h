// Block I/O and Disk I/O over a byte store: a host image file, or a virtual
// disk held in memory for folder drives.
//
// One BlockDevice is one Block I/O + Disk I/O pair: a whole disk, or a
// partition window of the same store. The checks of both protocols come
// before any access: no medium gives EFI_NO_MEDIA, a stale MediaId
// EFI_MEDIA_CHANGED, a Block I/O size that is not a whole number of blocks
// EFI_BAD_BUFFER_SIZE, a range past the last block EFI_INVALID_PARAMETER, a
// write to read-only media EFI_WRITE_PROTECTED and a failed host access, or
// any access to a locked drive, EFI_DEVICE_ERROR.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/DiskIo.h"

namespace host::storage {

// Bytes of a disk. Offsets and sizes are checked by the caller.
class BlockStore {
 public:
  virtual ~BlockStore() = default;
  virtual uint64_t Size() const = 0;
  virtual bool ReadOnly() const = 0;
  virtual bool Read(uint64_t Offset, void *Buffer, size_t Bytes) = 0;
  virtual bool Write(uint64_t Offset, const void *Buffer, size_t Bytes) = 0;
};

// A host image file. Opened for writing unless ReadOnly is asked or the file
// cannot be written; null with *Error when it cannot be opened at all.
std::shared_ptr<BlockStore> OpenImageStore(const std::string &Path, bool ReadOnly, std::string *Error);

// A disk of Size bytes in memory that reads as zeros where nothing was
// written. Writes are kept in 4096-byte chunks up to kMaxVirtualWriteBytes in
// all, after which a write fails (EFI_DEVICE_ERROR), so that a runaway writer
// cannot exhaust the host.
constexpr uint64_t kMaxVirtualWriteBytes = 64ULL << 20;
std::shared_ptr<BlockStore> NewVirtualStore(uint64_t Size, bool ReadOnly);

struct BlockDevice {
  EFI_BLOCK_IO_PROTOCOL BlockIo{};
  EFI_BLOCK_IO_MEDIA Media{};
  EFI_DISK_IO_PROTOCOL DiskIo{};
  std::shared_ptr<BlockStore> Store;
  uint64_t Offset = 0;  // of block 0 in the store
  bool Locked = false;  // the drive's security is locked: every transfer fails
  ~BlockDevice();
};

struct BlockDeviceConfig {
  uint64_t Offset = 0;
  uint64_t Blocks = 0;
  uint32_t BlockSize = 512;
  bool Removable = false;
  bool LogicalPartition = false;
  bool ReadOnly = false;
  UINT32 MediaId = 1;
};

// A device over Blocks blocks of the store from Offset; null when the window
// does not fit the store or the geometry is unusable.
std::unique_ptr<BlockDevice> NewBlockDevice(std::shared_ptr<BlockStore> Store, const BlockDeviceConfig &Config);

}  // namespace host::storage
