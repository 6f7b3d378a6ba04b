// What the firmware-volume tests (the builder's, the host parser's and the
// UEFI loader's) share: the names their volumes, files and sections go by,
// and a file, a text and a GUID-led section body in one call.
#pragma once
#include <cstring>
#include <utility>

#include "FvBuilder.h"

namespace fvtest {

using fvtool::Bytes;

inline constexpr EFI_GUID kFvName = {0x2F3C18A5, 0xB5D5, 0x4A0B, {0x9C, 0x0A, 0x57, 0xCD, 0xBE, 0xF2, 0xE8, 0xB5}};
// The setup driver's file.
inline constexpr EFI_GUID kDriver = {0x065E4AC0, 0x0FD2, 0x4DD9, {0x93, 0x3F, 0xEE, 0xF8, 0x71, 0x4E, 0x41, 0x29}};
// A freeform section's subtype.
inline constexpr EFI_GUID kSub = {0xFE612B72, 0x203C, 0x47B1, {0x85, 0x60, 0xA6, 0x6D, 0x94, 0x6E, 0xB3, 0x71}};

// Files and section GUIDs of the test volumes.
inline constexpr EFI_GUID kLogo = {0x63819805, 0x67BB, 0x46EF, {0xAA, 0x8D, 0x15, 0x24, 0xA1, 0x9A, 0x01, 0xE4}};
inline constexpr EFI_GUID kRawFile = {0x7BB28B99, 0x61BB, 0x11D5, {0x9A, 0x5D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
inline constexpr EFI_GUID kShell = {0xC57AD6B7, 0x0515, 0x40A8, {0x9D, 0x21, 0x55, 0x16, 0x52, 0x85, 0x4E, 0x37}};
inline constexpr EFI_GUID kPad = {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
inline constexpr EFI_GUID kBlob = kSub;
inline constexpr EFI_GUID kGuided = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
inline constexpr EFI_GUID kNeedsTool = {0x22222222, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

inline Bytes Text(const char *T) { return Bytes(T, T + std::strlen(T)); }

// The GUID's bytes, then Rest.
inline Bytes WithGuid(const EFI_GUID &G, const Bytes &Rest) {
  Bytes Out(sizeof G);
  std::memcpy(Out.data(), &G, sizeof G);
  Out.insert(Out.end(), Rest.begin(), Rest.end());
  return Out;
}

inline fvtool::FileSpec File(const EFI_GUID &Name, EFI_FV_FILETYPE Type, Bytes Data, uint8_t Attributes = 0) {
  fvtool::FileSpec F;
  F.Name = Name;
  F.Type = Type;
  F.Data = std::move(Data);
  F.Attributes = Attributes;
  return F;
}

}  // namespace fvtest
