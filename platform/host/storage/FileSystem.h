// Simple File System over a host folder: one volume per folder drive, and the
// EFI_FILE_PROTOCOL instances opened on it.
//
// Every file operation first checks the medium: a volume whose medium is out
// (or whose drive was removed) answers EFI_NO_MEDIA, and a handle opened
// before the medium changed answers EFI_MEDIA_CHANGED, and every file of a
// drive whose security is locked EFI_DEVICE_ERROR; Close always works.
// A read-only volume refuses every change with EFI_WRITE_PROTECTED. A volume
// has a capacity: the bytes of its files, each rounded up to the 4096-byte
// cluster, plus one cluster per directory, may not exceed it; a write or a
// directory creation that would need more returns EFI_VOLUME_FULL and changes
// nothing. Directory listings hold "." and ".." below the root, as FAT does.
// The volume label lives in memory: SetInfo changes it for the current run.
// Times are the host's, in UTC, with an unspecified time zone; only the
// read-only attribute reaches the host (as its owner-write permission), the
// hidden, system and archive bits are accepted and not kept.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "storage/HostPath.h"

namespace host::storage {

constexpr uint32_t kClusterSize = 4096;

struct File;

struct Volume : std::enable_shared_from_this<Volume> {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL Sfs{};
  std::string Root;  // the resolved host folder
  bool ReadOnly = false;
  uint64_t Capacity = 0;
  std::u16string Label;
  // The medium of the partition handle the volume sits on; null once detached.
  const EFI_BLOCK_IO_MEDIA *Media = nullptr;
  bool Locked = false;  // the drive's security is locked
  std::set<File *> Files;
  ~Volume();
};

struct VolumeConfig {
  std::string Folder;
  bool ReadOnly = false;
  uint64_t Capacity = 0;
  std::u16string Label;
};

// A volume over an existing host folder; null with *Error when the folder
// cannot be used. Media must outlive the volume or be detached first.
std::shared_ptr<Volume> NewVolume(const VolumeConfig &Config, const EFI_BLOCK_IO_MEDIA *Media, std::string *Error);

// The drive went away: every open file of the volume answers EFI_NO_MEDIA
// until it is closed.
void DetachVolume(Volume &Vol);

// Frees every file still open on the volume (their machine is gone).
void ForgetVolumeFiles(Volume &Vol);

// One open file or directory. Parts is its location on the drive.
struct File {
  EFI_FILE_PROTOCOL Proto{};
  std::shared_ptr<Volume> Vol;
  HostParts Parts;
  bool IsDir = false;
  bool Writable = false;
  UINT32 MediaId = 0;
  int Fd = -1;
  UINT64 Position = 0;
  // A directory's entries, taken when it is read from position 0.
  struct Entry {
    std::u16string Name;
    HostParts Parts;
  };
  std::vector<Entry> Listing;
  bool ListingTaken = false;
  size_t NextEntry = 0;
  ~File();
};

// The file behind a protocol pointer, or null when it is not an open file.
File *FileFromThis(EFI_FILE_PROTOCOL *This);

// EFI_NO_MEDIA, EFI_MEDIA_CHANGED, EFI_DEVICE_ERROR (locked) or EFI_SUCCESS.
EFI_STATUS CheckMedia(const File &F);

// The status for a failed host call.
EFI_STATUS ErrnoStatus(int Error);

// Space accounting of a volume.
uint64_t RoundToCluster(uint64_t Bytes);
uint64_t UsedBytes(const Volume &Vol);
uint64_t FreeBytes(const Volume &Vol);

// Builds the EFI_FILE_INFO of a location under the name Name. Returns
// EFI_BUFFER_TOO_SMALL with the size needed in *BufferSize when it does not fit,
// EFI_NOT_FOUND when the entry is gone.
EFI_STATUS BuildFileInfo(const Volume &Vol, const HostParts &Parts, const std::u16string &Name, UINTN *BufferSize,
                         VOID *Buffer);

// The name of a location as its EFI_FILE_INFO shows it ("\" for the root).
std::u16string NameOf(const Volume &Vol, const HostParts &Parts);

// Moves the locations of every open file at or below From to To (after a rename).
void RelocateOpenFiles(Volume &Vol, const HostParts &From, const HostParts &To);

EFI_STATUS EFIAPI FileGetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType, UINTN *BufferSize, VOID *Buffer);
EFI_STATUS EFIAPI FileSetInfo(EFI_FILE_PROTOCOL *This, EFI_GUID *InformationType, UINTN BufferSize, VOID *Buffer);

}  // namespace host::storage
