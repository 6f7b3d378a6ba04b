// The screen a launched image finds: the 100 x 31 text geometry, and the
// graphics mode of the last image draw put back before the image starts.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "OneShotBootProtocol.h"
#include "boot/Handshake.h"
#include "boot/Launch.h"
#include "boot/LaunchScreen.h"
#include "textui/Console.h"

namespace {

// The modes of a display where the mode numbers tell the choice apart.
const std::vector<host::DisplayResolution> kModes = {{640, 480}, {800, 600}, {1024, 768},
                                                     {800, 600}, {1920, 1080}};

EFI_STATUS EFIAPI OneShotBoots(VOID) { return EFI_SUCCESS; }

class LaunchScreenTest : public BootTest {
 protected:
  LaunchScreenTest() {
    ResetHandshakeState();
    ResetHandshakeLinks();
    ResetLastImageDraw();
    host::DisplayConfig Config;
    Config.Modes = kModes;
    Config.InitialMode = 0;
    EXPECT_NE(host::InstallDisplay(Config), nullptr);
    LocateGraphicsOutput();
    Gop = gTextScreen.GraphicsOutput;
    EXPECT_NE(Gop, nullptr);
    host::RegisterSimulatedImage("screen-os", [this](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
      ModeAtStart = Gop->Mode->Mode;
      return EFI_SUCCESS;
    });
    EXPECT_TRUE(host::RegisterImageAtDevicePath((const EFI_DEVICE_PATH_PROTOCOL *)OsPath.data(), "screen-os"));
  }
  ~LaunchScreenTest() override {
    if (OneShotHandle != nullptr) Bs->UninstallProtocolInterface(OneShotHandle, &kOneShotGuid, &OneShot);
    ResetLastImageDraw();
    ResetHandshakeState();
    ResetHandshakeLinks();
  }
  EFI_STATUS Launch(const std::vector<uint8_t> &Path) {
    return LaunchBootOption((EFI_DEVICE_PATH_PROTOCOL *)Path.data(), nullptr, 0, TRUE);
  }

  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
  std::vector<uint8_t> OsPath = FilePath(u"\\screen.efi");
  std::vector<uint8_t> LegacyPath = {BBS_DEVICE_PATH, BBS_BBS_DP, 8, 0, 2, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  EFI_GUID kOneShotGuid = ONE_SHOT_BOOT_PROTOCOL_GUID;
  ONE_SHOT_BOOT_PROTOCOL OneShot{OneShotBoots};
  EFI_HANDLE OneShotHandle = nullptr;
  int ModeAtStart = -1;
};

TEST_F(LaunchScreenTest, TheModeOfTheLastImageDrawIsSetAgainOnlyWhenItDiffers) {
  struct Case {
    const char *What;
    UINTN Width, Height;
    UINT32 ModeBefore;
    bool SetsMode;
    UINT32 ModeAfter;
  } Cases[] = {
      {"nothing recorded", 0, 0, 0, false, 0},
      {"only a width recorded", 1920, 0, 0, false, 0},
      {"recorded in the current mode", 640, 480, 0, false, 0},
      {"recorded in another mode", 1920, 1080, 0, true, 4},
      {"a size no mode has: the nearest", 1900, 1000, 1, true, 4},
  };
  for (const Case &C : Cases) {
    Gop->SetMode(Gop, C.ModeBefore);
    RecordLastImageDraw(C.Width, C.Height);
    uint64_t Frames = host::FrameGeneration();
    RestoreLastImageDrawMode();
    EXPECT_EQ(host::FrameGeneration() != Frames, C.SetsMode) << C.What;
    EXPECT_EQ(Gop->Mode->Mode, C.ModeAfter) << C.What;
  }
}

TEST_F(LaunchScreenTest, AnImageStartsInTheModeOfTheLastImageDrawAndTheTextGeometryIs100By31) {
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  RecordLastImageDraw(1024, 768);
  ASSERT_EQ(Launch(OsPath), EFI_SUCCESS);
  EXPECT_EQ(ModeAtStart, 2);
  EXPECT_EQ(gTextScreen.ScreenColumns, 100);
  EXPECT_EQ(gTextScreen.ScreenRows, 31);
}

TEST_F(LaunchScreenTest, ALegacyLaunchSetsTheGeometryButNoGraphicsMode) {
  gTextScreen.ScreenColumns = 80;
  gTextScreen.ScreenRows = 24;
  RecordLastImageDraw(1920, 1080);
  EXPECT_EQ(Launch(LegacyPath), EFI_NOT_FOUND);  // no Legacy BIOS here
  EXPECT_EQ(Gop->Mode->Mode, 0u);
  EXPECT_EQ(gTextScreen.ScreenColumns, 100);
  EXPECT_EQ(gTextScreen.ScreenRows, 31);
}

TEST_F(LaunchScreenTest, TheOneShotFlowRestoresTheModeForAUefiPathAndKeepsTheGeometry) {
  ASSERT_EQ(Bs->InstallProtocolInterface(&OneShotHandle, &kOneShotGuid, EFI_NATIVE_INTERFACE, &OneShot), EFI_SUCCESS);
  struct Case {
    const char *What;
    std::vector<uint8_t> Path;
    UINT32 ModeAfter;
  } Cases[] = {
      {"UEFI path", OsPath, 4},
      {"legacy path", LegacyPath, 0},
  };
  for (const Case &C : Cases) {
    Gop->SetMode(Gop, 0);
    gTextScreen.ScreenColumns = 80;
    gTextScreen.ScreenRows = 24;
    RecordLastImageDraw(1920, 1080);
    gHandshake.CurrentBootFlow = 7;
    EXPECT_EQ(Launch(C.Path), EFI_SUCCESS) << C.What;
    EXPECT_EQ(Gop->Mode->Mode, C.ModeAfter) << C.What;
    EXPECT_EQ(gTextScreen.ScreenColumns, 80) << C.What;
    EXPECT_EQ(gTextScreen.ScreenRows, 24) << C.What;
  }
}

}  // namespace
