// The board's direct boot of the operating system's boot manager before a
// UEFI boot, in whole x900sim runs: the board's platform protocol names the
// folder under \EFI, and a fixed drive that holds <folder>\Boot\bootmgfw.efi
// boots it in place of the option. A folder name that could leave \EFI, or
// name a device, is refused and the option boots as it would have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SimRun.h"
#include "Simulator.h"
#include "board/SampleBoard.h"
#include "core/BoardProtocols.h"
#include "core/Images.h"
#include "storage/Storage.h"

namespace {

const std::string kDirectBoot = "\\EFI\\Microsoft\\Boot\\bootmgfw.efi";

// A folder with the OS loader at \EFI\Microsoft\Boot\bootmgfw.efi.
std::filesystem::path BootManagerFolder(const std::filesystem::path &Dir, const std::string &Name) {
  auto Folder = Dir / Name / "EFI" / "Microsoft" / "Boot";
  std::filesystem::create_directories(Folder);
  std::vector<uint8_t> Bytes = host::SimulatedImageBytes(sim::kOsLoaderImageName);
  std::ofstream(Folder / "bootmgfw.efi", std::ios::binary).write((const char *)Bytes.data(), Bytes.size());
  return Dir / Name;
}

struct DirectRun {
  sim::RunResult Result;
  std::string Trace;
};

// One boot with the board's direct-boot record and a USB stick and a second
// SATA disk that both hold the boot manager.
DirectRun RunBoot(const std::string &Name, const host::DirectBootConfig &Config, bool FixedDisk = true) {
  auto Dir = simtest::TempFolder("directboot-" + Name);
  auto Usb = BootManagerFolder(Dir, "usb"), Disk = BootManagerFolder(Dir, "disk");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.TracePath = (Dir / "trace.txt").string();
  O.UsbFolders = {Usb.string()};
  O.AfterConnect = [&](unsigned) {
    host::InstallBoardSetupPlatform(Config);
    if (!FixedDisk) return;
    host::DriveConfig D;
    D.Kind = host::DriveKind::SataDisk;
    D.Folder = Disk.string();
    D.Port = 1;
    D.PartitionGuid = "5E6F7A8B-1C2D-4E3F-8A9B-0C1D2E3F4A5B";
    host::AddFolderDrive(D);
  };
  DirectRun R;
  R.Result = sim::RunSimulation(O);
  R.Trace = simtest::ReadFile(O.TracePath);
  std::filesystem::remove_all(Dir);
  return R;
}

bool BootedTheBootManager(const DirectRun &R) {
  return R.Result.EndLine.find("Sata(0x1,0xFFFF,0x0)") != std::string::npos &&
         R.Result.EndLine.size() >= kDirectBoot.size() &&
         R.Result.EndLine.compare(R.Result.EndLine.size() - kDirectBoot.size(), kDirectBoot.size(), kDirectBoot) == 0;
}

TEST(DirectOsBootScenario, TheBoardsFolderBootsTheBootManagerFromAFixedDrive) {
  DirectRun R = RunBoot("enabled", {1, true, u"Microsoft"});
  EXPECT_TRUE(BootedTheBootManager(R)) << R.Result.EndLine << "\n" << R.Trace;
  // Announced before the image started, as every UEFI image is.
  EXPECT_NE(R.Trace.find("install 3677770F-EFB2-43B2-B8AE-B302E9604882"), std::string::npos);
}

TEST(DirectOsBootScenario, OnlyAFixedDriveIsTried) {
  DirectRun R = RunBoot("usb-only", {1, true, u"Microsoft"}, /*FixedDisk=*/false);
  EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << R.Trace;
}

TEST(DirectOsBootScenario, TheBoardHasToAskForItTwice) {
  for (const host::DirectBootConfig &C : {host::DirectBootConfig{0, true, u"Microsoft"},
                                          host::DirectBootConfig{1, false, u"Microsoft"},
                                          host::DirectBootConfig{2, true, u"Microsoft"}}) {
    DirectRun R = RunBoot("off", C);
    EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << int(C.Enabled) << C.Allowed;
  }
}

TEST(DirectOsBootScenario, AFolderNameThatCouldLeaveEfiIsRefused) {
  const std::u16string Refused[] = {
      u"..\\Microsoft",         u"Microsoft\\..\\..",       u"\\Microsoft", u"Microsoft\\",
      u"Micro\\\\soft",         u"fs0:Microsoft",           u"Micro/soft",  u".",
      u"",                      std::u16string(100, u'a'),  // no terminator inside the record
  };
  for (const std::u16string &Name : Refused) {
    DirectRun R = RunBoot("refused", {1, true, Name});
    EXPECT_EQ(R.Result.EndLine, simtest::kSampleBootedLine) << std::string(Name.begin(), Name.end());
    EXPECT_NE(R.Trace.find("Direct boot: the board's folder name is refused"), std::string::npos)
        << std::string(Name.begin(), Name.end());
  }
  // A folder below \EFI of more than one part is a folder like any other:
  // looked for (not there), not refused.
  DirectRun Nested = RunBoot("nested", {1, true, u"Microsoft\\Sub"});
  EXPECT_EQ(Nested.Trace.find("refused"), std::string::npos) << Nested.Trace;
  EXPECT_EQ(Nested.Result.EndLine, simtest::kSampleBootedLine);
}

}  // namespace
