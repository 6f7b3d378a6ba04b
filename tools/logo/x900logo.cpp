// x900logo: draws the sample board's logos, so the board's firmware volume
// carries logos made from this source: the boot logo as a baseline JPEG, the
// text POST screen's small logo and the banner of screens of the 3840 x 2160
// class as 8-bit palette BMPs.
//
//   x900logo --boot-jpeg FILE --text-bmp FILE --high-res-bmp FILE
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Pixels lie in one row-major array, so pixel (X, Y) is Rgb[Y * Width + X]. The writers below
// index it directly and rely on its size being exactly Width * Height.
struct Canvas {
  int Width, Height;
  std::vector<uint32_t> Rgb;  // 0x00RRGGBB, rows top first
  Canvas(int W, int H, uint32_t Fill) : Width(W), Height(H), Rgb(size_t(W) * H, Fill) {}
  // Drops points outside the canvas, so shapes may overhang an edge without the caller clipping
  // them.
  void Put(int X, int Y, uint32_t C) {
    if (X >= 0 && Y >= 0 && X < Width && Y < Height) Rgb[size_t(Y) * Width + X] = C;
  }
  void Box(int X, int Y, int W, int H, uint32_t C) {
    for (int R = 0; R < H; R++)
      for (int Q = 0; Q < W; Q++) Put(X + Q, Y + R, C);
  }
};

// Blends the three colour channels separately: Num = 0 gives A and Num = Den gives B. The
// arithmetic is signed so that a channel may also fall from A to B. Mix(0x0B0F1A, 0x1C2536, 160,
// 320) takes blue from 26 to 26 + 28 * 160 / 320 = 40 and gives 0x131A28 in all. Den must not be
// zero.
uint32_t Mix(uint32_t A, uint32_t B, int Num, int Den) {
  uint32_t Out = 0;
  for (int S = 0; S < 24; S += 8) {
    int Va = (A >> S) & 255, Vb = (B >> S) & 255;
    Out |= uint32_t(Va + (Vb - Va) * Num / Den) << S;
  }
  return Out;
}

// The letters the logos use, 5 x 7, one row of bits a byte (bit 4 left).
const std::map<char, std::vector<uint8_t>> kGlyphs = {
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}}, {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// Text in blocks of Scale pixels, Gap blocks between letters; its width.
int TextWidth(const std::string &Text, int Scale, int Gap) { return int(Text.size()) * (5 + Gap) * Scale - Gap * Scale; }

// X and Y are the top left corner of the first letter. A character without an entry in kGlyphs
// makes at() throw std::out_of_range, so a new caption may need new glyphs first; there are no
// lower-case ones.
void DrawText(Canvas &C, const std::string &Text, int X, int Y, int Scale, int Gap, uint32_t Colour) {
  for (char Ch : Text) {
    const std::vector<uint8_t> &G = kGlyphs.at(Ch);
    for (int R = 0; R < 7; R++)
      for (int Q = 0; Q < 5; Q++)
        if (G[R] & (0x10 >> Q)) C.Box(X + Q * Scale, Y + R * Scale, Scale, Scale, Colour);
    // One letter cell is five blocks plus the gap: at Scale 12 and Gap 1 the next letter starts 72
    // pixels on. TextWidth uses the same step less the last gap, so change both together.
    X += (5 + Gap) * Scale;
  }
}

// The board's mark: two crossed bars, one in the board's orange, one silver.
void DrawMark(Canvas &C, int X, int Y, int Size, uint32_t Front, uint32_t Back) {
  // The bars are centred on the diagonals, so the mark reaches about half of Thick past the square
  // at either side. With X = 8 and Size = 40, Thick is 8 and the pixels run from column 4 to
  // column 50; text beside the mark has to start after that.
  int Thick = Size / 5;
  for (int R = 0; R < Size; R++)
    for (int T = 0; T < Thick; T++) {
      C.Put(X + Size - 1 - R - Thick / 2 + T, Y + R, Back);
      C.Put(X + R - Thick / 2 + T, Y + R, Front);
    }
}

constexpr uint32_t kOrange = 0xE2452B, kSilver = 0xC8CCD4, kWhite = 0xF4F6FA;

// The background is a vertical gradient, one colour a row. It goes to the JPEG writer, which has
// no limit on the number of colours.
Canvas BootLogo() {
  const int W = 640, H = 320;
  Canvas C(W, H, 0);
  for (int Y = 0; Y < H; Y++)
    for (int X = 0; X < W; X++) C.Put(X, Y, Mix(0x0B0F1A, 0x1C2536, Y, H));
  DrawMark(C, 60, 70, 150, kOrange, kSilver);
  DrawText(C, "KVT", 250, 80, 12, 1, kWhite);
  C.Box(250, 180, TextWidth("KVT", 12, 1), 6, kOrange);
  // Centred by its drawn width: 17 characters at scale 4 take 17 * 24 - 4 = 404 pixels, so the
  // line starts at (640 - 404) / 2 = 118.
  DrawText(C, "X900M-CORE SERIES", (W - TextWidth("X900M-CORE SERIES", 4, 1)) / 2, 240, 4, 1, kSilver);
  return C;
}

// Uses four flat colours, black included, because the palette writer refuses a canvas with more
// than 256.
Canvas TextLogo() {
  const int W = 320, H = 57;
  Canvas C(W, H, 0x000000);
  DrawMark(C, 8, 8, 40, kOrange, kSilver);
  DrawText(C, "KVT", 60, 8, 4, 1, kWhite);
  DrawText(C, "X900M-CORE SERIES", 60, 44, 1, 1, kSilver);
  C.Box(60, 38, TextWidth("KVT", 4, 1), 2, kOrange);
  return C;
}

// Drawn at the bottom of a 3840 x 2160 screen, where the prompt is not.
Canvas HighResBanner() {
  const int W = 480, H = 120;
  Canvas C(W, H, 0x000000);
  DrawMark(C, 16, 20, 80, kOrange, kSilver);
  DrawText(C, "KVT", 120, 20, 8, 1, kWhite);
  C.Box(120, 82, TextWidth("KVT", 8, 1), 4, kOrange);
  DrawText(C, "X900M-CORE SERIES", 120, 94, 2, 1, kSilver);
  return C;
}

// Returns false when the file can't be opened or closed. Errors inside libjpeg don't come back
// here: the standard error manager prints a message and ends the process.
bool WriteJpeg(const Canvas &C, const std::string &Path) {
  FILE *F = std::fopen(Path.c_str(), "wb");
  if (F == nullptr) return false;
  jpeg_compress_struct J;
  jpeg_error_mgr Err;
  // The error manager has to be in place before jpeg_create_compress, which already reports
  // through it.
  J.err = jpeg_std_error(&Err);
  jpeg_create_compress(&J);
  jpeg_stdio_dest(&J, F);
  // Size and colour space come before jpeg_set_defaults, which picks its settings from
  // in_color_space; the quality comes after it, or the defaults would overwrite it.
  J.image_width = C.Width;
  J.image_height = C.Height;
  J.input_components = 3;
  J.in_color_space = JCS_RGB;
  jpeg_set_defaults(&J);  // baseline, 4:2:0, the standard Huffman tables
  jpeg_set_quality(&J, 90, TRUE);
  jpeg_start_compress(&J, TRUE);
  std::vector<uint8_t> Row(size_t(C.Width) * 3);
  // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
  while (J.next_scanline < J.image_height) {
    for (int X = 0; X < C.Width; X++) {
      uint32_t V = C.Rgb[size_t(J.next_scanline) * C.Width + X];
      Row[X * 3] = uint8_t(V >> 16), Row[X * 3 + 1] = uint8_t(V >> 8), Row[X * 3 + 2] = uint8_t(V);
    }
    JSAMPROW R = Row.data();
    jpeg_write_scanlines(&J, &R, 1);
  }
  // Finishing writes out the last buffered data, so it must come before the destroy and the
  // fclose. libjpeg doesn't close F itself.
  jpeg_finish_compress(&J);
  jpeg_destroy_compress(&J);
  return std::fclose(F) == 0;
}

// Writes the low Bytes bytes of V in little-endian order, as BMP fields need: 40 in four bytes
// becomes 28 00 00 00. B must already reach At + Bytes, and Bytes may be at most 4.
void Put(std::vector<uint8_t> &B, size_t At, uint32_t V, int Bytes) {
  for (int I = 0; I < Bytes; I++) B[At + I] = uint8_t(V >> (8 * I));
}

// An uncompressed 8-bit BMP with a colour table of the canvas's colours.
bool WritePaletteBmp(const Canvas &C, const std::string &Path) {
  std::map<uint32_t, uint8_t> Index;
  std::vector<uint32_t> Palette;
  for (uint32_t V : C.Rgb)
    if (!Index.count(V)) {
      // Pixels are one-byte indexes, so a 257th colour can't be stored. The check runs before the
      // file is opened, and nothing is written then.
      if (Palette.size() == 256) return false;
      Index[V] = uint8_t(Palette.size());
      Palette.push_back(V);
    }
  // BMP rows are padded to a multiple of four bytes, so a width of 5 takes 8. The pixels follow 54
  // bytes of headers and four bytes a colour: with four colours they start at 70.
  size_t RowBytes = (size_t(C.Width) + 3) / 4 * 4, Offset = 54 + Palette.size() * 4;
  // The zero fill also supplies the row padding and the header fields not set below, among them
  // compression 0, which means uncompressed.
  std::vector<uint8_t> B(Offset + RowBytes * C.Height, 0);
  B[0] = 'B', B[1] = 'M';
  Put(B, 2, uint32_t(B.size()), 4);
  Put(B, 10, uint32_t(Offset), 4);
  Put(B, 14, 40, 4);
  Put(B, 18, C.Width, 4);
  // A positive height marks a bottom-up image, which is why the pixel loop stores canvas row Y at
  // row Height - 1 - Y.
  Put(B, 22, C.Height, 4);
  Put(B, 26, 1, 2);
  Put(B, 28, 8, 2);
  Put(B, 34, uint32_t(RowBytes * C.Height), 4);
  Put(B, 46, uint32_t(Palette.size()), 4);
  // Little-endian 0x00RRGGBB comes out as blue, green, red, zero, the order of a BMP colour table.
  for (size_t I = 0; I < Palette.size(); I++) Put(B, 54 + I * 4, Palette[I], 4);
  for (int Y = 0; Y < C.Height; Y++)
    for (int X = 0; X < C.Width; X++)
      B[Offset + size_t(C.Height - 1 - Y) * RowBytes + X] = Index[C.Rgb[size_t(Y) * C.Width + X]];
  std::ofstream Out(Path, std::ios::binary);
  // If the open failed, the stream is already in a failed state, the write does nothing and the
  // result is false.
  Out.write((const char *)B.data(), (std::streamsize)B.size());
  return bool(Out);
}

}  // namespace

int main(int argc, char **argv) {
  std::string Jpeg, Bmp, HighRes;
  for (int I = 1; I + 1 < argc; I += 2) {
    if (std::strcmp(argv[I], "--boot-jpeg") == 0) Jpeg = argv[I + 1];
    else if (std::strcmp(argv[I], "--text-bmp") == 0) Bmp = argv[I + 1];
    else if (std::strcmp(argv[I], "--high-res-bmp") == 0) HighRes = argv[I + 1];
  }
  // Seven arguments are the program name and three option pairs. An unknown or repeated option
  // leaves one of the three paths empty and so ends here too.
  if (Jpeg.empty() || Bmp.empty() || HighRes.empty() || argc != 7) {
    std::cerr << "usage: x900logo --boot-jpeg FILE --text-bmp FILE --high-res-bmp FILE\n";
    return 2;
  }
  // The logos are written in turn; a failure stops the run with status 1 and leaves the files
  // written before it in place.
  if (!WriteJpeg(BootLogo(), Jpeg)) {
    std::cerr << "x900logo: cannot write " << Jpeg << "\n";
    return 1;
  }
  if (!WritePaletteBmp(TextLogo(), Bmp)) {
    std::cerr << "x900logo: cannot write " << Bmp << "\n";
    return 1;
  }
  if (!WritePaletteBmp(HighResBanner(), HighRes)) {
    std::cerr << "x900logo: cannot write " << HighRes << "\n";
    return 1;
  }
  return 0;
}
