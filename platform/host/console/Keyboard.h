// The simulated keyboard: Simple Text Input, Simple Text Input Ex and the
// firmware's key-code protocol on one console-in handle, all three reading
// the one key queue of InputQueue.h (a key read through one is gone for the
// others).
//
// Polling makes time pass: every read that finds no key advances the virtual
// clock by KeyboardConfig::EmptyReadDelay100ns (1 ms), so a loop that polls
// the keyboard sees its timers fire and scripted keys arrive. A loop that
// polls for a virtual minute while no key can ever arrive (no window, nothing
// on the clock's agenda) ends the boot: BootEnded{Halted}.
//
// While Console Control has standard input locked, no key is delivered: keys
// that arrive are dropped, reads report EFI_NOT_READY and the key events stay
// unsignalled.
#pragma once
#include <cstdint>
#include <string>

#include "console/InputQueue.h"
#include "efi/Efi.h"
#include "efi/protocols/KeyCodeInput.h"
#include "efi/protocols/SimpleTextInputEx.h"

namespace host {

struct KeyboardConfig {
  // Install the key-code protocol too (x900sim --no-keycode-protocol clears it).
  bool KeyCodeProtocol = true;
  // Lock keys on at power-on (EFI_NUM_LOCK_ACTIVE, EFI_CAPS_LOCK_ACTIVE, EFI_SCROLL_LOCK_ACTIVE).
  uint8_t InitialLocks = 0;
  // Virtual time a read of an empty queue takes.
  uint64_t EmptyReadDelay100ns = 10000;
};

// Installs the keyboard on a new handle and makes it the system table's
// console input (ConIn, ConsoleInHandle, table CRCs). The arrival
// notifications of the three protocols run after the system table is set.
// Returns the handle, or nullptr when the installation failed or a keyboard is
// already installed in this machine.
EFI_HANDLE InstallKeyboard(const KeyboardConfig &Config = KeyboardConfig());

// The installed keyboard's handle and interfaces; null when none is installed
// in the current machine (the key-code one also without that protocol).
EFI_HANDLE KeyboardHandle();
EFI_SIMPLE_TEXT_INPUT_PROTOCOL *KeyboardTextIn();
EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *KeyboardTextInEx();
KEY_CODE_INPUT_PROTOCOL *KeyboardKeyCode();

// Pushes one key, now or at a virtual time (see InputQueue.h for the meaning
// of a zero shift or toggle state).
void PushKey(uint16_t ScanCode, char16_t UnicodeChar, uint32_t ShiftState = 0, uint8_t ToggleState = 0,
             uint64_t At100ns = kInputNow);

// Pushes a state-only record that sets the lock keys (EFI_*_LOCK_ACTIVE bits)
// when it arrives, as pressing Caps Lock does.
void PushKeyState(uint8_t Locks, uint64_t At100ns = kInputNow);

// Pushes the characters of UTF-8 text as keys without modifiers, Gap100ns
// apart from At100ns on ("\n" and "\r" as Enter, "\t" as Tab, "\b" as
// Backspace). False, with nothing pushed, when the text is not valid UTF-8 or
// holds a character outside the Basic Multilingual Plane.
bool PushText(const std::string &Utf8, uint64_t At100ns = kInputNow, uint64_t Gap100ns = 0);

// The key for one UTF-16 character as PushText makes it.
KeyInput KeyForChar(char16_t Char);

// The keyboard's lock keys now (EFI_*_LOCK_ACTIVE bits); 0 without a keyboard.
uint8_t KeyboardLocks();

// Registered key notifications (RegisterKeyNotify) of the installed keyboard.
size_t KeyNotifyCount();

}  // namespace host
