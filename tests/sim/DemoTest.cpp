// x900sim --demo: the toolkit's scene reaches the screen, its timer animates
// it, arrow keys reach its key listener and ESC ends the run.
#include <gtest/gtest.h>

#include <algorithm>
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

// Page 2: the button follows the pointer through its hover and press states
// and counts a click; away from it, it is plain again.
TEST_F(DemoTest, TheButtonShowsHoverPressAndClick) {
  const demo::Box &B = demo::kButton;
  int32_t Cx = B.X + B.W / 2, Cy = B.Y + B.H / 2;
  std::string Script = Write("s.txt", "at 300\nkey PGDN\nat 500\nmouse move " + std::to_string(Cx) + " " +
                                          std::to_string(Cy) + "\nat 700\nshot " + Path("hover.png") +
                                          "\nmouse down\nshot " + Path("pressed.png") + "\nmouse up\nwait 200\nshot " +
                                          Path("clicked.png") + "\nmouse move 30 700\nwait 200\nshot " +
                                          Path("left.png") + "\nkey ESC\n");
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "3000"});
  ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
  Shot Hover, Pressed, Clicked, Left;
  ASSERT_TRUE(Read("hover.png", &Hover));
  ASSERT_TRUE(Read("pressed.png", &Pressed));
  ASSERT_TRUE(Read("clicked.png", &Clicked));
  ASSERT_TRUE(Read("left.png", &Left));
  // Away from the pointer and the caption, inside the rounded corners.
  int32_t X = B.X + 8, Y = Cy;
  EXPECT_EQ(Hover.At(X, Y), demo::kButtonHoverColour);
  EXPECT_EQ(Pressed.At(X, Y), demo::kButtonPressedColour);
  EXPECT_EQ(Clicked.At(X, Y), demo::kButtonHoverColour);
  EXPECT_EQ(Left.At(X, Y), demo::kButtonColour);
  // The caption changed to the click count.
  int Changed = 0;
  for (int32_t Py = B.Y + 10; Py < B.Y + B.H - 10; Py++)
    for (int32_t Px = B.X + 10; Px < Cx - 20; Px++) Changed += Hover.At(Px, Py) != Clicked.At(Px, Py);
  EXPECT_GT(Changed, 50) << "the caption did not change";
}

// The right edge of the strip's first band on a row of the strip window.
int32_t FirstBandEdge(const Shot &S) {
  const demo::Box &W = demo::kStripWindow;
  int32_t Y = W.Y + 10, X = W.X;
  while (X < W.X + W.W && S.At(X, Y) == demo::kFirstBandColour) X++;
  return X;
}

// Page 2: the strip follows a drag, glides on after the release and stops.
TEST_F(DemoTest, TheStripGlidesOnAfterADragAndStops) {
  const demo::Box &W = demo::kStripWindow;
  std::string Moves;
  int32_t X = W.X + W.W / 2 + 100, Y = W.Y + W.H / 2;
  for (int I = 1; I <= 8; I++) Moves += "mouse move " + std::to_string(X - 20 * I) + " " + std::to_string(Y) + "\n";
  std::string Script = Write("s.txt", "at 300\nkey PGDN\nat 500\nshot " + Path("before.png") + "\nmouse move " +
                                          std::to_string(X) + " " + std::to_string(Y) + "\nmouse down\n" + Moves +
                                          "mouse up\nshot " + Path("released.png") + "\nwait 800\nshot " +
                                          Path("glided.png") + "\nwait 700\nshot " + Path("stopped.png") +
                                          "\nkey ESC\n");
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "4000"});
  ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
  Shot Before, Released, Glided, Stopped;
  for (auto [Name, S] : {std::pair{"before.png", &Before}, {"released.png", &Released}, {"glided.png", &Glided},
                         {"stopped.png", &Stopped}})
    ASSERT_TRUE(Read(Name, S));
  int32_t Start = FirstBandEdge(Before), AtRelease = FirstBandEdge(Released), AfterGlide = FirstBandEdge(Glided);
  EXPECT_EQ(Start, W.X + demo::kFirstBandWidth);
  EXPECT_LT(AtRelease, Start - 120) << "the drag moved the strip with the pointer";
  EXPECT_LT(AfterGlide, AtRelease - 20) << "no glide after the release";
  EXPECT_GT(AfterGlide, W.X);
  EXPECT_EQ(FirstBandEdge(Stopped), AfterGlide) << "the glide stops";
}

// Page 2: the marker runs along its track by the eased progress, and the
// plot's dot sits on the curve.
TEST_F(DemoTest, TheMarkerRunsByItsEasingCurve) {
  std::string Script = Write("s.txt", "at 300\nkey PGDN\nat 800\nshot " + Path("quarter.png") + "\nat 1300\nshot " +
                                          Path("half.png") + "\nkey ESC\n");
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "3000"});
  ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
  const demo::Box &T = demo::kTrack;
  int32_t Travel = T.W - demo::kMarkerSize;
  for (auto [Name, Fraction] : {std::pair{"quarter.png", 0.25}, {"half.png", 0.5}}) {
    Shot S;
    ASSERT_TRUE(Read(Name, &S));
    int32_t X = T.X;
    while (X < T.X + T.W && S.At(X, T.Y + T.H / 2) != demo::kMarkerColour) X++;
    double Eased = Fraction * (2 - Fraction);
    EXPECT_NEAR(X - T.X, Travel * Eased, 20) << Name << " (linear would be " << Travel * Fraction << ")";
    // The dot on the plot: the curve at the same place.
    const demo::Box &C = demo::kCurve;
    int32_t Dx = C.X + 12 + int32_t((C.W - 24) * Fraction), Dy = C.Y + C.H - 12 - int32_t((C.H - 24) * Eased);
    int Dot = 0;
    for (int32_t Py = Dy - 12; Py <= Dy + 12; Py++)
      for (int32_t Px = Dx - 12; Px <= Dx + 12; Px++) Dot += S.At(Px, Py) == demo::kMarkerColour;
    EXPECT_GT(Dot, 40) << Name;
  }
}

// Page 3: texts wrapped, coloured by escapes, centred, right-aligned and
// shadowed; images by name, key and id in their tiles.
TEST_F(DemoTest, TextAndImagesAreDrawnWhereTheyBelong) {
  std::string Script =
      Write("s.txt", "at 300\nkey PGDN\nat 400\nkey PGDN\nat 700\nshot " + Path("page3.png") + "\nkey ESC\n");
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "3000"});
  ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
  Shot S;
  ASSERT_TRUE(Read("page3.png", &S));
  for (int I = 0; I < 3; I++) {
    const demo::Box &B = demo::kImageTiles[I];
    EXPECT_EQ(S.At(B.X + B.W / 4, B.Y + B.H / 2), demo::kImageColours[I][0]) << "image " << I;
    EXPECT_EQ(S.At(B.X + 3 * B.W / 4, B.Y + B.H / 2), demo::kImageColours[I][1]) << "image " << I;
  }
  auto Count = [&](const demo::Box &B, auto Match) {
    int N = 0;
    for (int32_t Y = B.Y; Y < B.Y + B.H; Y++)
      for (int32_t X = B.X; X < B.X + B.W; X++) N += Match(S.At(X, Y));
    return N;
  };
  for (uint32_t Colour : {demo::kEscapeRed, demo::kEscapeGreen, demo::kEscapeYellow})
    EXPECT_GT(Count(demo::kParagraph, [&](uint32_t P) { return bool(Near(P, Colour, 40)); }), 30) << std::hex << Colour;
  // Several lines of white text, wrapped inside the panel.
  int Rows = 0;
  for (int32_t Y = demo::kParagraph.Y; Y < demo::kParagraph.Y + demo::kParagraph.H; Y++) {
    int Bright = 0;
    for (int32_t X = demo::kParagraph.X; X < demo::kParagraph.X + demo::kParagraph.W; X++)
      Bright += (S.At(X, Y) & 0xFF) > 0xC0 && ((S.At(X, Y) >> 8) & 0xFF) > 0xC0;
    Rows += Bright > 0;
  }
  EXPECT_GT(Rows, 60) << "fewer text rows than five wrapped lines";
  auto Bright = [](uint32_t P) { return (P & 0xFF) > 0xC0 && ((P >> 16) & 0xFF) > 0xC0; };
  auto Extent = [&](const demo::Box &B, int32_t *Left, int32_t *Right) {
    *Left = B.X + B.W, *Right = B.X;
    for (int32_t Y = B.Y; Y < B.Y + B.H; Y++)
      for (int32_t X = B.X; X < B.X + B.W; X++)
        if (Bright(S.At(X, Y))) *Left = std::min(*Left, X), *Right = std::max(*Right, X);
  };
  int32_t L, Rt;
  Extent(demo::kCentred, &L, &Rt);
  EXPECT_NEAR((L + Rt) / 2, demo::kCentred.X + demo::kCentred.W / 2, 6) << "centred";
  Extent(demo::kRightAligned, &L, &Rt);
  // The last glyph ends short of its advance by its side bearing.
  EXPECT_GE(Rt, demo::kRightAligned.X + demo::kRightAligned.W - 14) << "right-aligned";
  EXPECT_GT(L, demo::kRightAligned.X + demo::kRightAligned.W / 3);
  // The shadow: darker than the panel around the white text.
  EXPECT_GT(Count(demo::kShadowed, [](uint32_t P) { return (P & 0xFF) < 0x20 && ((P >> 8) & 0xFF) < 0x20; }), 50);
}

TEST_F(DemoTest, ARunThatNothingCouldEndIsRefused) {
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo"});
  EXPECT_EQ(R.ExitStatus, sim::kExitError);
  EXPECT_NE(R.EndLine.find("--demo"), std::string::npos) << R.EndLine;
}

// Page 4: the widget gallery.
constexpr const char *kToGallery = "at 300\nkey PGDN\nat 400\nkey PGDN\nat 500\nkey PGDN\n";

demo::Box GridCell(int Row, int State) {
  return {demo::kGalleryColumnX[State], demo::kGalleryRowY[Row], demo::kGalleryCellW,
          Row == 4 ? demo::kGallerySwitchH : demo::kGalleryCellH};
}
demo::Box LiveCell(int I) {
  const demo::Box &B = demo::kGalleryLive[I];
  return {demo::kGalleryLiveBox.X + B.X, demo::kGalleryLiveBox.Y + B.Y, B.W, B.H};
}
// White at the given alpha over a background, as the fields' frames fill.
uint32_t Frosted(uint32_t Background, unsigned Alpha) { return Blend(0xFFFFFF, Background, Alpha); }
// The pixels of a box of a shot, for comparing one shot's area with another's.
std::vector<uint32_t> Area(const Shot &S, const demo::Box &B) {
  std::vector<uint32_t> Out;
  for (int32_t Y = B.Y; Y < B.Y + B.H; Y++)
    for (int32_t X = B.X; X < B.X + B.W; X++) Out.push_back(S.At(X, Y));
  return Out;
}
// A frame line of the state colour 0xF2B700: much more red than blue.
bool Golden(uint32_t P) { return ((P >> 16) & 0xFF) > 0x90 && (P & 0xFF) < 0x70; }

TEST_F(DemoTest, TheGalleryShowsEachControlInEachState) {
  std::string Script = Write("s.txt", std::string(kToGallery) + "at 800\nshot " + Path("grid.png") + "\nkey ESC\n");
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "3000"});
  ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
  Shot S;
  ASSERT_TRUE(Read("grid.png", &S));
  const unsigned kFills[demo::kGalleryStates] = {0x33, 0x33, 0x33, 0x0C};
  for (int State = 0; State < demo::kGalleryStates; State++) {
    // Labels and buttons: the state's background.
    for (int Row : {0, 1}) {
      demo::Box B = GridCell(Row, State);
      EXPECT_EQ(S.At(B.X + 6, B.Y + 6), demo::kGalleryBackgrounds[State]) << "row " << Row << " state " << State;
      EXPECT_EQ(S.At(B.X + B.W - 6, B.Y + B.H - 6), demo::kGalleryBackgrounds[State]);
    }
    // Fields: the state's fill over its background, a golden frame when focused or hovered.
    for (int Row : {2, 3}) {
      demo::Box B = GridCell(Row, State);
      EXPECT_TRUE(Near(S.At(B.X + B.W - 12, B.Y + B.H / 2), Frosted(demo::kGalleryBackgrounds[State], kFills[State]), 3))
          << "row " << Row << " state " << State;
      EXPECT_EQ(Golden(S.At(B.X + 3, B.Y + B.H / 2)), State == 1 || State == 2) << "row " << Row << " state " << State;
    }
    // Switches: the track image of the state and position (on in the first and third column).
    demo::Box Switch = GridCell(4, State);
    EXPECT_EQ(S.At(Switch.X + 4, Switch.Y + 4), demo::kSwitchColours[State][State % 2]) << "switch " << State;
  }
  // The states' texts: each column's label text colour is drawn.
  for (int State = 0; State < demo::kGalleryStates; State++) {
    demo::Box B = GridCell(0, State);
    int N = 0;
    for (int32_t Y = B.Y; Y < B.Y + B.H; Y++)
      for (int32_t X = B.X; X < B.X + B.W; X++) N += bool(Near(S.At(X, Y), demo::kGalleryTexts[State], 12));
    EXPECT_GT(N, 20) << "state " << State;
  }
}

TEST_F(DemoTest, KeysMoveTheFocusAndTheLiveControlsReport) {
  std::string Script = Write(
      "s.txt", std::string(kToGallery) + "at 800\nshot " + Path("k0.png") + "\nkey RIGHT\nwait 200\nshot " +
                   Path("k1.png") + "\ntype \"\\b\\b123\\n\"\nwait 200\nshot " + Path("k2.png") +
                   "\ntype \"\\b\\b\\b999\\n\"\nwait 200\nshot " + Path("k3.png") + "\nkey RIGHT\nkey ENTER\nwait 200\nshot " +
                   Path("k4.png") + "\nkey RIGHT\nkey RIGHT\nwait 200\nshot " + Path("k5.png") + "\nkey ESC\n");
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "6000"});
  ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
  Shot K[6];
  for (int I = 0; I < 6; I++) ASSERT_TRUE(Read("k" + std::to_string(I) + ".png", &K[I]));
  const uint32_t Normal = demo::kGalleryBackgrounds[0], Focused = demo::kGalleryBackgrounds[1];
  demo::Box Apply = LiveCell(0), Number = LiveCell(1), Switch = LiveCell(2), Discard = LiveCell(3);
  // The first live control has the focus; Right moves it to the number field.
  EXPECT_EQ(K[0].At(Apply.X + 6, Apply.Y + 6), Focused);
  EXPECT_EQ(K[0].At(Discard.X + 6, Discard.Y + 6), Normal);
  EXPECT_EQ(K[1].At(Apply.X + 6, Apply.Y + 6), Normal);
  EXPECT_TRUE(Golden(K[1].At(Number.X + 3, Number.Y + Number.H / 2)));
  // Typed and entered: the field shows the new value and the status line the report.
  EXPECT_NE(Area(K[1], Number), Area(K[2], Number));
  EXPECT_NE(Area(K[1], demo::kGalleryStatus), Area(K[2], demo::kGalleryStatus));
  // A value out of range is not reported: the field and the status stay.
  EXPECT_EQ(Area(K[2], Number), Area(K[3], Number));
  EXPECT_EQ(Area(K[2], demo::kGalleryStatus), Area(K[3], demo::kGalleryStatus));
  // Enter on the switch asks for off; the gallery stores it as the front end would.
  EXPECT_EQ(K[3].At(Switch.X + 4, Switch.Y + 4), demo::kSwitchColours[0][0]);
  EXPECT_EQ(K[4].At(Switch.X + 4, Switch.Y + 4), demo::kSwitchColours[1][1]);
  EXPECT_NE(Area(K[3], demo::kGalleryStatus), Area(K[4], demo::kGalleryStatus));
  // Past the last control the focus wraps to the first.
  EXPECT_EQ(K[5].At(Apply.X + 6, Apply.Y + 6), Focused);
  EXPECT_EQ(K[5].At(Switch.X + 4, Switch.Y + 4), demo::kSwitchColours[0][1]);
}

TEST_F(DemoTest, ThePointerHoversAndClicksTheLiveControls) {
  demo::Box Discard = LiveCell(3), Apply = LiveCell(0);
  std::string Centre = std::to_string(Discard.X + Discard.W / 2) + " " + std::to_string(Discard.Y + Discard.H / 2);
  std::string Script = Write("s.txt", std::string(kToGallery) + "at 800\nmouse move " + Centre + "\nwait 200\nshot " +
                                          Path("h1.png") + "\nmouse click\nwait 200\nshot " + Path("h2.png") +
                                          "\nmouse move 900 700\nwait 200\nshot " + Path("h3.png") + "\nkey ESC\n");
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "4000"});
  ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
  Shot H[3];
  for (int I = 0; I < 3; I++) ASSERT_TRUE(Read("h" + std::to_string(I + 1) + ".png", &H[I]));
  EXPECT_EQ(H[0].At(Discard.X + 6, Discard.Y + 6), demo::kGalleryBackgrounds[2]) << "hovered";
  EXPECT_EQ(H[1].At(Discard.X + 6, Discard.Y + 6), demo::kGalleryBackgrounds[1]) << "clicked: focused";
  EXPECT_EQ(H[1].At(Apply.X + 6, Apply.Y + 6), demo::kGalleryBackgrounds[0]);
  EXPECT_NE(Area(H[0], demo::kGalleryStatus), Area(H[1], demo::kGalleryStatus)) << "the click was reported";
  EXPECT_EQ(H[2].At(Discard.X + 6, Discard.Y + 6), demo::kGalleryBackgrounds[1]) << "left, still focused";
}

}  // namespace
