#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "console/Display.h"

namespace {

struct Detailed {
  uint32_t HActive, VActive, PixelClock10kHz;
};

Detailed FirstDetailedTiming(const std::vector<uint8_t> &E) {
  const uint8_t *D = &E[54];
  return {uint32_t(D[2] | ((D[4] >> 4) << 8)), uint32_t(D[5] | ((D[7] >> 4) << 8)), uint32_t(D[0] | (D[1] << 8))};
}

std::string MonitorName(const std::vector<uint8_t> &E) {
  for (size_t Off = 54; Off < 126; Off += 18) {
    if (E[Off] != 0 || E[Off + 1] != 0 || E[Off + 3] != 0xFC) continue;
    std::string Name;
    for (size_t I = 5; I < 18 && E[Off + I] != 0x0A; I++) Name += char(E[Off + I]);
    return Name;
  }
  return {};
}

TEST(Edid, NamesTheNativeModeWithAValidChecksum) {
  struct Case {
    uint32_t NativeMode, Width, Height;
  } Cases[] = {{4, 1920, 1080}, {0, 640, 480}, {3, 1280, 1024}, {5, 3840, 2160}};
  for (const Case &C : Cases) {
    host::DisplayConfig Config;
    Config.NativeMode = C.NativeMode;
    std::vector<uint8_t> E = host::BuildEdid(Config);
    ASSERT_EQ(E.size(), 128u);
    const uint8_t Header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_TRUE(std::equal(Header, Header + 8, E.begin()));
    EXPECT_EQ(std::accumulate(E.begin(), E.end(), 0u) % 256, 0u) << C.Width;
    EXPECT_EQ(E[18], 1);  // version 1.4
    EXPECT_EQ(E[19], 4);
    EXPECT_TRUE(E[20] & 0x80);  // digital input
    EXPECT_TRUE(E[24] & 0x02);  // the first detailed timing is the native one
    Detailed D = FirstDetailedTiming(E);
    EXPECT_EQ(D.HActive, C.Width);
    EXPECT_EQ(D.VActive, C.Height);
    // Near 60 Hz: the clock over the active area is at least the refresh times the pixels.
    EXPECT_GE(uint64_t(D.PixelClock10kHz) * 10000, uint64_t(C.Width) * C.Height * 60);
    EXPECT_EQ(E[126], 0);  // no extensions
  }
}

TEST(Edid, DescribesTheMonitor) {
  std::vector<uint8_t> E = host::BuildEdid(host::DisplayConfig());
  // Maker letters: three 5-bit fields, 'A' = 1.
  uint16_t Maker = uint16_t(E[8] << 8 | E[9]);
  std::string Letters = {char('@' + ((Maker >> 10) & 31)), char('@' + ((Maker >> 5) & 31)), char('@' + (Maker & 31))};
  EXPECT_EQ(Letters, "XSM");
  EXPECT_EQ(MonitorName(E), "X900 SIM LCD");
  // Established timings for the three classic modes of the list.
  EXPECT_TRUE(E[35] & 0x20);  // 640x480
  EXPECT_TRUE(E[35] & 0x01);  // 800x600
  EXPECT_TRUE(E[36] & 0x08);  // 1024x768
  // 1280x1024 is the first standard timing: (1280 / 8) - 31, aspect 5:4 at 60 Hz.
  EXPECT_EQ(E[38], 129);
  EXPECT_EQ(E[39], 0x80);
  // 3840 is too wide for a standard timing; the unused slots hold 01 01.
  EXPECT_EQ(E[42], 0x01);
  EXPECT_EQ(E[53], 0x01);
}

TEST(Edid, RefusesANativeModeOutsideTheList) {
  host::DisplayConfig Config;
  Config.NativeMode = 6;
  EXPECT_TRUE(host::BuildEdid(Config).empty());
}

}  // namespace
