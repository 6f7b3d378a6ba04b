// The 128-byte EDID 1.4 block of the simulated monitor: a digital flat panel
// whose first detailed timing is the configured native mode.
#include <cstring>

#include "console/Display.h"

namespace host {
namespace {

constexpr size_t kEdidSize = 128;
constexpr uint32_t kRefreshHz = 60;

struct Timing {
  uint32_t HActive, HBlank, HFront, HSync;
  uint32_t VActive, VBlank, VFront, VSync;
  uint32_t PixelClock10kHz;
};

// Reduced-blanking style timing at 60 Hz, kept inside the field widths of a
// detailed timing descriptor (12-bit sizes, 16-bit clock in 10 kHz units).
Timing NativeTiming(const DisplayResolution &Res) {
  Timing T{};
  T.HActive = Res.Width;
  T.HBlank = 160;
  T.HFront = 48;
  T.HSync = 32;
  T.VActive = Res.Height;
  T.VBlank = Res.Height * 276 / 10000 + 8;
  T.VFront = 3;
  T.VSync = 5;
  uint64_t Clock = uint64_t(T.HActive + T.HBlank) * (T.VActive + T.VBlank) * kRefreshHz / 10000;
  T.PixelClock10kHz = Clock > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(Clock);
  return T;
}

void PutDetailedTiming(uint8_t *D, const Timing &T, uint32_t WidthMm, uint32_t HeightMm) {
  auto Clip12 = [](uint32_t V) { return V > 0xFFF ? 0xFFFu : V; };
  uint32_t HA = Clip12(T.HActive), HB = Clip12(T.HBlank), VA = Clip12(T.VActive), VB = Clip12(T.VBlank);
  D[0] = T.PixelClock10kHz & 0xFF;
  D[1] = T.PixelClock10kHz >> 8;
  D[2] = HA & 0xFF;
  D[3] = HB & 0xFF;
  D[4] = ((HA >> 8) << 4) | (HB >> 8);
  D[5] = VA & 0xFF;
  D[6] = VB & 0xFF;
  D[7] = ((VA >> 8) << 4) | (VB >> 8);
  D[8] = T.HFront & 0xFF;
  D[9] = T.HSync & 0xFF;
  D[10] = ((T.VFront & 0xF) << 4) | (T.VSync & 0xF);
  D[11] = ((T.HFront >> 8) << 6) | ((T.HSync >> 8) << 4) | ((T.VFront >> 4) << 2) | (T.VSync >> 4);
  D[12] = WidthMm & 0xFF;
  D[13] = HeightMm & 0xFF;
  D[14] = ((WidthMm >> 8) << 4) | (HeightMm >> 8);
  D[15] = 0;
  D[16] = 0;
  D[17] = 0x1E;  // digital separate sync, both polarities positive
}

void PutTextDescriptor(uint8_t *D, uint8_t Tag, const char *Text) {
  std::memset(D, 0, 18);
  D[3] = Tag;
  size_t I = 0;
  for (; I < 13 && Text[I] != '\0'; I++) D[5 + I] = static_cast<uint8_t>(Text[I]);
  if (I < 13) D[5 + I++] = 0x0A;
  for (; I < 13; I++) D[5 + I] = 0x20;
}

void PutRangeLimits(uint8_t *D, const Timing &T) {
  std::memset(D, 0, 18);
  D[3] = 0xFD;
  D[5] = 50;   // vertical Hz, minimum
  D[6] = 75;   // vertical Hz, maximum
  D[7] = 30;   // horizontal kHz, minimum
  uint32_t LineKHz = (T.PixelClock10kHz * 10) / (T.HActive + T.HBlank) + 1;
  D[8] = static_cast<uint8_t>(LineKHz < 160 ? 160 : (LineKHz > 255 ? 255 : LineKHz));
  uint32_t MaxClock10MHz = T.PixelClock10kHz / 1000 + 1;
  D[9] = static_cast<uint8_t>(MaxClock10MHz > 255 ? 255 : MaxClock10MHz);
  D[10] = 0x01;  // range limits only
  D[11] = 0x0A;
  for (int I = 12; I < 18; I++) D[I] = 0x20;
}

// A standard timing code (two bytes), or false when the mode cannot be named
// by one (width 256..2288 in steps of 8, one of the four aspect ratios).
bool StandardTiming(const DisplayResolution &Res, uint8_t *Out) {
  if (Res.Width < 256 || Res.Width > 2288 || Res.Width % 8 != 0) return false;
  static const struct {
    uint32_t X, Y;
    uint8_t Code;
  } Aspects[] = {{16, 10, 0}, {4, 3, 1}, {5, 4, 2}, {16, 9, 3}};
  for (const auto &A : Aspects) {
    if (Res.Width * A.Y != Res.Height * A.X) continue;
    Out[0] = static_cast<uint8_t>(Res.Width / 8 - 31);
    Out[1] = static_cast<uint8_t>((A.Code << 6) | (kRefreshHz - 60));
    return true;
  }
  return false;
}

void PutChromaticity(uint8_t *E) {
  // sRGB primaries and D65 white, each coordinate in 10 bits.
  const double Xy[8] = {0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290};
  uint32_t V[8];
  for (int I = 0; I < 8; I++) V[I] = static_cast<uint32_t>(Xy[I] * 1024 + 0.5);
  E[25] = static_cast<uint8_t>(((V[0] & 3) << 6) | ((V[1] & 3) << 4) | ((V[2] & 3) << 2) | (V[3] & 3));
  E[26] = static_cast<uint8_t>(((V[4] & 3) << 6) | ((V[5] & 3) << 4) | ((V[6] & 3) << 2) | (V[7] & 3));
  for (int I = 0; I < 8; I++) E[27 + I] = static_cast<uint8_t>(V[I] >> 2);
}

}  // namespace

std::vector<uint8_t> BuildEdid(const DisplayConfig &Config) {
  std::vector<uint8_t> Edid(kEdidSize, 0);
  if (Config.NativeMode >= Config.Modes.size()) return {};
  uint8_t *E = Edid.data();
  const uint8_t Header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::memcpy(E, Header, sizeof Header);
  // Maker "XSM" in three 5-bit letters, big-endian.
  uint16_t Maker = static_cast<uint16_t>((('X' - '@') << 10) | (('S' - '@') << 5) | ('M' - '@'));
  E[8] = Maker >> 8;
  E[9] = Maker & 0xFF;
  E[10] = 0x00;  // product code 0x0900
  E[11] = 0x09;
  E[12] = 0x01;  // serial number
  E[16] = 10;    // week and year of manufacture (2024)
  E[17] = 2024 - 1990;
  E[18] = 1;  // EDID 1.4
  E[19] = 4;
  E[20] = 0xA5;  // digital, 8 bits per colour, DisplayPort

  const DisplayResolution &Native = Config.Modes[Config.NativeMode];
  // A panel of 0.2745 mm pixels, the pitch of a 24-inch full-HD screen.
  uint32_t WidthMm = Native.Width * 2745 / 10000, HeightMm = Native.Height * 2745 / 10000;
  E[21] = static_cast<uint8_t>(WidthMm / 10 > 255 ? 255 : WidthMm / 10);
  E[22] = static_cast<uint8_t>(HeightMm / 10 > 255 ? 255 : HeightMm / 10);
  E[23] = 120;   // gamma 2.2
  E[24] = 0x26;  // active-off, sRGB default, preferred timing is native
  PutChromaticity(E);

  int Standard = 0;
  for (const DisplayResolution &Res : Config.Modes) {
    if (Res.Width == 640 && Res.Height == 480) E[35] |= 0x20;
    if (Res.Width == 800 && Res.Height == 600) E[35] |= 0x01;
    if (Res.Width == 1024 && Res.Height == 768) E[36] |= 0x08;
  }
  for (const DisplayResolution &Res : Config.Modes) {
    bool Established = (Res.Width == 640 && Res.Height == 480) || (Res.Width == 800 && Res.Height == 600) ||
                       (Res.Width == 1024 && Res.Height == 768);
    if (!Established && Standard < 8 && StandardTiming(Res, E + 38 + 2 * Standard)) Standard++;
  }
  for (; Standard < 8; Standard++) E[38 + 2 * Standard] = E[39 + 2 * Standard] = 0x01;

  Timing T = NativeTiming(Native);
  PutDetailedTiming(E + 54, T, WidthMm, HeightMm);
  PutRangeLimits(E + 72, T);
  PutTextDescriptor(E + 90, 0xFC, "X900 SIM LCD");
  PutTextDescriptor(E + 108, 0xFF, "SIM0000001");
  E[126] = 0;  // no extension blocks

  uint8_t Sum = 0;
  for (size_t I = 0; I < kEdidSize - 1; I++) Sum = static_cast<uint8_t>(Sum + E[I]);
  E[127] = static_cast<uint8_t>(0x100 - Sum);
  return Edid;
}

}  // namespace host
