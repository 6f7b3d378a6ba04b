/*
 * Moves images between the display's frame buffer, PNG data and memory using libpng's simplified
 * API, and compares them. WriteFramePng and CaptureFrame both fetch the current frame; the first
 * hands its pixels to WritePng, the second copies them into an Image. ReadPng loads a whole file
 * and leaves the decoding to ReadPngMemory. ImagesMatch turns the counts from CompareImages into a
 * verdict with a reason. Frame rows may lie further apart than their width, whereas an Image is
 * packed without gaps.
 */
#include "Screenshot.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/Display.h"

namespace sim {
namespace {

constexpr uint32_t kMaxSide = 16384;
// Applies to reading only, on top of the side limit: 16384 x 4096 is exactly 64 Mi pixels and
// passes, one more row does not.
constexpr uint64_t kMaxPixels = 64ull << 20;
constexpr long kMaxFileBytes = 256L << 20;

void SetError(std::string *Error, const std::string &Text) {
  if (Error != nullptr) *Error = Text;
}

bool ReadFile(const std::string &Path, std::vector<uint8_t> *Data, std::string *Error) {
  std::FILE *F = std::fopen(Path.c_str(), "rb");
  if (F == nullptr) {
    SetError(Error, "cannot open " + Path);
    return false;
  }
  bool Ok = std::fseek(F, 0, SEEK_END) == 0;
  long Size = Ok ? std::ftell(F) : -1;
  // The size is checked before the buffer is allocated. An empty file passes here and is refused
  // by ReadPngMemory.
  Ok = Ok && Size >= 0 && Size <= kMaxFileBytes && std::fseek(F, 0, SEEK_SET) == 0;
  if (Ok) {
    Data->resize(static_cast<size_t>(Size));
    Ok = std::fread(Data->data(), 1, Data->size(), F) == Data->size();
  }
  std::fclose(F);
  if (!Ok) SetError(Error, "cannot read " + Path + " (unreadable or larger than 256 MiB)");
  return Ok;
}

// Shift 16 picks red, 8 green and 0 blue: 0x00112233 gives 0x11, 0x22 and 0x33.
unsigned Channel(uint32_t Pixel, unsigned Shift) { return (Pixel >> Shift) & 0xFF; }

}  // namespace

bool WritePng(const std::string &Path, const uint32_t *Pixels, uint32_t Width, uint32_t Height, uint32_t Stride,
              std::string *Error) {
  if (Pixels == nullptr || Width == 0 || Height == 0 || Stride < Width || Width > kMaxSide || Height > kMaxSide) {
    SetError(Error, "no image to write");
    return false;
  }
  std::vector<uint8_t> Rgb(size_t(Width) * Height * 3);
  for (uint32_t Y = 0; Y < Height; Y++)
    for (uint32_t X = 0; X < Width; X++) {
      uint32_t P = Pixels[size_t(Y) * Stride + X];
      uint8_t *Out = &Rgb[(size_t(Y) * Width + X) * 3];
      Out[0] = uint8_t(Channel(P, 16));
      Out[1] = uint8_t(Channel(P, 8));
      Out[2] = uint8_t(Channel(P, 0));
    }
  png_image Png;
  std::memset(&Png, 0, sizeof Png);
  Png.version = PNG_IMAGE_VERSION;
  Png.width = Width;
  Png.height = Height;
  Png.format = PNG_FORMAT_RGB;
  // The row stride of 0 tells libpng that the rows are packed, as they are in Rgb.
  if (!png_image_write_to_file(&Png, Path.c_str(), 0, Rgb.data(), 0, nullptr)) {
    SetError(Error, "cannot write " + Path + ": " + Png.message);
    png_image_free(&Png);
    return false;
  }
  return true;
}

bool WriteFramePng(const std::string &Path, std::string *Error) {
  host::FrameView Frame = host::CurrentFrame();
  if (Frame.Pixels == nullptr) {
    SetError(Error, "no display is installed");
    return false;
  }
  return WritePng(Path, Frame.Pixels, Frame.Width, Frame.Height, Frame.PixelsPerScanLine, Error);
}

bool ReadPngMemory(const uint8_t *Data, size_t Size, Image *Out, std::string *Error) {
  if (Data == nullptr || Size == 0) {
    SetError(Error, "empty PNG data");
    return false;
  }
  png_image Png;
  std::memset(&Png, 0, sizeof Png);
  Png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&Png, Data, Size)) {
    SetError(Error, std::string("not a readable PNG: ") + Png.message);
    png_image_free(&Png);
    return false;
  }
  // The dimensions come from the PNG's header, so they are checked before they size any buffer.
  // Leaving between the begin and finish calls requires png_image_free to release libpng's read
  // state.
  if (Png.width == 0 || Png.height == 0 || Png.width > kMaxSide || Png.height > kMaxSide ||
      uint64_t(Png.width) * Png.height > kMaxPixels) {
    SetError(Error, "PNG too large");
    png_image_free(&Png);
    return false;
  }
  Png.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> Bgr(PNG_IMAGE_SIZE(Png));
  png_color Black = {0, 0, 0};
  if (!png_image_finish_read(&Png, &Black, Bgr.data(), 0, nullptr)) {
    SetError(Error, std::string("corrupt PNG: ") + Png.message);
    png_image_free(&Png);
    return false;
  }
  Out->Width = Png.width;
  Out->Height = Png.height;
  Out->Pixels.resize(size_t(Png.width) * Png.height);
  // In BGR order the first byte is blue, so the bytes 0x33, 0x22, 0x11 become 0x00112233.
  for (size_t I = 0; I < Out->Pixels.size(); I++)
    Out->Pixels[I] = uint32_t(Bgr[I * 3]) | uint32_t(Bgr[I * 3 + 1]) << 8 | uint32_t(Bgr[I * 3 + 2]) << 16;
  return true;
}

bool ReadPng(const std::string &Path, uint32_t *Width, uint32_t *Height, std::vector<uint32_t> *Pixels,
             std::string *Error) {
  std::vector<uint8_t> Data;
  if (!ReadFile(Path, &Data, Error)) return false;
  Image Img;
  if (!ReadPngMemory(Data.data(), Data.size(), &Img, Error)) return false;
  *Width = Img.Width;
  *Height = Img.Height;
  *Pixels = std::move(Img.Pixels);
  return true;
}

Image CaptureFrame() {
  Image Img;
  host::FrameView Frame = host::CurrentFrame();
  if (Frame.Pixels == nullptr) return Img;
  Img.Width = Frame.Width;
  Img.Height = Frame.Height;
  Img.Pixels.resize(size_t(Frame.Width) * Frame.Height);
  // Copies whole pixels, top byte included; CompareImages looks only at the lower three bytes.
  for (uint32_t Y = 0; Y < Frame.Height; Y++)
    std::memcpy(&Img.Pixels[size_t(Y) * Frame.Width], Frame.Pixels + size_t(Y) * Frame.PixelsPerScanLine,
                Frame.Width * sizeof(uint32_t));
  return Img;
}

ImageDifference CompareImages(const Image &A, const Image &B, unsigned Tolerance) {
  ImageDifference D;
  // Checking the pixel counts as well lets one index run over both vectors. Two empty images count
  // as the same size with no differences.
  D.SameSize = A.Width == B.Width && A.Height == B.Height && A.Pixels.size() == B.Pixels.size() &&
               A.Pixels.size() == size_t(A.Width) * A.Height;
  if (!D.SameSize) return D;
  for (size_t I = 0; I < A.Pixels.size(); I++) {
    // A pixel counts once, by its worst channel: 0x102030 against 0x122038 is off by 8, 0 and 2,
    // so it differs at tolerance 7 but not at 8.
    unsigned Worst = 0;
    for (unsigned Shift : {0u, 8u, 16u}) {
      int Delta = int(Channel(A.Pixels[I], Shift)) - int(Channel(B.Pixels[I], Shift));
      unsigned Abs = unsigned(Delta < 0 ? -Delta : Delta);
      if (Abs > Worst) Worst = Abs;
    }
    // Recorded even within the tolerance, so the maximum can be above zero while DifferingPixels
    // is 0.
    if (Worst > D.MaxChannelDelta) D.MaxChannelDelta = Worst;
    if (Worst > Tolerance) D.DifferingPixels++;
  }
  return D;
}

bool ImagesMatch(const Image &A, const Image &B, unsigned Tolerance, uint64_t AllowedPixels, std::string *Why) {
  ImageDifference D = CompareImages(A, B, Tolerance);
  if (!D.SameSize) {
    SetError(Why, "sizes differ: " + std::to_string(A.Width) + "x" + std::to_string(A.Height) + " and " +
                      std::to_string(B.Width) + "x" + std::to_string(B.Height));
    return false;
  }
  if (D.DifferingPixels > AllowedPixels) {
    SetError(Why, std::to_string(D.DifferingPixels) + " pixels differ by more than " + std::to_string(Tolerance) +
                      " (largest channel difference " + std::to_string(D.MaxChannelDelta) + ")");
    return false;
  }
  return true;
}

}  // namespace sim
