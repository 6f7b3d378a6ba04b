// The logo decoders on a 1920 x 1080 logo: the JPEG decoder against
// libjpeg-turbo decoding the same file in the same run, and the BMP decoder
// against a memcpy of the pixels it produces. The ratios printed at the end
// are what to watch.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "engine/core/DriverLib.h"
#include "textui/BmpDecoder.h"
#include "textui/JpegDecoder.h"

// libjpeg's own INT32 and TRUE/FALSE would clash with the firmware headers'.
#define XMD_H
#include <jpeglib.h>

namespace {

// Builds one synthetic 1920 x 1080 picture, encodes it in memory as a JPEG and as a 24-bit BMP,
// and times decoders on those bytes. The fixture is made on the first call of F() and shared from
// then on, so each logo benchmark calls F() ahead of its timed loop to keep the encoding out of
// the figures. CheckTheDecodersTakeTheLogos decodes both files once and ends the process if either
// is refused. Each benchmark reports pixels as its items, and main pairs each decoder with its
// baseline by name.
constexpr uint32_t kWidth = 1920, kHeight = 1080;

// A logo-like picture: gradients, hard edges and a little texture.
std::vector<uint8_t> PictureRgb() {
  std::vector<uint8_t> Rgb(size_t(kWidth) * kHeight * 3);
  // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same picture, and so the
  // same files, on every run.
  uint32_t Noise = 12345;
  for (uint32_t Y = 0; Y < kHeight; Y++)
    for (uint32_t X = 0; X < kWidth; X++) {
      Noise = Noise * 1103515245u + 12345u;
      uint8_t *P = &Rgb[(size_t(Y) * kWidth + X) * 3];
      P[0] = uint8_t(X * 255 / kWidth);
      // Three noise bits add 0 to 7 to the vertical gradient. The mask makes the sum wrap near the
      // bottom: at Y = 1079 the gradient is 254, and with noise 7 the sum 261 becomes 5.
      P[1] = uint8_t((Y * 255 / kHeight + ((Noise >> 16) & 7)) & 255);
      P[2] = ((X / 64 + Y / 48) % 2) ? 200 : 30;
    }
  return Rgb;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t> &Rgb) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  // The standard handler ends the process on a fatal error, which is why no call below is checked.
  // It must be in place before jpeg_create_compress.
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char *Out = nullptr;
  unsigned long Size = 0;
  // With a null buffer and size 0 the library allocates the output itself and grows it as needed.
  // Out and Size are final only after jpeg_finish_compress.
  jpeg_mem_dest(&C, &Out, &Size);
  C.image_width = kWidth;
  C.image_height = kHeight;
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
  // defaults would replace it.
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, 90, 1);
  jpeg_start_compress(&C, 1);
  while (C.next_scanline < C.image_height) {
    JSAMPROW Row = const_cast<uint8_t *>(&Rgb[size_t(C.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&C, &Row, 1);
  }
  jpeg_finish_compress(&C);
  std::vector<uint8_t> Bytes(Out, Out + Size);
  jpeg_destroy_compress(&C);
  // jpeg_destroy_compress does not release the memory destination's buffer; it belongs to the
  // caller, who has copied it by now.
  std::free(Out);
  return Bytes;
}

std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t> &Rgb) {
  // BMP rows are padded to a multiple of 4 bytes. 1920 pixels take 5760 bytes and need no padding;
  // 1921 would take 5763 and be rounded up to 5764.
  size_t Row = (size_t(kWidth) * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header. Fields not written below stay
  // zero, among them the compression field, where zero means uncompressed.
  std::vector<uint8_t> B(54 + Row * kHeight, 0);
  // Writes the low Bytes bytes of V in little-endian order, whatever the host's own order: 54 in
  // four bytes becomes 36 00 00 00 in hex.
  auto Put = [&](size_t At, uint32_t V, int Bytes) {
    for (int I = 0; I < Bytes; I++) B[At + I] = uint8_t(V >> (8 * I));
  };
  B[0] = 'B', B[1] = 'M';
  Put(2, uint32_t(B.size()), 4), Put(10, 54, 4), Put(14, 40, 4), Put(18, kWidth, 4), Put(22, kHeight, 4);
  Put(26, 1, 2), Put(28, 24, 2);
  for (uint32_t Y = 0; Y < kHeight; Y++)
    for (uint32_t X = 0; X < kWidth; X++) {
      // A positive height in the header means the rows run bottom-up, so file row 0 takes picture
      // row 1079.
      const uint8_t *S = &Rgb[(size_t(kHeight - 1 - Y) * kWidth + X) * 3];
      uint8_t *D = &B[54 + Y * Row + X * 3];
      D[0] = S[2], D[1] = S[1], D[2] = S[0];
    }
  return B;
}

struct Fixture {
  std::unique_ptr<host::Machine> M;
  std::vector<uint8_t> Jpeg, Bmp;
  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    if (EFI_ERROR(DriverLibConstructor(host::FirmwareImageHandle(), M->SystemTable()))) {
      std::fprintf(stderr, "LogoDecodeBench: the machine could not be set up\n");
      std::exit(1);
    }
    std::vector<uint8_t> Rgb = PictureRgb();
    Jpeg = EncodeJpeg(Rgb);
    Bmp = EncodeBmp(Rgb);
  }
  ~Fixture() {
    // The library was set up with this machine's system table, so it is torn down while the
    // machine still exists.
    DriverLibDestructor();
    M.reset();
  }
};
std::unique_ptr<Fixture> gFixture;
Fixture &F() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

// The benchmarks would time a refusal if the decoders did not take the logos.
void CheckTheDecodersTakeTheLogos() {
  Fixture &Fx = F();
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  UINT32 Size = 0, H = 0, W = 0, Row = 0;
  // The BMP decoder reports its sizes as UINTN and the JPEG decoder as UINT32, so the two calls
  // cannot share these variables.
  UINTN BmpSize = 0, BmpH = 0, BmpW = 0;
  if (DecodeJpegImage(Fx.Jpeg.data(), Fx.Jpeg.size(), &Pixels, &Size, &H, &W, &Row) != EFI_SUCCESS || W != kWidth) {
    std::fprintf(stderr, "LogoDecodeBench: the JPEG decoder refused the logo\n");
    std::exit(1);
  }
  FreePool(Pixels);
  Pixels = nullptr;
  if (DecodeBmpImage(Fx.Bmp.data(), Fx.Bmp.size(), &Pixels, &BmpSize, &BmpH, &BmpW) != EFI_SUCCESS) {
    std::fprintf(stderr, "LogoDecodeBench: the BMP decoder refused the logo\n");
    std::exit(1);
  }
  FreePool(Pixels);
}

void BM_LogoJpegDecode(benchmark::State &State) {
  Fixture &Fx = F();
  for (auto _ : State) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
    UINT32 Size = 0, H = 0, W = 0, Row = 0;
    DecodeJpegImage(Fx.Jpeg.data(), Fx.Jpeg.size(), &Pixels, &Size, &H, &W, &Row);
    benchmark::DoNotOptimize(Pixels);
    // The caller owns the pixels. Freeing them here makes the release part of the timed work, but
    // without it each iteration would leak a frame of 8,294,400 bytes.
    FreePool(Pixels);
  }
  State.SetItemsProcessed(State.iterations() * int64_t(kWidth * kHeight));
}

void BM_BaselineLibjpegTurbo(benchmark::State &State) {
  Fixture &Fx = F();
  // Allocated once outside the loop, so this baseline pays for no output buffer per iteration,
  // only for libjpeg's own state.
  std::vector<uint8_t> Out(size_t(kWidth) * kHeight * 3);
  for (auto _ : State) {
    jpeg_decompress_struct D;
    jpeg_error_mgr Err;
    D.err = jpeg_std_error(&Err);
    jpeg_create_decompress(&D);
    jpeg_mem_src(&D, Fx.Jpeg.data(), (unsigned long)Fx.Jpeg.size());
    jpeg_read_header(&D, 1);
    // jpeg_read_header sets a default output colour space, so the choice must come after it and
    // before jpeg_start_decompress. RGB gives the 3 bytes per pixel that Out is sized for.
    D.out_color_space = JCS_RGB;
    jpeg_start_decompress(&D);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the next
    // row of Out.
    while (D.output_scanline < D.output_height) {
      JSAMPROW Row = &Out[size_t(D.output_scanline) * kWidth * 3];
      jpeg_read_scanlines(&D, &Row, 1);
    }
    jpeg_finish_decompress(&D);
    jpeg_destroy_decompress(&D);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * int64_t(kWidth * kHeight));
}

void BM_LogoBmpDecode(benchmark::State &State) {
  Fixture &Fx = F();
  for (auto _ : State) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
    UINTN Size = 0, H = 0, W = 0;
    DecodeBmpImage(Fx.Bmp.data(), Fx.Bmp.size(), &Pixels, &Size, &H, &W);
    benchmark::DoNotOptimize(Pixels);
    FreePool(Pixels);
  }
  State.SetItemsProcessed(State.iterations() * int64_t(kWidth * kHeight));
}

// The least a decoder of the same output could cost: the frame's bytes copied.
void BM_BaselineFrameCopy(benchmark::State &State) {
  // Filling both vectors here touches their memory before the timing starts, so the loop measures
  // the copy and not the first use of the pages.
  std::vector<uint32_t> From(size_t(kWidth) * kHeight, 0x123456), To(From.size());
  for (auto _ : State) {
    std::memcpy(To.data(), From.data(), From.size() * 4);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * int64_t(kWidth * kHeight));
}

BENCHMARK(BM_LogoJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineLibjpegTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogoBmpDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // The strings must equal the registered benchmark names, so renaming a benchmark means changing
  // its pair here too.
  return bench::RunWithRatios(argc, argv,
                              {{"JPEG logo vs libjpeg-turbo", "BM_LogoJpegDecode", "BM_BaselineLibjpegTurbo"},
                               {"BMP logo vs frame copy", "BM_LogoBmpDecode", "BM_BaselineFrameCopy"}},
                              [] { gFixture.reset(); }, CheckTheDecodersTakeTheLogos);
}
