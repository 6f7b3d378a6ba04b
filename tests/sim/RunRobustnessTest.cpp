// x900sim under faults and bad input: kills, signals, impossible waits,
// files that cannot be read or written, and option values at their limits.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HandshakeScenario.h"
#include "SimRun.h"

namespace {

using simtest::ReadFile;
using simtest::RunSim;
using simtest::TempFolder;

// Sorted, because directory_iterator promises no order and the tests compare whole lists.
std::vector<std::string> Entries(const std::filesystem::path &Dir) {
  std::vector<std::string> Out;
  for (const auto &E : std::filesystem::directory_iterator(Dir)) Out.push_back(E.path().filename().string());
  std::sort(Out.begin(), Out.end());
  return Out;
}

// The board's NVRAM with the hot-key wait set to last for ever.
std::string NvramWaitingForEver() {
  // FFFF is UEFI's value for a boot timeout that never runs out.
  return scenario::NvramWith("", scenario::Variable("Timeout", "FFFF"), "Timeout");
}

TEST(RunRobustness, AKillWhileTheNvramFileIsCreatedLeavesNoBrokenFile) {
  auto Dir = TempFolder("create-kill");
  auto Nvram = Dir / "NV";
  // The write of the new file is cut off after 100 bytes, as a kill would.
  simtest::SimSetup Kill;
  // A write past this size raises SIGXFSZ, whose default action ends the process on the spot, so
  // the run gets no chance to clean up after itself.
  Kill.FileSizeLimit = 100;
  int KilledBy = 0;
  simtest::WaitSim(simtest::StartSim({"--headless", "--nvram", Nvram.string()}, Kill), &KilledBy);
  ASSERT_EQ(KilledBy, SIGXFSZ) << "the run was not cut off in its write";
  EXPECT_FALSE(std::filesystem::exists(Nvram)) << "half a file: " << ReadFile(Nvram);

  // The next run creates the file whole, and the stale temporary file goes.
  auto R = RunSim({"--headless", "--nvram", Nvram.string()});
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine) << R.Stderr;
  EXPECT_EQ(R.Stderr.find("refused"), std::string::npos) << R.Stderr;
  EXPECT_EQ(Entries(Dir), std::vector<std::string>{"NV"});
  std::filesystem::remove_all(Dir);
}

TEST(RunRobustness, TemporaryFilesOfAnInterruptedNvramWriteAreRemovedOnTheNextRun) {
  auto Dir = TempFolder("stale-temp");
  auto Nvram = Dir / "nvram.txt";
  std::ofstream(Nvram) << sim::BoardNvramText();
  // What a kill between the temporary file's write and its rename leaves, and
  // names that only look alike.
  std::ofstream(Dir / ".nvram.txt.tmp-Ab3xYz") << sim::BoardNvramText();
  // Differs from the stale name in its suffix alone, four characters where that has six; the next
  // one differs in the store's name alone. Both must survive the run.
  std::ofstream(Dir / ".nvram.txt.tmp-mine") << "a user's file";
  std::ofstream(Dir / ".other.txt.tmp-Ab3xYz") << "another store's";
  auto Trace = (Dir / "trace.txt").string();
  auto R = RunSim({"--headless", "--nvram", Nvram.string(), "--trace", Trace});
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine) << R.Stderr;
  EXPECT_EQ(Entries(Dir), (std::vector<std::string>{".nvram.txt.tmp-mine", ".other.txt.tmp-Ab3xYz", "nvram.txt",
                                                    "trace.txt"}));
  EXPECT_NE(ReadFile(Trace).find("variable.file removed " + (Dir / ".nvram.txt.tmp-Ab3xYz").string()),
            std::string::npos);
  std::filesystem::remove_all(Dir);
}

TEST(RunRobustness, AWaitForKeysThatNothingCanDeliverHalts) {
  // Without a script the wait halts at once in virtual time; with one it
  // lasts until the last step ran and a virtual minute passed.
  struct Case {
    const char *Script;
    // The seconds that the halt's trace line starts with: 60 without a script; with one, 90 for
    // the last step plus 60 makes 150.
    const char *LastTraceTime;
  } Cases[] = {{"", "60.00"}, {"at 90000\nkey a\n", "150.00"}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Script);
    auto S = scenario::RunWithNvram("forever", NvramWaitingForEver(), C.Script);
    EXPECT_EQ(S.Run.EndLine, "halted") << S.Run.Stderr;
    EXPECT_EQ(S.Run.ExitStatus, 3);
    EXPECT_NE(S.Run.Stderr.find("halted: polling for a key that nothing can deliver"), std::string::npos)
        << S.Run.Stderr;
    int Halt = scenario::Find(S, " halt polling for a key");
    ASSERT_GE(Halt, 0);
    EXPECT_EQ(S.Trace[Halt].rfind(C.LastTraceTime, 0), 0u) << S.Trace[Halt];
  }
}

TEST(RunRobustness, UsbDrivesPastTheSeventhPassOverTheBoardsStick) {
  auto Dir = TempFolder("many-usb");
  auto Trace = (Dir / "trace.txt").string();
  std::vector<std::string> Args = {"--headless", "--trace", Trace};
  // Nine folders and the board's own stick make ten drives, so port 0xA is in use and 0xB stays
  // free.
  for (int I = 0; I < 9; I++) {
    auto Folder = Dir / ("usb" + std::to_string(I));
    std::filesystem::create_directories(Folder);
    Args.push_back("--usb");
    Args.push_back(Folder.string());
  }
  auto R = RunSim(Args);
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine) << R.Stderr;
  std::string T = ReadFile(Trace);
  for (const char *Port : {"USB(0x7,0x0)", "USB(0x8,0x0)", "USB(0x9,0x0)", "USB(0xA,0x0)"})
    EXPECT_NE(T.find(Port), std::string::npos) << Port;
  EXPECT_EQ(T.find("USB(0xB,0x0)"), std::string::npos);
  std::filesystem::remove_all(Dir);
}

TEST(RunRobustness, ScriptsThatAreNoFileOrTooLargeAreRefused) {
  auto Dir = TempFolder("script-kinds");
  auto Folder = RunSim({"--headless", "--script", Dir.string()});
  EXPECT_EQ(Folder.ExitStatus, 2);
  EXPECT_NE(Folder.Stderr.find("--script takes a file, not the folder"), std::string::npos) << Folder.Stderr;
  // /dev/zero never ends, so this passes only if reading stops at the size limit. It counts as an
  // error of the run, status 1, where the folder above was a usage error, status 2.
  auto Endless = RunSim({"--headless", "--script", "/dev/zero"});
  EXPECT_EQ(Endless.ExitStatus, 1);
  EXPECT_EQ(Endless.EndLine, "error /dev/zero: the script is larger than 64 MiB") << Endless.Stderr;
  std::filesystem::remove_all(Dir);
}

TEST(RunRobustness, FilesThatCannotBeWrittenFailTheRun) {
  auto Dir = TempFolder("unwritable");
  auto Missing = (Dir / "no" / "such").string();
  // Two ways to fail: /dev/full can be opened but refuses each write for lack of space, while a
  // path under Missing cannot even be opened, as its folders were never created.
  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  } Cases[] = {
      {{"--trace", "/dev/full"}, "cannot write the trace file /dev/full: No space left on device"},
      {{"--trace", Missing + "/trace.txt"}, "cannot write the trace file " + Missing + "/trace.txt"},
      {{"--screenshot", Missing + "/end.png"}, "cannot write " + Missing + "/end.png"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Args[1]);
    std::vector<std::string> Args = {"--headless"};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    auto R = RunSim(Args);
    // The boot itself succeeds; the status is 1 for the lost output alone.
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_NE(R.Stderr.find("x900sim: " + C.Message), std::string::npos) << R.Stderr;
    EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine) << "the end line still says how the run ended";
  }
  std::filesystem::remove_all(Dir);
}

TEST(RunRobustness, AResolutionPastTheDisplaysLimitIsAUsageError) {
  // One column past the limit, with a height well inside it: one side too large is enough for the
  // refusal.
  auto R = RunSim({"--headless", "--resolution", "8193x600"});
  EXPECT_EQ(R.ExitStatus, 2);
  EXPECT_NE(R.Stderr.find("--resolution takes at most 8192x8192"), std::string::npos) << R.Stderr;
}

// Starts a run that goes on until stopped and waits until it made the board's
// drive folders in Tmp.
simtest::SimChild StartLongRun(const std::filesystem::path &Dir, const std::filesystem::path &Tmp,
                               const std::vector<int> &Ignored = {}) {
  // The endless hot-key wait keeps the boot from finishing, and the far-off key in the script
  // keeps that wait from halting as one that nothing can deliver.
  std::ofstream(Dir / "nvram.txt") << NvramWaitingForEver();
  std::ofstream(Dir / "script.txt") << "wait 999999999\nkey ESC\n";  // keeps a key coming
  simtest::SimSetup Setup;
  // A temporary folder of its own, so what Entries finds there comes from this run alone and can
  // be expected to be gone at its end.
  Setup.Env = {"TMPDIR=" + Tmp.string()};
  Setup.IgnoredSignals = Ignored;
  simtest::SimChild C = simtest::StartSim(
      {"--headless", "--nvram", (Dir / "nvram.txt").string(), "--script", (Dir / "script.txt").string()}, Setup);
  // Both folders must exist before the caller sends its signal, since their removal is what the
  // signal test looks at.
  auto Ready = [&] {
    bool Disk = false, Usb = false;
    for (const std::string &E : Entries(Tmp)) {
      Disk = Disk || E.rfind("x900sim-disk-", 0) == 0;
      Usb = Usb || E.rfind("x900sim-usb-", 0) == 0;
    }
    return Disk && Usb;
  };
  // 3000 tries of 10 ms each: up to 30 s of real time, as the child is a separate process.
  for (int Tries = 0; Tries < 3000 && !Ready(); Tries++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // ASSERT cannot be used in a function that returns a value. The child is handed back either way,
  // so the caller still stops it and waits for it.
  EXPECT_TRUE(Ready()) << "the run did not start";
  return C;
}

TEST(RunRobustness, StopSignalsCleanUpAndEndTheRunByTheSignal) {
  struct Case {
    int Signal;
    const char *EndLine;
  } Cases[] = {{SIGINT, "signal SIGINT"}, {SIGTERM, "signal SIGTERM"}, {SIGHUP, "signal SIGHUP"}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.EndLine);
    auto Dir = TempFolder("signal");
    auto Tmp = Dir / "tmp";
    std::filesystem::create_directories(Tmp);
    simtest::SimChild Child = StartLongRun(Dir, Tmp);
    ::kill(Child.Pid, C.Signal);
    int KilledBy = 0;
    auto R = simtest::WaitSim(Child, &KilledBy);
    // The process dies of the signal itself instead of exiting with a code, although it has
    // cleaned up and written its end line first.
    EXPECT_EQ(KilledBy, C.Signal) << "the caller sees the signal";
    EXPECT_EQ(R.EndLine, C.EndLine) << R.Stderr;
    std::string Last = "end: " + std::string(C.EndLine) + "\n";
    // The size check comes first, since the subtraction would wrap around on a shorter text.
    EXPECT_TRUE(R.Stderr.size() >= Last.size() && R.Stderr.compare(R.Stderr.size() - Last.size(), Last.size(), Last) == 0)
        << "the end line comes last";
    // The message is built just when the check fails, so front() has an entry to name.
    EXPECT_TRUE(Entries(Tmp).empty()) << Entries(Tmp).front();
    std::filesystem::remove_all(Dir);
  }
}

TEST(RunRobustness, AnIgnoredSignalStaysIgnored) {
  // As under nohup: SIGHUP passes the run by, SIGTERM still stops it.
  auto Dir = TempFolder("nohup");
  auto Tmp = Dir / "tmp";
  std::filesystem::create_directories(Tmp);
  // An ignored signal stays ignored across exec, so the run starts with SIGHUP ignored and must
  // not put a handler of its own in place.
  simtest::SimChild Child = StartLongRun(Dir, Tmp, {SIGHUP});
  ::kill(Child.Pid, SIGHUP);
  // Leaves time for the SIGHUP to end the run if it were not ignored; a SIGTERM sent at once could
  // hide that.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(Child.Pid, SIGTERM);
  int KilledBy = 0;
  auto R = simtest::WaitSim(Child, &KilledBy);
  EXPECT_EQ(KilledBy, SIGTERM);
  EXPECT_EQ(R.EndLine, "signal SIGTERM") << R.Stderr;
  std::filesystem::remove_all(Dir);
}

}  // namespace
