// Feeds arbitrary bytes to the BMP decoder, at sample sizes 1 and 3. An
// accepted image has a drawable size within the bitmap limits and
// premultiplied pixels; a refused one leaves the bitmap empty.
#include <cstdint>
#include <cstdlib>

#include "core/Machine.h"
#include "toolkit/gfx/Gfx.h"

// The decoder allocates from the firmware's pool: one simulated machine
// serves every input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static host::Machine Machine{host::MachineConfig{}};
  GfxSetBootServices(Machine.BootServices());
  return 0;
}

static void Check(const uint8_t *Data, size_t Size, INT32 Sample) {
  CGfxBitmap Out;
  GfxBmpStatus S = CGfxBmpDecoder::DecodeMemory(Data, Size, &Out, Sample, GfxDecodePixels);
  if (S != GfxBmpOk) {
    if (!Out.IsNull() || Out.Width() != 0) std::abort();
    return;
  }
  if (Out.Width() <= 0 || Out.Height() <= 0 || Out.Width() > kGfxMaxBitmapSide || Out.Height() > kGfxMaxBitmapSide)
    std::abort();
  if (Out.GetPixels() == nullptr || Out.RowBytes() != (UINT32)Out.Width() * 4) std::abort();
  for (INT32 Y = 0; Y < Out.Height(); Y++)
    for (INT32 X = 0; X < Out.Width(); X++) {
      UINT32 P = Out.GetPixel(X, Y);
      UINT32 A = P >> 24;
      if (((P >> 16) & 0xFF) > A || ((P >> 8) & 0xFF) > A || (P & 0xFF) > A) std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  Check(Data, Size, 1);
  Check(Data, Size, 3);
  return 0;
}
