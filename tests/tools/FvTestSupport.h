// What the firmware-volume tests (the builder's and the host parser's)
// share: the names their volumes and files go by, and a file in one call.
#pragma once
#include <utility>

#include "FvBuilder.h"

namespace fvtest {

using fvtool::Bytes;

inline constexpr EFI_GUID kFvName = {0x2F3C18A5, 0xB5D5, 0x4A0B, {0x9C, 0x0A, 0x57, 0xCD, 0xBE, 0xF2, 0xE8, 0xB5}};
// The setup driver's file.
inline constexpr EFI_GUID kDriver = {0x065E4AC0, 0x0FD2, 0x4DD9, {0x93, 0x3F, 0xEE, 0xF8, 0x71, 0x4E, 0x41, 0x29}};
// A freeform section's subtype.
inline constexpr EFI_GUID kSub = {0xFE612B72, 0x203C, 0x47B1, {0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71}};

inline fvtool::FileSpec File(const EFI_GUID &Name, EFI_FV_FILETYPE Type, Bytes Data, uint8_t Attributes = 0) {
  fvtool::FileSpec F;
  F.Name = Name;
  F.Type = Type;
  F.Data = std::move(Data);
  F.Attributes = Attributes;
  return F;
}

}  // namespace fvtest
