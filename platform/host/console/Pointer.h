// The simulated mouse: Simple Pointer and the firmware's pointer device
// protocol on one handle, both reading the pointer queue of InputQueue.h.
//
// The mouse has one absolute position, in screen pixels, kept inside bounds:
// those set through the pointer device's SetBounds, else the current mode of
// the simulated display, else PointerConfig's size. Each read takes at most
// one button change or wheel step from the queue (moves before it are taken
// together), so a press and its release always show in two readings; a wheel
// step shows for one reading of the pointer device and then goes back to the
// button state. Simple Pointer reports the motion since its last GetState.
#pragma once
#include <cstdint>

#include "console/InputQueue.h"
#include "efi/Efi.h"
#include "efi/protocols/FirmwarePointer.h"
#include "efi/protocols/SimplePointer.h"

namespace host {

struct PointerConfig {
  // Bounds used while neither SetBounds nor a display gives them.
  uint32_t Width = 1024, Height = 768;
  // Simple Pointer resolution in counts per millimetre (one count per pixel).
  uint64_t ResolutionX = 4, ResolutionY = 4, ResolutionZ = 1;
};

// Installs both protocols on a new handle; the mouse starts in the middle of
// its bounds. Returns the handle, or nullptr when the installation failed or
// a pointer is already installed in this machine.
EFI_HANDLE InstallPointer(const PointerConfig &Config = PointerConfig());

// The installed pointer's handle and interfaces; null when none is installed
// in the current machine.
EFI_HANDLE PointerHandle();
EFI_SIMPLE_POINTER_PROTOCOL *PointerSimple();
POINTER_DEVICE_PROTOCOL *PointerDevice();

// Pushes pointer input, now or at a virtual time.
void PushMouseMove(int32_t X, int32_t Y, uint64_t At100ns = kInputNow);
void PushButton(PointerButton Which, bool Down, uint64_t At100ns = kInputNow);
void PushWheel(int32_t Steps, uint64_t At100ns = kInputNow);  // positive: up

// What the firmware made of the pointer device, for tests and the trace.
struct PointerDeviceInfo {
  int32_t X = 0, Y = 0;
  int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;  // bounds in force, [Min, Max)
  bool BoundsSet = false;                          // by SetBounds
  bool Enabled = true;
  uint64_t Mode = 0;
  uint64_t CursorVisibility = POINTER_CURSOR_SHOWN;
  bool Held[3] = {};  // by PointerButton
  uint64_t Turns = 0;  // calls of the per-turn member
};
PointerDeviceInfo PointerInfo();

}  // namespace host
