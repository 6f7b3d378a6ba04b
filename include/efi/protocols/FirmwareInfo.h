// The firmware vendor's firmware-information protocol: records of the
// firmware's build by number. Record 18 is the version text M.mm.bbbb.yyyy
// (major, minor, build and year digits, one separator between each).
#pragma once
#include "../Base.h"

#define FIRMWARE_INFO_PROTOCOL_GUID \
  { 0x17843A87, 0x5EC9, 0x4AD4, { 0xBE, 0x5E, 0xE9, 0xEE, 0xEA, 0x70, 0x65, 0x25 } }

#define FIRMWARE_INFO_RECORD_VERSION 18
// The characters of the version record that are read.
#define FIRMWARE_INFO_VERSION_LENGTH 14

// The text of record RecordId and its size in bytes; the text belongs to
// the protocol.
typedef EFI_STATUS(EFIAPI *FIRMWARE_INFO_GET_RECORD)(UINT32 RecordId, CONST CHAR8 **Text, UINTN *Size);

struct FIRMWARE_INFO_PROTOCOL {
  VOID *Reserved[3];  // members this driver does not call
  FIRMWARE_INFO_GET_RECORD GetRecord;
};
