// The platform's register-read protocol: its second member reads one byte
// of the platform's register space (the board status byte at 0x83B0). Its
// other members are the platform's own.
#pragma once
#include "efi/Base.h"

#define PLATFORM_REGISTER_PROTOCOL_GUID \
  { 0x9851740C, 0x22E0, 0x440D, { 0x90, 0x90, 0xEF, 0x2D, 0x71, 0xC2, 0x51, 0xC9 } }

// The board status byte: its low nibble the platform kind, bit 7 a flag.
#define PLATFORM_STATUS_REGISTER 0x83B0

struct PLATFORM_REGISTER_PROTOCOL;
typedef EFI_STATUS(EFIAPI *PLATFORM_REGISTER_READ8)(PLATFORM_REGISTER_PROTOCOL *This, UINTN Register, UINT8 *Value);

struct PLATFORM_REGISTER_PROTOCOL {
  VOID *Reserved0;
  PLATFORM_REGISTER_READ8 Read8;
};
static_assert(__builtin_offsetof(PLATFORM_REGISTER_PROTOCOL, Read8) == 8, "register-read protocol layout");
