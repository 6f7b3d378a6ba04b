// The bilinear scaler of the POST logos: where each destination pixel
// samples the source, the edge rules, and what it leaves alone.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "boot/BoardHooks.h"

namespace {

using Pixels = std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>;

EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey(uint8_t V) { return {V, V, V, 0}; }

// A 2 x 2 source of four distinct greys in blue, green and red alike.
const Pixels kQuad = {Grey(0), Grey(100), Grey(200), Grey(51)};

Pixels Scale(const Pixels &Source, UINTN W, UINTN H, UINTN DW, UINTN DH, uint8_t Fill = 0xEE) {
  Pixels Out(DW * DH, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{Fill, Fill, Fill, Fill});
  ScaleImageBilinear(Source.data(), W, H, Out.data(), DW, DH);
  return Out;
}

TEST(ScaleImageBilinear, FourByFourFromTwoByTwoSamplesAtHalfSteps) {
  Pixels Out = Scale(kQuad, 2, 2, 4, 4);
  struct Case {
    UINTN X, Y;
    uint8_t Want;
    const char *Why;
  } Cases[] = {
      {0, 0, 0, "the first source pixel itself"},
      {1, 0, 50, "halfway to the right neighbour"},
      {0, 1, 100, "halfway to the lower neighbour"},
      {1, 1, 87, "the truncated mean of the four: (0 + 100 + 200 + 51) / 4"},
      {3, 3, 51, "past the last row and column: the last source pixel"},
      {3, 1, 75, "right edge: only the lower neighbour, (100 + 51) / 2"},
      {1, 3, 125, "bottom edge: only the right neighbour, (200 + 51) / 2"},
      {2, 2, 51, "on the last source pixel"},
  };
  for (const Case &C : Cases) {
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &P = Out[C.Y * 4 + C.X];
    EXPECT_EQ(P.Blue, C.Want) << C.Why;
    EXPECT_EQ(P.Green, C.Want) << C.Why;
    EXPECT_EQ(P.Red, C.Want) << C.Why;
  }
}

TEST(ScaleImageBilinear, TheChannelsAreScaledApartAndTheFourthByteIsLeftAlone) {
  Pixels Source = {{10, 20, 30, 7}, {110, 220, 130, 7}};
  Pixels Out = Scale(Source, 2, 1, 4, 1, 0xEE);
  EXPECT_EQ(Out[1].Blue, 60);
  EXPECT_EQ(Out[1].Green, 120);
  EXPECT_EQ(Out[1].Red, 80);
  for (const auto &P : Out) EXPECT_EQ(P.Reserved, 0xEE);
}

TEST(ScaleImageBilinear, TheSameSizeCopiesAndAHalfSizeTakesEverySecondPixel) {
  Pixels Source;
  for (uint8_t V = 0; V < 16; V++) Source.push_back(Grey(uint8_t(V * 16)));
  Pixels Same = Scale(Source, 4, 4, 4, 4);
  for (size_t I = 0; I < Source.size(); I++) EXPECT_EQ(Same[I].Red, Source[I].Red) << I;
  Pixels Half = Scale(Source, 4, 4, 2, 2);
  const uint8_t Want[] = {0, 32, 128, 160};
  for (size_t I = 0; I < 4; I++) EXPECT_EQ(Half[I].Red, Want[I]) << I;
}

TEST(ScaleImageBilinear, AnEmptySourceWritesNothing) {
  for (auto [W, H] : {std::pair<UINTN, UINTN>{0, 2}, {2, 0}}) {
    Pixels Out = Scale(kQuad, W, H, 4, 4, 0xEE);
    for (const auto &P : Out) EXPECT_EQ(P.Blue, 0xEE) << W << "x" << H;
  }
}

}  // namespace
