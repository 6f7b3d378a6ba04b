// The board's logos at POST in whole x900sim runs: the boot logo with the
// prompt when quiet boot is on, fitted to the screen in the full-screen logo
// mode with the boot graphics resource table naming what the frame shows,
// and the small logo of the text POST screen otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "../textui/LogoImageOracle.h"
#include "Screenshot.h"
#include "SimRun.h"
#include "board/SampleBoard.h"

namespace {

using oracle::Picture;

// The board's NVRAM with byte 80 of ELBZOPSetup (quiet boot, and 2 for the
// full-screen logo mode) set to Mode.
std::string NvramWithLogoMode(int Mode) {
  std::string Text = sim::BoardNvramText();
  const std::string Last = "  0000000000000000000000000000000000\n";
  size_t At = Text.find(Last, Text.find(" ELBZOPSetup "));
  EXPECT_NE(At, std::string::npos);
  char Byte[3];
  std::snprintf(Byte, sizeof Byte, "%02X", Mode);
  if (At != std::string::npos) Text.replace(At + Last.size() - 3, 2, Byte);
  return Text;
}

struct PostScreen {
  simtest::SimRunResult Run;
  sim::Image Shot;
  std::string Trace;
};

// The board's switches (SIBoardItemControl) with byte 7 set to Switch, or
// cut to 7 bytes (Switch kNoSwitchByte).
constexpr int kNoSwitchByte = 256;
std::string WithBoardSwitch(std::string Text, int Switch) {
  size_t At = Text.find(" SIBoardItemControl ");
  EXPECT_NE(At, std::string::npos);
  At = Text.find(' ', At + 20) + 1 + 7 * 2;  // past the attributes, to byte 7
  if (Switch == kNoSwitchByte) {
    Text.erase(At, Text.find("\n# Boot0000", At) - At);
    return Text;
  }
  char Byte[3];
  std::snprintf(Byte, sizeof Byte, "%02X", Switch);
  Text.replace(At, 2, Byte);
  return Text;
}

// One second of POST on the board (in Resolution when given, with the
// board's switch at Switch when not negative), its screen and trace.
PostScreen RunPost(int Mode, const std::string &Resolution = "", int Switch = -1) {
  auto Dir = simtest::TempFolder("bootlogo");
  {
    std::string Nvram = NvramWithLogoMode(Mode);
    std::ofstream(Dir / "nvram.txt") << (Switch < 0 ? Nvram : WithBoardSwitch(Nvram, Switch));
  }
  PostScreen P;
  std::vector<std::string> Args = {"--headless", "--nvram", (Dir / "nvram.txt").string(), "--max-ms", "1000",
                                   "--screenshot", (Dir / "post.png").string(), "--trace", (Dir / "trace.txt").string()};
  if (!Resolution.empty()) Args.insert(Args.end(), {"--resolution", Resolution});
  P.Run = simtest::RunSim(Args);
  std::string Error;
  EXPECT_TRUE(sim::ReadPng((Dir / "post.png").string(), &P.Shot.Width, &P.Shot.Height, &P.Shot.Pixels, &Error))
      << Error;
  P.Trace = simtest::ReadFile(Dir / "trace.txt");
  std::filesystem::remove_all(Dir);
  return P;
}

Picture Region(const sim::Image &I, uint32_t Left, uint32_t Top, uint32_t W, uint32_t H) {
  Picture P{W, H, {}};
  for (uint32_t Y = 0; Y < H; Y++)
    for (uint32_t X = 0; X < W; X++) P.Rgb.push_back(I.Pixels[size_t(Top + Y) * I.Width + Left + X] & 0xFFFFFF);
  return P;
}

size_t LitPixels(const Picture &P) {
  size_t N = 0;
  for (uint32_t C : P.Rgb) N += C != 0;
  return N;
}

Picture BoardLogo(const char *Path, const char *Format) {
  auto Ppm = oracle::Convert(oracle::ReadAll(Path), Format, "-depth 8", "ppm");
  EXPECT_TRUE(Ppm.has_value()) << Path;
  Picture P;
  unsigned Max = 0;
  int Used = 0;
  std::string Head(Ppm->begin(), Ppm->begin() + 64);
  EXPECT_EQ(std::sscanf(Head.c_str(), "P6 %u %u %u%n", &P.Width, &P.Height, &Max, &Used), 3);
  for (size_t I = size_t(Used) + 1; I + 2 < Ppm->size(); I += 3)
    P.Rgb.push_back(uint32_t((*Ppm)[I]) << 16 | uint32_t((*Ppm)[I + 1]) << 8 | (*Ppm)[I + 2]);
  return P;
}

// The 24-bit BMP file of a rectangle of the frame, bottom row first, as the
// driver builds it for the boot graphics resource table.
std::vector<uint8_t> RegionBmp(const Picture &P) {
  uint32_t Row = (P.Width * 3 + 3) / 4 * 4, Size = 54 + Row * P.Height;
  std::vector<uint8_t> B(Size, 0);
  const uint32_t Fields[][3] = {{2, 4, Size}, {10, 4, 54}, {14, 4, 40}, {18, 4, P.Width}, {22, 4, P.Height},
                                {26, 2, 1},   {28, 2, 24}, {34, 4, Row * P.Height}};
  B[0] = 'B', B[1] = 'M';
  for (const auto &F : Fields) oracle::Put(B, F[0], F[2], int(F[1]));
  for (uint32_t Y = 0; Y < P.Height; Y++)
    for (uint32_t X = 0; X < P.Width; X++) {
      uint32_t C = P.At(X, P.Height - 1 - Y);
      uint8_t *Px = &B[54 + Y * Row + X * 3];
      Px[0] = uint8_t(C), Px[1] = uint8_t(C >> 8), Px[2] = uint8_t(C >> 16);
    }
  return B;
}

uint64_t Fnv(const std::vector<uint8_t> &Bytes) {
  uint64_t Hash = 0xCBF29CE484222325ULL;
  for (uint8_t B : Bytes) Hash = (Hash ^ B) * 0x100000001B3ULL;
  return Hash;
}

TEST(BootLogoScenarioTest, QuietBootShowsTheBoardsLogoCentredWithThePromptBelow) {
  PostScreen P = RunPost(1);
  EXPECT_EQ(P.Run.EndLine, "time limit");
  ASSERT_EQ(P.Shot.Width, 800u);
  ASSERT_EQ(P.Shot.Height, 600u);
  // 640 x 320 is more than 40 % of the screen: centred plainly.
  Picture Logo = BoardLogo(X900_BOARD_BOOT_LOGO, "jpg");
  ASSERT_EQ(Logo.Width, 640u);
  ASSERT_EQ(Logo.Height, 320u);
  oracle::Difference D = oracle::Compare(Region(P.Shot, 80, 140, 640, 320), Logo);
  EXPECT_LE(D.Mean, 3.0);
  // The prompt's row, 60 pixels above the bottom, centred; black between.
  EXPECT_GT(LitPixels(Region(P.Shot, 200, 600 - 60 - 19, 400, 19)), 500u);
  EXPECT_EQ(LitPixels(Region(P.Shot, 0, 470, 800, 40)), 0u);
  // Not the full-screen mode: no table is published.
  EXPECT_EQ(P.Trace.find("install BGRT"), std::string::npos);
}

TEST(BootLogoScenarioTest, TheFullScreenLogoIsFittedAndTheTableNamesTheFramesPixels) {
  PostScreen P = RunPost(2);
  std::smatch M;
  ASSERT_TRUE(std::regex_search(P.Trace, M,
                                std::regex("acpi install BGRT key=\\d+ status=1 at=\\((\\d+),(\\d+)\\) "
                                           "image=(\\d+)x(\\d+) bmp bytes=\\d+ fnv=([0-9A-F]{16})")))
      << P.Trace;
  uint32_t Left = std::stoul(M[1]), Top = std::stoul(M[2]), W = std::stoul(M[3]), H = std::stoul(M[4]);
  // The mode is the monitor's native one, which its EDID names.
  ASSERT_EQ(P.Shot.Width, 1920u);
  ASSERT_EQ(P.Shot.Height, 1080u);
  EXPECT_NE(P.Trace.find("Graphics mode for the EDID's 1920x1080: 4"), std::string::npos);
  // 640 x 320 into 40 % of 1920 x 1080: 768 wide, centred, at 38.2 % of the height.
  EXPECT_EQ(W, 768u);
  EXPECT_EQ(H, 384u);
  EXPECT_EQ(Left, 576u);
  EXPECT_EQ(Top, 1080u * 382 / 1000 - 192);
  Picture Drawn = Region(P.Shot, Left, Top, W, H);
  EXPECT_GT(LitPixels(Drawn), size_t(W) * H * 9 / 10);
  char Hash[17];
  std::snprintf(Hash, sizeof Hash, "%016llX", static_cast<unsigned long long>(Fnv(RegionBmp(Drawn))));
  EXPECT_EQ(std::string(Hash), M[5].str());
  // Around it the screen is black.
  EXPECT_EQ(LitPixels(Region(P.Shot, Left, Top - 10, W, 10)), 0u);
  EXPECT_EQ(LitPixels(Region(P.Shot, Left - 10, Top, 10, H)), 0u);
}

TEST(BootLogoScenarioTest, ThePromptNeedsTheBoardsSwitch) {
  for (int Switch : {0, 1}) {
    PostScreen P = RunPost(1, "", Switch);
    EXPECT_EQ(LitPixels(Region(P.Shot, 200, 600 - 60 - 19, 400, 19)) > 500, Switch == 1) << Switch;
    EXPECT_EQ(P.Trace.find("POST prompt") != std::string::npos, Switch == 1) << Switch;
  }
}

TEST(BootLogoScenarioTest, ScreensOfThe3840x2160ClassGetTheBannerInsteadOfThePrompt) {
  Picture Banner = BoardLogo(X900_BOARD_HIGH_RES_LOGO, "bmp");
  ASSERT_EQ(Banner.Width, 480u);
  ASSERT_EQ(Banner.Height, 120u);
  for (int Switch : {1, 0}) {
    PostScreen P = RunPost(1, "3840x2160", Switch);
    ASSERT_EQ(P.Shot.Width, 3840u);
    ASSERT_EQ(P.Shot.Height, 2160u);
    EXPECT_EQ(P.Trace.find("POST prompt"), std::string::npos);
    // The banner at the bottom centre; with the switch off it is blacked out.
    Picture Drawn = Region(P.Shot, (3840 - 480) / 2, 2160 - 120, 480, 120);
    if (Switch == 1) {
      EXPECT_EQ(Drawn.Rgb, Banner.Rgb);
    } else {
      EXPECT_EQ(LitPixels(Drawn), 0u);
    }
    // The boot logo stays in the middle either way.
    EXPECT_GT(LitPixels(Region(P.Shot, 1600, 700, 640, 200)), 10000u) << Switch;
  }
  // Switches too short to hold byte 7 say nothing: the banner stays.
  PostScreen P = RunPost(1, "3840x2160", kNoSwitchByte);
  EXPECT_EQ(Region(P.Shot, (3840 - 480) / 2, 2160 - 120, 480, 120).Rgb, Banner.Rgb);
}

TEST(BootLogoScenarioTest, WithoutQuietBootTheTextPostScreenShowsTheSmallLogoAtItsCorner) {
  PostScreen P = RunPost(0);
  Picture Logo = BoardLogo(X900_BOARD_TEXT_LOGO, "bmp");
  ASSERT_EQ(Logo.Width, 320u);
  ASSERT_EQ(Logo.Height, 57u);
  // The text area of 100 x 31 cells of 8 x 19 pixels is centred: (0, 5).
  EXPECT_EQ(Region(P.Shot, 0, 5, 320, 57).Rgb, Logo.Rgb);
}

}  // namespace
