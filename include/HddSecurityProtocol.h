// The drive-security driver's protocol, one instance per drive with the ATA
// or NVMe security feature. It belongs to that driver: the setup driver calls
// only the members declared here, in this slot order.
#pragma once
#include "efi/Base.h"

#define HDD_SECURITY_PROTOCOL_GUID                                                 \
  {                                                                                \
    0xAD77AE29, 0x4C20, 0x4FDD, { 0x85, 0x04, 0x81, 0x76, 0x61, 0x9B, 0x67, 0x6A } \
  }

// Installed with a NULL interface on each drive handle once the setup driver
// has dealt with it (asked for its password when it was locked, connected it).
#define HDD_SECURITY_HANDLED_GUID                                                  \
  {                                                                                \
    0x1FD29BE6, 0x70D0, 0x42A4, { 0xA6, 0xE7, 0xE5, 0xD1, 0x0E, 0x6A, 0xC3, 0x76 } \
  }
// Installed (or reinstalled) with a NULL interface after every round of drive
// arrivals, for the drivers that wait for the unlocked drives.
#define HDD_SECURITY_ROUND_DONE_GUID                                               \
  {                                                                                \
    0x6DE538E4, 0xE391, 0x4881, { 0x80, 0x6C, 0xC8, 0xF9, 0x66, 0xFB, 0xEE, 0x35 } \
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

// The passwords the protocol takes: 32 bytes, zero-padded.
#define HDD_PASSWORD_SIZE 32

// Bits of the extended flags.
#define HDD_SECURITY_FLAG_MASTER_UNLOCKS 0x00010000U  // the master password can unlock the drive
#define HDD_SECURITY_FLAG_USER_PASSWORD 0x00020000U   // a user password is set

// The bus the drive sits on.
#define HDD_SECURITY_BUS_IDE 0
#define HDD_SECURITY_BUS_AHCI 1  // the drive's handle also has Disk Info
#define HDD_SECURITY_BUS_NVME 2

// The characters of the ATA model field.
#define HDD_MODEL_NUMBER_SIZE 40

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
  UINT8 BusType;                             // HDD_SECURITY_BUS_*
  // Set by the setup driver: the addresses of its drive count and drive list.
  VOID *DeviceCountAddress;
  VOID *DeviceListAddress;
  // The drive's ATA model field in reading order, padded with spaces.
  CHAR8 ModelNumber[HDD_MODEL_NUMBER_SIZE];
};
