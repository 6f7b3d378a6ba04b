// The drive-security protocol of the simulated SATA and NVMe drives, as the
// firmware's drive-security driver puts it on each drive that has the ATA
// security feature set, behaving as the drive itself does:
//
// - a drive with a user password comes up locked; a locked drive refuses
//   every read and write (Block I/O, Disk I/O and the file system answer
//   EFI_DEVICE_ERROR) until it is unlocked with its user password, or with
//   its master password when the master capability is high;
// - each wrong password counts down the drive's attempts (5 per power
//   cycle); when none are left the drive reports "count expired" and refuses
//   every unlock and disable until it is powered off;
// - setting a password needs an unlocked drive; disabling one needs the
//   unlocked drive and the password;
// - after a freeze lock every security command but the freeze lock itself
//   is refused until the next power cycle; a locked drive refuses the freeze.
//
// A refused command answers EFI_DEVICE_ERROR, as an aborted ATA command does.
// The identify data of Disk Info follow every change. Passwords are compared
// as 32 zero-padded bytes and never leave the drive.
//
// Trace: "drive security <command> <kind> <device path text> <result>", where
// the result is "ok", "denied (N attempts left)", "expired" or "refused
// (<state>)"; a password never shows.
#pragma once
#include <memory>

#include "HddSecurityProtocol.h"

namespace host::storage {

struct Drive;

struct SecurityDevice {
  HDD_SECURITY_PROTOCOL Proto{};
  Drive *Owner = nullptr;
  ~SecurityDevice();
};

// The protocol instance of a SATA or NVMe drive whose security feature is
// supported; null for other drives.
std::unique_ptr<SecurityDevice> NewSecurityDevice(Drive &D);

// Makes the drive's block devices and file system follow its locked state.
void ApplySecurityLock(Drive &D);

}  // namespace host::storage
