#include "core/Trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Machine.h"

namespace {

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
    EXPECT_EQ(host::TraceFileError().substr(0, C.Error.size()), C.Error) << C.Path;
    ASSERT_FALSE(host::TraceLines().empty());
    EXPECT_NE(host::TraceLines().back().find(" machine two"), std::string::npos) << "lines are still kept in memory";
  }
}

}  // namespace
