// A board maker's driver that reaches setup data through the setup driver's
// setup-variable protocol once setup has loaded it, as the board's other
// drivers do: it changes a byte of the cached Setup (saved with setup),
// writes SIBoardItemControl through the protocol, and tries the password
// variable, which the protocol refuses. Each step leaves a "board" trace
// line "setup-data driver: ...".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace sim {

// The Setup byte the driver sets in the cache, and its value.
constexpr uint64_t kSetupDataDriverOffset = 0x2C;
constexpr uint8_t kSetupDataDriverValue = 0x5A;
// The SIBoardItemControl byte it writes through the protocol, and its value.
constexpr uint64_t kBoardItemOffset = 20;
constexpr uint8_t kBoardItemValue = 0xA5;

struct SetupDataDriverRun {
  bool Notified = false;
  EFI_STATUS FindSetup = EFI_NOT_STARTED;
  EFI_STATUS WriteBoardItems = EFI_NOT_STARTED;
  EFI_STATUS FindPassword = EFI_NOT_STARTED;
  EFI_STATUS WritePassword = EFI_NOT_STARTED;
  bool PasswordRead = false;  // ReadSetupVariable handed the password variable out
};

// Registers for the protocol's arrival in the current machine; Run receives
// what the driver saw and did and must outlive the boot.
EFI_STATUS InstallSetupDataDriver(SetupDataDriverRun *Run);

}  // namespace sim
