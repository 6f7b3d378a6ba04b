/*
 * Runs the whole simulator on the sample board and checks that the NVRAM's boot option reaches the
 * OS loader on the SATA disk, that --usb turns a folder into a drive and that --hpk loads a
 * package list. The first test calls RunSimulation with a hook that boots by itself; the others
 * pass command-line arguments and judge the run by its end line and trace.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Simulator.h"
#include "SimRun.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Variables.h"

namespace {

// Boots Boot0000 of the board's shipped NVRAM the way a boot manager does.
void BootFirstOption(unsigned) {
  EFI_RUNTIME_SERVICES *Rt = host::Current().RuntimeServices();
  EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
  EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
  UINT8 Option[512];
  UINTN Size = sizeof Option;
  ASSERT_EQ(Rt->GetVariable((CHAR16 *)u"Boot0000", &Global, nullptr, &Size, Option), EFI_SUCCESS);
  UINT16 PathLength;
  std::memcpy(&PathLength, Option + 4, 2);
  // A load option holds 4 bytes of attributes, the 2-byte path length and a zero-ended UTF-16
  // description, so the start of the device path has to be searched for. With the description "OS"
  // the loop stops at the zero unit at 10, and the path begins at 12.
  size_t Offset = 6;
  while (Offset + 1 < Size && (Option[Offset] | Option[Offset + 1]) != 0) Offset += 2;
  Offset += 2;
  ASSERT_LE(Offset + PathLength, Size);
  EFI_HANDLE Image = nullptr;
  ASSERT_EQ(Bs->LoadImage(TRUE, host::FirmwareImageHandle(), (EFI_DEVICE_PATH_PROTOCOL *)(Option + Offset), nullptr,
                          0, &Image),
            EFI_SUCCESS);
  Bs->StartImage(Image, nullptr, nullptr);
}

TEST(SampleBoard, ItsBootOptionLoadsTheOsLoaderFromTheSataDisk) {
  auto Dir = simtest::TempFolder("board-boot");
  sim::Options O;
  O.Headless = true;
  O.NvramPath = (Dir / "nvram.txt").string();
  O.AfterConnect = BootFirstOption;
  sim::RunResult R = sim::RunSimulation(O);
  EXPECT_EQ(R.Status, sim::kExitBooted);
  EXPECT_EQ(R.EndLine,
            "booted PciRoot(0x0)/Pci(0x11,0x0)/Sata(0x0,0xFFFF,0x0)/"
            "HD(1,GPT,3C1D3F4E-8A36-4B1F-9C2E-6E7A8B9C0D1E,0x800,0x8000000)/\\EFI\\BOOT\\BOOTX64.EFI");
}

TEST(SampleBoard, UsbFoldersBecomeUsbDrives) {
  auto Dir = simtest::TempFolder("board-usb");
  std::filesystem::create_directories(Dir / "stick");
  auto Trace = (Dir / "trace.txt").string();
  auto R = simtest::RunSim({"--headless", "--usb", (Dir / "stick").string(), "--trace", Trace});
  std::string T = simtest::ReadFile(Trace);
  EXPECT_NE(T.find("drive add UsbStick PciRoot(0x0)/Pci(0x14,0x0)/USB(0x1,0x0)/HD(1,MBR,"), std::string::npos) << T;
  // A folder that does not exist ends the run with status 1 and an end line naming the option.
  auto Missing = simtest::RunSim({"--headless", "--usb", (Dir / "no-such-folder").string()});
  EXPECT_EQ(Missing.ExitStatus, 1);
  EXPECT_NE(Missing.EndLine.find("--usb"), std::string::npos) << Missing.EndLine;
}

}  // namespace

#include "hii/PackageBuilder.h"

namespace {

TEST(SampleBoard, HpkFilesBecomeDriversWithTheirPackageLists) {
  auto Dir = simtest::TempFolder("board-hpk");
  EFI_GUID ListGuid = {0x0BADF00D, 0x1234, 0x4567, {0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67}};
  auto List = host::hii::BuildPackageList(
      ListGuid, {host::hii::BuildStringPackage("en-US", {{1, u"English"}, {2, u"Preview"}})});
  auto Hpk = Dir / "preview.hpk";
  // Binary mode keeps the package bytes unchanged where text mode would translate line ends. The
  // temporary stream closes here, before the simulator opens the file.
  std::ofstream(Hpk, std::ios::binary).write((const char *)List.data(), (std::streamsize)List.size());
  auto Trace = (Dir / "trace.txt").string();
  auto R = simtest::RunSim({"--headless", "--hpk", Hpk.string(), "--trace", Trace});
  EXPECT_EQ(R.EndLine, simtest::kSampleBootedLine) << R.Stderr;
  std::string T = simtest::ReadFile(Trace);
  EXPECT_NE(T.find("hii load-package-list-file " + Hpk.string() + " status=0x0"), std::string::npos) << T;
}

}  // namespace
