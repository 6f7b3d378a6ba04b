#include "board/BootDevices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/SampleBoard.h"
#include "PlatformRegisterProtocol.h"
#include "core/Hardware.h"
#include "core/Images.h"
#include "core/LegacyBios.h"
#include "core/Machine.h"
#include "core/PciIo.h"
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

host::DriveHandles AddBoardUsbStick() {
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
  return Handles;
}

namespace {

host::LegacyDevice BbsDevice(uint16_t Type, const char *Description, uint8_t PciDevice, EFI_HANDLE Handle,
                             uint8_t DriveNumber) {
  host::LegacyDevice D;
  D.DeviceType = Type;
  D.Description = Description;
  D.Device = PciDevice;
  D.Handle = Handle;
  D.DriveNumber = DriveNumber;
  return D;
}

}  // namespace

void InstallBoardLegacyBios(EFI_HANDLE SataDisk, EFI_HANDLE StickDisk) {
  // In the order of the kBoardBbs... indices.
  if (host::InstallLegacyBios({BbsDevice(BBS_HARDDISK, "KVT SATA SSD 64GB", 0x11, SataDisk, 0x80),
                               BbsDevice(BBS_USB, "KVT USB Stick 4GB", 0x14, StickDisk, 0x81),
                               BbsDevice(BBS_HARDDISK, "KVT SATA HDD 1TB", 0x11, nullptr, 0x82),
                               BbsDevice(BBS_USB, "KVT USB Card Reader", 0x14, nullptr, 0x83)}) == nullptr)
    throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the board's Legacy BIOS did not install"};
}

namespace {

// A function's configuration space: vendor and device id, class code.
std::vector<uint8_t> PciSpace(uint32_t Id, uint8_t BaseClass, uint8_t SubClass, uint8_t Interface) {
  std::vector<uint8_t> Space(4096, 0);
  for (int I = 0; I < 4; I++) Space[(size_t)I] = (uint8_t)(Id >> (8 * I));
  Space[0x09] = Interface;
  Space[0x0A] = SubClass;
  Space[0x0B] = BaseClass;
  return Space;
}

EFI_STATUS EFIAPI ReadPlatformRegister(PLATFORM_REGISTER_PROTOCOL *, UINTN Register, UINT8 *Value) {
  if (Value == nullptr) return EFI_INVALID_PARAMETER;
  *Value = Register == PLATFORM_STATUS_REGISTER ? kBoardStatusByte : 0;
  return EFI_SUCCESS;
}

PLATFORM_REGISTER_PROTOCOL gPlatformRegisters = {nullptr, ReadPlatformRegister};

}  // namespace

void InstallBoardPciFunctions(const host::DriveHandles &Sata, const host::DriveHandles &Stick) {
  host::SetPciConfig(0, 0x11, 0, PciSpace(kBoardSataControllerId, 0x01, 0x06, 0x01));
  host::SetPciConfig(0, 0x14, 0, PciSpace(kBoardUsbControllerId, 0x0C, 0x03, 0x30));
  if (EFI_ERROR(host::InstallPciIo(Sata.Controller, 0, 0x11, 0)) ||
      EFI_ERROR(host::InstallPciIo(Stick.Controller, 0, 0x14, 0)))
    throw host::BootEnded{host::BootEnded::Error, EfiResetCold, "the board's storage controllers have no PCI I/O"};
  // The chipset's M.2 state registers read one byte each.
  host::SetMmioHandler(
      0xFED81600, 0x200,
      [](uint64_t Address, int) -> uint32_t {
        return Address == 0xFED81676 || Address == 0xFED8161A || Address == 0xFED8173E || Address == 0xFED816D2
                   ? kBoardM2State
                   : 0;
      },
      [](uint64_t, int, uint32_t) {});
  EFI_HANDLE Handle = nullptr;
  EFI_GUID Guid = PLATFORM_REGISTER_PROTOCOL_GUID;
  host::Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gPlatformRegisters);
}

}  // namespace sim
