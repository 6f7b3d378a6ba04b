// The input of the simulated machine: keys, pointer moves, buttons and wheel
// steps from a test, a script or the simulator's window.
//
// Input is pushed either now or for a virtual time; timed input waits on the
// virtual clock (a host callback) and arrives exactly then, whatever the
// firmware is doing, so a WaitForEvent on a key event wakes at that time.
// Arrived input waits in two first-in first-out queues: one for keys, which
// the three keyboard protocols share (a key read through one is gone for the
// others), and one for the pointer, which both pointer protocols share. The
// queues belong to the current machine; a new machine starts them empty.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "efi/Efi.h"

namespace host {

// "Now" for the At100ns argument of the push functions.
constexpr uint64_t kInputNow = UINT64_MAX;

// One key: the fields of the key-code protocol's record. A shift state of 0
// arrives as EFI_SHIFT_STATE_VALID (no modifier) and a toggle state of 0 as
// the keyboard's own lock state. A state-only record (toggle bit 0x40, scan
// code and character 0) reports a change of the lock keys.
struct KeyInput {
  uint16_t ScanCode = 0;
  char16_t UnicodeChar = 0;
  uint32_t ShiftState = 0;
  uint8_t ToggleState = 0;
  bool StateOnly() const { return ScanCode == 0 && UnicodeChar == 0 && (ToggleState & 0x40) != 0; }
};

enum class PointerButton : uint8_t { Primary, Secondary, Tertiary };

struct PointerInput {
  enum Kind : uint8_t { Move, Button, Wheel } What = Move;
  int32_t X = 0, Y = 0;  // Move: absolute position in screen pixels
  PointerButton Which = PointerButton::Primary;
  bool Down = false;     // Button
  int32_t Steps = 0;     // Wheel: positive up, negative down
};

// Pushes input that arrives at At100ns (absolute virtual time), or at once
// for kInputNow or a time already past.
void PushKeyInput(const KeyInput &Key, uint64_t At100ns = kInputNow);
void PushPointerInput(const PointerInput &Input, uint64_t At100ns = kInputNow);

// The queues of arrived input, oldest first. Devices take from the front.
std::deque<KeyInput> &ArrivedKeys();
std::deque<PointerInput> &ArrivedPointerInput();

// Input pushed for a later time that has not arrived yet.
size_t PendingInputCount();

// The device that takes arriving input: the listener fills the input in,
// puts it into its queue (or drops it, say while input is locked) and wakes
// its waiters. Without a listener input joins its queue as it is. One
// listener per kind; a device installed anew replaces the old one.
void SetKeyArrivalListener(std::function<void(KeyInput)> Listener);
void SetPointerArrivalListener(std::function<void(PointerInput)> Listener);

// A hook the devices run whenever the firmware reads them (the simulator's
// window pumps its events here). It outlives machines; nullptr removes it.
void SetInputPollHook(std::function<void()> Hook);
void RunInputPollHook();
bool InputPollHookSet();

// Decodes UTF-8 into UTF-16 code units of the Basic Multilingual Plane (what
// one key can carry). False on malformed UTF-8 (overlong forms, surrogates,
// truncated sequences) or a character above U+FFFF; *BadOffset then gets the
// byte offset of the offending sequence.
bool DecodeUtf8Bmp(const std::string &Utf8, std::u16string *Out, size_t *BadOffset);

// Printable forms for the trace and test messages.
std::string DescribeKey(const KeyInput &Key);
std::string DescribePointer(const PointerInput &Input);

}  // namespace host
