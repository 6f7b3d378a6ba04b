// The board's platform records and protocols that the setup driver's board
// hooks read and call (include/BoardPlatform.h): none is there unless a
// scenario installs it. Each call of the driver into one of them leaves a
// trace line of kind "board".
//
//   reset-request          the record of a reset another driver asked for
//   setup platform         SetupEntry; DirectBootEnabled and the direct-boot record
//   key poll               Poll (traced the first time, counted always)
//   EFI boot               BeforeEfiBoot and AfterEfiBoot
//   legacy region          Copy into a 128 KiB stand-in of E0000-FFFFF
//   SATA bus               a device list and ExecuteCommand
//   boot-time policy       a 70-byte record
//   TPM information        a 28-byte record
//   firmware hash          SHA-256 of the blocks given
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BoardPlatform.h"
#include "efi/Efi.h"

namespace host {

EFI_HANDLE InstallResetRequest(uint8_t Requested, uint8_t ResetType);
// The record as the driver left it; nullptr when none is installed.
const RESET_REQUEST_RECORD *ResetRequestRecord();

struct DirectBootConfig {
  uint8_t Enabled = 0;      // the record's flag
  bool Allowed = false;     // what DirectBootEnabled answers
  std::u16string Directory;  // written into the record; cut at 100 characters, unterminated then
};
EFI_HANDLE InstallBoardSetupPlatform(const DirectBootConfig &Config = DirectBootConfig());
unsigned SetupEntryCalls();

EFI_HANDLE InstallBoardKeyPoll();
unsigned BoardKeyPollCalls();

EFI_HANDLE InstallBoardEfiBoot();

// Copy places each block at the next 16-byte boundary of the region and
// names the host address of the copy; the RSDP's record gets its size too.
EFI_HANDLE InstallLegacyRegion();
const std::vector<uint8_t> &LegacyRegionBytes();
// The region's offset of the host address Address; -1 outside it.
int64_t LegacyRegionOffset(uint64_t Address);

struct SataDeviceConfig {
  uint16_t Port = 0;                // 0xFFFF: the link names no device
  uint8_t Capabilities = 0x40;      // bit 6: the feature set is there
  uint16_t Features = 0x0002;       // bit 1 set and bit 2 clear: switch it off
};
// Devices in list order; a Loop makes the last link point back at the first
// device instead of at the list head (a broken list).
EFI_HANDLE InstallSataBus(const std::vector<SataDeviceConfig> &Devices, bool Loop = false);
// The commands sent: the device's port and the 49-byte block.
struct SataCommand {
  uint16_t Port;
  std::array<uint8_t, ATA_COMMAND_BLOCK_SIZE> Block;
};
const std::vector<SataCommand> &SataCommands();

EFI_HANDLE InstallBootTimePolicy(uint8_t Enabled, uint8_t AskPassword);
EFI_HANDLE InstallTpmInfo(const std::array<uint8_t, TPM_INFO_RECORD_SIZE> &Record);
// Each digest is traced with the bytes it covered.
EFI_HANDLE InstallFirmwareHash();
unsigned FirmwareHashCalls();

}  // namespace host
