// The POST screen's Graphics Output: the nearest mode, the whole screen
// saved and put back, and fills over the logo.
#include <cstring>
#include <vector>

#include "TextUiFixture.h"
#include "textui/Console.h"
#include "textui/GraphicsScreen.h"

namespace {

// The modes of a display where the mode numbers tell the choice apart.
const std::vector<host::DisplayResolution> kModes = {{640, 480}, {800, 600}, {1024, 768}, {800, 600}, {1920, 1080}};

// Each test starts on a display in mode 1, 800 x 600, with the console, buffers and Graphics
// Output ready. The assertion at the end of SetUp keeps a test body from running with a null Gop.
class GraphicsScreenTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    host::DisplayConfig Display;
    Display.Modes = kModes;
    Display.InitialMode = 1;
    InstallConsole(kMode100x31, Display);
    AllocateBuffers();
    LocateGraphicsOutput();
    Gop = gTextScreen.GraphicsOutput;
    ASSERT_NE(Gop, nullptr);
  }
  // Copies the screen without scan-line padding and without the reserved byte, so pixel X, Y sits
  // at Y * Width + X and compares as 0x00RRGGBB.
  static std::vector<uint32_t> Frame() {
    host::FrameView F = host::CurrentFrame();
    std::vector<uint32_t> Pixels;
    for (uint32_t Y = 0; Y < F.Height; Y++)
      for (uint32_t X = 0; X < F.Width; X++) Pixels.push_back(F.Pixels[Y * F.PixelsPerScanLine + X] & 0xFFFFFF);
    return Pixels;
  }
  void Fill(UINTN X, UINTN Y, UINTN W, UINTN H, UINT32 Rgb) {
    // Read as a little-endian blt pixel, 0x00RRGGBB gives blue, green, red and a zero reserved
    // byte, as the fill expects.
    Gop->Blt(Gop, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)&Rgb, EfiBltVideoFill, 0, 0, X, Y, W, H, 0);
  }
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
};

TEST_F(GraphicsScreenTest, TheClosestModeIsTheSmallestDistanceWithTiesToTheHigherMode) {
  // Distance is the width difference plus the height difference. For 1000 x 700, mode 2 is 24 + 68
  // = 92 away and mode 1 is 200 + 100 = 300. 800 x 600 matches modes 1 and 3 exactly, and 3 wins.
  struct Case {
    const char *What;
    UINTN Width, Height;
    UINT32 Mode;
  } Cases[] = {
      {"exact", 1024, 768, 2},
      {"nearest by the sum of both differences", 1000, 700, 2},
      {"a tie goes to the higher mode number", 800, 600, 3},
      {"far larger than every mode", 5000, 5000, 4},
      {"nothing asked", 0, 0, 0},
  };
  for (const Case &C : Cases) {
    // No case expects mode 1, so a call that changed nothing is caught.
    Gop->SetMode(Gop, 1);
    UINTN W = C.Width, H = C.Height;
    EXPECT_EQ(SetClosestGraphicsMode(&W, &H), EFI_SUCCESS) << C.What;
    EXPECT_EQ(Gop->Mode->Mode, C.Mode) << C.What;
    EXPECT_EQ(W, C.Width) << C.What;
    EXPECT_EQ(H, C.Height) << C.What;
  }
  gTextScreen.GraphicsOutput = nullptr;
  UINTN W = 800, H = 600;
  EXPECT_EQ(SetClosestGraphicsMode(&W, &H), EFI_UNSUPPORTED);
  EXPECT_EQ(GetGraphicsResolution(&W, &H), EFI_UNSUPPORTED);
  EXPECT_EQ(W, 0u);
  EXPECT_EQ(H, 0u);
}

TEST_F(GraphicsScreenTest, TheLogoScreenIsCapturedAndPutBackInItsOwnMode) {
  Fill(0, 0, 800, 600, 0x203040);
  Fill(100, 50, 30, 20, 0xFF8000);
  UINTN W = 0, H = 0;
  EXPECT_EQ(CaptureGraphicsScreen(&W, &H), nullptr);  // no logo up
  gTextScreen.QuietBoot = 1;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Saved = CaptureGraphicsScreen(&W, &H);
  ASSERT_NE(Saved, nullptr);
  EXPECT_EQ(W, 800u);
  EXPECT_EQ(H, 600u);
  std::vector<uint32_t> Before = Frame();
  // Counted after the capture, so the one block fewer below is the saved screen that
  // RestoreGraphicsScreen takes over and frees.
  uint64_t Live = host::GetPoolStats().LiveBlocks;
  Gop->SetMode(Gop, 0);  // a box in another mode came and went
  RestoreGraphicsScreen(Saved, W, H);
  // 800 x 600 exists as modes 1 and 3, so the width is checked, not the mode number.
  EXPECT_EQ(host::CurrentFrame().Width, 800u);
  EXPECT_EQ(Frame(), Before);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Live - 1);  // the capture was freed
  EXPECT_FALSE(gPostMessage.PostScreenShown);
  // Nothing given while the logo is up: nothing happens.
  RestoreGraphicsScreen(nullptr, 0, 0);
  EXPECT_EQ(Frame(), Before);
}

TEST_F(GraphicsScreenTest, WithoutTheLogoRestoringDrawsTheTextPostScreenAfresh) {
  Fill(0, 0, 800, 600, 0x203040);
  gTextScreen.Shadow->Cell[0] = u'Z';
  RestoreGraphicsScreen(nullptr, 0, 0);
  EXPECT_EQ(gTextScreen.Shadow->Cell[0], 0);  // cleared: the next flush writes every cell
  EXPECT_TRUE(gPostMessage.PostScreenShown);
  std::vector<uint32_t> Now = Frame();
  EXPECT_EQ(std::count(Now.begin(), Now.end(), 0x203040u), 0);
}

TEST_F(GraphicsScreenTest, RectanglesAreFilledOnlyWhileTheLogoIsUp) {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Red = {0, 0, 0xFF, 0};
  Fill(0, 0, 800, 600, 0);
  FillScreenRect(10, 10, 5, 5, Red);
  EXPECT_EQ(Frame()[10 * 800 + 10], 0u);
  gTextScreen.QuietBoot = 1;
  FillScreenRect(10, 10, 5, 5, Red);
  std::vector<uint32_t> Now = Frame();
  EXPECT_EQ(Now[10 * 800 + 10], 0xFF0000u);
  // A 5 x 5 rectangle at 10 ends with pixel 14; pixel 15 stays untouched.
  EXPECT_EQ(Now[14 * 800 + 14], 0xFF0000u);
  EXPECT_EQ(Now[15 * 800 + 15], 0u);
}

}  // namespace
