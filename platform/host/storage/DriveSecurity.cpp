// The simulated drives' security feature set behind the drive-security protocol.
#include "storage/DriveSecurity.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>

#include "core/Strings.h"
#include "core/Trace.h"
#include "storage/DriveLayout.h"

namespace host::storage {
namespace {

// NewSecurityDevice lowers a larger configured count to this; a smaller one is kept.
constexpr uint8_t kAttemptsPerPowerCycle = 5;

// Maps the protocol pointer that firmware code passes back to its device. The map is not destroyed
// at exit, so a SecurityDevice torn down late can still remove itself.
std::map<const HDD_SECURITY_PROTOCOL *, SecurityDevice *> &Instances() {
  static auto *M = new std::map<const HDD_SECURITY_PROTOCOL *, SecurityDevice *>;
  return *M;
}

// Looks the pointer up without reading through it, so a null, foreign or already destroyed
// instance gives nullptr, which the protocol functions answer with EFI_INVALID_PARAMETER.
SecurityDevice *FromThis(HDD_SECURITY_PROTOCOL *This) {
  auto It = Instances().find(This);
  return It == Instances().end() ? nullptr : It->second;
}

using Password = std::array<uint8_t, HDD_PASSWORD_SIZE>;

Password Padded(const std::string &Text) {
  Password P{};
  // Longer text is cut at HDD_PASSWORD_SIZE; shorter text keeps the zeros behind it, so both sides
  // of a comparison have the same length.
  std::memcpy(P.data(), Text.data(), std::min(Text.size(), P.size()));
  return P;
}

Password FromBuffer(const UINT8 *Buffer) {
  Password P{};
  // Reads the full HDD_PASSWORD_SIZE bytes, so the caller's buffer must be that large even for a
  // short password.
  std::memcpy(P.data(), Buffer, P.size());
  return P;
}

std::string Stored(const UINT8 *Buffer) {
  size_t Length = 0;
  while (Length < HDD_PASSWORD_SIZE && Buffer[Length] != 0) Length++;
  // The length is passed explicitly because a password that fills the buffer has no terminating
  // zero.
  return std::string((const char *)Buffer, Length);
}

void Trace(Drive &D, const char *Command, const std::string &Result) {
  TraceLine("drive", "security %s %s %s %s", Command, DriveKindName(D.Config.Kind),
            DevicePathToText(AsPath(D.DiskPath)).c_str(), Result.c_str());
}

// Calls any value but master "user"; the commands reject values above HDD_PASSWORD_MASTER before
// they use it.
const char *Kind(UINT16 Control) { return Control == HDD_PASSWORD_MASTER ? "master" : "user"; }

// The refusals every password command shares, in the drive's order.
const char *Refusal(const AtaSecurityState &S, bool NeedsUnlocked) {
  // Frozen is tested first, so a drive both frozen and locked reports "frozen". A null result lets
  // the command go on.
  if (S.Frozen) return "refused (frozen)";
  if (NeedsUnlocked && S.Locked) return "refused (locked)";
  return nullptr;
}

// The drive learns of a changed state: identify data, and reads refused or
// allowed again.
void Changed(Drive &D) {
  RefreshIdentifyData(D);
  ApplySecurityLock(D);
}

// Checks Given against the password Control names. A wrong one uses an
// attempt; the last one leaves the count expired.
EFI_STATUS CheckPassword(Drive &D, UINT16 Control, const UINT8 *Given, const char *Command) {
  AtaSecurityState &S = D.Config.Security;
  std::string What = std::string(Command) + " " + Kind(Control);
  // Comes before the comparison, so once the count has expired even the right password fails.
  if (S.CountExpired) {
    Trace(D, What.c_str(), "expired");
    return EFI_DEVICE_ERROR;
  }
  // With the maximum capability the master password is turned down even when it is right, and the
  // try costs an attempt.
  bool MasterUnlocks = Control == HDD_PASSWORD_MASTER && !S.MasterMaximum;
  const std::string &Expected = Control == HDD_PASSWORD_MASTER ? S.MasterPassword : S.UserPassword;
  bool Usable = Control == HDD_PASSWORD_USER || MasterUnlocks;
  // A password that was not set matches nothing. Success leaves AttemptsLeft as it is, so earlier
  // wrong tries still count.
  if (Usable && !Expected.empty() && FromBuffer(Given) == Padded(Expected)) return EFI_SUCCESS;
  // Starting at 5, wrong passwords leave 4, 3, 2, 1 and 0. The fifth also sets CountExpired, and a
  // sixth is answered "expired". The test for zero keeps the unsigned counter from wrapping to
  // 255.
  if (S.AttemptsLeft > 0) S.AttemptsLeft--;
  if (S.AttemptsLeft == 0) S.CountExpired = true;
  Changed(D);
  Trace(D, What.c_str(), "denied (" + std::to_string(S.AttemptsLeft) + " attempts left)");
  return EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI ReturnStatus(HDD_SECURITY_PROTOCOL *This, UINT16 *Status) {
  SecurityDevice *Dev = FromThis(This);
  if (Dev == nullptr || Status == nullptr) return EFI_INVALID_PARAMETER;
  // Reads the live state with no refusal check, so the status is available on a locked, frozen or
  // expired drive too.
  const AtaSecurityState &S = Dev->Owner->Config.Security;
  UINT16 W = S.Supported ? HDD_SECURITY_SUPPORTED : 0;
  if (S.Enabled) W |= HDD_SECURITY_ENABLED;
  if (S.Locked) W |= HDD_SECURITY_LOCKED;
  if (S.Frozen) W |= HDD_SECURITY_FROZEN;
  if (S.CountExpired) W |= HDD_SECURITY_COUNT_EXPIRED;
  *Status = W;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetPassword(HDD_SECURITY_PROTOCOL *This, UINT16 Control, UINT8 *Buffer, UINT16 Revision) {
  SecurityDevice *Dev = FromThis(This);
  if (Dev == nullptr || Buffer == nullptr || Control > HDD_PASSWORD_MASTER) return EFI_INVALID_PARAMETER;
  Drive &D = *Dev->Owner;
  AtaSecurityState &S = D.Config.Security;
  std::string What = std::string("set ") + Kind(Control);
  // Setting needs an unlocked and unfrozen drive but not the old password, which is simply
  // replaced.
  if (const char *Why = Refusal(S, true)) {
    Trace(D, What.c_str(), Why);
    return EFI_DEVICE_ERROR;
  }
  if (Control == HDD_PASSWORD_USER) {
    S.UserPassword = Stored(Buffer);
    // Setting the user password turns security on but does not lock the drive now. A master
    // password alone leaves Enabled unchanged.
    S.Enabled = true;
  } else {
    S.MasterPassword = Stored(Buffer);
    // Revisions 0 and 0xFFFF keep the current identifier; any other value, such as 0x0010,
    // replaces it.
    if (Revision != 0 && Revision != 0xFFFF) S.MasterPasswordId = Revision;
  }
  Changed(D);
  Trace(D, What.c_str(), "ok");
  return EFI_SUCCESS;
}

// Unlock and disable: refused while frozen (disable also while locked) or
// without a password, else the password checked and, when right, Done.
EFI_STATUS PasswordCommand(HDD_SECURITY_PROTOCOL *This, UINT16 Control, UINT8 *Buffer, const char *Command,
                           bool NeedsUnlocked, void (*Done)(AtaSecurityState &)) {
  SecurityDevice *Dev = FromThis(This);
  if (Dev == nullptr || Buffer == nullptr || Control > HDD_PASSWORD_MASTER) return EFI_INVALID_PARAMETER;
  Drive &D = *Dev->Owner;
  AtaSecurityState &S = D.Config.Security;
  std::string What = std::string(Command) + " " + Kind(Control);
  // These refusals come before the password is looked at, so a refused command uses no attempt.
  const char *Why = Refusal(S, NeedsUnlocked);
  if (Why == nullptr && !S.Enabled) Why = "refused (no password)";
  if (Why != nullptr) {
    Trace(D, What.c_str(), Why);
    return EFI_DEVICE_ERROR;
  }
  EFI_STATUS Status = CheckPassword(D, Control, Buffer, Command);
  if (EFI_ERROR(Status)) return Status;
  // Done runs after a successful check and before Changed, which passes the new state on to the
  // identify data and the block devices. It is a plain function pointer, so the lambdas given for
  // it cannot capture anything.
  Done(S);
  Changed(D);
  Trace(D, What.c_str(), "ok");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Unlock(HDD_SECURITY_PROTOCOL *This, UINT16 Control, UINT8 *Buffer) {
  // Enabled stays set. On a drive that is already unlocked the password is still checked, and a
  // wrong one costs an attempt.
  return PasswordCommand(This, Control, Buffer, "unlock", false, [](AtaSecurityState &S) { S.Locked = false; });
}

EFI_STATUS EFIAPI DisablePassword(HDD_SECURITY_PROTOCOL *This, UINT16 Control, UINT8 *Buffer) {
  // Clears the user password and leaves the master password and its identifier in place.
  return PasswordCommand(This, Control, Buffer, "disable", true, [](AtaSecurityState &S) {
    S.Enabled = false;
    S.UserPassword.clear();
  });
}

EFI_STATUS EFIAPI FreezeLock(HDD_SECURITY_PROTOCOL *This) {
  SecurityDevice *Dev = FromThis(This);
  if (Dev == nullptr) return EFI_INVALID_PARAMETER;
  Drive &D = *Dev->Owner;
  AtaSecurityState &S = D.Config.Security;
  // Frozen itself is not tested, so freezing a frozen drive succeeds again.
  if (S.Locked) {
    Trace(D, "freeze", "refused (locked)");
    return EFI_DEVICE_ERROR;
  }
  S.Frozen = true;
  Changed(D);
  Trace(D, "freeze", "ok");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReturnExtendedFlags(HDD_SECURITY_PROTOCOL *This, UINT32 *Flags) {
  SecurityDevice *Dev = FromThis(This);
  if (Dev == nullptr || Flags == nullptr) return EFI_INVALID_PARAMETER;
  const AtaSecurityState &S = Dev->Owner->Config.Security;
  UINT32 F = 0;
  // Reported when the capability is high and a master password is set, the same conditions under
  // which CheckPassword can accept it.
  if (!S.MasterMaximum && !S.MasterPassword.empty()) F |= HDD_SECURITY_FLAG_MASTER_UNLOCKS;
  if (S.Enabled) F |= HDD_SECURITY_FLAG_USER_PASSWORD;
  *Flags = F;
  return EFI_SUCCESS;
}

}  // namespace

// The map is keyed by the address of Proto, so a registered device must stay where it is. Erasing
// one that was not registered does nothing.
SecurityDevice::~SecurityDevice() { Instances().erase(&Proto); }

std::unique_ptr<SecurityDevice> NewSecurityDevice(Drive &D) {
  bool Ata = D.Config.Kind == DriveKind::SataDisk || D.Config.Kind == DriveKind::NvmeDisk;
  if (!Ata || !D.Config.Security.Supported) return nullptr;
  auto Dev = std::make_unique<SecurityDevice>();
  // A plain pointer: the Drive must outlive this device and must not be moved.
  Dev->Owner = &D;
  HDD_SECURITY_PROTOCOL &P = Dev->Proto;
  P.ReturnSecurityStatus = ReturnStatus;
  P.SetPassword = SetPassword;
  P.Unlock = Unlock;
  P.DisablePassword = DisablePassword;
  P.FreezeLock = FreezeLock;
  P.ReturnExtendedFlags = ReturnExtendedFlags;
  P.BusType = D.Config.Kind == DriveKind::NvmeDisk ? HDD_SECURITY_BUS_NVME : HDD_SECURITY_BUS_AHCI;
  // The field is filled with spaces and a long model is cut to fit, so it carries no terminating
  // zero.
  std::memset(P.ModelNumber, ' ', sizeof P.ModelNumber);
  std::memcpy(P.ModelNumber, D.Config.Model.data(), std::min(D.Config.Model.size(), sizeof P.ModelNumber));
  AtaSecurityState &S = D.Config.Security;
  if (S.AttemptsLeft > kAttemptsPerPowerCycle) S.AttemptsLeft = kAttemptsPerPowerCycle;
  Instances()[&P] = Dev.get();
  return Dev;
}

void ApplySecurityLock(Drive &D) {
  // Computed afresh from the state, so calling this again does no harm. A drive without the
  // feature counts as unlocked whatever its Locked flag says.
  bool Locked = D.Config.Security.Supported && D.Config.Security.Locked;
  if (D.Disk) D.Disk->Locked = Locked;
  // Each device has its own flag, so a partition left out here would stay readable on a locked
  // drive. Call this after Parts and Vol are filled.
  for (Partition &P : D.Parts)
    if (P.Device) P.Device->Locked = Locked;
  if (D.Vol) D.Vol->Locked = Locked;
}

}  // namespace host::storage
