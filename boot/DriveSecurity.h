// Drive security: what the boot side does with the drives that carry the
// drive-security protocol. Only the freeze lock so far.
#pragma once
#include "efi/Efi.h"

struct DriveSecurityState {
  // Set by the first freeze lock that a drive accepted, never cleared: from
  // then on no drive can be unlocked or have its password changed.
  UINT8 DrivesFrozen;
};
extern DriveSecurityState gDriveSecurity;
// A new machine, tests.
VOID EFIAPI ResetDriveSecurityState(VOID);

// Freeze-locks every drive with the drive-security protocol, once: after one
// drive accepted, later calls do nothing.
VOID EFIAPI FreezeLockAllDrives(VOID);
