// The simulated compatibility support module: a Legacy BIOS protocol with a
// BBS table of the board's legacy boot devices.
//
// LegacyBoot boots the device with the best BBS priority (the lowest value
// below BBS_DO_NOT_BOOT_FROM); when the caller set no priority, the first
// device of the boot option's BBS type. A device that boots ends the run like
// an OS loader (BootEnded::Booted, text "legacy <type> <description>"), after
// the trace line "legacy boot <type> <description> priority=N". Nothing to
// boot gives "legacy boot: no device" and EFI_NOT_FOUND; a device marked not
// bootable gives "legacy boot <...> failed" and EFI_DEVICE_ERROR.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/LegacyBios.h"

namespace host {

struct LegacyDevice {
  uint16_t DeviceType = BBS_HARDDISK;
  std::string Description;  // ASCII, reached through the entry's real-mode pointer
  uint16_t BootPriority = BBS_UNPRIORITIZED_ENTRY;
  bool Bootable = true;
  uint8_t Bus = 0, Device = 0, Function = 0;
  EFI_HANDLE Handle = nullptr;  // the device's EFI handle, kept in the entry as the firmware keeps it
  uint8_t DriveNumber = 0;      // the BIOS drive number assigned to it
};

// Installs the protocol on a new handle of the current machine with one BBS
// entry per device, in order. Returns the handle, or null.
EFI_HANDLE InstallLegacyBios(const std::vector<LegacyDevice> &Devices);
// The protocol and its live table (what callers wrote into it); null or
// empty when it is not installed in the current machine.
EFI_LEGACY_BIOS_PROTOCOL *LegacyBiosProtocol();
std::vector<BBS_TABLE> LegacyBbsTable();
// The LegacyBoot calls so far: the BBS type of the option passed (0 when none).
const std::vector<uint16_t> &LegacyBootCalls();

}  // namespace host
