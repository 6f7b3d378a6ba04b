// How a drive is built: its geometry, partition table, device paths,
// identity and Disk Info, before it is installed on its handles.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "storage/BlockDevice.h"
#include "storage/DiskInfo.h"
#include "storage/DriveSecurity.h"
#include "storage/FileSystem.h"
#include "storage/Storage.h"

namespace host::storage {

struct Partition {
  std::vector<uint8_t> Path;
  std::unique_ptr<BlockDevice> Device;
  EFI_HANDLE Handle = nullptr;
};

struct Drive {
  DriveConfig Config;  // with the defaults filled in
  std::string Source;  // the folder or image, for the trace
  std::shared_ptr<BlockStore> Store;
  std::vector<uint8_t> ControllerPath, DiskPath;
  std::unique_ptr<BlockDevice> Disk;
  std::unique_ptr<DiskInfoDevice> Info;
  std::unique_ptr<SecurityDevice> Security;  // SATA and NVMe drives with the feature
  bool SecurityInstalled = false;
  std::vector<Partition> Parts;
  std::shared_ptr<Volume> Vol;  // on Parts[0] of a folder drive
  std::u16string ModelName;     // what Component Name 2 answers
  EFI_HANDLE Controller = nullptr;
  EFI_HANDLE DiskHandle = nullptr;
};

// A folder drive: a virtual disk with one partition and the folder's volume.
// Null with *Error when the configuration is unusable.
std::unique_ptr<Drive> BuildFolderDrive(const DriveConfig &Config, std::string *Error);

// An image drive: the image as the disk and the partitions of its table.
std::unique_ptr<Drive> BuildImageDrive(const DriveConfig &Config, std::string *Error);

// Rebuilds the identify data after the drive's security state changed.
void RefreshIdentifyData(Drive &D);

}  // namespace host::storage
