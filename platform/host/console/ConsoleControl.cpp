/*
 * Keeps one static protocol record, gControl, whose callbacks hand out and change a screen mode
 * and a password lock on the keyboard. Installing resets the record and publishes it on a fresh
 * handle of the current machine; uninstalling withdraws it and resets it again. The record can
 * outlive the machine it was installed in, so removal and the lock query first ask the handle
 * database whether the handle still carries it. Graphics mode depends on the display module having
 * a Graphics Output interface.
 */
#include "console/ConsoleControl.h"

#include <string>

#include "console/Display.h"
#include "core/Machine.h"
#include "core/Protocols.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

EFI_GUID gConsoleControlGuid = EFI_CONSOLE_CONTROL_PROTOCOL_GUID;

struct ConsoleControlState {
  bool Installed = false;
  EFI_HANDLE Handle = nullptr;
  EFI_CONSOLE_CONTROL_PROTOCOL Protocol{};
  EFI_CONSOLE_CONTROL_SCREEN_MODE ScreenMode = EfiConsoleControlScreenText;
  bool Locked = false;
  // Held in memory only, never traced; wiped when the lock is released.
  std::u16string Password;
};

ConsoleControlState gControl;

bool Ours(EFI_CONSOLE_CONTROL_PROTOCOL *This) { return gControl.Installed && This == &gControl.Protocol; }

// The volatile writes keep the compiler from dropping the zeroing as dead stores. They must come
// before clear(), after which size() is 0 and the loop would touch nothing.
void WipePassword() {
  volatile char16_t *P = gControl.Password.data();
  for (size_t I = 0; I < gControl.Password.size(); I++) P[I] = 0;
  gControl.Password.clear();
}

EFI_STATUS EFIAPI ControlGetMode(EFI_CONSOLE_CONTROL_PROTOCOL *This, EFI_CONSOLE_CONTROL_SCREEN_MODE *Mode,
                                 BOOLEAN *GopUgaExists, BOOLEAN *StdInLockedOut) {
  // Mode is required; the other two outputs are optional and are skipped when null.
  if (!Ours(This) || Mode == nullptr) return EFI_INVALID_PARAMETER;
  *Mode = gControl.ScreenMode;
  if (GopUgaExists != nullptr) *GopUgaExists = DisplayGop() != nullptr ? TRUE : FALSE;
  if (StdInLockedOut != nullptr) *StdInLockedOut = gControl.Locked ? TRUE : FALSE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ControlSetMode(EFI_CONSOLE_CONTROL_PROTOCOL *This, EFI_CONSOLE_CONTROL_SCREEN_MODE Mode) {
  // The unsigned cast turns a negative mode into a huge one, so a single comparison rejects both
  // ends of the range.
  if (!Ours(This) || static_cast<unsigned>(Mode) >= EfiConsoleControlScreenMaxValue) return EFI_INVALID_PARAMETER;
  // Graphics needs a graphics device behind the console.
  if (Mode == EfiConsoleControlScreenGraphics && DisplayGop() == nullptr) return EFI_UNSUPPORTED;
  if (Mode != gControl.ScreenMode)
    TraceLine("console", "screen mode %s", Mode == EfiConsoleControlScreenText ? "text" : "graphics");
  gControl.ScreenMode = Mode;
  return EFI_SUCCESS;
}

// One entry point both locks and unlocks. With "abc", the first call stores the password and
// locks; "xyz" then gets EFI_ACCESS_DENIED and the lock stays; a second "abc" wipes the password
// and unlocks.
EFI_STATUS EFIAPI ControlLockStdIn(EFI_CONSOLE_CONTROL_PROTOCOL *This, CHAR16 *Password) {
  if (!Ours(This) || Password == nullptr) return EFI_INVALID_PARAMETER;
  if (!gControl.Locked) {
    gControl.Password = Password;
    gControl.Locked = true;
    TraceLine("console", "input locked");
    return EFI_SUCCESS;
  }
  if (gControl.Password != std::u16string_view(Password)) {
    TraceLine("console", "input unlock refused");
    return EFI_ACCESS_DENIED;
  }
  WipePassword();
  gControl.Locked = false;
  TraceLine("console", "input unlocked");
  return EFI_SUCCESS;
}

void ForgetControl() {
  WipePassword();
  gControl.Installed = false;
  gControl.Handle = nullptr;
  gControl.Locked = false;
  gControl.ScreenMode = EfiConsoleControlScreenText;
}

// Comparing the interface pointer matters because a later machine may reuse the handle's address
// for something else.
bool InstalledInCurrentMachine() {
  if (!gControl.Installed || !HaveMachine()) return false;
  if (!IsValidHandle(gControl.Handle)) return false;
  VOID *Interface = nullptr;
  EFI_STATUS Status = Current().BootServices()->HandleProtocol(gControl.Handle, &gConsoleControlGuid, &Interface);
  return !EFI_ERROR(Status) && Interface == &gControl.Protocol;
}

}  // namespace

EFI_HANDLE InstallConsoleControl() {
  // If the live instance cannot be withdrawn, nothing is reset and it goes on working.
  if (InstalledInCurrentMachine() && EFI_ERROR(UninstallConsoleControl())) return nullptr;
  ForgetControl();
  RegisterGuidName(gConsoleControlGuid, "ConsoleControl");
  gControl.Protocol = {ControlGetMode, ControlSetMode, ControlLockStdIn};
  // Set before publishing, because Ours refuses calls while this is false.
  gControl.Installed = true;
  EFI_HANDLE Handle = nullptr;
  EFI_STATUS Status =
      Current().BootServices()->InstallMultipleProtocolInterfaces(&Handle, &gConsoleControlGuid, &gControl.Protocol,
                                                                  nullptr);
  if (EFI_ERROR(Status)) {
    ForgetControl();
    return nullptr;
  }
  gControl.Handle = Handle;
  return Handle;
}

EFI_STATUS UninstallConsoleControl() {
  if (!gControl.Installed) return EFI_NOT_FOUND;
  if (InstalledInCurrentMachine()) {
    EFI_STATUS Status = Current().BootServices()->UninstallMultipleProtocolInterfaces(
        gControl.Handle, &gConsoleControlGuid, &gControl.Protocol, nullptr);
    // On failure the state is kept, so the protocol still published goes on answering.
    if (EFI_ERROR(Status)) return Status;
  }
  ForgetControl();
  return EFI_SUCCESS;
}

EFI_HANDLE ConsoleControlHandle() { return gControl.Installed ? gControl.Handle : nullptr; }

EFI_CONSOLE_CONTROL_PROTOCOL *ConsoleControlProtocol() { return gControl.Installed ? &gControl.Protocol : nullptr; }

// A lock of an ended machine does not hold the next one's keyboard.
bool StdInLocked() { return gControl.Locked && InstalledInCurrentMachine(); }

EFI_CONSOLE_CONTROL_SCREEN_MODE ConsoleScreenMode() { return gControl.ScreenMode; }

}  // namespace host
