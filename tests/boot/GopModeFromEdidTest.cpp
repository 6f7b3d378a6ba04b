// The Graphics Output mode chosen from the monitor's EDID: the native mode,
// else the last mode of its aspect ratio, else 1024 x 768; nothing is chosen
// when the logo mode does not ask for it.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "boot/BoardHooks.h"
#include "console/Display.h"
#include "core/Variables.h"
#include "efi/protocols/EdidActive.h"

namespace {

using Modes = std::vector<host::DisplayResolution>;

class GopModeFromEdidTest : public BootTest {
 protected:
  // A display of Modes starting in mode Initial whose EDID names mode Native.
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Display(const Modes &M, uint32_t Native, uint32_t Initial = 0) {
    host::DisplayConfig C;
    C.Modes = M;
    C.NativeMode = Native;
    C.InitialMode = Initial;
    EXPECT_NE(host::InstallDisplay(C), nullptr);
    return host::DisplayGop();
  }
  static void LogoMode(uint8_t Byte80) {
    std::vector<uint8_t> Setup(81, 0);
    Setup[80] = Byte80;
    host::HostSetVariable(u"ELBZOPSetup", ELBZOP_SETUP_VARIABLE_GUID, 7, Setup);
  }
  EFI_EDID_ACTIVE_PROTOCOL *Edid() {
    EFI_GUID Guid = EFI_EDID_ACTIVE_PROTOCOL_GUID;
    EFI_EDID_ACTIVE_PROTOCOL *E = nullptr;
    EXPECT_EQ(Bs->HandleProtocol(host::DisplayHandle(), &Guid, (VOID **)&E), EFI_SUCCESS);
    return E;
  }
  void RemoveEdid() {
    EFI_GUID Guid = EFI_EDID_ACTIVE_PROTOCOL_GUID;
    ASSERT_EQ(Bs->UninstallProtocolInterface(host::DisplayHandle(), &Guid, Edid()), EFI_SUCCESS);
  }
};

const Modes kWide = {{640, 480}, {1024, 768}, {1920, 1080}, {2560, 1440}, {1280, 720}, {1600, 1200}};

TEST_F(GopModeFromEdidTest, TheNativeModeThenTheSameRatioThen1024x768) {
  struct Case {
    const char *What;
    Modes M;
    uint32_t Native;    // the mode the EDID names
    uint32_t Expected;  // the mode chosen
  } Cases[] = {
      {"native offered", kWide, 3, 3},
      {"the native size twice: the last", {{1920, 1080}, {1024, 768}, {1920, 1080}, {640, 480}}, 0, 2},
      {"a 4:3 native mode", kWide, 5, 5},
  };
  LogoMode(2);
  for (const Case &C : Cases) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = Display(C.M, C.Native);
    SelectGopModeFromEdid();
    EXPECT_EQ(Gop->Mode->Mode, C.Expected) << C.What;
  }
}

TEST_F(GopModeFromEdidTest, AMissingNativeModeFallsToItsRatioOr1024x768) {
  LogoMode(2);
  // A monitor whose EDID names 2560 x 1440 on adapters that do not offer it.
  host::DisplayConfig Monitor;
  Monitor.Modes = {{2560, 1440}};
  Monitor.NativeMode = Monitor.InitialMode = 0;
  std::vector<uint8_t> Edid = host::BuildEdid(Monitor);
  struct Case {
    Modes M;
    uint32_t Expected;
  } Cases[] = {
      {{{640, 480}, {1280, 720}, {1024, 768}, {1920, 1080}, {800, 600}}, 3},  // the last 16:9 mode
      {{{640, 480}, {1024, 768}, {800, 600}}, 1},                            // none of its ratio
  };
  for (const Case &C : Cases) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = Display(C.M, 0, C.M.size() - 1);
    std::copy(Edid.begin(), Edid.end(), this->Edid()->Edid);
    SelectGopModeFromEdid();
    EXPECT_EQ(Gop->Mode->Mode, C.Expected) << C.M.size();
  }
}

TEST_F(GopModeFromEdidTest, WithoutTheFullScreenLogoModeTheScreenIsOnlyCleared) {
  for (int Byte80 : {-1, 0, 1}) {
    if (Byte80 < 0) host::HostDeleteVariable(u"ELBZOPSetup", ELBZOP_SETUP_VARIABLE_GUID);
    else LogoMode((uint8_t)Byte80);
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = Display(kWide, 2, 4);
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL White = {255, 255, 255, 0};
    ASSERT_EQ(Gop->Blt(Gop, &White, EfiBltVideoFill, 0, 0, 0, 0, 1280, 720, 0), EFI_SUCCESS);
    SelectGopModeFromEdid();
    EXPECT_EQ(Gop->Mode->Mode, 4u) << Byte80;
    EXPECT_EQ(host::CurrentFrame().Pixels[100] & 0xFFFFFF, 0u) << Byte80;
  }
}

TEST_F(GopModeFromEdidTest, WithoutAnEdidTheModeIs1024x768) {
  LogoMode(0);  // the logo mode is asked only of a monitor with an EDID
  for (bool Short : {true, false}) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = Display(kWide, 2, 0);
    if (Short) {
      LogoMode(2);
      Edid()->SizeOfEdid = 127;  // no whole base block: no native size
    } else {
      RemoveEdid();
    }
    SelectGopModeFromEdid();
    EXPECT_EQ(Gop->Mode->Mode, 1u) << Short;
  }
}

TEST_F(GopModeFromEdidTest, ModeNumber255IsNeverChosen) {
  LogoMode(2);
  Modes M(256, host::DisplayResolution{800, 600});
  M[255] = {1920, 1080};
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = Display(M, 255, 3);
  SelectGopModeFromEdid();
  EXPECT_EQ(Gop->Mode->Mode, 3u);
  // Another mode of the native size is taken in its place.
  M[200] = {1920, 1080};
  Gop = Display(M, 255, 3);
  SelectGopModeFromEdid();
  EXPECT_EQ(Gop->Mode->Mode, 200u);
}

}  // namespace
