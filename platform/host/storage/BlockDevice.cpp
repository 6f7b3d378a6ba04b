#include "storage/BlockDevice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace host::storage {
namespace {

class ImageStore : public BlockStore {
 public:
  ImageStore(int Fd, uint64_t Size, bool ReadOnly) : Fd_(Fd), Size_(Size), ReadOnly_(ReadOnly) {}
  ~ImageStore() override { close(Fd_); }
  uint64_t Size() const override { return Size_; }
  bool ReadOnly() const override { return ReadOnly_; }

  bool Read(uint64_t Offset, void *Buffer, size_t Bytes) override {
    size_t Done = 0;
    while (Done < Bytes) {
      ssize_t N = pread(Fd_, (uint8_t *)Buffer + Done, Bytes - Done, (off_t)(Offset + Done));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) return false;
      Done += (size_t)N;
    }
    return true;
  }

  bool Write(uint64_t Offset, const void *Buffer, size_t Bytes) override {
    if (ReadOnly_) return false;
    size_t Done = 0;
    while (Done < Bytes) {
      ssize_t N = pwrite(Fd_, (const uint8_t *)Buffer + Done, Bytes - Done, (off_t)(Offset + Done));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) return false;
      Done += (size_t)N;
    }
    return true;
  }

 private:
  int Fd_;
  uint64_t Size_;
  bool ReadOnly_;
};

class VirtualStore : public BlockStore {
 public:
  static constexpr uint64_t kChunk = 4096;
  VirtualStore(uint64_t Size, bool ReadOnly) : Size_(Size), ReadOnly_(ReadOnly) {}
  uint64_t Size() const override { return Size_; }
  bool ReadOnly() const override { return ReadOnly_; }

  bool Read(uint64_t Offset, void *Buffer, size_t Bytes) override {
    auto *Out = (uint8_t *)Buffer;
    while (Bytes > 0) {
      uint64_t Index = Offset / kChunk, Within = Offset % kChunk;
      size_t Take = (size_t)std::min<uint64_t>(Bytes, kChunk - Within);
      auto It = Chunks_.find(Index);
      if (It == Chunks_.end())
        std::memset(Out, 0, Take);
      else
        std::memcpy(Out, It->second.data() + Within, Take);
      Out += Take;
      Offset += Take;
      Bytes -= Take;
    }
    return true;
  }

  // Written by the drive while it builds the partition table, and by callers.
  bool Write(uint64_t Offset, const void *Buffer, size_t Bytes) override {
    uint64_t NewChunks = 0;
    for (uint64_t I = Offset / kChunk; Bytes > 0 && I <= (Offset + Bytes - 1) / kChunk; I++)
      if (Chunks_.find(I) == Chunks_.end()) NewChunks++;
    if ((Chunks_.size() + NewChunks) * kChunk > kMaxVirtualWriteBytes) return false;
    const auto *In = (const uint8_t *)Buffer;
    while (Bytes > 0) {
      uint64_t Index = Offset / kChunk, Within = Offset % kChunk;
      size_t Take = (size_t)std::min<uint64_t>(Bytes, kChunk - Within);
      auto &Chunk = Chunks_[Index];  // new chunks start zeroed
      std::memcpy(Chunk.data() + Within, In, Take);
      In += Take;
      Offset += Take;
      Bytes -= Take;
    }
    return true;
  }

 private:
  uint64_t Size_;
  bool ReadOnly_;
  std::map<uint64_t, std::array<uint8_t, kChunk>> Chunks_;
};

// Every live device, so that a This pointer from the caller is checked first.
std::map<const void *, BlockDevice *> &Devices() {
  static auto *D = new std::map<const void *, BlockDevice *>;
  return *D;
}

BlockDevice *FromBlockIo(EFI_BLOCK_IO_PROTOCOL *This) {
  auto It = Devices().find(This);
  return It == Devices().end() || &It->second->BlockIo != This ? nullptr : It->second;
}

BlockDevice *FromDiskIo(EFI_DISK_IO_PROTOCOL *This) {
  auto It = Devices().find(This);
  return It == Devices().end() || &It->second->DiskIo != This ? nullptr : It->second;
}

EFI_STATUS CheckMediaState(const BlockDevice &D, UINT32 MediaId) {
  if (!D.Media.MediaPresent) return EFI_NO_MEDIA;
  if (MediaId != D.Media.MediaId) return EFI_MEDIA_CHANGED;
  return EFI_SUCCESS;
}

uint64_t DeviceBytes(const BlockDevice &D) { return (D.Media.LastBlock + 1) * D.Media.BlockSize; }

// The common checks of ReadBlocks and WriteBlocks.
EFI_STATUS CheckBlocks(const BlockDevice &D, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize, VOID *Buffer) {
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMediaState(D, MediaId);
  if (EFI_ERROR(Status)) return Status;
  if (BufferSize % D.Media.BlockSize != 0) return EFI_BAD_BUFFER_SIZE;
  uint64_t Count = BufferSize / D.Media.BlockSize;
  if (Lba > D.Media.LastBlock || Count > D.Media.LastBlock - Lba + 1) return EFI_INVALID_PARAMETER;
  if (D.Media.IoAlign > 1 && (uintptr_t)Buffer % D.Media.IoAlign != 0) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

// The transfer both Block I/O and Disk I/O end in, once the request is
// checked: At is the byte offset on the device.
EFI_STATUS ReadChecked(BlockDevice &D, uint64_t At, UINTN Size, VOID *Buffer) {
  if (D.Locked) return EFI_DEVICE_ERROR;
  if (Size == 0) return EFI_SUCCESS;
  return D.Store->Read(D.Offset + At, Buffer, Size) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS WriteChecked(BlockDevice &D, uint64_t At, UINTN Size, VOID *Buffer) {
  if (D.Locked) return EFI_DEVICE_ERROR;
  if (D.Media.ReadOnly) return EFI_WRITE_PROTECTED;
  if (Size == 0) return EFI_SUCCESS;
  return D.Store->Write(D.Offset + At, Buffer, Size) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI BlockReset(EFI_BLOCK_IO_PROTOCOL *This, BOOLEAN) {
  return FromBlockIo(This) == nullptr ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockRead(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize,
                            VOID *Buffer) {
  BlockDevice *D = FromBlockIo(This);
  if (D == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckBlocks(*D, MediaId, Lba, BufferSize, Buffer);
  return EFI_ERROR(Status) ? Status : ReadChecked(*D, Lba * D->Media.BlockSize, BufferSize, Buffer);
}

EFI_STATUS EFIAPI BlockWrite(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize,
                             VOID *Buffer) {
  BlockDevice *D = FromBlockIo(This);
  if (D == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckBlocks(*D, MediaId, Lba, BufferSize, Buffer);
  return EFI_ERROR(Status) ? Status : WriteChecked(*D, Lba * D->Media.BlockSize, BufferSize, Buffer);
}

EFI_STATUS EFIAPI BlockFlush(EFI_BLOCK_IO_PROTOCOL *This) {
  BlockDevice *D = FromBlockIo(This);
  if (D == nullptr) return EFI_INVALID_PARAMETER;
  return D->Media.MediaPresent ? EFI_SUCCESS : EFI_NO_MEDIA;
}

EFI_STATUS CheckBytes(const BlockDevice &D, UINT32 MediaId, UINT64 Offset, UINTN BufferSize, VOID *Buffer) {
  if (Buffer == nullptr && BufferSize != 0) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckMediaState(D, MediaId);
  if (EFI_ERROR(Status)) return Status;
  uint64_t Total = DeviceBytes(D);
  if (Offset > Total || BufferSize > Total - Offset) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DiskRead(EFI_DISK_IO_PROTOCOL *This, UINT32 MediaId, UINT64 Offset, UINTN BufferSize,
                           VOID *Buffer) {
  BlockDevice *D = FromDiskIo(This);
  if (D == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckBytes(*D, MediaId, Offset, BufferSize, Buffer);
  return EFI_ERROR(Status) ? Status : ReadChecked(*D, Offset, BufferSize, Buffer);
}

EFI_STATUS EFIAPI DiskWrite(EFI_DISK_IO_PROTOCOL *This, UINT32 MediaId, UINT64 Offset, UINTN BufferSize,
                            VOID *Buffer) {
  BlockDevice *D = FromDiskIo(This);
  if (D == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = CheckBytes(*D, MediaId, Offset, BufferSize, Buffer);
  return EFI_ERROR(Status) ? Status : WriteChecked(*D, Offset, BufferSize, Buffer);
}

}  // namespace

std::shared_ptr<BlockStore> OpenImageStore(const std::string &Path, bool ReadOnly, std::string *Error) {
  int Fd = -1;
  if (!ReadOnly) {
    Fd = open(Path.c_str(), O_RDWR | O_CLOEXEC);
    if (Fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) ReadOnly = true;
  }
  if (Fd < 0 && ReadOnly) Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) {
    *Error = "cannot open image " + Path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat St;
  if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    close(Fd);
    *Error = "not an image file: " + Path;
    return nullptr;
  }
  return std::make_shared<ImageStore>(Fd, (uint64_t)St.st_size, ReadOnly);
}

std::shared_ptr<BlockStore> NewVirtualStore(uint64_t Size, bool ReadOnly) {
  return std::make_shared<VirtualStore>(Size, ReadOnly);
}

BlockDevice::~BlockDevice() {
  Devices().erase(&BlockIo);
  Devices().erase(&DiskIo);
}

std::unique_ptr<BlockDevice> NewBlockDevice(std::shared_ptr<BlockStore> Store, const BlockDeviceConfig &Config) {
  uint32_t Bs = Config.BlockSize;
  if (!Store || Bs < 512 || (Bs & (Bs - 1)) != 0 || Config.Blocks == 0) return nullptr;
  if (Config.Blocks > Store->Size() / Bs) return nullptr;
  uint64_t Bytes = Config.Blocks * Bs;
  if (Config.Offset > Store->Size() || Bytes > Store->Size() - Config.Offset) return nullptr;
  auto D = std::make_unique<BlockDevice>();
  D->Store = std::move(Store);
  D->Offset = Config.Offset;
  D->Media.MediaId = Config.MediaId;
  D->Media.RemovableMedia = Config.Removable ? TRUE : FALSE;
  D->Media.MediaPresent = TRUE;
  D->Media.LogicalPartition = Config.LogicalPartition ? TRUE : FALSE;
  D->Media.ReadOnly = (Config.ReadOnly || D->Store->ReadOnly()) ? TRUE : FALSE;
  D->Media.BlockSize = Bs;
  D->Media.IoAlign = 0;
  D->Media.LastBlock = Config.Blocks - 1;
  D->Media.LogicalBlocksPerPhysicalBlock = 1;
  D->BlockIo = {EFI_BLOCK_IO_PROTOCOL_REVISION3, &D->Media, BlockReset, BlockRead, BlockWrite, BlockFlush};
  D->DiskIo = {EFI_DISK_IO_PROTOCOL_REVISION, DiskRead, DiskWrite};
  Devices()[&D->BlockIo] = D.get();
  Devices()[&D->DiskIo] = D.get();
  return D;
}

}  // namespace host::storage
