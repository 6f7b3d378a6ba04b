// The platform's one-shot boot protocol: while the one-shot boot flow runs,
// every launch hands the boot to its first member, whose status is the
// launch's result. Its other members are the platform's own.
#pragma once
#include "efi/Base.h"

#define ONE_SHOT_BOOT_PROTOCOL_GUID                                                \
  {                                                                                \
    0x30CB7768, 0xECDE, 0x445A, { 0xBA, 0xAC, 0x66, 0x54, 0x45, 0x09, 0x55, 0x22 } \
  }

typedef EFI_STATUS(EFIAPI *ONE_SHOT_BOOT)(VOID);

struct ONE_SHOT_BOOT_PROTOCOL {
  ONE_SHOT_BOOT Boot;
};
