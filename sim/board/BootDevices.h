// The sample board's boot devices beside its SATA disk: a USB stick with an
// OS loader in a rear port, and the compatibility support module with the
// BBS table of the board's legacy boot devices.
#pragma once
#include <cstdint>

namespace sim {

// The stick's port and MBR disk signature, fixed so that a boot option saved
// in NVRAM names it in every run.
constexpr uint16_t kBoardUsbStickPort = 8;
constexpr uint32_t kBoardUsbStickSignature = 0x5842900A;
constexpr uint64_t kBoardUsbStickBytes = 4ULL << 30;

// Adds the board's USB stick (the OS loader as \EFI\BOOT\BOOTX64.EFI).
void AddBoardUsbStick();
// Installs the Legacy BIOS protocol with the board's BBS table: the SATA
// disk and the USB stick.
void InstallBoardLegacyBios();

}  // namespace sim
