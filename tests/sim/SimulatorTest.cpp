#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Screenshot.h"
#include "SimRun.h"

namespace {

using simtest::ReadFile;
using simtest::RunSim;
using simtest::TempFolder;

TEST(Simulator, DispatchesTheSetupDriverFromTheBoardVolume) {
  auto Dir = TempFolder("dispatch");
  auto Trace = (Dir / "trace.txt").string();
  auto R = RunSim({"--headless", "--trace", Trace});
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine) << R.Stderr;
  EXPECT_EQ(R.ExitStatus, 0);
  std::string T = ReadFile(Trace);
  // The driver is loaded from its firmware file, its Loaded Image names that
  // file, and its entry returns success.
  const std::string DriverPath =
      "Fv(2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5)/FvFile(065E4AC0-0FD2-4DD9-933F-EEF8714E4129)";
  EXPECT_NE(T.find("image.load " + DriverPath + " status=0x0"), std::string::npos) << T;
  EXPECT_NE(T.find("image.exit " + DriverPath + " status=0x0"), std::string::npos) << T;
  EXPECT_NE(T.find("(LoadedImageDevicePath)"), std::string::npos);
  EXPECT_NE(T.find("machine boot 0 start"), std::string::npos);
}

TEST(Simulator, ExitStatusesForHelpAndUsageErrors) {
  auto Help = RunSim({"--help"});
  EXPECT_EQ(Help.ExitStatus, 0);
  auto Bad = RunSim({"--frobnicate"});
  EXPECT_EQ(Bad.ExitStatus, 2);
  EXPECT_NE(Bad.Stderr.find("unknown option"), std::string::npos);
}

TEST(Simulator, RefusesACorruptNvramFileWithoutTouchingIt) {
  auto Dir = TempFolder("badnvram");
  auto Nvram = Dir / "nvram.txt";
  {
    std::ofstream Out(Nvram);
    Out << "not an nvram file\n";
  }
  auto R = RunSim({"--headless", "--nvram", Nvram.string()});
  EXPECT_NE(R.Stderr.find("NVRAM"), std::string::npos) << R.Stderr;
  EXPECT_EQ(ReadFile(Nvram), "not an nvram file\n");
}

}  // namespace

namespace {

TEST(Simulator, HeadlessScriptRunWritesTheScreenshotAndTextDump) {
  auto Dir = TempFolder("shots");
  auto Script = Dir / "script.txt";
  {
    std::ofstream Out(Script);
    // Press DEL, as a person at POST would, and leave setup with Esc and Ok.
    Out << "# press DEL, as a person at POST would\nwait 100\nkey DEL\nwait 2000\nkey ESC\nwait 500\nkey ENTER\n";
  }
  auto Png = (Dir / "out.png").string();
  auto Dump = (Dir / "grid.txt").string();
  auto R = RunSim({"--headless", "--script", Script.string(), "--screenshot", Png, "--text-dump", Dump,
                   "--resolution", "1024x768"});
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine) << R.Stderr;
  EXPECT_EQ(R.ExitStatus, 0);
  uint32_t W = 0, H = 0;
  std::vector<uint32_t> Pixels;
  ASSERT_TRUE(sim::ReadPng(Png, &W, &H, &Pixels)) << R.Stderr;
  EXPECT_EQ(W, 1024u);
  EXPECT_EQ(H, 768u);
  // The text console's grid: one line per row of the plain 80 x 25 mode that
  // setup's end leaves to the boot.
  std::string Grid = ReadFile(Dump);
  EXPECT_EQ(std::count(Grid.begin(), Grid.end(), '\n'), 25);
}

TEST(Simulator, ScriptErrorsNameTheLine) {
  auto Dir = TempFolder("badscript");
  auto Script = Dir / "script.txt";
  {
    std::ofstream Out(Script);
    Out << "wait 10\nkey NOSUCHKEY\n";
  }
  auto R = RunSim({"--headless", "--script", Script.string()});
  EXPECT_EQ(R.ExitStatus, 1);
  EXPECT_NE(R.EndLine.find(":2:"), std::string::npos) << R.EndLine;
}

}  // namespace

namespace {

TEST(Simulator, TheTextPostScreenShowsTheBoardsMessagesAfterStartUp) {
  auto Dir = TempFolder("postscreen");
  auto Dump = (Dir / "grid.txt").string();
  auto R = RunSim({"--headless", "--text-dump", Dump});
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine) << R.Stderr;
  EXPECT_EQ(R.ExitStatus, 0);
  std::string Grid = ReadFile(Dump);
  // The board's drivers print through the POST services once the console is
  // up; the lines stand below the board's logo (57 pixels: 3 rows) of the
  // text POST screen, one per row.
  std::istringstream Rows(Grid);
  std::string Row;
  std::vector<std::string> Lines;
  while (std::getline(Rows, Row)) Lines.push_back(Row.substr(0, Row.find_last_not_of(' ') + 1));
  ASSERT_GE(Lines.size(), 7u);
  for (int R = 0; R < 3; R++) EXPECT_EQ(Lines[R], "") << R;
  EXPECT_EQ(Lines[3], "KVT X900M-CORE SERIES");
  EXPECT_EQ(Lines[4], "Simulated 8-Core Processor");
  EXPECT_EQ(Lines[6], "SATA Port 0: KVT SATA SSD 64GB");
}

}  // namespace
