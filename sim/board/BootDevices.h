// The sample board's boot devices beside its SATA disk: a USB stick with an
// OS loader in a rear port, and the compatibility support module with the
// BBS table of the board's legacy boot devices.
#pragma once
#include <cstddef>
#include <cstdint>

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

// Adds the board's USB stick (the OS loader as \EFI\BOOT\BOOTX64.EFI), with
// USB I/O on its disk handle.
void AddBoardUsbStick();
// Installs the Legacy BIOS protocol with the board's BBS table: the SATA
// disk and the USB stick.
void InstallBoardLegacyBios();

}  // namespace sim
