// Images on the POST screen: badge positions, cutting to the screen, the
// full-screen logo fit, the logo bounds and their BMP.
#include <cstring>

#include "LogoImageOracle.h"
#include "TextUiFixture.h"
#include "textui/Console.h"
#include "textui/GraphicsScreen.h"
#include "textui/JpegDecoder.h"
#include "textui/PostImage.h"

namespace {

using oracle::Picture;

constexpr UINTN kMode800x600 = 1, kMode1920x1080 = 4;

Picture Solid(uint32_t W, uint32_t H, uint32_t Rgb) { return {W, H, std::vector<uint32_t>(size_t(W) * H, Rgb)}; }

class PostImageTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    ResetPostImageState();
    host::DisplayConfig Display;
    Display.InitialMode = kMode800x600;
    InstallConsole(kMode100x31, Display);
    LocateGraphicsOutput();
    ASSERT_NE(gTextScreen.GraphicsOutput, nullptr);
    ClearGraphicsScreen();  // the console's cursor
  }
  void TearDown() override {
    ResetPostImageState();
    TextUiTest::TearDown();
  }
  static uint32_t FramePixel(UINTN X, UINTN Y) {
    host::FrameView F = host::CurrentFrame();
    return F.Pixels[Y * F.PixelsPerScanLine + X] & 0xFFFFFF;
  }
  // True when the frame holds P with its top-left corner at (Left, Top).
  static bool FrameHolds(const Picture &P, UINTN Left, UINTN Top) {
    for (uint32_t Y = 0; Y < P.Height; Y++)
      for (uint32_t X = 0; X < P.Width; X++)
        if (FramePixel(Left + X, Top + Y) != P.At(X, Y)) return false;
    return true;
  }
  // The number of pixels of the frame that are not black.
  static size_t LitPixels() {
    host::FrameView F = host::CurrentFrame();
    size_t N = 0;
    for (uint32_t Y = 0; Y < F.Height; Y++)
      for (uint32_t X = 0; X < F.Width; X++) N += (F.Pixels[Y * F.PixelsPerScanLine + X] & 0xFFFFFF) != 0;
    return N;
  }
  static EFI_STATUS Draw(const std::vector<uint8_t> &Image, UINTN Position, UINTN X, UINTN Y,
                         BOOLEAN AllowModeSwitch = FALSE, UINTN *Width = nullptr, UINTN *Height = nullptr) {
    std::vector<uint8_t> Copy = Image;
    UINTN W = 0, H = 0;
    EFI_STATUS Status = DrawImageOnScreen(Copy.data(), Copy.size(), Position, X, Y, AllowModeSwitch, &W, &H);
    if (Width != nullptr) *Width = W;
    if (Height != nullptr) *Height = H;
    return Status;
  }
  static void Clear() { ClearGraphicsScreen(); }
  UINT8 Flags[8] = {};
};

TEST_F(PostImageTest, EachBadgePositionPlacesTheImageAtItsCorner) {
  Picture Image = oracle::MakePicture(40, 20);
  std::vector<uint8_t> Bmp = oracle::MakeBmp(Image, 24);
  struct Case {
    UINTN Position;
    UINTN Left, Top;
  } Cases[] = {
      {IMAGE_POSITION_LEFT_TOP, 10, 30},       {IMAGE_POSITION_CENTRE_TOP, 380, 30},
      {IMAGE_POSITION_RIGHT_TOP, 750, 30},     {IMAGE_POSITION_CENTRE_RIGHT, 750, 290},
      {IMAGE_POSITION_RIGHT_BOTTOM, 750, 550}, {IMAGE_POSITION_CENTRE_BOTTOM, 380, 550},
      {IMAGE_POSITION_LEFT_BOTTOM, 10, 550},   {IMAGE_POSITION_CENTRE_LEFT, 10, 290},
      // No larger than 40 % of the screen: centred at 38.2 % of its height.
      {IMAGE_POSITION_CENTRE, 380, 600 * 382 / 1000 - 10},
      {9, 10, 30},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Position);
    Clear();
    UINTN W = 0, H = 0;
    ASSERT_EQ(Draw(Bmp, C.Position, 10, 30, FALSE, &W, &H), EFI_SUCCESS);
    EXPECT_EQ(W, 40u);
    EXPECT_EQ(H, 20u);
    EXPECT_TRUE(FrameHolds(Image, C.Left, C.Top));
    EXPECT_EQ(LitPixels(), 40u * 20);
  }
  // A larger image is centred plainly.
  Picture Large = Solid(400, 300, 0x336699);
  Clear();
  ASSERT_EQ(Draw(oracle::MakeBmp(Large, 24), IMAGE_POSITION_CENTRE, 0, 0), EFI_SUCCESS);
  EXPECT_TRUE(FrameHolds(Large, 200, 150));
}

TEST_F(PostImageTest, AnImageIsCutToTheScreenAndOneOffItIsReportedAsNotDrawn) {
  Picture Image = oracle::MakePicture(40, 20, 2);
  std::vector<uint8_t> Bmp = oracle::MakeBmp(Image, 24);
  // Right-aligned 790 from the right edge: the left 30 columns fall off.
  ASSERT_EQ(Draw(Bmp, IMAGE_POSITION_RIGHT_TOP, 790, 5), EFI_SUCCESS);
  for (uint32_t Y = 0; Y < 20; Y++)
    for (uint32_t X = 0; X < 10; X++) ASSERT_EQ(FramePixel(X, 5 + Y), Image.At(30 + X, Y)) << X << "," << Y;
  EXPECT_EQ(LitPixels(), 10u * 20);
  // Past the bottom edge: 10 rows are left.
  Clear();
  ASSERT_EQ(Draw(Bmp, IMAGE_POSITION_LEFT_TOP, 0, 590), EFI_SUCCESS);
  EXPECT_EQ(LitPixels(), 40u * 10);
  // Wholly off the screen: nothing drawn, and it says so.
  Clear();
  gPostImage.LogoBoundsCounter = 1;
  EXPECT_EQ(Draw(Bmp, IMAGE_POSITION_LEFT_TOP, 800, 0), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(LitPixels(), 0u);
  EXPECT_EQ(gPostImage.LogoBoundsCounter, 1);  // no rectangle recorded
}

TEST_F(PostImageTest, AnImageLargerThanTheScreenSwitchesModeOnlyWhenAllowed) {
  Picture Large = Solid(1000, 700, 0x102030);
  std::vector<uint8_t> Bmp = oracle::MakeBmp(Large, 24);
  UINTN W = 0, H = 0;
  EXPECT_EQ(Draw(Bmp, IMAGE_POSITION_LEFT_TOP, 0, 0, FALSE, &W, &H), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(W, 1000u);
  EXPECT_EQ(H, 700u);
  EXPECT_EQ(LitPixels(), 0u);
  EXPECT_EQ(gPostImage.LastDrawWidth, 800u);
  // Allowed: the nearest mode (1024 x 768) holds it.
  ASSERT_EQ(Draw(Bmp, IMAGE_POSITION_LEFT_TOP, 0, 0, TRUE), EFI_SUCCESS);
  EXPECT_EQ(host::CurrentFrame().Width, 1024u);
  EXPECT_EQ(gPostImage.LastDrawWidth, 1024u);
  EXPECT_EQ(gPostImage.LastDrawHeight, 768u);
  EXPECT_TRUE(FrameHolds(Large, 0, 0));
  // In the full-screen logo mode no mode is switched: the logo is fitted.
  gTextScreen.GraphicsOutput->SetMode(gTextScreen.GraphicsOutput, kMode800x600);
  SetLogoScaling(TRUE);
  EXPECT_EQ(Draw(Bmp, IMAGE_POSITION_LEFT_TOP, 0, 0, TRUE), EFI_BAD_BUFFER_SIZE);
  EXPECT_EQ(host::CurrentFrame().Width, 800u);
}

TEST_F(PostImageTest, TheFullScreenLogoFillsFortyPercentOfTheScreenAtTheGoldenSection) {
  gTextScreen.GraphicsOutput->SetMode(gTextScreen.GraphicsOutput, kMode1920x1080);
  struct Case {
    const char *What;
    uint32_t W, H;
    UINTN DrawnW, DrawnH;
  } Cases[] = {
      {"1024 x 768: boxW 768, boxH 432, 432 x 1024 < 768 x 768", 1024, 768, 576, 432},
      {"200 x 100 is scaled up", 200, 100, 768, 384},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    Clear();
    SetLogoScaling(TRUE);
    TrackLogoDrawing(TRUE);
    ASSERT_EQ(Draw(oracle::MakeBmp(Solid(C.W, C.H, 0xC08040), 24), IMAGE_POSITION_CENTRE_TOP, 0, 0, TRUE),
              EFI_SUCCESS);
    UINTN Left = 0, Top = 0, Width = 0, Height = 0;
    TrackLogoBounds(&Left, &Top, &Width, &Height);
    EXPECT_EQ(Width, C.DrawnW);
    EXPECT_EQ(Height, C.DrawnH);
    EXPECT_EQ(Left, (1920 - C.DrawnW) / 2);
    EXPECT_EQ(Top, 1080 * 382 / 1000 - C.DrawnH / 2);
    EXPECT_TRUE(FrameHolds(Solid(uint32_t(C.DrawnW), uint32_t(C.DrawnH), 0xC08040), Left, Top));
    EXPECT_EQ(LitPixels(), C.DrawnW * C.DrawnH);
    TrackLogoDrawing(FALSE);
  }
}

TEST_F(PostImageTest, TheBoundsAreTheUnionOfWhatWasDrawnWhileTracking) {
  std::vector<uint8_t> A = oracle::MakeBmp(Solid(30, 10, 0xFF0000), 24);
  std::vector<uint8_t> B = oracle::MakeBmp(Solid(10, 40, 0x00FF00), 24);
  ASSERT_EQ(Draw(A, IMAGE_POSITION_LEFT_TOP, 500, 500), EFI_SUCCESS);  // not tracked
  TrackLogoDrawing(TRUE);
  ASSERT_EQ(Draw(A, IMAGE_POSITION_LEFT_TOP, 100, 50), EFI_SUCCESS);
  ASSERT_EQ(Draw(B, IMAGE_POSITION_LEFT_TOP, 120, 40), EFI_SUCCESS);
  EXPECT_EQ(gPostImage.LogoBoundsCounter, 3);
  UINTN Left = 0, Top = 0, Width = 0, Height = 0;
  TrackLogoBounds(&Left, &Top, &Width, &Height);
  EXPECT_EQ(Left, 100u);
  EXPECT_EQ(Top, 40u);
  EXPECT_EQ(Width, 30u);
  EXPECT_EQ(Height, 40u);
  TrackLogoDrawing(FALSE);
  ASSERT_EQ(Draw(A, IMAGE_POSITION_LEFT_TOP, 0, 0), EFI_SUCCESS);
  TrackLogoBounds(&Left, &Top, &Width, &Height);
  EXPECT_EQ(Left, 100u);  // no longer widened
}

TEST_F(PostImageTest, TheLogoBmpIsTheFrameUnderTheBoundsBottomRowFirst) {
  struct Case {
    const char *What;
    Picture Image;
  } Cases[] = {
      {"a picture 13 wide: rows padded with one byte", oracle::MakePicture(13, 7, 3)},
      {"1 pixel wide: 3 pixel bytes and 1 fill byte a row", oracle::MakePicture(1, 5, 4)},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    Clear();
    TrackLogoDrawing(TRUE);
    ASSERT_EQ(Draw(oracle::MakeBmp(C.Image, 24), IMAGE_POSITION_LEFT_TOP, 21, 17), EFI_SUCCESS);
    UINT8 *Bmp = (UINT8 *)CaptureScreenBmp();
    TrackLogoDrawing(FALSE);
    ASSERT_NE(Bmp, nullptr);
    uint64_t Size = 0;
    ASSERT_TRUE(host::IsLivePoolBlock(Bmp, &Size));
    EXPECT_EQ(Size, LOGO_BMP_MIN_BUFFER);
    uint32_t W = C.Image.Width, H = C.Image.Height, Row = (W * 3 + 3) / 4 * 4;
    auto Field = [&](size_t At, int Bytes) {
      uint32_t V = 0;
      for (int I = 0; I < Bytes; I++) V |= uint32_t(Bmp[At + I]) << (8 * I);
      return V;
    };
    const struct {
      size_t At;
      int Bytes;
      uint32_t Value;
    } kHeader[] = {{0, 2, 0x4D42}, {2, 4, 54 + Row * H}, {6, 4, 0},  {10, 4, 54}, {14, 4, 40}, {18, 4, W},
                   {22, 4, H},      {26, 2, 1},           {28, 2, 24}, {30, 4, 0},  {34, 4, Row * H}, {38, 4, 0},
                   {42, 4, 0},      {46, 4, 0},           {50, 4, 0}};
    for (const auto &F : kHeader) EXPECT_EQ(Field(F.At, F.Bytes), F.Value) << "offset " << F.At;
    // The file decodes (by ImageMagick) to what the frame shows there.
    std::vector<uint8_t> File(Bmp, Bmp + 54 + Row * H);
    auto Read = oracle::MagickDecodeBmp(File);
    ASSERT_TRUE(Read.has_value());
    EXPECT_EQ(Read->Rgb, C.Image.Rgb);
    for (uint32_t R = 0; R < H; R++)
      for (uint32_t X = W * 3; X < Row; X++) EXPECT_EQ(Bmp[54 + R * Row + X], 0) << "fill byte";
    FreePool(Bmp);
  }
  // Nothing tracked since: an empty rectangle has no BMP.
  ResetPostImageState();
  EXPECT_EQ(CaptureScreenBmp(), nullptr);
}

TEST_F(PostImageTest, AJpegIsDrawnAsItsDecoderGivesIt) {
  Picture Source = oracle::MakePicture(100, 50, 5);
  std::vector<uint8_t> Jpeg = oracle::EncodeJpeg(Source, oracle::JpegForm());
  ASSERT_EQ(Draw(Jpeg, IMAGE_POSITION_LEFT_TOP, 7, 9), EFI_SUCCESS);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  UINT32 Size = 0, W = 0, H = 0, Row = 0;
  ASSERT_EQ(DecodeJpegImage(Jpeg.data(), Jpeg.size(), &Pixels, &Size, &H, &W, &Row), EFI_SUCCESS);
  Picture Decoded{W, H, {}};
  for (UINT32 I = 0; I < W * H; I++)
    Decoded.Rgb.push_back(uint32_t(Pixels[I].Red) << 16 | uint32_t(Pixels[I].Green) << 8 | Pixels[I].Blue);
  FreePool(Pixels);
  EXPECT_TRUE(FrameHolds(Decoded, 7, 9));
}

TEST_F(PostImageTest, WithoutGraphicsOutputOrForAnotherFormatNothingIsDrawn) {
  std::vector<uint8_t> Bmp = oracle::MakeBmp(oracle::MakePicture(4, 4), 24);
  std::vector<uint8_t> Png = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  std::vector<uint8_t> BadBmp = Bmp;
  BadBmp[28] = 16;
  UINTN W = 9, H = 9;
  EXPECT_EQ(Draw(Png, IMAGE_POSITION_LEFT_TOP, 0, 0, FALSE, &W, &H), EFI_UNSUPPORTED);
  EXPECT_EQ(W, 0u);
  EXPECT_EQ(H, 0u);
  EXPECT_EQ(Draw(BadBmp, IMAGE_POSITION_LEFT_TOP, 0, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(Draw(std::vector<uint8_t>{'B'}, IMAGE_POSITION_LEFT_TOP, 0, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(LitPixels(), 0u);
  host::UninstallDisplay();
  EXPECT_EQ(Draw(Bmp, IMAGE_POSITION_LEFT_TOP, 0, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(CaptureScreenBmp(), nullptr);
}

TEST_F(PostImageTest, InBadgeModeTheOverridePlacesBadgesAndOnlyTheirRectangleCounts) {
  gTextUiExternals.ConsoleFlags = Flags;
  Flags[CONSOLE_FLAG_BADGE] = 1;
  gPostImage.BadgeX = 40;
  gPostImage.BadgeY = 60;
  TrackLogoDrawing(TRUE);
  std::vector<uint8_t> Bmp = oracle::MakeBmp(oracle::MakePicture(8, 8), 24);
  EXPECT_EQ(Draw(Bmp, IMAGE_POSITION_LEFT_TOP, 3, 3), EFI_SUCCESS);
  EXPECT_EQ(LitPixels(), 0u);
  EXPECT_EQ(gPostImage.LogoBoundsCounter, 2);
  EXPECT_EQ(gPostImage.LogoLeft, 40u);
  EXPECT_EQ(gPostImage.LogoTop, 60u);
  // With the override's badge size it draws at the override's origin.
  gPostImage.BadgeWidth = 8;
  gPostImage.BadgeHeight = 8;
  EXPECT_EQ(Draw(Bmp, IMAGE_POSITION_LEFT_TOP, 3, 3), EFI_SUCCESS);
  EXPECT_TRUE(FrameHolds(oracle::MakePicture(8, 8), 40, 60));
}

}  // namespace
