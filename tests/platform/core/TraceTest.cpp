/*
 * Checks the trace in its two places: the file, which receives the lines of successive boots, and
 * the lines kept in memory, which are bounded by a byte limit. Machines are built with a trace
 * path or a limit, lines are written with TraceLine, and the results are read back from the file,
 * TraceLines and TraceDroppedLines.
 */
#include "core/Trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Machine.h"

namespace {

// A file that cannot be opened reads as an empty string, so the searches in the tests then fail
// and print it.
std::string ReadFile(const std::string &Path) {
  std::ifstream In(Path);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

host::MachineConfig WithTrace(const std::string &Path, unsigned Boot = 0) {
  host::MachineConfig Config;
  Config.TracePath = Path;
  Config.BootIndex = Boot;
  return Config;
}

TEST(TraceFile, LaterBootsAppendToTheFile) {
  // The process number in the name keeps test processes running at the same time from sharing a
  // file.
  std::string Path = ::testing::TempDir() + "trace-test-" + std::to_string(::getpid()) + ".txt";
  for (unsigned Boot = 0; Boot < 2; Boot++) {
    host::Machine M(WithTrace(Path, Boot));
    host::TraceLine("machine", "mark %u", Boot);
    EXPECT_EQ(host::TraceFileError(), "");
  }
  std::string T = ReadFile(Path);
  EXPECT_NE(T.find(" machine mark 0\n"), std::string::npos) << T;
  EXPECT_NE(T.find(" machine mark 1\n"), std::string::npos) << T;
  std::filesystem::remove(Path);
}

// The two paths fail at different moments: /dev/full opens but refuses the data, while the missing
// folder already fails the open. Neither may stop tracing to memory.
TEST(TraceFile, WriteAndOpenFailuresAreKept) {
  struct Case {
    std::string Path;
    std::string Error;
  } Cases[] = {
      {"/dev/full", "cannot write the trace file /dev/full: No space left on device"},
      {"/no/such/folder/trace.txt", "cannot write the trace file /no/such/folder/trace.txt: No such file"},
  };
  for (const Case &C : Cases) {
    host::Machine M(WithTrace(C.Path));
    host::TraceLine("machine", "one");
    host::TraceLine("machine", "two");
    // Only the beginning is compared, since the system's message may go on after the expected
    // text.
    EXPECT_EQ(host::TraceFileError().substr(0, C.Error.size()), C.Error) << C.Path;
    ASSERT_FALSE(host::TraceLines().empty());
    EXPECT_NE(host::TraceLines().back().find(" machine two"), std::string::npos) << "lines are still kept in memory";
  }
}

// A long run keeps only the latest trace text in memory, within the limit,
// while the file gets every line.
TEST(TraceMemory, KeepsTheLatestLinesWithinTheLimit) {
  std::string Path = ::testing::TempDir() + "trace-limit-" + std::to_string(::getpid()) + ".txt";
  for (size_t Limit : {(size_t)1000, (size_t)4096, (size_t)100000}) {
    host::MachineConfig Config = WithTrace(Path);
    Config.TraceMemoryBytes = Limit;
    host::Machine M(Config);
    // The machine may trace lines of its own while starting. Counting kept and dropped lines here
    // lets the sum below be exact.
    uint64_t Before = host::TraceLines().size() + host::TraceDroppedLines();
    constexpr unsigned kLines = 3000;
    for (unsigned I = 0; I < kLines; I++) host::TraceLine("machine", "line %u", I);
    const std::vector<std::string> &Lines = host::TraceLines();
    size_t Bytes = 0;
    for (const std::string &L : Lines) Bytes += L.size();
    EXPECT_LE(Bytes, Limit) << Limit;
    // Dropping may go down to about half the limit but no further: with 1000 bytes, between 460
    // and 1000 have to remain.
    EXPECT_GE(Bytes, Limit / 2 - 40) << "no more is dropped than needed, limit " << Limit;
    EXPECT_EQ(host::TraceDroppedLines() + Lines.size(), Before + kLines) << Limit;
    ASSERT_FALSE(Lines.empty());
    EXPECT_NE(Lines.back().find(" machine line 2999"), std::string::npos) << Lines.back();
    // The kept lines are the latest, in order.
    std::vector<unsigned> Numbers;
    for (const std::string &L : Lines)
      if (size_t At = L.find(" machine line "); At != std::string::npos) Numbers.push_back(std::stoul(L.substr(At + 14)));
    // If 20 numbered lines remain, they have to be 2980 to 2999, without a gap.
    for (size_t K = 0; K < Numbers.size(); K++) ASSERT_EQ(Numbers[K], kLines - Numbers.size() + K) << Limit;
    std::string T = ReadFile(Path);
    EXPECT_NE(T.find(" machine line 0\n"), std::string::npos);
    EXPECT_NE(T.find(" machine line 2999\n"), std::string::npos);
  }
  std::filesystem::remove(Path);
}

TEST(TraceMemory, AnOversizedLineIsStillKept) {
  host::MachineConfig Config;
  Config.TraceMemoryBytes = 64;
  host::Machine M(Config);
  // The line is far longer than the 64 bytes allowed. Everything older is dropped, yet the newest
  // line stays whole.
  host::TraceLine("machine", "%s", std::string(500, 'x').c_str());
  ASSERT_EQ(host::TraceLines().size(), 1u);
  EXPECT_NE(host::TraceLines().back().find(std::string(500, 'x')), std::string::npos);
}

}  // namespace
