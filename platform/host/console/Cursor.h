// The firmware's cursor-drawing protocol, simulated: a small window of its
// own (position, size, pixels) that it draws through the Graphics Output
// interface it is given, only while enabled. It records every call so tests
// can see what the toolkit handed it. With the default configuration the
// window is empty (0 x 0) and nothing is ever drawn or hit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"
#include "efi/protocols/CursorDraw.h"

namespace host {

struct CursorDrawConfig {
  uint32_t Top = 0, Left = 0;
  uint32_t Width = 0, Height = 0;
  // Width x Height 32-bit pixels; empty gives a plain arrow shape.
  std::vector<uint32_t> Pixels;
};

// Installs the protocol on a new handle; nullptr when the configuration is
// unusable (pixels given that do not match the size, a side above 1024), one
// is already installed in this machine, or the installation failed.
EFI_HANDLE InstallCursorDraw(const CursorDrawConfig &Config = CursorDrawConfig());

CURSOR_DRAW_PROTOCOL *CursorDraw();  // null when none is installed here

struct CursorDrawInfo {
  bool Started = false;
  bool Active = false;
  bool Focus = false;
  POINTER_DEVICE_PROTOCOL *Pointer = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Output = nullptr;
  uint32_t Top = 0, Left = 0, Width = 0, Height = 0;
  uint64_t Draws = 0;                 // Blt calls made through Output
  std::vector<std::string> Calls;     // "Start", "SetPointer set", "SetOutput set 1", ...
};
CursorDrawInfo CursorDrawState();

}  // namespace host
