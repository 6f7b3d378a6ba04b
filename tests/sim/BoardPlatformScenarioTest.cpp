// The board's hooks at POST and around a UEFI boot in whole x900sim runs,
// with the board's platform protocols installed: the key-poll call on every
// hot-key poll, the calls before the boot and after an OS loader that
// returned, the copies of the ACPI and SMBIOS
// entry points into the legacy region, a reset another driver asked for,
// carried out at the boot logo, and the board-ready signal after the logo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/SampleBoard.h"
#include "SimRun.h"
#include "Simulator.h"
#include "core/BoardProtocols.h"
#include "core/Images.h"

namespace {

struct PlatformRun {
  sim::RunResult Result;
  std::vector<std::string> Trace;
};

// The board's NVRAM with quiet boot on (byte 80 of ELBZOPSetup is 1).
std::string QuietBootNvram() {
  std::string Text = sim::BoardNvramText();
  const std::string Last = "  0000000000000000000000000000000000\n";
  size_t At = Text.find(Last, Text.find(" ELBZOPSetup "));
  EXPECT_NE(At, std::string::npos);
  if (At != std::string::npos) Text.replace(At + Last.size() - 3, 2, "01");
  return Text;
}

PlatformRun RunBoot(const std::string &Name, const std::function<void()> &BeforeConnect,
                    const std::function<void()> &AfterConnect, bool QuietBoot = false) {
  auto Dir = simtest::TempFolder("boardplatform-" + Name);
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  if (QuietBoot) std::ofstream(O.NvramPath) << QuietBootNvram();
  O.TracePath = (Dir / "trace.txt").string();
  O.BeforeConnect = [&](unsigned Boot) {
    if (Boot == 0 && BeforeConnect) BeforeConnect();
  };
  O.AfterConnect = [&](unsigned Boot) {
    if (Boot == 0 && AfterConnect) AfterConnect();
  };
  PlatformRun R;
  R.Result = sim::RunSimulation(O);
  R.Trace = simtest::TraceLines(O.TracePath);
  std::filesystem::remove_all(Dir);
  return R;
}

using simtest::Joined;

int Find(const PlatformRun &R, const std::string &Text, int From = 0) {
  for (size_t I = From; I < R.Trace.size(); I++)
    if (R.Trace[I].find(Text) != std::string::npos) return (int)I;
  return -1;
}

TEST(BoardPlatformScenario, TheKeyPollTheUefiBootAndTheLegacyRegionSeeTheBoot) {
  PlatformRun R = RunBoot("boot", nullptr, [] {
    host::InstallBoardKeyPoll();
    host::InstallBoardEfiBoot();
    host::InstallLegacyRegion();
  });
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << Joined(R);
  int Poll = Find(R, "board key poll: first call (its interface");
  int Before = Find(R, "board EFI boot: before");
  ASSERT_GE(Poll, 0) << Joined(R);
  ASSERT_GT(Before, Poll) << Joined(R);
  // The RSDP, the five-byte marker, then the SMBIOS entry point, each before
  // the board's own call.
  int Rsdp = Find(R, "board legacy region: 36 bytes");
  int Marker = Find(R, "board legacy region: 5 bytes", Rsdp);
  int Smbios = Find(R, "board legacy region: 31 bytes", Marker);
  ASSERT_GE(Rsdp, 0) << Joined(R);
  EXPECT_GT(Marker, Rsdp) << Joined(R);
  EXPECT_GT(Smbios, Marker) << Joined(R);
  EXPECT_LT(Smbios, Before) << Joined(R);
}

TEST(BoardPlatformScenario, AnOsLoaderThatReturnsIsFollowedByTheBoardsCall) {
  PlatformRun R = RunBoot("returns", nullptr, [] {
    host::InstallBoardEfiBoot();
    host::ImageOptions Loader;
    Loader.Kind = host::ImageKind::Application;
    host::RegisterSimulatedImage(
        sim::kOsLoaderImageName, [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }, Loader);
  });
  EXPECT_EQ(R.Result.EndLine, "halted") << Joined(R);
  int Before = Find(R, "board EFI boot: before");
  int Start = Find(R, "image.start PciRoot(0x0)/Pci(0x11,0x0)", Before);
  int After = Find(R, "board EFI boot: after", Start);
  ASSERT_GE(Before, 0) << Joined(R);
  ASSERT_GT(Start, Before) << Joined(R);
  EXPECT_GT(After, Start) << Joined(R);
}

TEST(BoardPlatformScenario, APendingResetRequestIsCarriedOutAtTheBootLogo) {
  for (bool Requested : {false, true}) {
    PlatformRun R = RunBoot(
        Requested ? "reset" : "noreset", [&] { host::InstallResetRequest(Requested ? 1 : 0, EfiResetWarm); }, nullptr,
        true);
    if (!Requested) {
      EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << Joined(R);
      EXPECT_LT(Find(R, "reset Warm"), 0) << Joined(R);
      // The logo's handlers went on to tell the board's drivers it is ready.
      EXPECT_GE(Find(R, "signal 1BB13967-8B24-411B-9828-18D285A9CC4D"), 0) << Joined(R);
      continue;
    }
    EXPECT_EQ(R.Result.EndLine, "reset Warm") << Joined(R);
    // At the console's start, before the handshake was called.
    EXPECT_GE(Find(R, "reset Warm"), 0) << Joined(R);
    EXPECT_LT(Find(R, "calling the handshake"), 0) << Joined(R);
  }
}

}  // namespace
