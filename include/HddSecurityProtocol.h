// The drive-security driver's protocol, one instance per drive with the ATA
// or NVMe security feature. It belongs to that driver: the setup driver calls
// only the members declared here, in this slot order.
#pragma once
#include "efi/Base.h"

#define HDD_SECURITY_PROTOCOL_GUID                                                 \
  {                                                                                \
    0xAD77AE29, 0x4C20, 0x4FDD, { 0x85, 0x04, 0x81, 0x76, 0x61, 0x9B, 0x67, 0x6A } \
  }

// Bits of the status word.
#define HDD_SECURITY_SUPPORTED 0x0001
#define HDD_SECURITY_ENABLED 0x0002
#define HDD_SECURITY_LOCKED 0x0004
#define HDD_SECURITY_FROZEN 0x0008
#define HDD_SECURITY_COUNT_EXPIRED 0x0010

// Password kinds of Control.
#define HDD_PASSWORD_USER 0
#define HDD_PASSWORD_MASTER 1

struct HDD_SECURITY_PROTOCOL;
typedef EFI_STATUS(EFIAPI *HDD_SECURITY_STATUS)(HDD_SECURITY_PROTOCOL *This, UINT16 *Status);
typedef EFI_STATUS(EFIAPI *HDD_SECURITY_SET_PASSWORD)(HDD_SECURITY_PROTOCOL *This, UINT16 Control, UINT8 *Buffer,
                                                      UINT16 Revision);
typedef EFI_STATUS(EFIAPI *HDD_SECURITY_PASSWORD)(HDD_SECURITY_PROTOCOL *This, UINT16 Control, UINT8 *Buffer);
// After a freeze lock the drive refuses every security command until its
// next power cycle.
typedef EFI_STATUS(EFIAPI *HDD_SECURITY_FREEZE_LOCK)(HDD_SECURITY_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *HDD_SECURITY_FLAGS)(HDD_SECURITY_PROTOCOL *This, UINT32 *Flags);

struct HDD_SECURITY_PROTOCOL {
  HDD_SECURITY_STATUS ReturnSecurityStatus;  // slot 0
  HDD_SECURITY_SET_PASSWORD SetPassword;     // slot 1
  HDD_SECURITY_PASSWORD Unlock;              // slot 2
  HDD_SECURITY_PASSWORD DisablePassword;     // slot 3
  HDD_SECURITY_FREEZE_LOCK FreezeLock;       // slot 4
  VOID *DriverSlot5;
  HDD_SECURITY_FLAGS ReturnExtendedFlags;    // slot 6
};
