// JPEG files for the decoder's tests: real ones encoded by libjpeg-turbo
// (the oracle), their segments rewritten, and tiny hand-made files whose
// Huffman tables and entropy bits the test chooses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

// An RGB image, three bytes a pixel, rows top first.
struct Rgb {
  int Width = 0, Height = 0;
  Bytes Pixels;
  const uint8_t *At(int X, int Y) const { return &Pixels[(size_t(Y) * Width + X) * 3]; }
};

// A smooth test picture: gradients and a few hard edges.
Rgb Picture(int Width, int Height);

struct EncodeOptions {
  int Quality = 90;
  bool Subsample420 = true;
  bool Progressive = false;
  int RestartRows = 0;  // writes a DRI segment when set
};
Bytes Encode(const Rgb &Image, const EncodeOptions &Options = {});
// libjpeg-turbo's own decode of a file, chroma not smoothed.
Rgb Decode(const Bytes &File);

// The file with its DQT segments joined into one and its DHT segments into one.
Bytes JoinTables(const Bytes &File);
// The file with its JFIF APP0 segment replaced by an Adobe APP14 one.
Bytes AdobeInsteadOfJfif(const Bytes &File);

// An 8 x 8 4:4:4 file with all-ones quantisation, a DC table whose only code
// "0" means a difference of size 0, an AC table with "0" for end-of-block and
// "10" for AcSymbol, and the given entropy bits ('0' and '1' characters,
// padded with ones).
Bytes HandMade(uint8_t AcSymbol, const std::string &Bits);

}  // namespace jpegtest
