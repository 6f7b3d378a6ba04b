// EDID Active protocol: the EDID of the display that is in use (discovered or overridden).
#pragma once
#include "../Base.h"

#define EFI_EDID_ACTIVE_PROTOCOL_GUID \
  { 0xBD8C1056, 0x9F36, 0x44EC, { 0x92, 0xA8, 0xA6, 0x33, 0x7F, 0x81, 0x79, 0x86 } }

struct EFI_EDID_ACTIVE_PROTOCOL {
  UINT32 SizeOfEdid;
  UINT8 *Edid;
};
