// The firmware's pointer device protocol: the mouse as an absolute position
// inside bounds the caller sets (the screen), with one button code per
// reading. Members are 8-byte slots counted from 0; slot 0 holds data, and
// the slots not named here do nothing.
#pragma once
#include "../SystemTable.h"

#define POINTER_DEVICE_PROTOCOL_GUID \
  { 0xC7A7030C, 0xC3D8, 0x45EE, { 0xBE, 0xD9, 0x5D, 0x9E, 0x76, 0x76, 0x29, 0x53 } }

#define POINTER_DEVICE_REVISION 1

// Button codes of GetButtonState; at most one per reading. A wheel code is
// reported for one reading per wheel step.
#define POINTER_BUTTON_NONE 0
#define POINTER_BUTTON_SECONDARY 1
#define POINTER_BUTTON_TERTIARY 4
#define POINTER_BUTTON_PRIMARY 6
#define POINTER_BUTTON_WHEEL_UP 7
#define POINTER_BUTTON_WHEEL_DOWN 10

// SetCursorVisible values.
#define POINTER_CURSOR_HIDDEN 0
#define POINTER_CURSOR_SHOWN 2

struct POINTER_DEVICE_PROTOCOL;
typedef EFI_STATUS(EFIAPI *POINTER_DEVICE_NO_ARGS)(POINTER_DEVICE_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *POINTER_DEVICE_SET_BOUNDS)(POINTER_DEVICE_PROTOCOL *This, INT32 MinX, INT32 MinY,
                                                      INT32 MaxX, INT32 MaxY);
typedef EFI_STATUS(EFIAPI *POINTER_DEVICE_GET_POSITION)(POINTER_DEVICE_PROTOCOL *This, INT32 *X, INT32 *Y,
                                                        INT32 *Z);
typedef EFI_STATUS(EFIAPI *POINTER_DEVICE_SET_POSITION)(POINTER_DEVICE_PROTOCOL *This, INT32 X, INT32 Y);
typedef EFI_STATUS(EFIAPI *POINTER_DEVICE_SET_VALUE)(POINTER_DEVICE_PROTOCOL *This, UINTN Value);
typedef EFI_STATUS(EFIAPI *POINTER_DEVICE_GET_BUTTONS)(POINTER_DEVICE_PROTOCOL *This, UINT32 *Code);
typedef BOOLEAN(EFIAPI *POINTER_DEVICE_IS_HELD)(POINTER_DEVICE_PROTOCOL *This);

struct POINTER_DEVICE_PROTOCOL {
  UINT8 Revision;  // 0x00
  UINT8 Reserved0[7];
  // 1: takes the input that has arrived into the position and button state,
  // one button change or wheel step per call.
  POINTER_DEVICE_NO_ARGS Refresh;              // 0x08
  POINTER_DEVICE_SET_BOUNDS SetBounds;         // 0x10, [Min, Max) in pixels
  POINTER_DEVICE_NO_ARGS Enable;               // 0x18
  POINTER_DEVICE_NO_ARGS Disable;              // 0x20, input is dropped
  POINTER_DEVICE_NO_ARGS Reserved5;            // 0x28
  POINTER_DEVICE_GET_POSITION GetPosition;     // 0x30, Z is always 0
  POINTER_DEVICE_SET_POSITION SetPosition;     // 0x38
  POINTER_DEVICE_SET_VALUE SetMode;            // 0x40
  POINTER_DEVICE_GET_BUTTONS GetButtonState;   // 0x48, a POINTER_BUTTON_ code
  POINTER_DEVICE_NO_ARGS Reserved10;           // 0x50
  POINTER_DEVICE_NO_ARGS Reserved11;           // 0x58
  POINTER_DEVICE_NO_ARGS ResetMode;            // 0x60, mode back to 0
  POINTER_DEVICE_NO_ARGS Reserved13;           // 0x68
  POINTER_DEVICE_NO_ARGS Reserved14;           // 0x70
  POINTER_DEVICE_NO_ARGS Reserved15;           // 0x78
  POINTER_DEVICE_SET_VALUE SetCursorVisible;   // 0x80, POINTER_CURSOR_ value
  POINTER_DEVICE_NO_ARGS Reserved17;           // 0x88
  POINTER_DEVICE_NO_ARGS Reserved18;           // 0x90
  POINTER_DEVICE_IS_HELD IsButtonHeld;         // 0x98, any button down
  POINTER_DEVICE_NO_ARGS Turn;                 // 0xA0, once per GUI loop turn
};
static_assert(__builtin_offsetof(POINTER_DEVICE_PROTOCOL, Refresh) == 0x08, "pointer device layout");
static_assert(__builtin_offsetof(POINTER_DEVICE_PROTOCOL, GetPosition) == 0x30, "pointer device layout");
static_assert(__builtin_offsetof(POINTER_DEVICE_PROTOCOL, GetButtonState) == 0x48, "pointer device layout");
static_assert(__builtin_offsetof(POINTER_DEVICE_PROTOCOL, SetCursorVisible) == 0x80, "pointer device layout");
static_assert(__builtin_offsetof(POINTER_DEVICE_PROTOCOL, IsButtonHeld) == 0x98, "pointer device layout");
static_assert(__builtin_offsetof(POINTER_DEVICE_PROTOCOL, Turn) == 0xA0, "pointer device layout");
