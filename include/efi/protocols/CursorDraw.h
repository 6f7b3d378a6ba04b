// The firmware's cursor-drawing protocol: a small window of the firmware's
// own (pixels, position, size) that it draws through a Graphics Output
// interface it is given and that reads a pointer interface it is given.
// Members are 8-byte slots counted from 0; slot 12 holds data, and the slots
// not named here do nothing.
#pragma once
#include "../SystemTable.h"
#include "FirmwarePointer.h"

#define CURSOR_DRAW_PROTOCOL_GUID \
  { 0x96FD60F3, 0x0BC8, 0x4A11, { 0x84, 0xF1, 0x2E, 0xB1, 0xCB, 0x5B, 0xA5, 0xA3 } }

struct EFI_GRAPHICS_OUTPUT_PROTOCOL;

struct CURSOR_DRAW_PROTOCOL;
typedef EFI_STATUS(EFIAPI *CURSOR_DRAW_NO_ARGS)(CURSOR_DRAW_PROTOCOL *This);
// Copies the window's Width x Height 32-bit pixels into *Buffer.
typedef EFI_STATUS(EFIAPI *CURSOR_DRAW_GET_PIXELS)(CURSOR_DRAW_PROTOCOL *This, VOID **Buffer);
typedef EFI_STATUS(EFIAPI *CURSOR_DRAW_SET_POSITION)(CURSOR_DRAW_PROTOCOL *This, UINTN Index, UINT32 Top,
                                                     UINT32 Left);
typedef EFI_STATUS(EFIAPI *CURSOR_DRAW_GET_POSITION)(CURSOR_DRAW_PROTOCOL *This, UINTN Index, UINT32 *Top,
                                                     UINT32 *Left);
typedef EFI_STATUS(EFIAPI *CURSOR_DRAW_GET_SIZE)(CURSOR_DRAW_PROTOCOL *This, UINT32 *Width, UINT32 *Height);
typedef EFI_STATUS(EFIAPI *CURSOR_DRAW_SET_VALUE)(CURSOR_DRAW_PROTOCOL *This, UINTN Value);
typedef EFI_STATUS(EFIAPI *CURSOR_DRAW_SET_POINTER)(CURSOR_DRAW_PROTOCOL *This, POINTER_DEVICE_PROTOCOL *Pointer);
typedef EFI_STATUS(EFIAPI *CURSOR_DRAW_SET_OUTPUT)(CURSOR_DRAW_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_PROTOCOL *Output,
                                                   UINTN Attach);

struct CURSOR_DRAW_PROTOCOL {
  CURSOR_DRAW_NO_ARGS Start;               // 0x00
  CURSOR_DRAW_NO_ARGS Reserved1;           // 0x08
  CURSOR_DRAW_NO_ARGS Reserved2;           // 0x10
  CURSOR_DRAW_NO_ARGS Enable;              // 0x18, draws the window, Active := 1
  CURSOR_DRAW_NO_ARGS Disable;             // 0x20, removes it, Active := 0
  CURSOR_DRAW_GET_PIXELS GetPixels;        // 0x28
  CURSOR_DRAW_SET_POSITION SetPosition;    // 0x30, Index 0 is the window
  CURSOR_DRAW_SET_VALUE SetFocus;          // 0x38, whether the window takes pointer input
  CURSOR_DRAW_GET_SIZE GetSize;            // 0x40
  CURSOR_DRAW_NO_ARGS Reserved9;           // 0x48
  CURSOR_DRAW_GET_POSITION GetPosition;    // 0x50, Index 0 is the window
  CURSOR_DRAW_SET_POINTER SetPointer;      // 0x58, NULL: none
  BOOLEAN Active;                          // 0x60, non-zero while enabled
  UINT8 Reserved12[7];
  CURSOR_DRAW_NO_ARGS Stop;                // 0x68
  CURSOR_DRAW_SET_OUTPUT SetOutput;        // 0x70, (Output, 1) attach, (NULL, 0) remove
};
static_assert(__builtin_offsetof(CURSOR_DRAW_PROTOCOL, GetSize) == 0x40, "cursor protocol layout");
static_assert(__builtin_offsetof(CURSOR_DRAW_PROTOCOL, GetPosition) == 0x50, "cursor protocol layout");
static_assert(__builtin_offsetof(CURSOR_DRAW_PROTOCOL, Active) == 0x60, "cursor protocol layout");
static_assert(__builtin_offsetof(CURSOR_DRAW_PROTOCOL, SetOutput) == 0x70, "cursor protocol layout");
