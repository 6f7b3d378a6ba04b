/*
 * Drives whole simulated boots in one process and resets from inside them, to pin down what
 * carries over: non-volatile variables, through the NVRAM file, and the run's single time budget.
 * Each test puts its action in AfterConnect, which the simulator calls in each boot with the
 * boot's number. A reset there starts the next boot while Reboots still allows one, and otherwise
 * ends the run. The end line, exit status and boot count of the result are then checked.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Simulator.h"
#include "SimRun.h"
#include "core/Machine.h"
#include "core/Variables.h"

namespace {

const EFI_GUID kTestGuid = {0x1E2D3C4B, 0x5A69, 0x4788, {0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0, 0x0F}};

// Boot 0 writes a non-volatile variable and a volatile one, then resets; the
// next boot must see only the first, on the same NVRAM file.
struct ResetOnce {
  std::vector<std::string> Seen;
  void operator()(unsigned Boot) {
    EFI_RUNTIME_SERVICES *Rt = host::Current().RuntimeServices();
    EFI_GUID G = kTestGuid;
    UINT8 V = 0x5A;
    if (Boot == 0) {
      Rt->SetVariable((CHAR16 *)u"Kept", &G, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, 1, &V);
      Rt->SetVariable((CHAR16 *)u"Lost", &G, EFI_VARIABLE_BOOTSERVICE_ACCESS, 1, &V);
      // ResetSystem does not come back, so boot 0 never reaches the reads below and Seen holds
      // what boot 1 found.
      Rt->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
    }
    for (const char16_t *Name : {u"Kept", u"Lost"}) {
      UINTN Size = 1;
      UINT8 Got = 0;
      if (Rt->GetVariable((CHAR16 *)Name, &G, nullptr, &Size, &Got) == EFI_SUCCESS && Got == V)
        Seen.push_back(Name == std::u16string(u"Kept") ? "Kept" : "Lost");
    }
  }
};

TEST(SimulatorReboots, FollowsAResetIntoTheNextBootOnTheSameNvram) {
  auto Dir = simtest::TempFolder("reboot");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.Reboots = 1;
  ResetOnce Hook;
  O.AfterConnect = [&Hook](unsigned Boot) { Hook(Boot); };
  sim::RunResult R = sim::RunSimulation(O);
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine);
  EXPECT_EQ(R.Status, sim::kExitBooted);
  EXPECT_EQ(R.Boots, 2u);
  EXPECT_EQ(Hook.Seen, (std::vector<std::string>{"Kept"}));
  EXPECT_NE(simtest::ReadFile(O.NvramPath).find("Kept"), std::string::npos);
}

TEST(SimulatorReboots, AResetBeyondTheLimitEndsTheRun) {
  auto Dir = simtest::TempFolder("reset-end");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  ResetOnce Hook;
  O.AfterConnect = [&Hook](unsigned Boot) { Hook(Boot); };
  sim::RunResult R = sim::RunSimulation(O);
  // Reboots was left at its default, so the very first reset is already past the limit.
  EXPECT_EQ(R.EndLine, "reset Warm");
  EXPECT_EQ(R.Status, sim::kExitReset);
  EXPECT_EQ(R.Boots, 1u);
}

TEST(SimulatorReboots, TheTimeLimitCoversTheWholeRun) {
  auto Dir = simtest::TempFolder("timelimit");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.MaxMs = 250;
  // Five reboots would allow six boots and 600 ms of waiting, so the time limit is what ends this
  // run.
  O.Reboots = 5;
  // Each boot waits 100 ms and resets: the limit falls in the third boot.
  O.AfterConnect = [](unsigned) {
    host::Current().BootServices()->Stall(100000);
    host::Current().RuntimeServices()->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  };
  sim::RunResult R = sim::RunSimulation(O);
  EXPECT_EQ(R.EndLine, "time limit");
  EXPECT_EQ(R.Status, sim::kExitTimeLimit);
  EXPECT_EQ(R.Boots, 3u);
}

}  // namespace
