// The stored form of the legacy (BBS) device order, LegacyDevOrder: group
// records one after the other, each a 32-bit BBS device type, a 16-bit length
// (2 + 2 per device entry) and the device entries, whose low byte indexes the
// BBS table and whose high byte 0xFF marks a disabled device. The variable
// comes from NVRAM: every walk checks each record against the variable's size.
#pragma once
#include "efi/Base.h"

// The type and length in front of a group's entries.
#define LEGACY_GROUP_HEAD 6
// An entry at or above this value is disabled.
#define LEGACY_ENTRY_DISABLED_FIRST 0x100
#define LEGACY_ENTRY_DISABLED 0xFF00

// The bytes of the group record at At of an order of Size bytes (4 + its
// length), or 0 when the record does not lie whole inside the order: a length
// of 0, one not below the order's size, or one that runs past its end ends
// every walk. A length of 1 holds no entry.
inline UINT64 LegacyGroupRecordSize(const UINT8 *Order, UINT64 Size, UINT64 At) {
  if (Order == NULL || At > Size || Size - At < LEGACY_GROUP_HEAD) return 0;
  UINT16 Length = (UINT16)(Order[At + 4] | (Order[At + 5] << 8));
  // Not past the end is also below the order's size.
  if (Length == 0 || Length > Size - At - 4) return 0;
  return (UINT64)Length + 4;
}

// The number of device entries of a sound group record of RecordSize bytes.
inline UINT64 LegacyGroupEntryCount(UINT64 RecordSize) {
  return RecordSize >= LEGACY_GROUP_HEAD ? (RecordSize - LEGACY_GROUP_HEAD) / 2 : 0;
}
