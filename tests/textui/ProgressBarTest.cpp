// The POST progress bar drawn over the logo one step at a time.
#include <vector>

#include "SetupTypes.h"
#include "TextUiFixture.h"
#include "engine/blob/SetupData.h"
#include "textui/Console.h"
#include "textui/ProgressBar.h"

namespace {

// As Pixel returns it: the low 24 bits, without the byte that holds no colour.
constexpr uint32_t kGrey = 0xC0C0C0;

class ProgressBarTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    InstallConsole();
    LocateGraphicsOutput();
    ClearGraphicsScreen();
    // The bar is drawn only while this is set; with 0 it still advances but leaves the screen
    // alone.
    gTextScreen.QuietBoot = 1;
    // Ten steps of 10 pixels at (10, 20), 8 high, shown.
    Bar = {10, 20, 100, 8, &Black, &Grey, &Grey, 10, 0, 1, 1};
    // The global points into the fixture object, so TearDown has to clear it before the object
    // goes away.
    gSetupData.ProgressBar = &Bar;
  }
  void TearDown() override {
    gSetupData.ProgressBar = nullptr;
    TextUiTest::TearDown();
  }
  static uint32_t Pixel(UINTN X, UINTN Y) {
    host::FrameView F = host::CurrentFrame();
    return F.Pixels[Y * F.PixelsPerScanLine + X] & 0xFFFFFF;
  }
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Black = {0, 0, 0, 0}, Grey = {0xC0, 0xC0, 0xC0, 0};
  PROGRESS_BAR_STATE Bar = {};
};

TEST_F(ProgressBarTest, EachStepFillsTheBarFurtherInsideItsFrame) {
  // The frame starts as a fill of white over the bar, to see the background drawn.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL White = {0xFF, 0xFF, 0xFF, 0};
  gTextScreen.GraphicsOutput->Blt(gTextScreen.GraphicsOutput, &White, EfiBltVideoFill, 0, 0, 10, 20, 100, 8, 0);
  // Three steps of 10 pixels fill columns 0 to 29 of the bar. With the bar starting at x = 10,
  // pixel 39 is the last grey one and pixel 40 the first of the empty part.
  for (int I = 0; I < 3; I++) AdvanceProgressBar();
  EXPECT_EQ(Bar.Current, 30u);
  struct Case {
    const char *What;
    UINTN X, Y;
    uint32_t Rgb;
  } Cases[] = {
      {"inside the filled part", 10 + 15, 24, kGrey},  {"the last filled column", 10 + 29, 24, kGrey},
      {"the empty part", 10 + 30, 24, 0},              {"the top frame", 10 + 50, 20 + 1, kGrey},
      {"the bottom frame", 10 + 50, 20 + 6, kGrey},    {"the right frame", 10 + 98, 24, kGrey},
      {"past the bar", 10 + 100, 24, 0},               {"above the bar", 10 + 50, 19, 0},
  };
  for (const Case &C : Cases) EXPECT_EQ(Pixel(C.X, C.Y), C.Rgb) << C.What;
}

TEST_F(ProgressBarTest, TheEleventhStepOfTenDrawsNothing) {
  for (int I = 0; I < 10; I++) AdvanceProgressBar();
  EXPECT_EQ(Bar.Current, 100u);
  EXPECT_EQ(Pixel(10 + 97, 24), kGrey);
  // Taken when the bar is already full. An unchanged count shows that the extra step does not draw
  // at all, which comparing pixels could not tell from drawing the same picture again.
  uint64_t Frames = host::FrameGeneration();
  AdvanceProgressBar();
  EXPECT_EQ(host::FrameGeneration(), Frames);
  EXPECT_EQ(Bar.Current, 100u);
}

TEST_F(ProgressBarTest, ABarNotShownOrOfNoStepsOrWithoutTheLogoDrawsNothing) {
  uint64_t Frames = host::FrameGeneration();
  Bar.Shown = 0;
  // Progress is counted even while the bar is hidden, so a bar shown later stands at the right
  // place.
  AdvanceProgressBar();
  EXPECT_EQ(Bar.Current, 10u);  // it still moves
  Bar.Shown = 1;
  gTextScreen.QuietBoot = 0;
  AdvanceProgressBar();
  EXPECT_EQ(Bar.Current, 20u);
  gTextScreen.QuietBoot = 1;
  // A width of 0 gives steps of 0 pixels, so Current cannot move and there is nothing to fill.
  Bar = {10, 20, 0, 8, &Black, &Grey, &Grey, 0, 0, 1, 1};  // fewer pixels than steps
  AdvanceProgressBar();
  EXPECT_EQ(Bar.Current, 0u);
  gSetupData.ProgressBar = nullptr;
  AdvanceProgressBar();
  // One check for all four calls: hidden, without the logo, without steps and without a bar.
  EXPECT_EQ(host::FrameGeneration(), Frames);
}

}  // namespace
