// What the logo decoders' fuzz targets share: one machine for the pool, a
// trap for a broken promise, and a read of every decoded pixel.
#pragma once
#include <cstdint>

#include "core/Images.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "efi/protocols/GraphicsOutput.h"
#include "engine/core/DriverLib.h"

namespace logofuzz {

inline void Require(bool Condition) {
  if (!Condition) __builtin_trap();
}

// The machine of the whole run, its driver library set up once.
inline void NeedMachine() {
  static host::Machine M{host::MachineConfig{}};
  static EFI_STATUS Library = DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable());
  Require(!EFI_ERROR(Library));
}

// Every pixel of an accepted image is read (the sanitizer sees the buffer's
// end), and the buffer is a live pool block of at least BufferSize bytes.
inline void TouchPixels(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels, uint64_t Count, uint64_t BufferSize) {
  static volatile uint8_t Sink;
  uint64_t Block = 0;
  Require(host::IsLivePoolBlock(Pixels, &Block) && Block >= BufferSize && Count * 4 <= BufferSize);
  for (uint64_t I = 0; I < Count; I++) Sink = Sink + Pixels[I].Red + Pixels[I].Green + Pixels[I].Blue;
}

}  // namespace logofuzz
