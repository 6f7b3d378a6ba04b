// x900sim --demo: the toolkit's scene reaches the screen, its timer animates
// it, arrow keys reach its key listener and ESC ends the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Demo.h"
#include "Options.h"
#include "Screenshot.h"
#include "SimRun.h"

namespace {

namespace demo = sim::demo;

struct Shot {
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * Width + size_t(X)]; }
};

// Src over Dst at Alpha, per channel.
uint32_t Blend(uint32_t Src, uint32_t Dst, unsigned Alpha) {
  uint32_t Out = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    unsigned S = (Src >> Shift) & 0xFF, D = (Dst >> Shift) & 0xFF;
    Out |= ((S * Alpha + D * (255 - Alpha) + 127) / 255) << Shift;
  }
  return Out;
}

::testing::AssertionResult Near(uint32_t Actual, uint32_t Expected, int Tolerance) {
  for (int Shift = 0; Shift < 24; Shift += 8) {
    int A = int((Actual >> Shift) & 0xFF), E = int((Expected >> Shift) & 0xFF);
    if (std::abs(A - E) > Tolerance) {
      char Text[80];
      std::snprintf(Text, sizeof Text, "0x%06X is not within %d of 0x%06X", Actual, Tolerance, Expected);
      return ::testing::AssertionFailure() << Text;
    }
  }
  return ::testing::AssertionSuccess();
}

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override { Dir = simtest::TempFolder("demo"); }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  std::string Write(const std::string &Name, const std::string &Text) {
    std::string Path = (Dir / Name).string();
    std::ofstream(Path) << Text;
    return Path;
  }
  ::testing::AssertionResult Read(const std::string &Name, Shot *Out) {
    std::string Error;
    if (!sim::ReadPng((Dir / Name).string(), &Out->Width, &Out->Height, &Out->Pixels, &Error))
      return ::testing::AssertionFailure() << Name << ": " << Error;
    if (Out->Width != demo::kScreenWidth || Out->Height != demo::kScreenHeight)
      return ::testing::AssertionFailure() << Name << " is " << Out->Width << "x" << Out->Height;
    return ::testing::AssertionSuccess();
  }
  std::string Path(const std::string &Name) const { return (Dir / Name).string(); }

  std::filesystem::path Dir;
};

// Right at 500 ms moves the focus to the second tile between the shots; ESC
// at 2000 ms ends the run before its time limit.
TEST_F(DemoTest, TheSceneIsDrawnAnimatedAndEndedByEsc) {
  std::string Script = Write("keys.txt", "at 500\nkey RIGHT\nat 2000\nkey ESC\n");
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--shot-at",
                                             "200=" + Path("a.png"), "--shot-at", "1200=" + Path("b.png"),
                                             "--max-ms", "3000"});
  EXPECT_EQ(R.EndLine, "halted") << R.Stderr;
  EXPECT_EQ(R.ExitStatus, sim::kExitHalted);
  Shot A, B;
  ASSERT_TRUE(Read("a.png", &A));
  ASSERT_TRUE(Read("b.png", &B));
  // The timer turned its bar between the shots: the square it turns in differs.
  const demo::Box &Spin = demo::kSpinner;
  int32_t Cx = Spin.X + Spin.W / 2, Cy = Spin.Y + Spin.H / 2, Reach = Spin.W / 2 + 2;
  int Moved = 0;
  for (int32_t Y = Cy - Reach; Y < Cy + Reach; Y++)
    for (int32_t X = Cx - Reach; X < Cx + Reach; X++) Moved += A.At(X, Y) != B.At(X, Y);
  EXPECT_GT(Moved, 500) << "the timer's bar did not turn";

  for (const Shot *S : {&A, &B}) {
    // Opaque views show their fill exactly.
    EXPECT_EQ(S->At(demo::kTiles[0].X + 20, demo::kTiles[0].Y + 20), demo::kTileColours[0]);
    EXPECT_EQ(S->At(demo::kTiles[3].X + 20, demo::kTiles[3].Y + 20), demo::kTileColours[3]);
    EXPECT_EQ(S->At(5, demo::kTitle.H + 5), demo::kBackground);
    // The translucent panel, over the background and over the opaque block.
    const demo::Box &T = demo::kTranslucent;
    EXPECT_TRUE(Near(S->At(T.X + 16, T.Y + 16),
                     Blend(demo::kTranslucentColour, demo::kBackground, demo::kTranslucentAlpha), 2));
    EXPECT_TRUE(Near(S->At(demo::kUnderTranslucent.X + 20, demo::kUnderTranslucent.Y + 20),
                     Blend(demo::kTranslucentColour, demo::kUnderColour, demo::kTranslucentAlpha), 2));
    EXPECT_EQ(S->At(demo::kUnderTranslucent.X + demo::kUnderTranslucent.W - 10, demo::kUnderTranslucent.Y + 20),
              demo::kUnderColour);
    // The turned bar covers its middle but not the corners of its unturned place.
    const demo::Box &Bar = demo::kTurned;
    EXPECT_EQ(S->At(Bar.X + Bar.W / 2, Bar.Y + Bar.H / 2), demo::kTurnedColour);
    EXPECT_EQ(S->At(Bar.X + 2, Bar.Y + Bar.H - 2), demo::kBackground);
    EXPECT_EQ(S->At(Bar.X + Bar.W - 2, Bar.Y + 2), demo::kBackground);
    // The clipped child shows inside its parent only.
    const demo::Box &W = demo::kClipWindow, &C = demo::kClippedChild;
    EXPECT_EQ(S->At(W.X + C.X + 10, W.Y + C.Y + 10), demo::kClippedColour);
    EXPECT_EQ(S->At(W.X + 10, W.Y + 10), demo::kClipWindowColour);
    EXPECT_EQ(S->At(W.X + W.W + 10, W.Y + C.Y + 10), demo::kBackground);
    EXPECT_EQ(S->At(W.X + C.X + 10, W.Y + W.H + 10), demo::kBackground);
    // The composite group's overlap is its upper child blended once, not the
    // upper child blended over the lower one.
    const demo::Box &G = demo::kGroup, &Up = demo::kGroupUpper, &Low = demo::kGroupLower;
    EXPECT_TRUE(Near(S->At(G.X + Up.X + 10, G.Y + Up.Y + 10),
                     Blend(demo::kGroupUpperColour, demo::kBackground, demo::kGroupAlpha), 2));
    EXPECT_TRUE(Near(S->At(G.X + Low.X + 10, G.Y + Low.Y + 10),
                     Blend(demo::kGroupLowerColour, demo::kBackground, demo::kGroupAlpha), 2));
    // Each band and its grey copy: the luma of the band's colour in every channel.
    for (int Band = 0; Band < 4; Band++) {
      int32_t X = demo::kBands.X + demo::kBands.W * Band / 4 + 10;
      uint32_t Colour = demo::kBandColours[Band];
      EXPECT_EQ(S->At(X, demo::kBands.Y + 10), Colour) << "band " << Band;
      float Luma = demo::kGreyWeights[0] * float(Colour >> 16) + demo::kGreyWeights[1] * float((Colour >> 8) & 0xFF) +
                   demo::kGreyWeights[2] * float(Colour & 0xFF);
      uint32_t L = uint32_t(Luma + 0.5f);
      EXPECT_TRUE(Near(S->At(X, demo::kGreyBands.Y + 10), L << 16 | L << 8 | L, 2)) << "grey band " << Band;
    }
    // The title's text was drawn: bright pixels on the bar.
    int Bright = 0;
    for (int32_t Y = 0; Y < demo::kTitle.H; Y++)
      for (int32_t X = 0; X < 400; X++) Bright += (S->At(X, Y) & 0xFF) > 0xE0;
    EXPECT_GT(Bright, 200) << "no text in the title";
  }
  // The focus frame sits around the first tile, then around the second.
  const demo::Box &T0 = demo::kTiles[0], &T1 = demo::kTiles[1];
  int32_t Mid = T0.Y + T0.H / 2, Edge = demo::kFocusMargin / 2;
  EXPECT_EQ(A.At(T0.X - Edge, Mid), demo::kFocusColour);
  EXPECT_EQ(A.At(T1.X - Edge, Mid), demo::kBackground);
  EXPECT_EQ(B.At(T0.X - Edge, Mid), demo::kBackground);
  EXPECT_EQ(B.At(T1.X - Edge, Mid), demo::kFocusColour);
}

// Either keyboard path reaches the key listener; without ESC the run's time
// limit ends the loop. The toolkit is shut down either way and the screen
// keeps the scene.
TEST_F(DemoTest, EscOrTheTimeLimitEndsTheLoopWhateverTheInputDevices) {
  struct Case {
    const char *Name;
    std::vector<std::string> Extra;
    const char *Script;
    const char *EndLine;
    int Status;
  } Cases[] = {
      {"key-code protocol", {}, "at 300\nkey ESC\n", "halted", sim::kExitHalted},
      {"text input ex", {"--no-keycode-protocol"}, "at 300\nkey ESC\n", "halted", sim::kExitHalted},
      {"no pointer", {"--no-pointer"}, "at 300\nkey ESC\n", "halted", sim::kExitHalted},
      {"no ESC", {}, "at 100\nkey a\n", "time limit", sim::kExitTimeLimit},
  };
  for (const Case &C : Cases) {
    std::vector<std::string> Args = {"--headless", "--demo", "--script", Write("s.txt", C.Script), "--screenshot",
                                     Path("end.png"), "--max-ms", "600"};
    Args.insert(Args.end(), C.Extra.begin(), C.Extra.end());
    std::filesystem::remove(Path("end.png"));
    simtest::SimRunResult R = simtest::RunSim(Args);
    EXPECT_EQ(R.EndLine, C.EndLine) << C.Name << "\n" << R.Stderr;
    EXPECT_EQ(R.ExitStatus, C.Status) << C.Name;
    Shot S;
    ASSERT_TRUE(Read("end.png", &S)) << C.Name;
    EXPECT_EQ(S.At(demo::kTiles[0].X + 20, demo::kTiles[0].Y + 20), demo::kTileColours[0]) << C.Name;
  }
}

TEST_F(DemoTest, ARunThatNothingCouldEndIsRefused) {
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo"});
  EXPECT_EQ(R.ExitStatus, sim::kExitError);
  EXPECT_NE(R.EndLine.find("--demo"), std::string::npos) << R.EndLine;
}

}  // namespace
