// The firmware's status-code protocol: every report goes to the trace as a
// "status" line; string data (ASCII or UTF-16) is written as text, so the
// driver's debug log reads in the trace as it would on a serial console.
#pragma once
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

struct StatusCodeRecord {
  UINT32 Type;
  UINT32 Value;
  UINT32 Instance;
  std::string Text;  // the string data, empty when there is none
};

// Installs the protocol on a new handle; a firmware without it is tested by not calling this.
EFI_HANDLE InstallStatusCodeProtocol();
// Every report since the machine started.
const std::vector<StatusCodeRecord> &StatusCodes();

}  // namespace host
