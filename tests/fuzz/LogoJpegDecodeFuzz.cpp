// Arbitrary bytes to the logo JPEG decoder: it must refuse what it cannot
// decode without reading past the bytes given or keeping pool, and an image
// it accepts fills a buffer of its rows.
#include <cstdint>
#include <vector>

#include "core/Images.h"
#include "core/Machine.h"
#include "core/Pool.h"
#include "engine/core/DriverLib.h"
#include "textui/JpegDecoder.h"

namespace {

void Require(bool Condition) {
  if (!Condition) __builtin_trap();
}

volatile uint8_t gSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  static host::Machine M{host::MachineConfig{}};
  static EFI_STATUS Library = DriverLibConstructor(host::FirmwareImageHandle(), M.SystemTable());
  Require(!EFI_ERROR(Library));
  // A copy of exactly Size bytes, so the sanitizer sees any read past the end.
  std::vector<uint8_t> Image(Data, Data + Size);
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  UINT32 BufferSize = 0, Width = 0, Height = 0, RowLength = 0;
  EFI_STATUS Status = DecodeJpegImage(Image.data(), Image.size(), &Pixels, &BufferSize, &Height, &Width, &RowLength);
  if (EFI_ERROR(Status)) {
    Require(Pixels == nullptr && host::GetPoolStats().LiveBlocks == Blocks);
    return 0;
  }
  Require(Width != 0 && Height != 0 && RowLength == Width && (uint64_t)Width * Height * 4 <= BufferSize);
  uint64_t Block = 0;
  Require(host::IsLivePoolBlock(Pixels, &Block) && Block >= BufferSize);
  for (UINT32 I = 0; I < Width * Height; I++) gSink = gSink + Pixels[I].Red + Pixels[I].Green + Pixels[I].Blue;
  FreePool(Pixels);
  return 0;
}
