/*
 * Checks the gate between the simulator and a setup driver: a link table is taken only when its
 * signature, version and size all fit. Two tests start from the table Fitting makes, change it and
 * call sim::CheckDriverLinkTable directly. The last one runs the simulator with X900SIM_DRIVER
 * naming a mismatched driver and reads the refusal from the exit status and the end line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DriverModule.h"
#include "SimRun.h"

namespace {

DRIVER_LINK_TABLE Fitting() {
  DRIVER_LINK_TABLE T{};
  T.Signature = DRIVER_LINK_SIGNATURE;
  T.Version = DRIVER_LINK_VERSION;
  T.Size = sizeof(DRIVER_LINK_TABLE);
  return T;
}

TEST(DriverLinkTest, OnlyATableOfThisSignatureVersionAndSizeIsTaken) {
  struct Case {
    const char *What;
    void (*Change)(DRIVER_LINK_TABLE &);
    const char *Error;  // nullptr: taken
  } Cases[] = {
      {"fitting", [](DRIVER_LINK_TABLE &) {}, nullptr},
      {"no signature", [](DRIVER_LINK_TABLE &T) { T.Signature = 0; }, "has no valid signature"},
      {"other signature", [](DRIVER_LINK_TABLE &T) { T.Signature ^= 1; }, "has no valid signature"},
      {"newer version", [](DRIVER_LINK_TABLE &T) { T.Version++; }, "needs version"},
      {"older version", [](DRIVER_LINK_TABLE &T) { T.Version--; }, "needs version"},
      {"longer", [](DRIVER_LINK_TABLE &T) { T.Size += 8; }, "needs version"},
      {"shorter", [](DRIVER_LINK_TABLE &T) { T.Size -= 8; }, "needs version"},
  };
  // Each case changes one field of a fresh table, so a refusal can only come from that field. Size
  // must match exactly: a longer table is refused just like a shorter one, even with the right
  // version.
  for (const Case &C : Cases) {
    DRIVER_LINK_TABLE T = Fitting();
    C.Change(T);
    std::string Error;
    EXPECT_EQ(sim::CheckDriverLinkTable(&T, &Error), C.Error == nullptr) << C.What;
    if (C.Error != nullptr) {
      EXPECT_NE(Error.find(C.Error), std::string::npos) << C.What << ": " << Error;
    }
  }
  std::string Error;
  EXPECT_FALSE(sim::CheckDriverLinkTable(nullptr, &Error));
}

TEST(DriverLinkTest, TheMessageNamesBothLayouts) {
  DRIVER_LINK_TABLE T = Fitting();
  T.Version = DRIVER_LINK_VERSION + 1;
  // Both numbers differ from the simulator's own, so a message that swapped the two sides would
  // not match the full text below.
  T.Size = sizeof(DRIVER_LINK_TABLE) + 8;
  std::string Error;
  ASSERT_FALSE(sim::CheckDriverLinkTable(&T, &Error));
  EXPECT_EQ(Error, "the setup driver's link table is version " + std::to_string(DRIVER_LINK_VERSION + 1) + " of " +
                       std::to_string(sizeof(DRIVER_LINK_TABLE) + 8) + " bytes; this simulator needs version " +
                       std::to_string(DRIVER_LINK_VERSION) + " of " + std::to_string(sizeof(DRIVER_LINK_TABLE)) +
                       " bytes (rebuild both together)");
}

// A driver of another build is refused before its image entry runs: the run
// ends with the error, and nothing is booted.
TEST(DriverLinkTest, TheSimulatorRefusesADriverOfAnotherBuild) {
  ASSERT_EQ(setenv("X900SIM_DRIVER", X900_MISMATCHED_DRIVER, 1), 0);
  simtest::SimRunResult R = simtest::RunSim({"--headless", "--max-ms", "20000"});
  // Removed before the expectations, so that a later test in this process does not inherit the
  // mismatched driver.
  unsetenv("X900SIM_DRIVER");
  EXPECT_EQ(R.ExitStatus, 1) << R.Stderr;
  EXPECT_EQ(R.EndLine.rfind("error ", 0), 0u) << R.EndLine;
  // This ties the test to how the driver at X900_MISMATCHED_DRIVER is built: its table must carry
  // DRIVER_LINK_VERSION + 1.
  EXPECT_NE(R.EndLine.find("link table is version " + std::to_string(DRIVER_LINK_VERSION + 1)), std::string::npos)
      << R.EndLine;
}

}  // namespace
