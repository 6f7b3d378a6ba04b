#include "board/BootDevices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/SampleBoard.h"
#include "core/Images.h"
#include "core/LegacyBios.h"
#include "core/Machine.h"
#include "storage/Storage.h"
#include "storage/UsbIoDevice.h"

namespace sim {
namespace {

// The stick's files, in a folder made once per process.
const std::string &UsbStickFolder() {
  static const std::string Folder = MakeOsLoaderFolder("usb");
  return Folder;
}

}  // namespace

void AddBoardUsbStick() {
  host::DriveConfig Usb;
  Usb.Kind = host::DriveKind::UsbStick;
  Usb.Folder = UsbStickFolder();
  Usb.Port = kBoardUsbStickPort;
  Usb.CapacityBytes = kBoardUsbStickBytes;
  Usb.Label = "KVT USB";
  Usb.Model = "KVT USB Stick 4GB";
  Usb.MbrSignature = kBoardUsbStickSignature;
  EFI_HANDLE Partition = Usb.Folder.empty() ? nullptr : host::AddFolderDrive(Usb);
  if (Partition == nullptr)
    throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the board's USB stick: " + host::LastDriveError()};
  host::DriveHandles Handles;
  if (!host::GetDriveHandles(Partition, &Handles) ||
      host::InstallUsbIo(Handles.Disk, host::UsbStickDevice(kBoardUsbStickVendor, kBoardUsbStickProduct,
                                                            kBoardUsbStickSerial, u"KVT", u"USB Stick 4GB")) !=
          EFI_SUCCESS)
    throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the board's USB stick: no USB I/O"};
}

void InstallBoardLegacyBios() {
  host::LegacyDevice Disk;
  Disk.DeviceType = BBS_HARDDISK;
  Disk.Description = "KVT SATA SSD 64GB";
  Disk.Device = 0x11;
  host::LegacyDevice Stick;
  Stick.DeviceType = BBS_USB;
  Stick.Description = "KVT USB Stick 4GB";
  Stick.Device = 0x14;
  if (host::InstallLegacyBios({Disk, Stick}) == nullptr)
    throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the board's Legacy BIOS did not install"};
}

}  // namespace sim
