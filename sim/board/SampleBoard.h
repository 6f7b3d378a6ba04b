// The built-in sample board: its firmware volume (with the setup driver's
// file), its NVRAM defaults, its devices and drives, and the simulated
// drivers of the board maker.
#pragma once
#include <string>
#include <vector>

#include "Options.h"
#include "core/BoardSensors.h"
#include "SetupGuids.h"
#include "efi/Efi.h"

namespace sim {

// File name GUID of the setup driver's firmware file in the board's volume.
constexpr EFI_GUID kSetupDriverFileGuid = SETUP_DRIVER_FILE_GUID;
// Name GUID of the board's firmware volume.
constexpr EFI_GUID kBoardFvGuid = BOARD_FV_NAME_GUID;
// The simulated image name the driver's PE32 section carries.
constexpr const char *kSetupDriverImageName = "x900setup";
// The simulated operating system loader on the board's SATA disk.
constexpr const char *kOsLoaderImageName = "os-loader";

// The board's NVRAM file as shipped (the contents a fresh board starts with).
const std::string &BoardNvramText();
// A new folder (x900sim-PREFIX-XXXXXX in the temporary folder) holding the
// board's OS loader as \EFI\BOOT\BOOTX64.EFI, removed when the process
// ends; empty when it cannot be made.
std::string MakeOsLoaderFolder(const std::string &Prefix);
// The board's firmware volume image.
const std::vector<unsigned char> &BoardFirmwareVolume();

// The board's processor and memory record and its sensors' readings.
host::BoardSensorConfig SampleBoardSensors();

// Installs the platform of one boot before the setup driver loads: firmware
// services, the firmware volume, the board maker's drivers; DriverEntry is the
// setup driver's image entry (of this boot's copy of the driver). Returns the
// firmware volume's handle.
EFI_HANDLE InstallBoardPlatform(const Options &O, EFI_IMAGE_ENTRY_POINT DriverEntry);

// Loads and starts the setup driver from the board's firmware volume, as the
// firmware's dispatcher does. Returns StartImage's (or LoadImage's) status.
EFI_STATUS DispatchSetupDriver(EFI_HANDLE FvHandle);

// The display of the board, in the mode --resolution asks for.
// Connects the consoles and drives, as the platform does before it calls the
// setup driver's end-of-POST service.
void ConnectBoardDevices(const Options &O);

}  // namespace sim
