// What the firmware-volume tests (the builder's, the host parser's and the
// UEFI loader's) share: the names their volumes, files and sections go by,
// and a file, a text and a GUID-led section body in one call.
#pragma once
#include <cstring>
#include <utility>

#include "FvBuilder.h"
#include "SetupGuids.h"
#include "SetupTypes.h"

namespace fvtest {

using fvtool::Bytes;

inline constexpr EFI_GUID kFvName = BOARD_FV_NAME_GUID;
// The setup driver's file.
inline constexpr EFI_GUID kDriver = SETUP_DRIVER_FILE_GUID;
// A freeform section's subtype.
inline constexpr EFI_GUID kSub = SETUP_DATA_BLOB_SECTION_GUID;

// Files and section GUIDs of the test volumes.
inline constexpr EFI_GUID kLogo = TEXT_POST_LOGO_FILE_GUID;
inline constexpr EFI_GUID kRawFile = {0x7BB28B99, 0x61BB, 0x11D5, {0x9A, 0x5D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
inline constexpr EFI_GUID kShell = BUILT_IN_SHELL_FILE_GUID;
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
