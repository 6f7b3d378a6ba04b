// The graphical setup, entered with DEL at the POST prompt of the sample
// board: it opens at 1024 x 768 on the first form of the setup data, a
// scripted session moves the focus, opens a submenu, changes a one-of whose
// driver calls back and greys out the questions that depend on it, comes
// back, and Esc with Ok on "Quit without saving?" leaves setup; the boot then
// goes on. Checked by the trace and by the screenshots, region by region,
// where the texts stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Screenshot.h"
#include "SimRun.h"

namespace {

struct Shot {
  uint32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * Width + size_t(X)]; }
};

struct Box {
  int32_t X, Y, W, H;
};

// The rows of a form: each 30 pixels high from the top of the form's list.
constexpr int32_t kFormTop = 116, kRowHeight = 30;
Box Label(int Row) { return {0, kFormTop + Row * kRowHeight + 4, 300, kRowHeight - 8}; }
Box Value(int Row) { return {400, kFormTop + Row * kRowHeight + 4, 360, kRowHeight - 8}; }
Box Tab(int32_t X, int32_t W) { return {X, 84, W, 22}; }
const Box kHelpLine = {50, 594, 700, 22};

unsigned Channel(uint32_t P, int Shift) { return (P >> Shift) & 0xFF; }
// Text as the pages draw it over their dark background.
bool White(uint32_t P) { return Channel(P, 16) > 0xD0 && Channel(P, 8) > 0xD0 && Channel(P, 0) > 0xD0; }
bool Golden(uint32_t P) { return Channel(P, 16) > 0xC0 && Channel(P, 8) > 0x90 && Channel(P, 0) < 0x60; }
bool Greyed(uint32_t P) {
  return Channel(P, 16) >= 0x58 && Channel(P, 16) <= 0x90 && Channel(P, 0) >= 0x60 && Channel(P, 0) <= 0x98;
}
bool Ink(uint32_t P) { return Channel(P, 16) > 0x50 || Channel(P, 8) > 0x50 || Channel(P, 0) > 0x50; }

template <class Pred> int Count(const Shot &S, const Box &B, Pred P) {
  int N = 0;
  for (int32_t Y = B.Y; Y < B.Y + B.H; Y++)
    for (int32_t X = B.X; X < B.X + B.W; X++) N += P(S.At(X, Y)) ? 1 : 0;
  return N;
}
// A text of the given kind stands in the box: enough of its strokes, and
// (for a coloured text) none of another colour's.
::testing::AssertionResult Shows(const Shot &S, const Box &B, bool (*Kind)(uint32_t), const char *What) {
  int N = Count(S, B, Kind);
  if (N >= 20) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << What << ": " << N << " pixels of its colour at (" << B.X << "," << B.Y
                                       << ") " << B.W << "x" << B.H;
}
::testing::AssertionResult Empty(const Shot &S, const Box &B, const char *What) {
  int N = Count(S, B, Ink);
  if (N == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << What << ": " << N << " pixels drawn at (" << B.X << "," << B.Y << ")";
}
// The pixels of a box differ between two shots.
bool Differs(const Shot &A, const Shot &B, const Box &R) {
  for (int32_t Y = R.Y; Y < R.Y + R.H; Y++)
    for (int32_t X = R.X; X < R.X + R.W; X++)
      if (A.At(X, Y) != B.At(X, Y)) return true;
  return false;
}

// DEL at the prompt; the Advanced tab clicked; Down twice to "Storage
// Configuration" and Enter; Down twice to "SATA Mode", Enter opens its list,
// Down and Enter choose RAID; Esc back to the Advanced form; Esc and Ok leave
// setup.
const char *kSession = R"(at 1000
key DEL
wait 2000
shot opened.png
mouse move 221 94
mouse click
wait 500
shot advanced.png
key DOWN
key DOWN
key ENTER
wait 500
key DOWN
key DOWN
wait 200
shot storage.png
key ENTER
wait 300
key DOWN
key ENTER
wait 500
shot changed.png
key ESC
wait 500
shot back.png
key ESC
wait 500
key ENTER
wait 1000
)";

class GraphicalSetupScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new std::filesystem::path(simtest::TempFolder("gui-setup"));
    std::ofstream(*Dir / "session.txt") << kSession;
    std::string Cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(*Dir);
    Run = new simtest::SimRunResult(simtest::RunSim({"--headless", "--script", "session.txt", "--max-ms", "30000",
                                                     "--trace", "trace.txt", "--screenshot", "left.png"}));
    std::filesystem::current_path(Cwd);
    Trace = new std::vector<std::string>(simtest::TraceLines(*Dir / "trace.txt"));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*Dir);
    delete Dir;
    delete Run;
    delete Trace;
  }
  static int Find(const std::string &Text, int From = 0) {
    for (size_t I = (size_t)std::max(From, 0); I < Trace->size(); I++)
      if ((*Trace)[I].find(Text) != std::string::npos) return (int)I;
    return -1;
  }
  static ::testing::AssertionResult Read(const std::string &Name, Shot *Out, uint32_t Width = 1024,
                                         uint32_t Height = 768) {
    std::string Error;
    if (!sim::ReadPng((*Dir / Name).string(), &Out->Width, &Out->Height, &Out->Pixels, &Error))
      return ::testing::AssertionFailure() << Name << ": " << Error;
    if (Out->Width != Width || Out->Height != Height)
      return ::testing::AssertionFailure() << Name << " is " << Out->Width << "x" << Out->Height;
    return ::testing::AssertionSuccess();
  }
  static std::string Joined() {
    std::string All;
    for (const auto &L : *Trace) All += L + "\n";
    return All + Run->Stderr;
  }

  static std::filesystem::path *Dir;
  static simtest::SimRunResult *Run;
  static std::vector<std::string> *Trace;
};
std::filesystem::path *GraphicalSetupScenario::Dir = nullptr;
simtest::SimRunResult *GraphicalSetupScenario::Run = nullptr;
std::vector<std::string> *GraphicalSetupScenario::Trace = nullptr;

TEST_F(GraphicalSetupScenario, DelOpensTheSetupAt1024x768AndEscLeavesItBeforeTheBoot) {
  EXPECT_EQ(Run->EndLine, simtest::kSampleBootedLine) << Joined();
  int Pressed = Find("script line 2: key scan=0x08");
  ASSERT_GE(Pressed, 0) << Joined();
  int Mode = Find("display mode 1024x768", Pressed);
  int Runs = Find("Setup: the graphical setup runs at 1024x768", Pressed);
  EXPECT_GT(Mode, Pressed) << Joined();
  ASSERT_GT(Runs, Pressed) << Joined();
  // The forms were opened and read before the pages showed.
  int Open = Find("hii callback action=FORM_OPEN", Pressed);
  int Retrieve = Find("hii callback action=RETRIEVE", Open);
  EXPECT_GT(Open, Pressed);
  EXPECT_GT(Retrieve, Open);
  EXPECT_LT(Retrieve, Runs);
  // The last Esc ended setup, and only then the boot went on.
  int LastEsc = Find("script line 23: key scan=0x17");
  int Ends = Find("Setup: the graphical setup ends", Runs);
  ASSERT_GT(LastEsc, Runs) << Joined();
  EXPECT_GT(Ends, LastEsc) << Joined();
  EXPECT_GT(Find("RunSetup: Success", Ends), Ends) << Joined();
  EXPECT_GT(Find("image.start PciRoot(0x0)/Pci(0x11,0x0)", Ends), Ends) << Joined();
  EXPECT_EQ(Find("Setup: the graphical setup runs", Runs + 1), -1) << "setup ran once";
}

TEST_F(GraphicalSetupScenario, TheFirstFormShowsItsQuestionsRowByRow) {
  Shot S;
  ASSERT_TRUE(Read("opened.png", &S));
  // The menu tabs of the board's five formsets.
  EXPECT_TRUE(Shows(S, Tab(84, 40), White, "Main tab"));
  EXPECT_TRUE(Shows(S, Tab(186, 70), White, "Advanced tab"));
  EXPECT_TRUE(Shows(S, Tab(565, 32), White, "Tool tab"));
  // Main: the subtitle, then label and value of each question, one row each.
  EXPECT_TRUE(Shows(S, Label(0), Golden, "System Information subtitle"));
  EXPECT_TRUE(Empty(S, Value(0), "the subtitle's value"));
  for (int Row = 1; Row <= 5; Row++) {
    EXPECT_TRUE(Shows(S, Label(Row), White, "a board information label")) << Row;
    EXPECT_TRUE(Shows(S, Value(Row), Golden, "a board information value")) << Row;
  }
  // The focused question's help stands under the form.
  EXPECT_TRUE(Shows(S, kHelpLine, Ink, "help line"));
}

TEST_F(GraphicalSetupScenario, ATabAndASubmenuOpenTheirFormsAndEscComesBack) {
  Shot Advanced, Storage, Back;
  ASSERT_TRUE(Read("advanced.png", &Advanced));
  ASSERT_TRUE(Read("storage.png", &Storage));
  ASSERT_TRUE(Read("back.png", &Back));
  // Advanced: the tab highlighted, its subtitle and four submenus, the first focused.
  EXPECT_TRUE(Shows(Advanced, Tab(186, 70), Golden, "Advanced tab chosen"));
  EXPECT_TRUE(Shows(Advanced, Label(0), Golden, "Advanced Settings subtitle"));
  EXPECT_TRUE(Shows(Advanced, Label(1), Golden, "focused CPU Configuration"));
  for (int Row = 2; Row <= 4; Row++) EXPECT_TRUE(Shows(Advanced, Label(Row), White, "submenu")) << Row;
  EXPECT_TRUE(Empty(Advanced, Label(5), "below the submenus"));
  // Storage Configuration: its path on the back row, then its questions.
  EXPECT_TRUE(Shows(Storage, Label(0), Ink, "form path"));
  EXPECT_TRUE(Shows(Storage, Label(1), Golden, "SATA Configuration subtitle"));
  EXPECT_TRUE(Shows(Storage, Value(3), White, "focused SATA Mode value"));
  for (int Row = 5; Row <= 7; Row++) EXPECT_TRUE(Shows(Storage, Label(Row), White, "enabled question")) << Row;
  // Esc: Advanced again, with the focus on the submenu that was opened.
  EXPECT_TRUE(Shows(Back, Label(3), Golden, "focused Storage Configuration"));
  EXPECT_TRUE(Shows(Back, Label(1), White, "CPU Configuration"));
  EXPECT_TRUE(Empty(Back, Value(3), "no value beside a submenu"));
}

TEST_F(GraphicalSetupScenario, AOneOfChangeCallsTheDriverAndGreysItsDependents) {
  int Enter = Find("script line 20: key scan=0x00 char=0x000D");
  ASSERT_GE(Enter, 0) << Joined();
  int Changing = Find("hii callback action=CHANGING question=0x2301 type=0 value=0x1", Enter);
  int Changed = Find("hii callback action=CHANGED question=0x2301 type=0 value=0x1", Enter);
  EXPECT_GT(Changing, Enter) << Joined();
  EXPECT_GT(Changed, Changing) << Joined();
  Shot Before, After;
  ASSERT_TRUE(Read("storage.png", &Before));
  ASSERT_TRUE(Read("changed.png", &After));
  // The value now reads RAID; the hot-plug switches and the link power
  // management, under the grey-out of SATA Mode 1, are grey, label and value.
  EXPECT_TRUE(Differs(Before, After, Value(3)));
  EXPECT_TRUE(Shows(After, Value(3), White, "RAID"));
  for (int Row = 5; Row <= 7; Row++) {
    EXPECT_TRUE(Shows(After, Label(Row), Greyed, "greyed question")) << Row;
    EXPECT_EQ(Count(After, Label(Row), White), 0) << Row;
  }
  // What stands before SATA Mode is untouched, and the rows keep their
  // order once the list has closed.
  EXPECT_FALSE(Differs(Before, After, Label(2)));
  EXPECT_FALSE(Differs(Before, After, Value(2)));
  EXPECT_FALSE(Differs(Before, After, Label(3)));
  EXPECT_FALSE(Differs(Before, After, Label(4)));
  EXPECT_FALSE(Differs(Before, After, Value(4)));
}

TEST_F(GraphicalSetupScenario, LeavingSetupPutsTheConsoleBackAndLeavesTheScreenToTheBoot) {
  int Ends = Find("Setup: the graphical setup ends");
  int Returned = Find("RunSetup: Success", Ends);
  ASSERT_GT(Ends, 0) << Joined();
  int Console = Find("console text mode", Ends);
  EXPECT_GT(Console, Ends) << Joined();
  EXPECT_LT(Console, Returned) << Joined();
  // The boot's screen: its own mode, nothing of setup's rows left on it.
  Shot S;
  ASSERT_TRUE(Read("left.png", &S, 800, 600));
  for (int Row = 0; Row < 8; Row++) {
    EXPECT_EQ(Count(S, Label(Row), Golden), 0) << Row;
    EXPECT_EQ(Count(S, Value(Row), Golden), 0) << Row;
  }
  EXPECT_EQ(Count(S, Tab(186, 70), White), 0);
}

}  // namespace
