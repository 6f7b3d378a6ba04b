// Console Control of the older firmware framework: text or graphics screen
// mode, and the keyboard lock that a firmware flash holds while it writes.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/ConsoleControl.h"

namespace host {

// Installs the protocol on a new handle (text mode, unlocked). Returns the
// handle, or nullptr when the installation failed. An earlier instance is
// forgotten first.
EFI_HANDLE InstallConsoleControl();
EFI_STATUS UninstallConsoleControl();
EFI_HANDLE ConsoleControlHandle();
EFI_CONSOLE_CONTROL_PROTOCOL *ConsoleControlProtocol();

// True while LockStdIn holds the keyboard: the keyboard devices then report no keys.
bool StdInLocked();
// The screen mode last set.
EFI_CONSOLE_CONTROL_SCREEN_MODE ConsoleScreenMode();

}  // namespace host
