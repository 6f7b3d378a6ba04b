// x900sim --demo, pages 5-8: the containers on the screen and under keys,
// wheel and pointer.
#include <gtest/gtest.h>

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
  // Pixels lie row by row and the index is not checked: at a Width of 800, At(10, 2) reads element
  // 1610, and an X past the width would read from the next row.
  uint32_t At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * Width + size_t(X)]; }
};

class DemoContainersTest : public ::testing::Test {
 protected:
  void SetUp() override { Dir = simtest::TempFolder("democontainers"); }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Path(const std::string &Name) const { return (Dir / Name).string(); }
  // Runs the demo with the script's steps; each "shot NAME" is read back.
  void Run(const std::string &Steps) {
    std::string Script = Path("s.txt");
    // The added ESC ends the demo, so the end line "halted" tells a script played to its end from
    // a run stopped by the 20-second limit. The temporary stream is closed after this statement,
    // before the run opens the script.
    std::ofstream(Script) << Steps << "key ESC\n";
    simtest::SimRunResult R = simtest::RunSim({"--headless", "--demo", "--script", Script, "--max-ms", "20000"});
    ASSERT_EQ(R.EndLine, "halted") << R.Stderr;
  }
  Shot Read(const std::string &Name) {
    Shot S;
    std::string Error;
    EXPECT_TRUE(sim::ReadPng(Path(Name), &S.Width, &S.Height, &S.Pixels, &Error)) << Name << ": " << Error;
    return S;
  }
  std::string ShotAt(const std::string &Name) const { return "shot " + Path(Name) + "\n"; }
  std::filesystem::path Dir;
};

// The top of the focused row in the list's column, or -1.
int32_t FocusedRowTop(const Shot &S) {
  const demo::Box &L = demo::kListBox;
  // The first match from the top counts, so a focused row partly scrolled out above gives the
  // box's edge and not its own top.
  for (int32_t Y = L.Y; Y < L.Y + L.H; Y++)
    if (S.At(L.X + 300, Y) == demo::kRowFocusColour) return Y;
  return -1;
}

TEST_F(DemoContainersTest, TheListScrollsByKeysWheelAndDrag) {
  const demo::Box &L = demo::kListBox;
  int32_t Bottom = L.Y + L.H - demo::kRowHeight;
  // HOME puts the focus back on row 1 before the wheel turns, so 25 steps lead to row 26. The drag
  // goes up 140 pixels, from 600 to 460, in several moves, and the long wait lets the rows come to
  // rest before the shot.
  Run("at 300\nkey 5\nwait 200\n" + ShotAt("top.png") + "key DOWN\nkey DOWN\nwait 300\n" + ShotAt("down.png") +
      "key END\nwait 300\n" + ShotAt("end.png") + "key HOME\nwait 300\nmouse move 300 400\nwheel down 25\nwait 300\n" +
      ShotAt("wheel.png") + "key PGDN\nwait 300\n" + ShotAt("page.png") +
      "mouse move 300 600\nmouse down\nmouse move 300 580\nmouse move 300 550\nmouse move 300 520\nmouse move 300 "
      "500\nmouse move 300 480\nmouse move 300 460\nmouse up\nwait 1500\n" +
      ShotAt("dragged.png"));
  EXPECT_EQ(FocusedRowTop(Read("top.png")), L.Y);
  EXPECT_EQ(FocusedRowTop(Read("down.png")), L.Y + 2 * demo::kRowHeight);
  Shot End = Read("end.png");
  EXPECT_EQ(FocusedRowTop(End), Bottom) << "row 200 at the bottom";
  EXPECT_EQ(End.At(L.X + L.W - 9, L.Y + L.H - 5), 0xFFFFFFu) << "the thumb at the end of its track";
  EXPECT_EQ(FocusedRowTop(Read("wheel.png")), Bottom) << "25 wheel steps down: row 26 kept in view";
  Shot Page = Read("page.png");
  EXPECT_GT(FocusedRowTop(Page), L.Y) << "a page further down, the focus on the first row inside";
  EXPECT_LT(FocusedRowTop(Page), L.Y + 2 * demo::kRowHeight);
  // The drag may carry the focused row out of view, which gives -1. Otherwise it must stand over
  // 100 pixels higher, which leaves 40 of the 140 dragged pixels as slack.
  int32_t Dragged = FocusedRowTop(Read("dragged.png"));
  EXPECT_TRUE(Dragged == -1 || Dragged < FocusedRowTop(Page) - 100) << Dragged << ": the drag moved the rows up";
}

// The left mark of the tree's node at a row (0 the first), as its colour.
uint32_t Mark(const Shot &S, int Row) {
  // Row is a place on the screen, not a node: opening a node moves those below it, so the second
  // group is looked up at a new row after each step.
  return S.At(demo::kTreeBox.X + 5, demo::kTreeBox.Y + Row * demo::kTreeRowHeight + 11);
}

TEST_F(DemoContainersTest, TheTreeExpandsAndWalksItsNodes) {
  std::string Walk;
  for (int I = 0; I < 7; I++) Walk += "key DOWN\n";
  std::string Climb;
  for (int I = 0; I < 8; I++) Climb += "key UP\n";
  // With group 1 and item 1 open, the rows are group 1 (0), item 1 (1), its three settings (2 to
  // 4), items 2 and 3 (5 and 6), group 2 (7) and group 3 (8). Seven Downs from row 1 therefore end
  // on row 8, and eight Ups return to row 0, where Left closes the group.
  Run("at 300\nkey 6\nwait 200\n" + ShotAt("closed.png") + "key RIGHT\nwait 200\n" + ShotAt("open.png") +
      "key DOWN\nkey RIGHT\nwait 200\n" + ShotAt("deeper.png") + Walk + "wait 100\n" + ShotAt("walked.png") + Climb +
      "key LEFT\nwait 200\n" + ShotAt("back.png"));
  Shot Closed = Read("closed.png"), Open = Read("open.png"), Deeper = Read("deeper.png"), Back = Read("back.png");
  Shot Walked = Read("walked.png");
  EXPECT_EQ(Mark(Closed, 0), demo::kTreeCollapsedColour);
  EXPECT_EQ(Mark(Closed, 1), demo::kTreeCollapsedColour) << "the second group right below";
  EXPECT_EQ(Mark(Open, 0), demo::kTreeExpandedColour);
  EXPECT_EQ(Mark(Open, 1 + demo::kTreeChildren), demo::kTreeCollapsedColour) << "the second group below the items";
  EXPECT_EQ(Mark(Deeper, 1 + 2 * demo::kTreeChildren), demo::kTreeCollapsedColour) << "item 1 opened its settings";
  // The focused header is lighter than the background.
  auto Header = [](const Shot &S, int Row) {
    // Focus is judged by comparing rows with each other, not with a fixed colour. Rows 7 and 9
    // being equal shows that row 8 differs because of the focus.
    return S.At(demo::kTreeBox.X + 400, demo::kTreeBox.Y + Row * demo::kTreeRowHeight + 11);
  };
  EXPECT_NE(Header(Deeper, 1), Header(Deeper, 2)) << "item 1 has the focus";
  // Seven nodes on, past its three settings and the other items: group 3.
  EXPECT_NE(Header(Walked, 8), Header(Walked, 7));
  EXPECT_EQ(Header(Walked, 7), Header(Walked, 9));
  EXPECT_EQ(Mark(Back, 0), demo::kTreeCollapsedColour) << "Up back to group 1, and Left closed it";
  EXPECT_EQ(Mark(Back, 1), demo::kTreeCollapsedColour);
}

TEST_F(DemoContainersTest, TheTimedPageTicksAndItsArrowsCycleTheButtons) {
  const demo::Box &P = demo::kTimedPage;
  auto Button = [&](const Shot &S, int I) {
    const demo::Box &B = demo::kTimedButtons[I];
    return S.At(P.X + B.X + B.W - 20, P.Y + B.Y + B.H / 2);
  };
  // The second between the first two shots gives the counter time to tick. Down moves the focus
  // from button 0 to 1; the first Up returns to 0 and the second wraps to 2, the last.
  Run("at 300\nkey 7\nwait 200\n" + ShotAt("a.png") + "wait 1000\n" + ShotAt("b.png") + "key DOWN\nwait 100\n" +
      ShotAt("down.png") + "key UP\nkey UP\nwait 100\n" + ShotAt("wrapped.png"));
  Shot A = Read("a.png"), B = Read("b.png");
  int Changed = 0;
  const demo::Box &T = demo::kTickText;
  for (int32_t Y = P.Y + T.Y; Y < P.Y + T.Y + T.H; Y++)
    for (int32_t X = P.X + T.X; X < P.X + T.X + T.W; X++) Changed += A.At(X, Y) != B.At(X, Y);
  EXPECT_GT(Changed, 20) << "the counter moved on";
  EXPECT_EQ(Button(A, 0), demo::kButtonFocused);
  EXPECT_EQ(Button(A, 1), demo::kButtonNormal);
  Shot Down = Read("down.png"), Wrapped = Read("wrapped.png");
  EXPECT_EQ(Button(Down, 1), demo::kButtonFocused);
  EXPECT_EQ(Button(Down, 0), demo::kButtonNormal);
  EXPECT_EQ(Button(Wrapped, 2), demo::kButtonFocused) << "Up from the first goes round to the last";
}

TEST_F(DemoContainersTest, TheFanCurvesPointFollowsTheDrag) {
  const demo::Box &C = demo::kFanChart;
  // The table gives the point's top edge, so Half is added to reach its middle. Across, the point
  // sits at 60 % of 495, rounded: (29700 + 50) / 100 = 297 pixels from the chart's left.
  int32_t Half = demo::kFanPointSize / 2;
  // Point 2's middle, and the place it is dragged to.
  int32_t X = C.X + (60 * 495 + 50) / 100, Y = C.Y + demo::kFanYs[2] + Half, To = Y - 60;
  std::string Moves;
  for (int32_t Py = Y - 10; Py >= To; Py -= 10) Moves += "mouse move " + std::to_string(X) + " " + std::to_string(Py) + "\n";
  // The pointer must be on the point before the button goes down. The middle shot comes before the
  // release, because the tooltip shows only during the drag.
  Run("at 300\nkey 8\nwait 200\n" + ShotAt("before.png") + "mouse move " + std::to_string(X) + " " +
      std::to_string(Y) + "\nmouse down\n" + Moves + "wait 100\n" + ShotAt("dragging.png") + "mouse up\nwait 100\n" +
      ShotAt("after.png"));
  Shot Before = Read("before.png"), Dragging = Read("dragging.png"), After = Read("after.png");
  // Accepts strong red with little green and leaves blue open, so a shaded point still counts. Red
  // is not masked, which relies on the pixel's top byte being zero.
  auto Point = [](uint32_t P) { return (P >> 16) > 0x80 && ((P >> 8) & 0xFF) < 0x40; };
  EXPECT_TRUE(Point(Before.At(X, Y)));
  EXPECT_FALSE(Point(After.At(X, Y))) << "the point left its place";
  EXPECT_TRUE(Point(After.At(X, To))) << "and follows the pointer";
  // The tooltip: a white label below the pointer while dragging, gone after.
  EXPECT_EQ(Dragging.At(X + 70, To + 32 + 3), 0xFFFFFFu);
  EXPECT_NE(After.At(X + 70, To + 32 + 3), 0xFFFFFFu);
  // The saved curve still runs through the old place; the count of changes went up.
  EXPECT_EQ(After.At(X, Y - Half + Half), 0xCCCCCCu);
  // The text below the chart is not read: a count of differing pixels in its strip is enough to
  // show that it was redrawn with another number.
  int Changed = 0;
  for (int32_t Py = C.Y + C.H + 20; Py < C.Y + C.H + 50; Py++)
    for (int32_t Px = C.X; Px < C.X + 300; Px++) Changed += Before.At(Px, Py) != After.At(Px, Py);
  EXPECT_GT(Changed, 5);
}

}  // namespace

// Page 9: the setup page's tabs, sub-pages, focus reports and hover panel.
TEST_F(DemoContainersTest, TheSetupPagesTabsOpenTheirPagesAndItsPanelSlidesIn) {
  const demo::Box &T = demo::kTabStrip, &Sub = demo::kSubPage, &P = demo::kHoverPanel, &St = demo::kSetupStatus;
  // A row's colour: rows are kSetupRowHeight tall with kSetupRowGap between them.
  auto Row = [&](const Shot &S, int I) {
    return S.At(Sub.X + 10, Sub.Y + I * (demo::kSetupRowHeight + demo::kSetupRowGap) + 4);
  };
  // Copies the whole status area, so two shots can be compared for a changed report without
  // reading its text.
  auto Status = [&](const Shot &S) {
    std::vector<uint32_t> Out;
    for (int32_t Y = St.Y; Y < St.Y + St.H; Y++)
      for (int32_t X = St.X; X < St.X + St.W; X++) Out.push_back(S.At(X, Y));
    return Out;
  };
  std::string Corner = std::to_string(P.X + P.W - 8) + " " + std::to_string(P.Y + 6);
  // Below the panel's top come a gap, the first button and a second gap, so this point lies 20
  // pixels inside the second button.
  std::string Button2 = std::to_string(P.X + P.W / 2) + " " +
                        std::to_string(P.Y + 2 * demo::kPanelGap + demo::kPanelButtonHeight + 20);
  // The first Right opens tab 1 and focuses its row 0, and Down moves to row 1. Four more Rights
  // pass tabs 2, 3 and 4 to reach 5, the last, and one more wraps to tab 0. The hover steps come
  // last, since the pointer would otherwise open the panel over the earlier shots.
  Run("at 300\nkey 9\nwait 200\n" + ShotAt("first.png") + "key RIGHT\nwait 300\n" + ShotAt("second.png") +
      "key DOWN\nwait 300\n" + ShotAt("down.png") + "key RIGHT\nkey RIGHT\nkey RIGHT\nkey RIGHT\nwait 400\n" +
      ShotAt("last.png") + "key RIGHT\nwait 400\n" + ShotAt("wrapped.png") + "mouse move " + Corner +
      "\nwait 300\n" + ShotAt("sliding.png") + "wait 600\n" + ShotAt("open.png") + "mouse move " + Button2 +
      "\nmouse click\nwait 200\n" + ShotAt("clicked.png") + "mouse move " + std::to_string(P.X - 40) + " 300\nwait 900\n" +
      ShotAt("closed.png"));
  Shot First = Read("first.png"), Second = Read("second.png"), Down = Read("down.png");
  EXPECT_EQ(First.At(T.X + 10, T.Y + T.H / 2), demo::kTabFocusColour) << "the first tab has the focus";
  EXPECT_EQ(Row(First, 0), demo::kSubPageColours[0]);
  // Right steps to the second tab, which opens its page and focuses its first row.
  EXPECT_EQ(Row(Second, 0), demo::kSetupRowFocusColour);
  EXPECT_EQ(Row(Second, 1), demo::kSubPageColours[1]);
  EXPECT_EQ(Row(Down, 0), demo::kSubPageColours[1]);
  EXPECT_EQ(Row(Down, 1), demo::kSetupRowFocusColour);
  EXPECT_NE(Status(Second), Status(Down)) << "the page reported the row that took the focus";
  // Right from a row reaches the tabs through the page; the strip scrolls to the last tab.
  Shot Last = Read("last.png"), Wrapped = Read("wrapped.png");
  // Row 1 is sampled because a page opened from the tabs has its row 0 in the focus colour, which
  // would hide the colour that tells the pages apart.
  EXPECT_EQ(Row(Last, 1), demo::kSubPageColours[5]);
  EXPECT_NE(Last.At(T.X + 10, T.Y + T.H / 2), First.At(T.X + 10, T.Y + T.H / 2)) << "the strip moved";
  EXPECT_EQ(Row(Wrapped, 1), demo::kSubPageColours[0]) << "past the last tab the first opens again";
  // The panel: in its corner it slides in from the right, and a click on a
  // button is reported; leaving it to the left slides it out and hides it.
  Shot Sliding = Read("sliding.png"), Open = Read("open.png"), Clicked = Read("clicked.png"),
       Closed = Read("closed.png");
  EXPECT_EQ(First.At(P.X + P.W / 2, P.Y + P.H - 10), demo::kPanelColour);
  // The panel comes from the right, so its left edge is the last part to arrive: not yet there
  // after 300 ms, in place after 600 more.
  EXPECT_NE(Sliding.At(P.X + 5, P.Y + P.H - 10), demo::kPanelOpenColour) << "still on its way in";
  EXPECT_EQ(Open.At(P.X + 5, P.Y + P.H - 10), demo::kPanelOpenColour);
  EXPECT_EQ(Open.At(P.X + P.W / 2, P.Y + demo::kPanelGap + 4), demo::kPanelButtonColour);
  EXPECT_NE(Status(Open), Status(Clicked));
  // Both panel colours are ruled out, so a panel that merely changed back from its open colour but
  // stayed in place would fail.
  EXPECT_NE(Closed.At(P.X + 5, P.Y + P.H - 10), demo::kPanelOpenColour);
  EXPECT_NE(Closed.At(P.X + 5, P.Y + P.H - 10), demo::kPanelColour) << "hidden";
}
