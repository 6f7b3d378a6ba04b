/*
 * Turns binary device paths into UTF-16 strings in boot services pool memory. ConvertNode wraps
 * its node in a temporary path and hands it to ConvertPath, so both share one check, one trace
 * line and one allocation. InstallDevicePathToTextProtocol publishes the pair in a static record
 * on a new handle.
 */
#include "core/DevicePathToTextProtocol.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"
#include "efi/protocols/DevicePathToText.h"

namespace host {
namespace {

EFI_DEVICE_PATH_TO_TEXT_PROTOCOL gProtocol;

// The text as a pool string of the current machine, or null.
CHAR16 *PoolText(const std::string &Text) {
  std::u16string Wide = Utf8ToUtf16(Text);
  VOID *Buffer = nullptr;
  // The + 1 copies the terminator too: a text of 3 characters takes (3 + 1) * 2 = 8 bytes.
  size_t Bytes = (Wide.size() + 1) * sizeof(CHAR16);
  if (EFI_ERROR(Current().BootServices()->AllocatePool(EfiBootServicesData, Bytes, &Buffer))) return nullptr;
  std::memcpy(Buffer, Wide.c_str(), Bytes);
  return static_cast<CHAR16 *>(Buffer);
}

CHAR16 *EFIAPI ConvertPath(const EFI_DEVICE_PATH_PROTOCOL *Path, BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts) {
  (void)DisplayOnly;
  (void)AllowShortcuts;
  if (Path == nullptr || DevicePathSize(Path) == 0) {
    TraceLine("devpath-text", "refused: invalid device path");
    return nullptr;
  }
  std::string Text = DevicePathToText(Path);
  TraceLine("devpath-text", "%s", Text.c_str());
  return PoolText(Text);
}

CHAR16 *EFIAPI ConvertNode(const EFI_DEVICE_PATH_PROTOCOL *Node, BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts) {
  if (Node == nullptr) return nullptr;
  size_t Length = DevicePathNodeLength(Node);
  // The length comes from the node itself, so one below its own 4-byte header is refused before it
  // sizes the copy.
  if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return nullptr;
  // The node alone, as a path of one node.
  std::vector<uint8_t> Path(Length + sizeof(EFI_DEVICE_PATH_PROTOCOL));
  std::memcpy(Path.data(), Node, Length);
  // The last two bytes are the length 4, low byte first.
  const uint8_t End[4] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};
  std::memcpy(Path.data() + Length, End, sizeof End);
  return ConvertPath(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Path.data()), DisplayOnly, AllowShortcuts);
}

}  // namespace

EFI_HANDLE InstallDevicePathToTextProtocol() {
  // Both functions have the same signature, so swapping them would still compile; the protocol's
  // node converter comes first.
  gProtocol = {ConvertNode, ConvertPath};
  EFI_GUID Guid = EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID;
  RegisterGuidName(Guid, "DevicePathToText");
  EFI_HANDLE Handle = nullptr;
  if (EFI_ERROR(Current().BootServices()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gProtocol)))
    return nullptr;
  return Handle;
}

}  // namespace host
