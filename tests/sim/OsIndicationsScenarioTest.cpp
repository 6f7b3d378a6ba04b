// The operating system's request to boot into the firmware's setup: bit 0 of
// OsIndications becomes the boot flow that opens setup (BootFlow 4) when the
// driver starts, and the request is taken back so that the boot after it
// does not repeat it. (The sample board has no page of that flow's row, so
// its boot goes on to the OS.)
#include "HandshakeScenario.h"
#include "Simulator.h"
#include "core/Variables.h"

namespace {

using namespace scenario;

const EFI_GUID kBootFlowGuid = BOOT_FLOW_VARIABLE_GUID;

struct FlowRun {
  sim::RunResult Result;
  std::string Trace, NvramAfter;
  std::vector<uint8_t> BootFlowAtPost;  // as the driver's start left it
};

FlowRun RunWithOsIndications(const std::string &Name, const std::string &Extra) {
  auto Dir = TempFolder("osindications-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  std::ofstream(O.NvramPath) << NvramWith("", Extra);
  FlowRun R;
  O.AfterConnect = [&](unsigned) { host::HostGetVariable(u"BootFlow", kBootFlowGuid, &R.BootFlowAtPost); };
  R.Result = sim::RunSimulation(O);
  R.Trace = ReadFile(O.TracePath);
  R.NvramAfter = ReadFile(O.NvramPath);
  std::filesystem::remove_all(Dir);
  return R;
}

TEST(OsIndicationsScenario, TheBootToSetupBitBecomesTheSetupFlowAndIsTakenBack) {
  // Bits 0 and 2 set; only bit 0 is the driver's.
  FlowRun R = RunWithOsIndications("set", Variable("OsIndications", "0500000000000000"));
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << R.Trace;
  EXPECT_EQ(R.BootFlowAtPost, (std::vector<uint8_t>{4, 0, 0, 0}));
  EXPECT_NE(R.Trace.find("OsIndications asks for the firmware's setup"), std::string::npos) << R.Trace;
  EXPECT_NE(R.NvramAfter.find(" OsIndications 0x7 0400000000000000"), std::string::npos) << R.NvramAfter;
  // The firmware says it understands the request.
  EXPECT_NE(R.Trace.find("variable.set OsIndicationsSupported"), std::string::npos) << R.Trace;
}

TEST(OsIndicationsScenario, WithoutTheBitNoFlowIsChosenAndAMissingVariableIsCreatedEmpty) {
  FlowRun R = RunWithOsIndications("absent", "");
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << R.Trace;
  EXPECT_TRUE(R.BootFlowAtPost.empty());
  EXPECT_NE(R.NvramAfter.find(" OsIndications 0x7 0000000000000000"), std::string::npos) << R.NvramAfter;
}

}  // namespace
