// Feeds arbitrary bytes to the PNG reader. An accepted image has a size inside
// the reader's limits, one pixel per position, and no bits in the top byte.
#include <cstdlib>

#include "Screenshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  sim::Image Img;
  std::string Error;
  if (!sim::ReadPngMemory(Data, Size, &Img, &Error)) {
    if (Error.empty()) std::abort();
    return 0;
  }
  if (Img.Width == 0 || Img.Height == 0 || Img.Width > 16384 || Img.Height > 16384) std::abort();
  if (Img.Pixels.size() != size_t(Img.Width) * Img.Height) std::abort();
  for (uint32_t P : Img.Pixels)
    if (P >> 24) std::abort();
  return 0;
}
