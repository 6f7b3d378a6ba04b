// The setup driver's POST key query protocol: whether a POST hot key was
// pressed, the end of the POST key-poll timer, and the freeze lock of the
// drives before the boot. Installed at driver start; other drivers call by
// slot.
#pragma once
#include "efi/Base.h"

#define POST_KEY_QUERY_PROTOCOL_GUID \
  { 0x42544F90, 0xB0C2, 0x42F2, { 0x88, 0x4D, 0x27, 0x69, 0xAE, 0x65, 0x99, 0xC5 } }

// One poll, then the requests: EFI_SUCCESS when setup or a boot flow was
// asked for, else EFI_NOT_READY.
typedef EFI_STATUS(EFIAPI *POST_QUERY_HOT_KEYS)(UINT8 *SetupRequested, UINT32 *BootFlow);
typedef VOID(EFIAPI *POST_CLOSE_KEY_TIMER)(VOID);
typedef VOID(EFIAPI *POST_FREEZE_LOCK_DRIVES)(VOID);

struct POST_KEY_QUERY_PROTOCOL {
  POST_QUERY_HOT_KEYS QueryPostHotKeys;
  POST_CLOSE_KEY_TIMER ClosePostKeyTimer;
  POST_FREEZE_LOCK_DRIVES FreezeLockAllDrives;
};
