// Arbitrary bytes to the toolkit's JPEG decoder, directly and through the
// decoder factory: a decode never reads past its input, and an accepted
// image is opaque and of the size its frame gives.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/Machine.h"
#include "toolkit/widgets/jpeg/JpegDecoder.h"

// The decoders allocate from the firmware's pool: one simulated machine
// serves every input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static host::Machine Machine{host::MachineConfig{}};
  GfxSetBootServices(Machine.BootServices());
  return 0;
}

namespace {

void Require(bool Condition) {
  if (!Condition) std::abort();
}

void Check(const std::vector<uint8_t> &File, INT32 Sample) {
  CGfxMemoryStream Stream(File.data(), (UINT32)File.size());
  JpegImageDecoder D;
  D.SetSampleSize(Sample);
  CGfxBitmap Out;
  if (!D.Decode(&Stream, &Out, GfxConfigARGB8888, GfxDecodePixels)) {
    Require(Out.GetPixels() == nullptr);
    return;
  }
  JpegFrame Frame;
  Require(ParseJpegMarkers(File.data(), File.size(), &Frame));
  Require(Out.Width() >= 1 && Out.Width() <= (INT32)Frame.Width && Out.Height() <= (INT32)Frame.Height);
  for (INT32 Y = 0; Y < Out.Height(); Y++)
    for (INT32 X = 0; X < Out.Width(); X++) Require((Out.GetPixel(X, Y) >> 24) == 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  // A copy of exactly Size bytes, so the sanitizer sees any read past the end.
  std::vector<uint8_t> File(Data, Data + Size);
  Check(File, 1);
  Check(File, 3);
  CGfxMemoryStream Stream(File.data(), (UINT32)File.size());
  CGfxImageDecoder *D = ImageDecoderFactory(&Stream);
  Require(D != nullptr);
  CGfxBitmap Out;
  Stream.Rewind();
  D->Decode(&Stream, &Out, GfxConfigARGB8888, GfxDecodePixels);
  delete D;
  return 0;
}
