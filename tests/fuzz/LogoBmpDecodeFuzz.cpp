// Arbitrary bytes to the logo BMP decoder: it must refuse what it cannot
// decode without reading past the bytes given or keeping pool, and an image
// it accepts fills a buffer of its size.
#include <vector>

#include "LogoDecodeFuzz.h"
#include "textui/BmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  logofuzz::NeedMachine();
  // A copy of exactly Size bytes, so the sanitizer sees any read past the end.
  std::vector<uint8_t> Image(Data, Data + Size);
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  UINTN BufferSize = 0, Width = 0, Height = 0;
  if (EFI_ERROR(DecodeBmpImage(Image.data(), Image.size(), &Pixels, &BufferSize, &Height, &Width))) {
    logofuzz::Require(Pixels == nullptr && host::GetPoolStats().LiveBlocks == Blocks);
    return 0;
  }
  logofuzz::Require(Width != 0 && Height != 0 && BufferSize == Width * Height * 4);
  logofuzz::TouchPixels(Pixels, Width * Height, BufferSize);
  FreePool(Pixels);
  return 0;
}
