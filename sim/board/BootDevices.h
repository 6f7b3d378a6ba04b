// The sample board's boot devices beside its SATA disk: a USB stick with an
// OS loader in a rear port, and the compatibility support module with the
// BBS table of the board's legacy boot devices.
#pragma once
#include <cstddef>
#include <cstdint>

#include "storage/Storage.h"

namespace sim {

// The stick's port and MBR disk signature, fixed so that a boot option saved
// in NVRAM names it in every run.
constexpr uint16_t kBoardUsbStickPort = 8;
constexpr uint32_t kBoardUsbStickSignature = 0x5842900A;
constexpr uint64_t kBoardUsbStickBytes = 4ULL << 30;
// What the stick's USB device descriptor and serial-number string say.
constexpr uint16_t kBoardUsbStickVendor = 0x3A1F;
constexpr uint16_t kBoardUsbStickProduct = 0x0B24;
constexpr const char16_t *kBoardUsbStickSerial = u"KVT0001A2B3C";

// The --usb drives take the USB ports 1 to 255 in turn, passing over the
// stick's: the first seven keep ports 1 to 7 (the paths boot options saved in
// NVRAM name), the eighth gets 9.
constexpr size_t kMaxUsbDrives = 254;
constexpr uint16_t UsbDrivePort(size_t Index) {
  return (uint16_t)(Index + 1 < kBoardUsbStickPort ? Index + 1 : Index + 2);
}
static_assert(UsbDrivePort(kMaxUsbDrives - 1) == 255);

// The BBS table of the board's compatibility support module: two hard
// disks and two USB devices, the first of each the board's own SATA disk and
// USB stick (their EFI handles kept in the entries).
constexpr uint16_t kBoardBbsSataDisk = 0, kBoardBbsUsbStick = 1, kBoardBbsSecondDisk = 2, kBoardBbsCardReader = 3;
// The chipset registers that tell whether the M.2 slot holds a SATA drive:
// bit 0 set, so the CPU's SATA controller's channels keep their ports.
constexpr uint8_t kBoardM2State = 0x01;
// The board status byte of the platform's register-read protocol.
constexpr uint8_t kBoardStatusByte = 0x82;
// The storage controllers' vendor and device ids and class codes.
constexpr uint32_t kBoardSataControllerId = 0x79011022, kBoardUsbControllerId = 0x149C1022;

// Adds the board's USB stick (the OS loader as \EFI\BOOT\BOOTX64.EFI), with
// USB I/O on its disk handle; its handles.
host::DriveHandles AddBoardUsbStick();
// Installs the Legacy BIOS protocol with the board's BBS table.
void InstallBoardLegacyBios(EFI_HANDLE SataDisk, EFI_HANDLE StickDisk);
// The storage controllers' PCI functions (configuration space and PCI I/O on
// the controllers' handles), the chipset's M.2 registers and the platform's
// register-read protocol.
void InstallBoardPciFunctions(const host::DriveHandles &Sata, const host::DriveHandles &Stick);

}  // namespace sim
