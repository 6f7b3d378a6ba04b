/*
 * Draws known pixels through the graphics output protocol or text through the console, then checks
 * what the screenshot, image comparison and text dump helpers make of them. The fixture gives each
 * of its tests a fresh machine and a display in mode 0, which the pixel arithmetic below takes to
 * be 640x480. Images travel from the frame buffer to a PNG file and back as 0xRRGGBB values in row
 * order, so pixel (X, Y) is at Y * 640 + X. The comparison test needs no machine and works on
 * images built by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Screenshot.h"
#include "TextDump.h"
#include "console/Display.h"
#include "console/TextConsole.h"
#include "core/Machine.h"

namespace {

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine = std::make_unique<host::Machine>(host::MachineConfig{});
    host::DisplayConfig Config;
    Config.InitialMode = 0;
    ASSERT_NE(host::InstallDisplay(Config), nullptr);
    Gop = host::DisplayGop();
  }
  // The console and the display are removed while the machine still exists. Their results are
  // ignored, because one test uninstalls the display itself and only one installs the text
  // console.
  void TearDown() override {
    host::UninstallTextConsole();
    host::UninstallDisplay();
    for (const std::string &P : Files) std::remove(P.c_str());
    Machine.reset();
  }
  // The process id keeps test processes that run side by side from sharing a file. The name is
  // noted before anything is written, and TearDown ignores a failed removal, so unused or repeated
  // names do no harm.
  std::string TempFile(const std::string &Name) {
    Files.push_back(::testing::TempDir() + "screenshot_test_" + std::to_string(::getpid()) + "_" + Name);
    return Files.back();
  }
  // A video fill reads a single pixel from the buffer, so the address of Colour is enough. On a
  // little-endian host 0xRRGGBB has the blue, green, red, reserved byte order of a Blt pixel.
  void Fill(uint32_t X, uint32_t Y, uint32_t W, uint32_t H, uint32_t Colour) {
    ASSERT_EQ(Gop->Blt(Gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(&Colour), EfiBltVideoFill, 0, 0, X, Y,
                       W, H, 0),
              EFI_SUCCESS);
  }

  std::unique_ptr<host::Machine> Machine;
  // Borrowed from the installed display, so it has to be fetched again after another
  // InstallDisplay.
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
  std::vector<std::string> Files;
};

TEST_F(ScreenshotTest, FrameRoundTripsThroughPng) {
  Fill(0, 0, 640, 480, 0x204060);
  Fill(10, 20, 30, 40, 0xFF0000);
  Fill(600, 400, 40, 80, 0x00FF7F);
  // The reserved byte is not a colour: it must not reach the file.
  Fill(100, 100, 1, 1, 0xAB123456);
  std::string Path = TempFile("round.png"), Error;
  ASSERT_TRUE(sim::WriteFramePng(Path, &Error)) << Error;
  uint32_t W = 0, H = 0;
  std::vector<uint32_t> Pixels;
  ASSERT_TRUE(sim::ReadPng(Path, &W, &H, &Pixels, &Error)) << Error;
  ASSERT_EQ(W, 640u);
  ASSERT_EQ(H, 480u);
  EXPECT_EQ(Pixels[0], 0x204060u);
  EXPECT_EQ(Pixels[20 * 640 + 10], 0xFF0000u);
  // The last pixel of the frame, 307199 of 0 to 307199, lies in the fill that ends exactly at the
  // bottom right corner.
  EXPECT_EQ(Pixels[479 * 640 + 639], 0x00FF7Fu);
  EXPECT_EQ(Pixels[100 * 640 + 100], 0x123456u);
  sim::Image Read{W, H, Pixels};
  std::string Why;
  sim::Image Frame = sim::CaptureFrame();
  // Drops the reserved byte 0xAB should the capture still hold it, so that the comparison with
  // zero tolerance is about colours alone.
  Frame.Pixels[100 * 640 + 100] &= 0xFFFFFF;
  EXPECT_TRUE(sim::ImagesMatch(Frame, Read, 0, 0, &Why)) << Why;
}

TEST_F(ScreenshotTest, HonoursThePitchOfThePaddedFrameBuffer) {
  host::DisplayConfig Config;
  Config.InitialMode = 0;
  Config.ScanLinePadding = 8;
  ASSERT_NE(host::InstallDisplay(Config), nullptr);
  Gop = host::DisplayGop();
  // The last visible pixel of row 1 shows a wrong pitch: a writer stepping by the width would
  // start each row too early and move this pixel elsewhere.
  Fill(639, 1, 1, 1, 0x0000FF);
  std::string Path = TempFile("pitch.png"), Error;
  ASSERT_TRUE(sim::WriteFramePng(Path, &Error)) << Error;
  sim::Image Img;
  ASSERT_TRUE(sim::ReadPng(Path, &Img.Width, &Img.Height, &Img.Pixels, &Error)) << Error;
  EXPECT_EQ(Img.Width, 640u);
  EXPECT_EQ(Img.Pixels[1 * 640 + 639], 0x0000FFu);
  EXPECT_EQ(Img.Pixels[2 * 640 + 0], 0u);
}

TEST_F(ScreenshotTest, WritingWithoutADisplayFails) {
  ASSERT_EQ(host::UninstallDisplay(), EFI_SUCCESS);
  std::string Error;
  EXPECT_FALSE(sim::WriteFramePng(TempFile("none.png"), &Error));
  EXPECT_FALSE(Error.empty());
  EXPECT_FALSE(sim::WriteFramePng("/nonexistent-dir/x.png", &Error));
}

TEST_F(ScreenshotTest, BadFilesAreRefusedWithAMessage) {
  std::string Good = TempFile("good.png"), Error;
  ASSERT_TRUE(sim::WriteFramePng(Good, &Error)) << Error;
  std::ifstream In(Good, std::ios::binary);
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // PNG starts with an 8-byte signature and a 25-byte header chunk, so 8 bytes leave the signature
  // alone and 40 stop inside the start of the second chunk.
  const std::string Cases[] = {"", "not a png at all", Bytes.substr(0, 8), Bytes.substr(0, 40),
                               Bytes.substr(0, Bytes.size() / 2)};
  for (const std::string &Content : Cases) {
    std::string Path = TempFile("bad.png");
    std::ofstream(Path, std::ios::binary) << Content;
    uint32_t W = 0, H = 0;
    std::vector<uint32_t> Pixels;
    // Without this the message of the previous case would satisfy the check below.
    Error.clear();
    EXPECT_FALSE(sim::ReadPng(Path, &W, &H, &Pixels, &Error)) << Content.size();
    EXPECT_FALSE(Error.empty());
  }
  uint32_t W = 0, H = 0;
  std::vector<uint32_t> Pixels;
  EXPECT_FALSE(sim::ReadPng("/nonexistent.png", &W, &H, &Pixels, &Error));
}

TEST(ImageCompare, ToleranceAndSize) {
  sim::Image A{2, 2, {0x000000, 0x102030, 0xFFFFFF, 0x808080}};
  sim::Image B = A;
  B.Pixels[1] = 0x132030;  // red off by 3
  sim::ImageDifference D = sim::CompareImages(A, B, 2);
  EXPECT_TRUE(D.SameSize);
  EXPECT_EQ(D.DifferingPixels, 1u);
  EXPECT_EQ(D.MaxChannelDelta, 3u);
  std::string Why;
  EXPECT_TRUE(sim::ImagesMatch(A, B, 3, 0, &Why));
  EXPECT_FALSE(sim::ImagesMatch(A, B, 2, 0, &Why));
  EXPECT_NE(Why.find("1 pixels differ"), std::string::npos) << Why;
  EXPECT_TRUE(sim::ImagesMatch(A, B, 2, 1, &Why));
  B.Pixels[3] = 0x7F8080;  // blue channel of the last one off by 1 ... in red
  EXPECT_EQ(sim::CompareImages(A, B, 0).DifferingPixels, 2u);
  // Four pixels again, but 4x1 instead of 2x2: the dimensions must agree, and no tolerance makes
  // up for it.
  sim::Image C{4, 1, A.Pixels};
  EXPECT_FALSE(sim::CompareImages(A, C, 255).SameSize);
  EXPECT_FALSE(sim::ImagesMatch(A, C, 255, 100, &Why));
  EXPECT_NE(Why.find("sizes differ"), std::string::npos);
}

TEST_F(ScreenshotTest, TextDumpListsEveryRow) {
  ASSERT_NE(host::InstallTextConsole(), nullptr);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = Machine->SystemTable()->ConOut;
  Out->SetAttribute(Out, 0x1F);
  Out->OutputString(Out, const_cast<CHAR16 *>(u"Main \u2502 Advanced\r\n\u00C9t\u00E9"));
  std::string Text = sim::TextDumpText();
  std::vector<std::string> Lines;
  // Every row, the last one included, must end with a newline.
  for (size_t Pos = 0; Pos < Text.size();) {
    size_t End = Text.find('\n', Pos);
    ASSERT_NE(End, std::string::npos);
    Lines.push_back(Text.substr(Pos, End - Pos));
    Pos = End + 1;
  }
  ASSERT_EQ(Lines.size(), 25u);
  // The text takes 15 columns, though the box character is three bytes in UTF-8, so 65 blanks fill
  // the row.
  EXPECT_EQ(Lines[0], "Main \u2502 Advanced" + std::string(80 - 15, ' '));
  EXPECT_EQ(Lines[1].substr(0, 5), "\u00C9t\u00E9");

  std::string WithAttributes = sim::TextDumpText(true);
  size_t Marker = WithAttributes.find("--- attributes ---\n");
  ASSERT_NE(Marker, std::string::npos);
  EXPECT_EQ(WithAttributes.substr(0, Marker), Text);
  // The marker line is 19 bytes with its newline; after it each cell's attribute is two hex
  // digits, here 1F three times.
  EXPECT_EQ(WithAttributes.substr(Marker + 19, 6), "1F1F1F");

  std::string Path = TempFile("dump.txt"), Error;
  ASSERT_TRUE(sim::WriteTextDump(Path, &Error)) << Error;
  std::ifstream In(Path, std::ios::binary);
  std::string Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Written, Text);
  EXPECT_FALSE(sim::WriteTextDump("/nonexistent-dir/dump.txt", &Error));
  EXPECT_FALSE(Error.empty());
}

}  // namespace
