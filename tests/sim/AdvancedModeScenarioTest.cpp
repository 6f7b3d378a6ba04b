// Advanced Mode in whole runs of the sample board, headless: the hardware
// monitor panel fills with the board's figures one per tick and starts over
// every eleven, a sensor that gives nothing reads as zero; Esc after typing
// into a string question ends the edit and only a second Esc asks to leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Screenshot.h"
#include "SimRun.h"
#include "Simulator.h"
#include "board/SampleBoard.h"
#include "core/BoardSensors.h"

namespace {

struct SessionRun {
  sim::RunResult Result;
  std::vector<std::string> Trace;
  std::vector<sim::Image> Shots;
};

// A run of Script with a screenshot at each of ShotMs; Change edits the
// board's sensors once the devices are connected.
SessionRun RunSession(const std::string &Name, const std::string &Script, std::vector<uint64_t> ShotMs,
                      void (*Change)(host::BoardSensorConfig &) = nullptr, const std::string &Nvram = "") {
  auto Dir = simtest::TempFolder("advanced-" + Name);
  sim::Options O;
  if (!Nvram.empty()) {
    O.NvramPath = (Dir / "nvram.txt").string();
    std::ofstream(O.NvramPath) << Nvram;
  }
  O.Headless = true;
  O.MaxMs = 20000;
  O.TracePath = (Dir / "trace.txt").string();
  O.ScriptPath = (Dir / "script.txt").string();
  std::ofstream(O.ScriptPath) << Script;
  for (size_t I = 0; I < ShotMs.size(); I++) O.ShotsAt.push_back({ShotMs[I], (Dir / (std::to_string(I) + ".png")).string()});
  if (Change != nullptr) O.AfterConnect = [Change](unsigned) { Change(host::BoardSensors()); };
  SessionRun R;
  R.Result = sim::RunSimulation(O);
  R.Trace = simtest::TraceLines(O.TracePath);
  for (size_t I = 0; I < ShotMs.size(); I++) {
    sim::Image Shot;
    std::string Error;
    if (!sim::ReadPng((Dir / (std::to_string(I) + ".png")).string(), &Shot.Width, &Shot.Height, &Shot.Pixels,
                      &Error))
      ADD_FAILURE() << Error;
    R.Shots.push_back(Shot);
  }
  std::filesystem::remove_all(Dir);
  return R;
}

double Seconds(const std::string &Line) { return std::stod(Line.substr(0, Line.find(' '))); }

// The monitor's sensor readings in order: {time, what}.
std::vector<std::pair<double, std::string>> SensorReads(const SessionRun &R) {
  std::vector<std::pair<double, std::string>> Reads;
  for (const std::string &L : R.Trace) {
    size_t At = L.find(" board sensor ");
    if (At != std::string::npos) Reads.push_back({Seconds(L), L.substr(At + 14)});
  }
  return Reads;
}

using simtest::Joined;

// The value column of the panel's eleven rows (three groups, a heading and
// a separator between them), in the order of the board's figures.
struct Box {
  int32_t X, Y, W, H;
};
Box MonitorValue(int Row) {
  static const int32_t kCentres[11] = {136, 156, 176, 196, 216, 261, 281, 301, 346, 366, 386};
  return {925, kCentres[Row] - 8, 95, 16};
}
std::vector<uint32_t> Pixels(const sim::Image &Shot, const Box &B) {
  std::vector<uint32_t> Out;
  for (int32_t Y = B.Y; Y < B.Y + B.H; Y++)
    for (int32_t X = B.X; X < B.X + B.W; X++) Out.push_back(Shot.Pixels[size_t(Y) * Shot.Width + size_t(X)]);
  return Out;
}

const std::string kEnterSetup = "at 1000\nkey DEL\nwait 8000\n";

TEST(AdvancedModeScenario, TheMonitorShowsTheBoardsFiguresOnePerTick) {
  // 1.4 s: the page is up, no tick yet; 8 s: every figure read at least once.
  SessionRun R = RunSession("monitor", kEnterSetup, {1400, 8000});
  ASSERT_EQ(R.Shots.size(), 2u);
  ASSERT_EQ(R.Shots[0].Width, 1024u) << Joined(R);
  // Before the first tick every row shows the same "N/A"; afterwards every
  // row shows its own figure.
  std::vector<uint32_t> NotAvailable = Pixels(R.Shots[0], MonitorValue(0));
  for (int Row = 0; Row < 11; Row++) {
    EXPECT_EQ(Pixels(R.Shots[0], MonitorValue(Row)), NotAvailable) << "row " << Row << " before the first tick";
    EXPECT_NE(Pixels(R.Shots[1], MonitorValue(Row)), NotAvailable) << "row " << Row << " after a cycle";
  }
  for (int Row = 1; Row < 11; Row++)
    EXPECT_NE(Pixels(R.Shots[1], MonitorValue(Row)), Pixels(R.Shots[1], MonitorValue(Row - 1))) << Row;

  // The sensors read, in the panel's order, one figure per half-second tick
  // (the processor and memory record is read in place, without a trace).
  auto Reads = SensorReads(R);
  ASSERT_GE(Reads.size(), 7u) << Joined(R);
  const std::vector<std::string> Order = {"temperature 2538 = 452", "voltage 2548 = 1344", "memory voltage = 1200 (ok)",
                                          "voltage 2554 = 12096",   "voltage 2552 = 5040", "voltage 2550 = 3312"};
  const std::vector<int> Ticks = {1, 4, 6, 8, 9, 10};  // their positions among the eleven
  for (size_t I = 0; I < Order.size(); I++) {
    EXPECT_EQ(Reads[I].second, Order[I]) << I;
    EXPECT_NEAR(Reads[I].first - Reads[0].first, 0.5 * (Ticks[I] - Ticks[0]), 1e-6) << Order[I];
  }
  // The twelfth tick redraws the panel and starts over with the first figure.
  EXPECT_EQ(Reads[6].second, Order[0]);
  EXPECT_NEAR(Reads[6].first - Reads[0].first, 5.5, 1e-6);
}

// While a pointer button is held (a drag) the monitor waits, and goes on
// from where it was once the button is let go.
TEST(AdvancedModeScenario, TheMonitorWaitsWhileAPointerButtonIsHeld) {
  const std::string Script =
      "at 1000\nkey DEL\nwait 2500\nmouse move 600 560\nmouse down\nwait 3000\nmouse up\nwait 2000\n";
  SessionRun R = RunSession("monitor-held", Script, {});
  double Down = -1, Up = -1;
  for (const std::string &L : R.Trace) {
    if (L.find("script line 5: pointer primary down") != std::string::npos) Down = Seconds(L);
    if (L.find("script line 7: pointer primary up") != std::string::npos) Up = Seconds(L);
  }
  ASSERT_GT(Down, 0) << Joined(R);
  ASSERT_GT(Up, Down) << Joined(R);
  auto Reads = SensorReads(R);
  int Before = 0, Held = 0, After = 0;
  for (const auto &Read : Reads) (Read.first < Down ? Before : Read.first <= Up ? Held : After)++;
  EXPECT_GT(Before, 0) << Joined(R);
  EXPECT_EQ(Held, 0) << Joined(R);
  EXPECT_GT(After, 0) << Joined(R);
}

TEST(AdvancedModeScenario, ASensorThatGivesNothingReadsAsZero) {
  SessionRun Good = RunSession("monitor-good", kEnterSetup, {8000});
  SessionRun Bad = RunSession("monitor-failing", kEnterSetup, {8000}, [](host::BoardSensorConfig &C) {
    C.Voltages.erase(HW_SENSOR_RAIL_12V);
    C.DramStatus = EFI_DEVICE_ERROR;
  });
  ASSERT_EQ(Bad.Shots.size(), 1u);
  ASSERT_EQ(Good.Shots.size(), 1u);
  bool Failed = false, Zero = false;
  for (const auto &Read : SensorReads(Bad)) {
    Failed = Failed || Read.second == "memory voltage = 1200 (failed)";
    Zero = Zero || Read.second == "voltage 2554 = 0";
  }
  EXPECT_TRUE(Failed && Zero) << Joined(Bad);
  // Only the memory voltage and the +12 V rail differ: both read 0.000 V,
  // the rail in the warning colour.
  for (int Row = 0; Row < 11; Row++) {
    bool Differs = Pixels(Good.Shots[0], MonitorValue(Row)) != Pixels(Bad.Shots[0], MonitorValue(Row));
    EXPECT_EQ(Differs, Row == 6 || Row == 8) << "row " << Row;
  }
  EXPECT_NE(Pixels(Bad.Shots[0], MonitorValue(6)), Pixels(Bad.Shots[0], MonitorValue(8)));
}

int Find(const SessionRun &R, const std::string &Text, int From = 0) {
  for (size_t I = (size_t)From; I < R.Trace.size(); I++)
    if (R.Trace[I].find(Text) != std::string::npos) return (int)I;
  return -1;
}

TEST(AdvancedModeScenario, EscAfterTypingEndsTheEditAndTheNextEscAsksToLeave) {
  // On the Main form the focus starts on the Asset Tag: "A" typed, Esc; Esc
  // again; Enter takes the Ok of what it asks. Shots before the typing,
  // after it and after the first Esc.
  const std::string Script =
      "at 1000\nkey DEL\nwait 3000\ntype \"A\"\nwait 300\nkey ESC\nwait 500\n"
      "key ESC\nwait 500\nkey ENTER\nwait 2000\n";
  SessionRun R = RunSession("esc-edit", Script, {3900, 4300, 4800});
  int Typed = Find(R, "script line 4: key");
  int FirstEsc = Find(R, "script line 6: key");
  int SecondEsc = Find(R, "script line 8: key");
  ASSERT_GT(FirstEsc, Typed) << Joined(R);
  ASSERT_GT(SecondEsc, FirstEsc) << Joined(R);
  // The first Esc asks nothing; the second asks "Quit without saving?".
  int Asked = Find(R, "Setup: confirmation", FirstEsc);
  EXPECT_GT(Asked, SecondEsc) << Joined(R);
  // The typed character went with the first Esc: the field shows what it
  // showed before typing, and nothing was written.
  const Box AssetTag = {402, 419, 356, 24};
  ASSERT_EQ(R.Shots.size(), 3u);
  EXPECT_NE(Pixels(R.Shots[1], AssetTag), Pixels(R.Shots[0], AssetTag)) << "the typed character";
  EXPECT_EQ(Pixels(R.Shots[2], AssetTag), Pixels(R.Shots[0], AssetTag)) << "after the first Esc";
  EXPECT_EQ(Find(R, "hii callback action=CHANG"), -1) << Joined(R);
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << Joined(R);
}

// Pixels of a box in one colour (alpha ignored).
int CountColour(const sim::Image &Shot, const Box &B, uint32_t Colour) {
  int N = 0;
  for (uint32_t P : Pixels(Shot, B)) N += (P & 0xFFFFFF) == (Colour & 0xFFFFFF) ? 1 : 0;
  return N;
}

TEST(AdvancedModeScenario, ButtonHintsAndTheFaqCardFollowThePointer) {
  // Hover "Hot Keys" on the bottom bar, then "Search(F9)" on the top bar,
  // then "Search on FAQ", away, and a click on it.
  const std::string Script =
      "at 1000\nkey DEL\nwait 2000\nmouse move 380 719\nwait 300\nmouse move 620 57\nwait 300\n"
      "mouse move 530 719\nwait 300\nmouse move 300 400\nwait 300\nmouse move 530 719\nwait 100\nmouse click\n"
      "wait 300\n";
  SessionRun R = RunSession("hints", Script, {2900, 3250, 3550, 3850, 4150, 4550});
  ASSERT_EQ(R.Shots.size(), 6u);
  // The hint is the render manager's white label, 115 pixels wide: above the
  // pointer at the bottom bar (below it would leave the screen), below it at
  // the top bar.
  const Box AboveHotKeys = {382, 689, 100, 20}, BelowSearch = {622, 91, 100, 20};
  const Box Card = {645, 650, 290, 50};
  EXPECT_EQ(CountColour(R.Shots[0], AboveHotKeys, 0xFFFFFF), 0) << "before the hover";
  EXPECT_GT(CountColour(R.Shots[1], AboveHotKeys, 0xFFFFFF), 1000) << "over Hot Keys";
  EXPECT_EQ(CountColour(R.Shots[2], AboveHotKeys, 0xFFFFFF), 0) << "left for the top bar";
  EXPECT_GT(CountColour(R.Shots[2], BelowSearch, 0xFFFFFF), 1000) << "over Search(F9)";
  // The FAQ card comes with the pointer over its button and goes with it.
  EXPECT_EQ(CountColour(R.Shots[2], Card, 0x2B2C2D), 0);
  EXPECT_GT(CountColour(R.Shots[3], Card, 0x2B2C2D), 5000) << "over Search on FAQ";
  EXPECT_EQ(CountColour(R.Shots[4], Card, 0x2B2C2D), 0) << "away";
  EXPECT_GT(CountColour(R.Shots[5], Card, 0x2B2C2D), 5000) << "clicked";
  EXPECT_EQ(Find(R, "Setup: confirmation"), -1) << Joined(R);
}

// Byte 9 of the board's switches takes the header image away; the rest of
// the page stays as it is.
TEST(AdvancedModeScenario, TheBoardsSwitchTakesTheHeaderImageAway) {
  std::string Nvram = sim::BoardNvramText();
  size_t At = Nvram.find("SIBoardItemControl 0x7 ");
  ASSERT_NE(At, std::string::npos);
  At += std::string("SIBoardItemControl 0x7 ").size() + 2 * 9;
  Nvram.replace(At, 2, "01");
  SessionRun With = RunSession("header", "at 1000\nkey DEL\nwait 2000\n", {2500});
  SessionRun Without = RunSession("no-header", "at 1000\nkey DEL\nwait 2000\n", {2500}, nullptr, Nvram);
  ASSERT_EQ(With.Shots.size(), 1u);
  ASSERT_EQ(Without.Shots.size(), 1u);
  const Box Header = {22, 7, 89, 35}, Below = {0, 80, 1024, 680};
  EXPECT_EQ(CountColour(With.Shots[0], Header, 0xF2B700), 89 * 35);
  EXPECT_EQ(CountColour(Without.Shots[0], Header, 0xF2B700), 0);
  EXPECT_EQ(Pixels(With.Shots[0], Below), Pixels(Without.Shots[0], Below));
}

// A tab click slides the new form in from the right over 400 ms while the
// old one fades; with the overclocking pages locked (Setup byte 454) the form
// changes at once.
TEST(AdvancedModeScenario, ATabClickSlidesTheFormInUnlessTheOverclockingPagesAreLocked) {
  std::string Setup(2 * 456, '0');
  Setup.replace(2 * 454, 2, "01");
  std::string Locked =
      sim::BoardNvramText() + "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9 Setup 0x7 " + Setup + "\n";
  // The Advanced tab clicked at 3.2 s; shots 50 ms and 1 s after.
  const std::string Script = "at 1000\nkey DEL\nwait 2000\nmouse move 221 94\nwait 100\nmouse click\nwait 1200\n";
  SessionRun Sliding = RunSession("slide", Script, {3250, 4200});
  SessionRun Still = RunSession("no-slide", Script, {3250, 4200}, nullptr, Locked);
  ASSERT_EQ(Sliding.Shots.size(), 2u);
  ASSERT_EQ(Still.Shots.size(), 2u);
  const Box FormArea = {0, 111, 837, 466};
  EXPECT_NE(Pixels(Sliding.Shots[0], FormArea), Pixels(Sliding.Shots[1], FormArea)) << "under way";
  EXPECT_EQ(Pixels(Sliding.Shots[1], FormArea), Pixels(Still.Shots[1], FormArea)) << "the same form at the end";
  EXPECT_EQ(Pixels(Still.Shots[0], FormArea), Pixels(Still.Shots[1], FormArea)) << "locked: no transition";
  // The form slides in inside its area: the monitor beside it is untouched.
  const Box Monitor = {844, 80, 180, 330};
  EXPECT_EQ(Pixels(Sliding.Shots[0], Monitor), Pixels(Still.Shots[0], Monitor));
}

}  // namespace
