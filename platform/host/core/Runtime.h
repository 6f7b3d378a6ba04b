// The runtime services' state for tests and the simulator: the real-time
// clock, the last reset request and the capsules handed to the firmware.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

// What ResetSystem was asked for (the last request of this boot).
struct ResetRecord {
  bool Requested = false;
  EFI_RESET_TYPE Type = EfiResetCold;
  EFI_STATUS Status = EFI_SUCCESS;
  std::vector<uint8_t> Data;  // ResetData as passed
  std::u16string Text;        // the string at the start of ResetData, if any
  bool HasPlatformGuid = false;
  EFI_GUID PlatformGuid{};    // follows the string for EfiResetPlatformSpecific
  uint64_t When100ns = 0;
};
const ResetRecord &LastReset();

// One capsule accepted by UpdateCapsule, with a copy of its bytes (header included).
struct CapsuleRecord {
  EFI_GUID Guid{};
  uint32_t HeaderSize = 0;
  uint32_t Flags = 0;
  uint32_t ImageSize = 0;
  std::vector<uint8_t> Image;
  EFI_PHYSICAL_ADDRESS ScatterGatherList = 0;
  uint64_t When100ns = 0;
};
const std::vector<CapsuleRecord> &Capsules();

#define CAPSULE_FLAGS_PERSIST_ACROSS_RESET 0x00010000U
#define CAPSULE_FLAGS_POPULATE_SYSTEM_TABLE 0x00020000U
#define CAPSULE_FLAGS_INITIATE_RESET 0x00040000U

// The largest capsule the platform takes (QueryCapsuleCapabilities reports it).
constexpr uint64_t kMaxCapsuleBytes = 64ULL << 20;

// What GetTime returns now; the simulator hands it to the next boot's RtcStart
// so a time set in setup survives a reset.
EFI_TIME RtcNow();

// True when every field of Time is in its valid range (year 1900..9999, a day
// that exists in its month, time zone -1440..1440 or unspecified).
bool IsValidEfiTime(const EFI_TIME &Time);

}  // namespace host
