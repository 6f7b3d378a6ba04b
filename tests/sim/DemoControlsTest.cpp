// x900sim --demo, page 10: the more controls, driven by scripted keys and
// pointer: the boot-priority strip reordered by a drag reports the new
// order of ids, the drop-down is chosen with keys and with a click, and the
// date is edited field by field. What they report shows in markers, a
// swatch and bars that are read from the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Demo.h"
#include "DemoLayout.h"
#include "Screenshot.h"
#include "SimRun.h"

namespace {

namespace demo = sim::demo;

constexpr const char *kToControls = "at 300\nkey 0\nat 900\n";

class DemoControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { Dir = simtest::TempFolder("democontrols"); }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Path(const std::string &Name) const { return (Dir / Name).string(); }
  // Runs the demo with the steps after the page is reached, a shot at the end.
  void Run(const std::string &Steps) {
    std::string Script = Path("s.txt");
    std::ofstream(Script) << kToControls << Steps << "wait 300\nshot " << Path("end.png") << "\nkey ESC\n";
    simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "8000"});
    ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
    std::string Error;
    ASSERT_TRUE(sim::ReadPng(Path("end.png"), &Width, &Height, &Pixels, &Error)) << Error;
    ASSERT_EQ(Width, demo::kScreenWidth);
  }
  uint32_t At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * Width + size_t(X)] & 0xFFFFFF; }
  uint32_t Centre(const demo::Box &B) const { return At(B.X + B.W / 2, B.Y + B.H / 2); }
  // The run of the bar's colour from the bar's left edge.
  int32_t BarWidth(const demo::Box &B) const {
    int32_t W = 0;
    while (B.X + W < (int32_t)Width && At(B.X + W, B.Y + B.H / 2) == demo::kDateBarColour) W++;
    return W;
  }
  std::filesystem::path Dir;
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

// The middle of strip item I in the order it starts in.
std::string ItemCentre(int I, int32_t Dx = 0) {
  int32_t X = demo::kStrip.X + demo::kStripStart + I * (demo::kStripItemW + demo::kStripGap) + demo::kStripItemW / 2;
  int32_t Y = demo::kStrip.Y + demo::kStrip.H / 2;
  return std::to_string(X + Dx) + " " + std::to_string(Y);
}

TEST_F(DemoControlsTest, ThePageShowsItsControls) {
  Run("");
  for (int I = 0; I < demo::kStripItems; I++) {
    EXPECT_EQ(Centre(demo::kOrderMarkers[I]), demo::kStripColours[I]) << "marker " << I;
    int32_t X = demo::kStrip.X + demo::kStripStart + I * (demo::kStripItemW + demo::kStripGap) + 4;
    EXPECT_EQ(At(X, demo::kStrip.Y + demo::kStrip.H / 2), demo::kStripColours[I]) << "item " << I;
  }
  EXPECT_EQ(Centre(demo::kChoiceSwatch), demo::kChoiceColours[0]);
  // The bar fills its share of the frame, in the bar colour.
  const demo::Box &P = demo::kProgress;
  int32_t Filled = (P.W - 2) * (int32_t)demo::kProgressValue / 100;
  EXPECT_EQ(At(P.X + 2, P.Y + P.H / 2), 0xF08040u);
  EXPECT_EQ(At(P.X + Filled - 2, P.Y + P.H / 2), 0xF08040u);
  EXPECT_EQ(At(P.X + Filled + 4, P.Y + P.H / 2), 0xFFFFFFu);
  EXPECT_EQ(BarWidth(demo::kDateBars[0]), 9 * 8);
  EXPECT_EQ(BarWidth(demo::kDateBars[1]), 3 * 20);
}

TEST_F(DemoControlsTest, ADragReordersTheStripAndReportsTheNewOrder) {
  Run("mouse move " + ItemCentre(0) + "\nwait 50\nmouse down\nwait 50\nmouse move " + ItemCentre(0, 40) +
      "\nwait 50\nmouse move " + ItemCentre(0, 80) + "\nwait 50\nmouse move " + ItemCentre(0, 120) +
      "\nwait 50\nmouse up\n");
  const uint32_t Order[demo::kStripItems] = {1, 0, 2, 3};
  for (int I = 0; I < demo::kStripItems; I++)
    EXPECT_EQ(Centre(demo::kOrderMarkers[I]), demo::kStripColours[Order[I]]) << "reported place " << I;
  // The first two items changed places on the strip.
  int32_t Y = demo::kStrip.Y + demo::kStrip.H / 2;
  EXPECT_EQ(At(demo::kStrip.X + demo::kStripStart + 4, Y), demo::kStripColours[1]);
  EXPECT_EQ(At(demo::kStrip.X + demo::kStripStart + demo::kStripItemW + demo::kStripGap + 4, Y),
            demo::kStripColours[0]);
}

TEST_F(DemoControlsTest, ADragShortOfTheNeighbourChangesNothing) {
  Run("mouse move " + ItemCentre(2) + "\nwait 50\nmouse down\nwait 50\nmouse move " + ItemCentre(2, 30) +
      "\nwait 50\nmouse move " + ItemCentre(2, 30) + " \nwait 50\nmouse up\n");
  for (int I = 0; I < demo::kStripItems; I++)
    EXPECT_EQ(Centre(demo::kOrderMarkers[I]), demo::kStripColours[I]) << "reported place " << I;
}

TEST_F(DemoControlsTest, TheDropDownIsChosenWithKeys) {
  Run("key ENTER\nwait 200\nkey DOWN\nkey DOWN\nkey ENTER\n");
  EXPECT_EQ(Centre(demo::kChoiceSwatch), demo::kChoiceColours[2]);
}

TEST_F(DemoControlsTest, TheDropDownIsChosenWithAClick) {
  const demo::Box &D = demo::kDropDown;
  std::string Field = std::to_string(D.X + 80) + " " + std::to_string(D.Y + D.H / 2);
  // The second row of the list that opens below the field.
  std::string Row = std::to_string(D.X + 80) + " " + std::to_string(D.Y + D.H + 44);
  Run("mouse move " + Field + "\nwait 50\nmouse click\nwait 200\nmouse move " + Row + "\nwait 50\nmouse click\n");
  EXPECT_EQ(Centre(demo::kChoiceSwatch), demo::kChoiceColours[1]);
}

TEST_F(DemoControlsTest, TheDateIsEditedFieldByField) {
  // Right moves from the drop-down to the date; Enter opens its editor on
  // the day; Up steps the field, Right goes to the next; Enter sets them.
  Run("key RIGHT\nwait 100\nkey ENTER\nwait 200\nkey UP\nkey UP\nkey "
      "RIGHT\nkey DOWN\nkey RIGHT\nkey UP\n"
      "wait 100\nkey ENTER\n");
  EXPECT_EQ(BarWidth(demo::kDateBars[0]), 11 * 8);
  EXPECT_EQ(BarWidth(demo::kDateBars[1]), 2 * 20);
  EXPECT_EQ(BarWidth(demo::kDateBars[2]), 25 * 8);
}

}  // namespace
