// Test pictures and two independent codecs to hold the logo decoders
// against: libjpeg-turbo encodes JPEGs in the forms a test asks for and
// decodes them as the reference; ImageMagick writes BMPs of every depth and
// header from a picture, and decodes any BMP to raw RGB as the reference.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oracle {

// Pixels 0x00RRGGBB, rows top first.
struct Picture {
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Rgb;
  uint32_t At(uint32_t X, uint32_t Y) const { return Rgb[size_t(Y) * Width + X]; }
};

// Smooth gradients with a few hard edges and some texture: what a logo has,
// and enough detail to exercise every coefficient.
inline Picture MakePicture(uint32_t W, uint32_t H, uint32_t Seed = 1) {
  Picture P{W, H, std::vector<uint32_t>(size_t(W) * H)};
  uint32_t Noise = Seed * 2654435761u;
  for (uint32_t Y = 0; Y < H; Y++)
    for (uint32_t X = 0; X < W; X++) {
      Noise = Noise * 1103515245u + 12345u;
      uint32_t R = (X * 255) / (W > 1 ? W - 1 : 1), G = (Y * 255) / (H > 1 ? H - 1 : 1);
      uint32_t B = ((X / 7 + Y / 5) % 2) ? 200 : 40;
      if ((X + Y) % 11 == 0) R = G = B = 255;
      G = (G + ((Noise >> 16) & 15)) & 255;
      P.Rgb[size_t(Y) * W + X] = R << 16 | G << 8 | B;
    }
  return P;
}

// A picture of at most Colours distinct colours (for palette BMPs).
inline Picture MakePalettePicture(uint32_t W, uint32_t H, uint32_t Colours) {
  Picture P{W, H, std::vector<uint32_t>(size_t(W) * H)};
  for (uint32_t Y = 0; Y < H; Y++)
    for (uint32_t X = 0; X < W; X++) {
      uint32_t I = (X * 3 + Y * 5) % Colours;
      P.Rgb[size_t(Y) * W + X] = (I * 37 % 256) << 16 | (I * 91 % 256) << 8 | (255 - I * 13 % 256);
    }
  return P;
}

inline std::vector<uint8_t> ReadAll(const std::filesystem::path &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

inline void WriteAll(const std::filesystem::path &Path, const std::vector<uint8_t> &Bytes) {
  std::ofstream(Path, std::ios::binary).write((const char *)Bytes.data(), (std::streamsize)Bytes.size());
}

// ImageMagick's convert, as Debian installs it.
inline const char *ConvertPath() { return X900_IMAGEMAGICK_CONVERT; }

// Runs convert IN-SPEC ARGS... OUT-SPEC over Input; nullopt when it fails.
inline std::optional<std::vector<uint8_t>> Convert(const std::vector<uint8_t> &Input, const std::string &InSpec,
                                                   const std::string &Args, const std::string &OutSpec) {
  static int Serial = 0;
  auto Dir = std::filesystem::temp_directory_path() /
             ("x900-oracle-" + std::to_string(::getpid()) + "-" + std::to_string(Serial++));
  std::filesystem::create_directories(Dir);
  WriteAll(Dir / "in", Input);
  std::string Cmd = std::string(ConvertPath()) + " " + InSpec + ":'" + (Dir / "in").string() + "' " + Args + " " +
                    OutSpec + ":'" + (Dir / "out").string() + "' 2>/dev/null";
  int Raw = std::system(Cmd.c_str());
  std::optional<std::vector<uint8_t>> Out;
  if (WIFEXITED(Raw) && WEXITSTATUS(Raw) == 0) Out = ReadAll(Dir / "out");
  std::filesystem::remove_all(Dir);
  return Out;
}

inline std::vector<uint8_t> ToPpm(const Picture &P) {
  std::string Header = "P6\n" + std::to_string(P.Width) + " " + std::to_string(P.Height) + "\n255\n";
  std::vector<uint8_t> Bytes(Header.begin(), Header.end());
  for (uint32_t C : P.Rgb) {
    Bytes.push_back(uint8_t(C >> 16));
    Bytes.push_back(uint8_t(C >> 8));
    Bytes.push_back(uint8_t(C));
  }
  return Bytes;
}

// The picture as a BMP in ImageMagick's form: Args choose depth and
// compression, Format "BMP3" (40-byte header) or "BMP" (124-byte header).
inline std::optional<std::vector<uint8_t>> MagickBmp(const Picture &P, const std::string &Args,
                                                     const std::string &Format) {
  return Convert(ToPpm(P), "ppm", Args, Format);
}

// ImageMagick's reading of a BMP; nullopt when it refuses it.
inline std::optional<Picture> MagickDecodeBmp(const std::vector<uint8_t> &Bmp) {
  auto Ppm = Convert(Bmp, "bmp", "-depth 8", "ppm");
  if (!Ppm) return std::nullopt;
  Picture P;
  unsigned Max = 0;
  int Used = 0;
  std::string Head(Ppm->begin(), Ppm->begin() + std::min<size_t>(Ppm->size(), 64));
  if (std::sscanf(Head.c_str(), "P6 %u %u %u%n", &P.Width, &P.Height, &Max, &Used) != 3 || Max != 255)
    return std::nullopt;
  size_t At = size_t(Used) + 1;
  if (Ppm->size() != At + size_t(P.Width) * P.Height * 3) return std::nullopt;
  for (size_t I = At; I < Ppm->size(); I += 3)
    P.Rgb.push_back(uint32_t((*Ppm)[I]) << 16 | uint32_t((*Ppm)[I + 1]) << 8 | (*Ppm)[I + 2]);
  return P;
}

inline void Put(std::vector<uint8_t> &B, size_t At, uint64_t V, int Bytes) {
  for (int I = 0; I < Bytes; I++) B.at(At + I) = uint8_t(V >> (8 * I));
}

// A BMP of the picture written here: Bits 1, 4, 8 (a palette of its colours
// in order of appearance), 24 or 32 (Fourth in the unused byte), with an
// information header of InfoSize bytes and ColoursUsed in its field.
inline std::vector<uint8_t> MakeBmp(const Picture &P, int Bits, uint32_t InfoSize = 40, uint32_t ColoursUsed = 0,
                             uint8_t Fourth = 0xAB) {
  std::vector<uint32_t> Palette;
  std::map<uint32_t, uint32_t> Index;
  if (Bits <= 8)
    for (uint32_t C : P.Rgb)
      if (Index.emplace(C, uint32_t(Palette.size())).second) Palette.push_back(C);
  size_t Entries = Bits <= 8 ? (ColoursUsed != 0 ? ColoursUsed : 1u << Bits) : 0;
  size_t RowBytes = (size_t(P.Width) * Bits + 31) / 32 * 4, Offset = 14 + InfoSize + Entries * 4;
  std::vector<uint8_t> B(Offset + RowBytes * P.Height, 0);
  B[0] = 'B', B[1] = 'M';
  Put(B, 2, B.size(), 4);
  Put(B, 10, Offset, 4);
  Put(B, 14, InfoSize, 4);
  Put(B, 18, P.Width, 4);
  Put(B, 22, P.Height, 4);
  Put(B, 26, 1, 2);
  Put(B, 28, Bits, 2);
  Put(B, 46, ColoursUsed, 4);
  for (size_t I = 0; I < Palette.size() && I < Entries; I++) Put(B, 14 + InfoSize + I * 4, Palette[I], 4);
  for (uint32_t Y = 0; Y < P.Height; Y++) {
    uint8_t *Row = &B[Offset + (P.Height - 1 - Y) * RowBytes];
    for (uint32_t X = 0; X < P.Width; X++) {
      uint32_t C = P.At(X, Y);
      if (Bits >= 24) {
        uint8_t *Px = Row + X * (Bits / 8);
        Px[0] = uint8_t(C), Px[1] = uint8_t(C >> 8), Px[2] = uint8_t(C >> 16);
        if (Bits == 32) Px[3] = Fourth;
      } else {
        uint32_t Bit = X * Bits;
        Row[Bit / 8] |= uint8_t(Index[C] << (8 - Bits - Bit % 8));
      }
    }
  }
  return B;
}

// How a test JPEG is made.
struct JpegForm {
  int Quality = 90;
  int LumaH = 2, LumaV = 2;  // sampling of Y; Cb and Cr are 1 x 1
  int ChromaH = 1, ChromaV = 1;
  unsigned RestartInterval = 0;  // in MCUs
  bool Progressive = false;
  bool Arithmetic = false;
  bool Optimize = false;
  bool Grayscale = false;
};

std::vector<uint8_t> EncodeJpeg(const Picture &P, const JpegForm &F);
// libjpeg-turbo's decoding with the upsampling the logo decoder does (each
// chrominance sample repeated over its block).
Picture DecodeJpegReference(const std::vector<uint8_t> &Bytes);

// The largest and the mean difference of any channel of two pictures of one size.
struct Difference {
  int Max = 0;
  double Mean = 0;
};
inline Difference Compare(const Picture &A, const Picture &B) {
  Difference D;
  uint64_t Sum = 0;
  for (size_t I = 0; I < A.Rgb.size(); I++)
    for (int S = 0; S < 24; S += 8) {
      int V = std::abs(int((A.Rgb[I] >> S) & 255) - int((B.Rgb[I] >> S) & 255));
      D.Max = std::max(D.Max, V);
      Sum += unsigned(V);
    }
  D.Mean = A.Rgb.empty() ? 0 : double(Sum) / double(A.Rgb.size() * 3);
  return D;
}

}  // namespace oracle
