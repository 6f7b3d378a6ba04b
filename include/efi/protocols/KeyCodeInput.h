// The firmware's key-code keyboard protocol, installed on the console-in
// handle. It hands out one 20-byte record per key with the shift and toggle
// state; records that only report a state change carry KEY_CODE_STATE_ONLY in
// their toggle state and no key.
#pragma once
#include "SimpleTextInputEx.h"

#define KEY_CODE_INPUT_PROTOCOL_GUID \
  { 0x0ADFB62D, 0xFF74, 0x484C, { 0x89, 0x44, 0xF8, 0x5C, 0x4B, 0xEA, 0x87, 0xA8 } }

// Toggle-state bit of a record that reports a state only; with scan code and
// character 0 such a record counts as no key.
#define KEY_CODE_STATE_ONLY 0x40

struct KEY_CODE_RECORD {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;   // EFI_KEY_STATE KeyShiftState form
  UINT8 ToggleState;   // EFI_KEY_TOGGLE_STATE form
  UINT8 Reserved[11];  // zero in this firmware; callers copy but do not read it
};
static_assert(sizeof(KEY_CODE_RECORD) == 20, "key record is 20 bytes");
static_assert(__builtin_offsetof(KEY_CODE_RECORD, ShiftState) == 4, "key record layout");
static_assert(__builtin_offsetof(KEY_CODE_RECORD, ToggleState) == 8, "key record layout");

struct KEY_CODE_INPUT_PROTOCOL;
typedef EFI_STATUS(EFIAPI *KEY_CODE_RESET)(KEY_CODE_INPUT_PROTOCOL *This, BOOLEAN ExtendedVerification);
// EFI_NOT_READY when no record is waiting.
typedef EFI_STATUS(EFIAPI *KEY_CODE_READ)(KEY_CODE_INPUT_PROTOCOL *This, KEY_CODE_RECORD *Record);
typedef EFI_STATUS(EFIAPI *KEY_CODE_SET_STATE)(KEY_CODE_INPUT_PROTOCOL *This, EFI_KEY_TOGGLE_STATE *ToggleState);

struct KEY_CODE_INPUT_PROTOCOL {
  KEY_CODE_RESET Reset;    // 0x00
  KEY_CODE_READ ReadKey;   // 0x08
  EFI_EVENT WaitForKey;    // 0x10, signalled while a record is waiting
  KEY_CODE_SET_STATE SetState;  // 0x18
};
static_assert(__builtin_offsetof(KEY_CODE_INPUT_PROTOCOL, ReadKey) == 0x8, "key-code protocol layout");
