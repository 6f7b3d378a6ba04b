// libjpeg-turbo for the benchmarks, in a unit of its own: its headers and
// the firmware types do not mix.
#pragma once
#include <cstdint>
#include <vector>

namespace bench {

// A baseline JPEG (4:2:0, quality 85) of Width x Height RGB pixels.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t> &Rgb, int Width, int Height);
// Decodes the file to RGB rows, one at a time, into Row (Width x 3 bytes).
bool DecodeJpegRows(const std::vector<uint8_t> &File, std::vector<uint8_t> *Row);

}  // namespace bench
