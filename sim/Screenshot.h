// Screenshots: the display's frame as a PNG file, PNG files read back, and
// image comparison with a tolerance (reference-image tests).
//
// Pixels are 32-bit 0x00RRGGBB values, the frame buffer's layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Image {
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // Width x Height, rows top to bottom
};

// Writes the current frame of the display as an 8-bit RGB PNG. False with a
// message when no display is installed or the file cannot be written.
bool WriteFramePng(const std::string &Path, std::string *Error);

// Writes Width x Height pixels whose rows are Stride pixels apart.
bool WritePng(const std::string &Path, const uint32_t *Pixels, uint32_t Width, uint32_t Height, uint32_t Stride,
              std::string *Error);

// Reads a PNG of any colour type (alpha composited onto black). Files larger
// than 256 MiB and images above 16384 pixels in either direction or 64 Mi
// pixels in all are refused. False with a message on any error.
bool ReadPng(const std::string &Path, uint32_t *Width, uint32_t *Height, std::vector<uint32_t> *Pixels,
             std::string *Error = nullptr);
bool ReadPngMemory(const uint8_t *Data, size_t Size, Image *Out, std::string *Error = nullptr);

// The current frame as an image (empty without a display).
Image CaptureFrame();

struct ImageDifference {
  bool SameSize = false;
  uint64_t DifferingPixels = 0;  // pixels with a channel further off than the tolerance
  unsigned MaxChannelDelta = 0;  // the largest channel difference seen
};
ImageDifference CompareImages(const Image &A, const Image &B, unsigned Tolerance);

// True when the images have one size and at most AllowedPixels pixels differ by
// more than Tolerance in a channel; otherwise Why says how they differ.
bool ImagesMatch(const Image &A, const Image &B, unsigned Tolerance, uint64_t AllowedPixels, std::string *Why);

}  // namespace sim
