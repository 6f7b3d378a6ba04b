// A simulated POST-screen override: installs the protocol on a new handle and
// records every call it is given with its arguments, answering with the
// statuses and choices the test configured.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/PostOverride.h"

namespace host {

struct PostOverrideConfig {
  // Status of every box and progress member, of the initialise and of the
  // share-data member (ShareDataStatus for all items unless an item is named).
  EFI_STATUS BoxStatus = EFI_SUCCESS;
  EFI_STATUS InitialiseStatus = EFI_SUCCESS;
  EFI_STATUS ShareDataStatus = EFI_SUCCESS;
  int64_t FailShareItem = -1;  // this item answers ShareItemFailure
  EFI_STATUS ShareItemFailure = EFI_DEVICE_ERROR;
  // What the boxes write to their out arguments when given.
  uint8_t Choice = 1;
  uint16_t Selected = 0;
  uint32_t AccessLevel = 2;  // the password check's answer
};

struct PostOverrideCall {
  std::string Member;  // "MessageBox", "ShareData", ...
  std::vector<uint64_t> Args;  // every argument in order, pointers as addresses
  std::u16string Text;         // the first text argument, when there is one
};

// Installs the override; replaces one installed before. nullptr on failure.
EFI_HANDLE InstallPostOverride(const PostOverrideConfig &Config = PostOverrideConfig());
EFI_STATUS UninstallPostOverride();
POST_OVERRIDE_PROTOCOL *PostOverrideInterface();

const std::vector<PostOverrideCall> &PostOverrideCalls();
void ClearPostOverrideCalls();
// The calls of one member, in order.
std::vector<PostOverrideCall> PostOverrideCallsOf(const std::string &Member);

}  // namespace host
