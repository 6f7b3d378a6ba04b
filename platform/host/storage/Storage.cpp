// The drives of the board: building their devices, installing them on their
// handles, removing them, and the medium and security changes.
#include "storage/Storage.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/BlockIo.h"
#include "efi/protocols/DiskInfo.h"
#include "efi/protocols/DiskIo.h"
#include "efi/protocols/SimpleFileSystem.h"
#include "storage/BlockDevice.h"
#include "storage/DriveLayout.h"
#include "storage/FileSystem.h"
#include "storage/StorageDriver.h"

namespace host {
namespace storage {
namespace {

EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID gBlockIoGuid = EFI_BLOCK_IO_PROTOCOL_GUID;
EFI_GUID gDiskIoGuid = EFI_DISK_IO_PROTOCOL_GUID;
EFI_GUID gDiskInfoGuid = EFI_DISK_INFO_PROTOCOL_GUID;
EFI_GUID gFileSystemGuid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;
EFI_GUID gHddSecurityGuid = HDD_SECURITY_PROTOCOL_GUID;

struct StorageState {
  std::vector<std::unique_ptr<Drive>> Drives;
  std::string LastError;
};

StorageState &State() {
  static auto *S = new StorageState;
  return *S;
}

EFI_BOOT_SERVICES *Bs() { return Current().BootServices(); }

// The drives of an earlier machine: their handles are gone with it, so their
// objects go without any uninstallation.
void ForgetDrives() {
  for (auto &D : State().Drives)
    if (D->Vol) {
      DetachVolume(*D->Vol);
      ForgetVolumeFiles(*D->Vol);
    }
  State().Drives.clear();
}

const CHAR16 *NameFor(EFI_HANDLE Controller, EFI_HANDLE Child) {
  for (auto &D : State().Drives) {
    bool OwnChild = Child == nullptr || std::any_of(D->Parts.begin(), D->Parts.end(),
                                                    [&](const Partition &P) { return P.Handle == Child; });
    if ((Controller == D->DiskHandle && OwnChild) || (Controller == D->Controller && Child == D->DiskHandle))
      return D->ModelName.c_str();
  }
  return nullptr;
}

EFI_HANDLE Driver() {
  SetControllerNameSource(NameFor);
  return EnsureStorageDriver(ForgetDrives);
}

Drive *FindDrive(EFI_HANDLE Handle) {
  if (Handle == nullptr || CurrentStorageDriver() == nullptr) return nullptr;
  for (auto &D : State().Drives) {
    if (D->DiskHandle == Handle) return D.get();
    for (const Partition &P : D->Parts)
      if (P.Handle == Handle) return D.get();
  }
  return nullptr;
}

// The handle whose device path is exactly Path, or a new one carrying it.
EFI_HANDLE ControllerHandleFor(std::vector<uint8_t> &Path) {
  EFI_DEVICE_PATH_PROTOCOL *Remaining = AsPath(Path);
  EFI_HANDLE Found = nullptr;
  if (Bs()->LocateDevicePath(&gDevicePathGuid, &Remaining, &Found) == EFI_SUCCESS && IsDevicePathEnd(Remaining))
    return Found;
  return NewHandleWithDevicePath(AsPath(Path));
}

EFI_STATUS InstallDisk(Drive &D, EFI_HANDLE Agent) {
  D.Controller = ControllerHandleFor(D.ControllerPath);
  if (D.Controller == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS Status =
      D.Info ? Bs()->InstallMultipleProtocolInterfaces(&D.DiskHandle, &gDevicePathGuid, AsPath(D.DiskPath),
                                                        &gBlockIoGuid, &D.Disk->BlockIo, &gDiskIoGuid,
                                                        &D.Disk->DiskIo, &gDiskInfoGuid, &D.Info->Proto, nullptr)
             : Bs()->InstallMultipleProtocolInterfaces(&D.DiskHandle, &gDevicePathGuid, AsPath(D.DiskPath),
                                                        &gBlockIoGuid, &D.Disk->BlockIo, &gDiskIoGuid,
                                                        &D.Disk->DiskIo, nullptr);
  if (EFI_ERROR(Status)) return Status;
  VOID *Iface = nullptr;
  Bs()->OpenProtocol(D.Controller, &gDevicePathGuid, &Iface, Agent, D.DiskHandle,
                     EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  Bs()->OpenProtocol(D.DiskHandle, &gBlockIoGuid, &Iface, Agent, D.DiskHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  Bs()->OpenProtocol(D.DiskHandle, &gDiskIoGuid, &Iface, Agent, D.DiskHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  return EFI_SUCCESS;
}

EFI_STATUS InstallPartition(Drive &D, Partition &P, bool WithFileSystem, EFI_HANDLE Agent) {
  EFI_STATUS Status =
      WithFileSystem
          ? Bs()->InstallMultipleProtocolInterfaces(&P.Handle, &gDevicePathGuid, AsPath(P.Path), &gBlockIoGuid,
                                                    &P.Device->BlockIo, &gDiskIoGuid, &P.Device->DiskIo,
                                                    &gFileSystemGuid, &D.Vol->Sfs, nullptr)
          : Bs()->InstallMultipleProtocolInterfaces(&P.Handle, &gDevicePathGuid, AsPath(P.Path), &gBlockIoGuid,
                                                    &P.Device->BlockIo, &gDiskIoGuid, &P.Device->DiskIo, nullptr);
  if (EFI_ERROR(Status)) return Status;
  VOID *Iface = nullptr;
  Bs()->OpenProtocol(D.DiskHandle, &gBlockIoGuid, &Iface, Agent, P.Handle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  Bs()->OpenProtocol(D.DiskHandle, &gDiskIoGuid, &Iface, Agent, P.Handle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
  return EFI_SUCCESS;
}

EFI_STATUS UninstallPartition(Drive &D, Partition &P, EFI_HANDLE Agent) {
  Bs()->CloseProtocol(D.DiskHandle, &gBlockIoGuid, Agent, P.Handle);
  Bs()->CloseProtocol(D.DiskHandle, &gDiskIoGuid, Agent, P.Handle);
  bool WithFileSystem = D.Vol && &P == &D.Parts.front();
  EFI_STATUS Status =
      WithFileSystem
          ? Bs()->UninstallMultipleProtocolInterfaces(P.Handle, &gDevicePathGuid, AsPath(P.Path), &gBlockIoGuid,
                                                      &P.Device->BlockIo, &gDiskIoGuid, &P.Device->DiskIo,
                                                      &gFileSystemGuid, &D.Vol->Sfs, nullptr)
          : Bs()->UninstallMultipleProtocolInterfaces(P.Handle, &gDevicePathGuid, AsPath(P.Path), &gBlockIoGuid,
                                                      &P.Device->BlockIo, &gDiskIoGuid, &P.Device->DiskIo, nullptr);
  if (EFI_ERROR(Status)) {
    VOID *Iface = nullptr;
    Bs()->OpenProtocol(D.DiskHandle, &gBlockIoGuid, &Iface, Agent, P.Handle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    Bs()->OpenProtocol(D.DiskHandle, &gDiskIoGuid, &Iface, Agent, P.Handle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    return Status;
  }
  if (WithFileSystem) DetachVolume(*D.Vol);
  P.Handle = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS UninstallDisk(Drive &D, EFI_HANDLE Agent) {
  Bs()->CloseProtocol(D.DiskHandle, &gBlockIoGuid, Agent, D.DiskHandle);
  Bs()->CloseProtocol(D.DiskHandle, &gDiskIoGuid, Agent, D.DiskHandle);
  Bs()->CloseProtocol(D.Controller, &gDevicePathGuid, Agent, D.DiskHandle);
  EFI_STATUS Status =
      D.Info ? Bs()->UninstallMultipleProtocolInterfaces(D.DiskHandle, &gDevicePathGuid, AsPath(D.DiskPath),
                                                          &gBlockIoGuid, &D.Disk->BlockIo, &gDiskIoGuid,
                                                          &D.Disk->DiskIo, &gDiskInfoGuid, &D.Info->Proto, nullptr)
             : Bs()->UninstallMultipleProtocolInterfaces(D.DiskHandle, &gDevicePathGuid, AsPath(D.DiskPath),
                                                          &gBlockIoGuid, &D.Disk->BlockIo, &gDiskIoGuid,
                                                          &D.Disk->DiskIo, nullptr);
  if (EFI_ERROR(Status)) {
    VOID *Iface = nullptr;
    Bs()->OpenProtocol(D.Controller, &gDevicePathGuid, &Iface, Agent, D.DiskHandle,
                       EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    Bs()->OpenProtocol(D.DiskHandle, &gBlockIoGuid, &Iface, Agent, D.DiskHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
    Bs()->OpenProtocol(D.DiskHandle, &gDiskIoGuid, &Iface, Agent, D.DiskHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
    return Status;
  }
  D.DiskHandle = nullptr;
  return EFI_SUCCESS;
}

// Removes the drive-security protocol, the partitions, last first, then the
// disk. A refusal stops the removal; what was removed stays removed, so a
// later call can finish it.
EFI_STATUS Uninstall(Drive &D, EFI_HANDLE Agent) {
  if (D.Security && D.SecurityInstalled) {
    EFI_STATUS Status = Bs()->UninstallProtocolInterface(D.DiskHandle, &gHddSecurityGuid, &D.Security->Proto);
    if (EFI_ERROR(Status)) return Status;
    D.SecurityInstalled = false;
  }
  while (!D.Parts.empty()) {
    Partition &P = D.Parts.back();
    if (P.Handle != nullptr) {
      EFI_STATUS Status = UninstallPartition(D, P, Agent);
      if (EFI_ERROR(Status)) return Status;
    }
    D.Parts.pop_back();
  }
  return D.DiskHandle == nullptr ? EFI_SUCCESS : UninstallDisk(D, Agent);
}

EFI_STATUS Install(Drive &D, EFI_HANDLE Agent) {
  EFI_STATUS Status = InstallDisk(D, Agent);
  if (EFI_ERROR(Status)) return Status;
  for (size_t I = 0; I < D.Parts.size(); I++) {
    Status = InstallPartition(D, D.Parts[I], I == 0 && D.Vol != nullptr, Agent);
    if (EFI_ERROR(Status)) {
      D.Parts.resize(I);
      Uninstall(D, Agent);
      return Status;
    }
  }
  // The drive-security driver comes last, onto the whole drive: whoever
  // listens for it finds the drive complete.
  if (D.Security) {
    Status = Bs()->InstallProtocolInterface(&D.DiskHandle, &gHddSecurityGuid, EFI_NATIVE_INTERFACE, &D.Security->Proto);
    if (EFI_ERROR(Status)) {
      Uninstall(D, Agent);
      return Status;
    }
    D.SecurityInstalled = true;
  }
  return EFI_SUCCESS;
}

void ApplyMediaPresent(Drive &D, bool Present) {
  std::vector<BlockDevice *> Devices = {D.Disk.get()};
  for (Partition &P : D.Parts) Devices.push_back(P.Device.get());
  for (BlockDevice *Dev : Devices) {
    if (Present) Dev->Media.MediaId++;
    Dev->Media.MediaPresent = Present ? TRUE : FALSE;
  }
}

// Listeners learn of a medium change by the reinstallation. The driver lets go
// of the disk's Block I/O meanwhile, as a partition driver is stopped and
// started again on a real firmware.
EFI_STATUS ReinstallBlockIo(Drive &D, EFI_HANDLE Agent) {
  VOID *Iface = nullptr;
  Bs()->CloseProtocol(D.DiskHandle, &gBlockIoGuid, Agent, D.DiskHandle);
  for (Partition &P : D.Parts) Bs()->CloseProtocol(D.DiskHandle, &gBlockIoGuid, Agent, P.Handle);
  EFI_STATUS Status = Bs()->ReinstallProtocolInterface(D.DiskHandle, &gBlockIoGuid, &D.Disk->BlockIo, &D.Disk->BlockIo);
  Bs()->OpenProtocol(D.DiskHandle, &gBlockIoGuid, &Iface, Agent, D.DiskHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  for (Partition &P : D.Parts) {
    Bs()->OpenProtocol(D.DiskHandle, &gBlockIoGuid, &Iface, Agent, P.Handle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    EFI_STATUS PartStatus =
        Bs()->ReinstallProtocolInterface(P.Handle, &gBlockIoGuid, &P.Device->BlockIo, &P.Device->BlockIo);
    if (!EFI_ERROR(Status)) Status = PartStatus;
  }
  return Status;
}

std::string PrimaryPathText(Drive &D) {
  return DevicePathToText(AsPath(D.Parts.empty() ? D.DiskPath : D.Parts.front().Path));
}

EFI_HANDLE Fail(const std::string &Why) {
  State().LastError = Why;
  return nullptr;
}

// Installs a built drive and keeps it; returns the handle the caller gets.
EFI_HANDLE Adopt(std::unique_ptr<Drive> D, EFI_HANDLE Agent, bool ReturnPartition) {
  D->Security = NewSecurityDevice(*D);
  ApplySecurityLock(*D);
  EFI_STATUS Status = Install(*D, Agent);
  if (Status == EFI_ALREADY_STARTED) return Fail("another device already has the path " + PrimaryPathText(*D));
  if (EFI_ERROR(Status)) {
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "0x%llX", (unsigned long long)Status);
    return Fail(std::string("installing the drive failed with status ") + Buf);
  }
  if (!D->Config.MediaPresent) ApplyMediaPresent(*D, false);
  TraceLine("drive", "add %s %s %s", DriveKindName(D->Config.Kind), PrimaryPathText(*D).c_str(), D->Source.c_str());
  EFI_HANDLE Result = ReturnPartition && !D->Parts.empty() ? D->Parts.front().Handle : D->DiskHandle;
  State().Drives.push_back(std::move(D));
  State().LastError.clear();
  return Result;
}

}  // namespace
}  // namespace storage

using namespace storage;

EFI_HANDLE AddFolderDrive(const DriveConfig &Config) {
  if (!HaveMachine()) return Fail("no machine");
  EFI_HANDLE Agent = Driver();
  if (Agent == nullptr) return Fail("the storage driver could not be installed");
  std::string Error;
  std::unique_ptr<Drive> D = BuildFolderDrive(Config, &Error);
  if (!D) return Fail(Error);
  return Adopt(std::move(D), Agent, true);
}

EFI_HANDLE AddImageDrive(const DriveConfig &Config) {
  if (!HaveMachine()) return Fail("no machine");
  EFI_HANDLE Agent = Driver();
  if (Agent == nullptr) return Fail("the storage driver could not be installed");
  std::string Error;
  std::unique_ptr<Drive> D = BuildImageDrive(Config, &Error);
  if (!D) return Fail(Error);
  return Adopt(std::move(D), Agent, false);
}

const std::string &LastDriveError() { return State().LastError; }

EFI_STATUS RemoveDrive(EFI_HANDLE Handle) {
  Drive *D = FindDrive(Handle);
  if (D == nullptr) return EFI_NOT_FOUND;
  std::string Text = PrimaryPathText(*D);
  EFI_STATUS Status = Uninstall(*D, CurrentStorageDriver());
  if (EFI_ERROR(Status)) return Status;
  TraceLine("drive", "remove %s %s", DriveKindName(D->Config.Kind), Text.c_str());
  auto &Drives = State().Drives;
  Drives.erase(std::find_if(Drives.begin(), Drives.end(), [&](const auto &P) { return P.get() == D; }));
  return EFI_SUCCESS;
}

EFI_STATUS SetDriveMediaPresent(EFI_HANDLE Handle, bool Present) {
  Drive *D = FindDrive(Handle);
  if (D == nullptr) return EFI_NOT_FOUND;
  if ((D->Disk->Media.MediaPresent != FALSE) == Present) return EFI_SUCCESS;
  ApplyMediaPresent(*D, Present);
  TraceLine("drive", "media %s %s", Present ? "present" : "absent", PrimaryPathText(*D).c_str());
  return ReinstallBlockIo(*D, CurrentStorageDriver());
}

EFI_STATUS SetDriveSecurity(EFI_HANDLE Handle, const AtaSecurityState &Security) {
  Drive *D = FindDrive(Handle);
  if (D == nullptr) return EFI_NOT_FOUND;
  D->Config.Security = Security;
  if (D->Info) RefreshIdentifyData(*D);
  ApplySecurityLock(*D);
  return EFI_SUCCESS;
}

bool GetDriveSecurity(EFI_HANDLE Handle, AtaSecurityState *Out) {
  Drive *D = FindDrive(Handle);
  if (D == nullptr || Out == nullptr) return false;
  *Out = D->Config.Security;
  return true;
}

bool GetDriveHandles(EFI_HANDLE Handle, DriveHandles *Out) {
  Drive *D = FindDrive(Handle);
  if (D == nullptr || Out == nullptr) return false;
  Out->Controller = D->Controller;
  Out->Disk = D->DiskHandle;
  Out->Partitions.clear();
  for (const Partition &P : D->Parts) Out->Partitions.push_back(P.Handle);
  return true;
}

std::vector<EFI_HANDLE> DriveDiskHandles() {
  std::vector<EFI_HANDLE> Out;
  if (CurrentStorageDriver() == nullptr) return Out;
  for (auto &D : State().Drives) Out.push_back(D->DiskHandle);
  return Out;
}

size_t DriveOpenFileCount(EFI_HANDLE Handle) {
  Drive *D = FindDrive(Handle);
  return D == nullptr || !D->Vol ? 0 : D->Vol->Files.size();
}

EFI_HANDLE StorageDriverHandle() { return CurrentStorageDriver(); }

}  // namespace host
