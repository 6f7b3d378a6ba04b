// Drive security: the drives with the ATA (or NVMe) security feature that the
// firmware's drive-security driver exposes, their passwords asked for at POST
// while they are locked, their state reported to the setup pages (engine
// variable 6 and IDESecDev), their passwords set and cleared from setup, and
// the freeze lock before the first boot.
//
// Drive passwords are sent in upper case (the letters a to z), so they
// compare without regard to case. A password is never kept once the drive
// is unlocked: only a password just verified in setup is held, for the
// change that follows it, and it is wiped by that change and before boot.
#pragma once
#include "HddSecurityProtocol.h"
#include "SetupTypes.h"
#include "efi/Efi.h"

// Variable 6 (HddSecurityConfig) and IDESecDev share one layout of 16-bit
// fields; offset 0 is IDESecDev's drive count, not written by the status.
#define HDD_CONFIG_SUPPORTED 2
#define HDD_CONFIG_ENABLED 4
#define HDD_CONFIG_LOCKED 6
#define HDD_CONFIG_FROZEN 8
#define HDD_CONFIG_USER_PASSWORD 10   // extended flag bit 17
#define HDD_CONFIG_MASTER_UNLOCKS 12  // extended flag bit 16
#define HDD_CONFIG_SHOW_MASTER 14
#define HDD_CONFIG_BOARD_MASTER 16
#define HDD_CONFIG_SIZE 18
#define IDE_SECURITY_DEVICE_SIZE 146
// Byte of SIBoardItemControl that lets offset 16 follow the master flag.
#define BOARD_ITEM_MASTER_BYTE 21
#define BOARD_ITEM_CONTROL_SIZE 35

// The question id of the user password's control on the drive page.
#define HDD_USER_PASSWORD_QUESTION 18

// A drive password as this system sends it: 32 characters and a terminator.
#define HDD_RECORD_PASSWORD_SIZE (HDD_PASSWORD_SIZE + 1)

// The system's strings of drive security.
#define STR_HDD_PASSWORD_UNSUPPORTED 155
#define STR_HDD_LOCKED 157
#define STR_HDD 158
#define STR_ENTER_USER_PASSWORD 159
#define STR_ENTER_MASTER_PASSWORD 160
#define STR_HDD_POWER_CYCLE 161
#define STR_HDD_MASTER_PROMPT 162

// The error code of a drive that stays locked.
#define STATUS_HDD_LOCKED 0x03051004U

// Attempts at POST: user passwords, then the master password up to the total.
#define HDD_USER_ATTEMPTS 3
#define HDD_TOTAL_ATTEMPTS 5

// Display names are cut to this many characters.
#define HDD_DISPLAY_NAME_CHARS 59

struct HDD_SECURITY_DEVICE {
  HDD_SECURITY_PROTOCOL *Protocol;
  EFI_HII_HANDLE HiiHandle;  // the system's own strings
  UINT16 ModelNameId;
  UINT16 DisplayNameId;
  UINT8 Locked;          // locked when listed, not unlocked since
  UINT8 MasterUnlocked;  // unlocked with the master password
  UINT8 Prompted;        // the POST unlock prompt ran for it
  // A password just verified in setup, for the change that follows; zeros
  // otherwise.
  UINT8 Password[HDD_RECORD_PASSWORD_SIZE];
  EFI_HANDLE Controller;  // the drive's handle
};

struct DriveSecurityState {
  HDD_SECURITY_DEVICE *Devices;  // described drives first
  UINT16 DeviceCount;
  EFI_HANDLE *Handles;  // the handle list of the last enumeration
  UINTN HandleCount;
  UINT16 DriveSecurityIndex;  // the drive the setup page shows
  // Set by the first freeze lock that a drive accepted, never cleared: from
  // then on no drive can be unlocked or have its password changed.
  UINT8 DrivesFrozen;
  EFI_EVENT ArrivalEvent;
  VOID *ArrivalRegistration;
  BOOLEAN FirstArrival;  // the next arrival lists every drive handle
};
extern DriveSecurityState gDriveSecurity;
// A new machine: what the state held belonged to one that is gone.
VOID EFIAPI ForgetDriveSecurityState(VOID);
// Wipes and frees the list, closes the arrival notification (unload, tests).
VOID EFIAPI FreeDriveSecurityState(VOID);

// The handler of the POST password hook: the notification on the arrival of
// drive-security protocols, signalled once for those already there. 0.
UINT8 EFIAPI RegisterHddSecurityNotify(VOID);
VOID EFIAPI OnHddSecurityArrival(EFI_EVENT Event, VOID *Context);

// Lists the drives (a drive seen before keeps its record); the count.
UINT16 EFIAPI EnumerateSecurityDevices(VOID);
// The record of drive Index, enumerating first when there is no list; NULL
// past the count.
HDD_SECURITY_DEVICE *EFIAPI GetSecurityDevice(UINT16 Index);
// A new string of the system's package in each of its languages; 0 on failure.
UINT16 EFIAPI AddDriveString(const CHAR16 *Text);

// The POST unlock prompt of one drive, and of every drive still locked.
VOID EFIAPI PromptHddUnlockAtPost(UINT16 NameId, HDD_SECURITY_DEVICE *Device);
VOID EFIAPI UnlockLockedDrivesAtPost(VOID);

// Sends Text (upper case, at most 32 characters) to unlock the drive with its
// user (User) or master password. EFI_SUCCESS, or EFI_ACCESS_DENIED when the
// drive refuses; EFI_INVALID_PARAMETER without a text or a drive. Keep holds
// the password in the record for a following change.
EFI_STATUS EFIAPI UnlockDrive(const CHAR16 *Text, HDD_SECURITY_DEVICE *Device, BOOLEAN User, BOOLEAN Keep);

// Sets the drive's user or master password to Text, or disables it for an
// empty Text with the password just verified (none verified: nothing is
// sent). Refused for a locked drive and, with a message, for a drive without
// a record. TRUE when the drive took it.
BOOLEAN EFIAPI SetDrivePassword(UINT16 Index, const CHAR16 *Text, BOOLEAN User);

// Fills the fields of the drive-security layout that fit in Size bytes of
// Config with drive Index's state; DriveSecurityIndex := Index.
VOID EFIAPI GetHddSecurityStatus(VOID *Config, UINTN Size, UINT16 Index);
// Engine variable 6 refreshed for the drive the page shows.
VOID EFIAPI RefreshHddSecurityPage(VOID);
// IDESecDev refreshed for drive Index; the drive's display-name id, 0 without one.
UINT16 EFIAPI RefreshIdeSecDevEntry(UINT16 Index);

// The drive-password controls' hooks. VerifyHddPassword: with a Text, the
// drive must accept it (EFI_SUCCESS; EFI_UNSUPPORTED when it refuses); a text
// is checked whatever Check says. Without a Text, EFI_SUCCESS only when the
// drive has no password, so that a current password is always asked for.
// EFI_NOT_FOUND without variable 6; EFI_UNSUPPORTED for a master password
// the drive does not take or a text for a drive without a password.
EFI_STATUS EFIAPI VerifyHddPassword(const CONTROL_INFO *Control, const CHAR16 *Text, UINTN Check);
// Sets or clears the password of the drive the page shows. EFI_SUCCESS when
// the drive took it; EFI_DEVICE_ERROR when it did not; EFI_UNSUPPORTED for a
// control of another variable.
EFI_STATUS EFIAPI SetHddPassword(const CONTROL_INFO *Control, const CHAR16 *Text);

// Freeze-locks every drive with the drive-security protocol, once: after one
// drive accepted, later calls do nothing. Every held password is wiped.
VOID EFIAPI FreezeLockAllDrives(VOID);
