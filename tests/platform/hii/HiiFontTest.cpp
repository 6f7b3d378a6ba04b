/*
 * Checks the HII font protocol by rendering glyphs and strings and comparing single pixels, row
 * metrics and column offsets with known shapes. The glyph tests go through a fixture helper that
 * copies the image, while the string tests call the protocol directly and handle its buffers
 * themselves. Pool blocks handed out have to be freed before a test ends, because the base
 * fixture's teardown fails on leftovers. The expected figures follow from cells 19 rows high, 8
 * pixels wide for narrow characters and 16 for wide ones.
 */
#include <cstring>

#include "HiiTestSupport.h"
#include "hii/GlyphSource.h"

namespace hiitest {
namespace {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

bool IsFore(const Pixel &P) { return P.Red == 0xFF && P.Green == 0xFF && P.Blue == 0xFF; }

class HiiFontTest : public HiiMachine {
 protected:
  // One test names a font file that does not exist; replacing that path here keeps it from staying
  // set for the next test. The base teardown must still run, since it checks for pool leaks and
  // destroys the machine.
  void TearDown() override {
    host::SetSystemFontFile("");
    HiiMachine::TearDown();
  }

  struct GlyphResult {
    EFI_STATUS Status;
    UINT16 Width, Height;
    std::vector<Pixel> Pixels;
    UINTN Baseline;
  };
  // Blt starts null so that GetGlyph allocates the image; bitmap and descriptor are two pool
  // blocks, and both are freed here after the copy. The copy depends on an image being returned,
  // not on the status, because an unknown glyph gives a warning together with the replacement
  // image.
  GlyphResult Glyph(CHAR16 C, const EFI_FONT_DISPLAY_INFO *Info = nullptr) {
    EFI_IMAGE_OUTPUT *Blt = nullptr;
    GlyphResult R{};
    R.Status = Font->GetGlyph(Font, C, Info, &Blt, &R.Baseline);
    if (Blt != nullptr) {
      R.Width = Blt->Width;
      R.Height = Blt->Height;
      R.Pixels.assign(Blt->Image.Bitmap, Blt->Image.Bitmap + Blt->Width * Blt->Height);
      M->BootServices()->FreePool(Blt->Image.Bitmap);
      M->BootServices()->FreePool(Blt);
    }
    return R;
  }
  // The lit pixels of one row as a text of '#' and '.'.
  static std::string Row(const GlyphResult &G, unsigned Y) {
    std::string S;
    for (unsigned X = 0; X < G.Width; X++) S += IsFore(G.Pixels[Y * G.Width + X]) ? '#' : '.';
    return S;
  }
};

TEST_F(HiiFontTest, NarrowWideAndUnknownGlyphs) {
  ASSERT_TRUE(host::hii::GlyphsFromFile()) << "the unifont package provides /usr/share/unifont/unifont.hex";
  GlyphResult A = Glyph(u'A');
  EXPECT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(A.Width, 8);
  EXPECT_EQ(A.Height, 19);
  EXPECT_EQ(A.Baseline, 4u);
  EXPECT_EQ(Row(A, 0), "........");  // the padding row above
  EXPECT_EQ(Row(A, 5), "...##...");  // the apex of the A
  EXPECT_EQ(Row(A, 10), ".######.");  // its bar
  EXPECT_EQ(Row(A, 17), "........");
  EXPECT_EQ(Row(A, 18), "........");

  GlyphResult Wide = Glyph(u'\x4E00');
  EXPECT_EQ(Wide.Status, EFI_SUCCESS);
  EXPECT_EQ(Wide.Width, 16);
  EXPECT_EQ(Row(Wide, 8), "###############.");

  GlyphResult Unknown = Glyph(u'\xE000');  // private use: no glyph
  EXPECT_EQ(Unknown.Status, EFI_WARN_UNKNOWN_GLYPH);
  GlyphResult Replacement = Glyph(u'\xFFFD');
  EXPECT_EQ(Replacement.Status, EFI_SUCCESS);
  EXPECT_EQ(Unknown.Pixels.size(), Replacement.Pixels.size());
  EXPECT_TRUE(Unknown.Pixels.size() > 0 && std::memcmp(Unknown.Pixels.data(), Replacement.Pixels.data(),
                                                       Unknown.Pixels.size() * sizeof(Pixel)) == 0);
  EXPECT_EQ(Glyph(u'\n').Status, EFI_WARN_UNKNOWN_GLYPH);  // control characters have none
  // Any non-null pointer serves here: the output pointer must be null on entry, and the call is
  // expected to refuse it unused.
  EFI_IMAGE_OUTPUT *NotEmpty = (EFI_IMAGE_OUTPUT *)this;
  EXPECT_EQ(Font->GetGlyph(Font, u'A', nullptr, &NotEmpty, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(HiiFontTest, ColoursComeFromTheDisplayInfoUnlessTheSystemsAreAsked) {
  EFI_FONT_DISPLAY_INFO Info{};
  // Pixel fields run Blue, Green, Red, Reserved, so the third value is the red checked below.
  Info.ForegroundColor = {0x10, 0x20, 0x30, 0};
  Info.BackgroundColor = {0x01, 0x02, 0x03, 0};
  GlyphResult G = Glyph(u'A', &Info);
  EXPECT_EQ(G.Pixels[0].Red, 0x03);                // background
  EXPECT_EQ(G.Pixels[5 * 8 + 3].Red, 0x30);        // foreground
  Info.FontInfoMask = EFI_FONT_INFO_SYS_FORE_COLOR;
  G = Glyph(u'A', &Info);
  EXPECT_TRUE(IsFore(G.Pixels[5 * 8 + 3]));
}

TEST_F(HiiFontTest, WithoutTheFontFileTheBuiltInAsciiSetServes) {
  host::SetSystemFontFile("/nonexistent/unifont.hex");
  EXPECT_FALSE(host::hii::GlyphsFromFile());
  GlyphResult A = Glyph(u'A');
  EXPECT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(Row(A, 10), ".######.");
  GlyphResult Wide = Glyph(u'\x4E00');
  EXPECT_EQ(Wide.Status, EFI_WARN_UNKNOWN_GLYPH);
  EXPECT_EQ(Wide.Width, 8);  // the replacement character is built in as well
}

TEST_F(HiiFontTest, ARegisteredSimpleFontOverridesTheSystemGlyph) {
  EFI_NARROW_GLYPH G{};
  G.UnicodeWeight = u'A';
  // Each byte is one row with the leftmost pixel in its highest bit, so 0x81 lights both edges.
  // Row 0 is set too, which is blank in the system's A.
  for (auto &Row : G.GlyphCol1) Row = 0x81;
  EFI_WIDE_GLYPH W{};
  W.UnicodeWeight = u'\xE000';
  // GlyphCol2 is the right half of a wide glyph, so 0x01 lights column 8 + 7 = 15.
  for (auto &Row : W.GlyphCol2) Row = 0x01;
  Add(host::hii::BuildPackageList(kListGuid, {host::hii::BuildSimpleFontPackage({G}, {W})}));
  GlyphResult A = Glyph(u'A');
  EXPECT_EQ(Row(A, 0), "#......#");
  GlyphResult E = Glyph(u'\xE000');
  EXPECT_EQ(E.Status, EFI_SUCCESS);
  EXPECT_EQ(E.Width, 16);
  EXPECT_EQ(Row(E, 3), "...............#");
}

// What the setup engine does to render one line: measure into an image of
// StringToImage's own, then render into an image of the first row's size.
TEST_F(HiiFontTest, RenderingIntoAnAllocatedImageThenIntoOneOfTheFirstRowsSize) {
  EFI_IMAGE_OUTPUT *Blt = nullptr;
  EFI_HII_ROW_INFO *Rows = nullptr;
  UINTN RowCount = 0;
  // The line feed is at index 4 and the second row covers 5 to 13. The rows are 3 * 8 + 16 = 40
  // and 9 * 8 = 72 pixels wide, so the image takes the wider 72 and 2 * 19 = 38 rows.
  const CHAR16 *Text = u"Hi \x4E00\nnext line";
  ASSERT_EQ(Font->StringToImage(Font, EFI_HII_OUT_FLAG_WRAP, Text, nullptr, &Blt, 0, 0, &Rows, &RowCount, nullptr),
            EFI_SUCCESS);
  ASSERT_EQ(RowCount, 2u);
  EXPECT_EQ(Rows[0].LineWidth, 8u * 3 + 16);
  EXPECT_EQ(Rows[0].LineHeight, 19u);
  EXPECT_EQ(Rows[0].StartIndex, 0u);
  EXPECT_EQ(Rows[0].EndIndex, 4u);  // the line feed ends the first row
  EXPECT_EQ(Rows[1].StartIndex, 5u);
  EXPECT_EQ(Rows[1].LineWidth, 8u * 9);
  EXPECT_EQ(Blt->Width, 72);
  EXPECT_EQ(Blt->Height, 38);
  UINTN Width = Rows[0].LineWidth, Height = Rows[0].LineHeight;
  M->BootServices()->FreePool(Blt->Image.Bitmap);
  M->BootServices()->FreePool(Blt);
  M->BootServices()->FreePool(Rows);

  // Reserved starts at 1 and painting writes 0, which tells a painted pixel from an untouched one.
  std::vector<Pixel> Pixels(Width * Height, Pixel{1, 1, 1, 1});
  EFI_IMAGE_OUTPUT Line = {(UINT16)Width, (UINT16)Height, {Pixels.data()}};
  // A non-null image makes the call draw into the caller's buffer, so afterwards only Rows has to
  // be freed.
  EFI_IMAGE_OUTPUT *LinePtr = &Line;
  UINTN Columns[14];
  ASSERT_EQ(Font->StringToImage(Font, EFI_HII_OUT_FLAG_WRAP, Text, nullptr, &LinePtr, 0, 0, &Rows, &RowCount,
                                Columns),
            EFI_SUCCESS);
  EXPECT_EQ(LinePtr, &Line);
  EXPECT_EQ(Columns[0], 0u);
  EXPECT_EQ(Columns[3], 24u);
  EXPECT_EQ(Columns[4], ~(UINTN)0);  // the line break is not drawn
  EXPECT_EQ(Columns[5], ~(UINTN)0);  // the second row lies below the image
  EXPECT_EQ(Pixels[0].Reserved, 0);  // every pixel was painted
  M->BootServices()->FreePool(Rows);
}

TEST_F(HiiFontTest, WrappingBreaksAtTheLastSpaceThatFits) {
  // The area holds five narrow cells by three lines of 19. The 13 characters split into 0 to 4, 6
  // to 10 and 11 to 12; the space at 5 is where the first line breaks, and it adds to no line's
  // width.
  std::vector<Pixel> Pixels(40 * 57);
  EFI_IMAGE_OUTPUT Area = {40, 57, {Pixels.data()}};
  EFI_IMAGE_OUTPUT *Blt = &Area;
  EFI_HII_ROW_INFO *Rows = nullptr;
  UINTN Count = 0;
  ASSERT_EQ(Font->StringToImage(Font, EFI_HII_OUT_FLAG_WRAP, u"ab cd efghijk", nullptr, &Blt, 0, 0, &Rows, &Count,
                                nullptr),
            EFI_SUCCESS);
  ASSERT_EQ(Count, 3u);
  EXPECT_EQ(Rows[0].StartIndex, 0u);
  EXPECT_EQ(Rows[0].LineWidth, 40u);  // "ab cd" fits five cells exactly
  EXPECT_EQ(Rows[1].StartIndex, 6u);
  EXPECT_EQ(Rows[1].LineWidth, 40u);  // "efghi": no space, cut before the character that does not fit
  EXPECT_EQ(Rows[2].StartIndex, 11u);
  EXPECT_EQ(Rows[2].LineWidth, 16u);
  M->BootServices()->FreePool(Rows);
}

TEST_F(HiiFontTest, CleanClippingAndTransparency) {
  std::vector<Pixel> Pixels(20 * 19, Pixel{7, 7, 7, 7});
  // Two cells take 16 of the 20 pixels. A third would cover columns 16 to 23, so clean clipping
  // leaves it out whole.
  EFI_IMAGE_OUTPUT Area = {20, 19, {Pixels.data()}};
  EFI_IMAGE_OUTPUT *Blt = &Area;
  UINTN Columns[3];
  ASSERT_EQ(Font->StringToImage(Font, EFI_HII_OUT_FLAG_CLIP | EFI_HII_OUT_FLAG_CLIP_CLEAN_X | EFI_HII_OUT_FLAG_TRANSPARENT,
                                u"AAA", nullptr, &Blt, 0, 0, nullptr, nullptr, Columns),
            EFI_SUCCESS);
  EXPECT_EQ(Columns[1], 8u);
  EXPECT_EQ(Columns[2], ~(UINTN)0);  // would only half fit
  EXPECT_EQ(Pixels[0].Reserved, 7);  // background left alone
  EXPECT_TRUE(IsFore(Pixels[5 * 20 + 3]));
  // Row 10 is the bar of the A, ".######.", and column 17 would be the third A's second column, so
  // a partly drawn A would light this pixel.
  EXPECT_EQ(Pixels[10 * 20 + 17].Reserved, 7);  // nothing of the third A
  // CLIP_CLEAN_X is refused without CLIP, and also when WRAP is added, as the next call checks.
  EXPECT_EQ(Font->StringToImage(Font, EFI_HII_OUT_FLAG_CLIP_CLEAN_X, u"A", nullptr, &Blt, 0, 0, nullptr, nullptr,
                                nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Font->StringToImage(Font, EFI_HII_OUT_FLAG_CLIP | EFI_HII_OUT_FLAG_CLIP_CLEAN_X | EFI_HII_OUT_FLAG_WRAP,
                                u"A", nullptr, &Blt, 0, 0, nullptr, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
}

TEST_F(HiiFontTest, DrawingOffTheImageNeverWritesOutsideIt) {
  std::vector<Pixel> Pixels(10 * 10);
  EFI_IMAGE_OUTPUT Area = {10, 10, {Pixels.data()}};
  EFI_IMAGE_OUTPUT *Blt = &Area;
  EXPECT_EQ(Font->StringToImage(Font, 0, u"WWWW\nWWWW", nullptr, &Blt, 6, 5, nullptr, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Font->StringToImage(Font, 0, u"W", nullptr, &Blt, 5000, 5000, nullptr, nullptr, nullptr), EFI_SUCCESS);
}

TEST_F(HiiFontTest, IgnoringMissingGlyphsAndLineBreaks) {
  EFI_IMAGE_OUTPUT *Blt = nullptr;
  EFI_HII_ROW_INFO *Rows = nullptr;
  UINTN Count = 0;
  // Only a and b take up space: the character without a glyph is dropped instead of replaced, and
  // the line feed starts no new row.
  ASSERT_EQ(Font->StringToImage(Font, EFI_HII_IGNORE_IF_NO_GLYPH | EFI_HII_IGNORE_LINE_BREAK, u"a\xE000\nb", nullptr,
                                &Blt, 0, 0, &Rows, &Count, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Count, 1u);
  EXPECT_EQ(Rows[0].LineWidth, 16u);
  EXPECT_EQ(Blt->Width, 16);
  M->BootServices()->FreePool(Blt->Image.Bitmap);
  M->BootServices()->FreePool(Blt);
  M->BootServices()->FreePool(Rows);
}

// A screen that records what is written to it.
struct FakeScreen {
  EFI_GRAPHICS_OUTPUT_PROTOCOL Protocol;
  std::vector<Pixel> Frame = std::vector<Pixel>(32 * 19, Pixel{9, 9, 9, 0});
};
// Has to be set before anything is drawn, since ScreenBlt reaches the frame through it and not
// through its protocol argument.
FakeScreen *gScreen;
// Serves whole-frame transfers only: coordinates and row stride are ignored, and a size other than
// 32 * 19 = 608 pixels is refused. Reading the video back lets transparent drawing keep what is on
// the screen.
EFI_STATUS EFIAPI ScreenBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer,
                            EFI_GRAPHICS_OUTPUT_BLT_OPERATION Op, UINTN, UINTN, UINTN, UINTN, UINTN Width,
                            UINTN Height, UINTN) {
  if (Width * Height != gScreen->Frame.size()) return EFI_INVALID_PARAMETER;
  if (Op == EfiBltVideoToBltBuffer) std::copy(gScreen->Frame.begin(), gScreen->Frame.end(), Buffer);
  if (Op == EfiBltBufferToVideo) std::copy(Buffer, Buffer + Width * Height, gScreen->Frame.begin());
  return EFI_SUCCESS;
}

TEST_F(HiiFontTest, DirectToScreenDrawsThroughTheScreensBlt) {
  FakeScreen Screen;
  Screen.Protocol.Blt = ScreenBlt;
  gScreen = &Screen;
  EFI_IMAGE_OUTPUT Target = {32, 19, {nullptr}};
  // Bitmap and Screen share a union, so this overwrites the null bitmap of the initialiser.
  Target.Image.Screen = &Screen.Protocol;
  EFI_IMAGE_OUTPUT *Blt = &Target;
  ASSERT_EQ(Font->StringToImage(Font, EFI_HII_DIRECT_TO_SCREEN | EFI_HII_OUT_FLAG_TRANSPARENT, u"A", nullptr, &Blt, 8, 0,
                                nullptr, nullptr, nullptr),
            EFI_SUCCESS);
  // Drawn at x = 8, the lit column 3 of the glyph falls on screen column 11, and its unlit column
  // 0 on column 8.
  EXPECT_TRUE(IsFore(Screen.Frame[5 * 32 + 8 + 3]));
  EXPECT_EQ(Screen.Frame[5 * 32 + 8].Red, 9);  // transparent background keeps the screen
  EFI_IMAGE_OUTPUT *None = nullptr;
  EXPECT_EQ(Font->StringToImage(Font, EFI_HII_DIRECT_TO_SCREEN, u"A", nullptr, &None, 0, 0, nullptr, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
}

TEST_F(HiiFontTest, StringIdToImageRendersTheStringOfAPackage) {
  EFI_HII_HANDLE H =
      Add(host::hii::BuildPackageList(kListGuid, {host::hii::BuildStringPackage("en-US", {{1, u"OK"}}),
                                                  host::hii::BuildStringPackage("de-DE", {{1, u"Gut"}})}));
  EFI_HII_ROW_INFO *Rows = nullptr;
  UINTN Count = 0;
  // Gut is 3 * 8 = 24 pixels wide and OK is 2 * 8 = 16, so the width tells which package was used;
  // a null language is expected to give the English string.
  for (auto [Language, Width] : {std::pair<const char *, UINTN>{"de-DE", 24}, {nullptr, 16}}) {
    EFI_IMAGE_OUTPUT *Blt = nullptr;
    ASSERT_EQ(Font->StringIdToImage(Font, 0, H, 1, Language, nullptr, &Blt, 0, 0, &Rows, &Count, nullptr), EFI_SUCCESS);
    EXPECT_EQ(Rows[0].LineWidth, Width);
    M->BootServices()->FreePool(Blt->Image.Bitmap);
    M->BootServices()->FreePool(Blt);
    M->BootServices()->FreePool(Rows);
  }
  EFI_IMAGE_OUTPUT *Blt = nullptr;
  EXPECT_EQ(Font->StringIdToImage(Font, 0, H, 9, "en-US", nullptr, &Blt, 0, 0, nullptr, nullptr, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Blt, nullptr);
}

TEST_F(HiiFontTest, FontInfoNamesTheOneSystemFont) {
  // Handle is a search position: null starts at the first font, and passing the returned handle
  // back looks for the next. When none is left it becomes null again.
  EFI_FONT_HANDLE Handle = nullptr;
  EFI_FONT_DISPLAY_INFO *Out = nullptr;
  ASSERT_EQ(Font->GetFontInfo(Font, &Handle, nullptr, &Out, u"Hello"), EFI_SUCCESS);
  ASSERT_NE(Out, nullptr);
  EXPECT_EQ(Out->FontInfo.FontSize, 19);
  M->BootServices()->FreePool(Out);
  EXPECT_EQ(Font->GetFontInfo(Font, &Handle, nullptr, nullptr, nullptr), EFI_NOT_FOUND);  // no second font
  EXPECT_EQ(Handle, nullptr);
  EXPECT_EQ(Font->GetFontInfo(Font, &Handle, nullptr, nullptr, u"\xE000"), EFI_NOT_FOUND);
  alignas(EFI_FONT_DISPLAY_INFO) uint8_t Buffer[64] = {};
  auto *In = (EFI_FONT_DISPLAY_INFO *)Buffer;
  In->FontInfo.FontSize = 40;
  // ANY_FONT lifts the match on the name but not on the size, so 40 fails against the 19-pixel
  // font until RESIZE allows scaling.
  In->FontInfoMask = EFI_FONT_INFO_ANY_FONT;
  EXPECT_EQ(Font->GetFontInfo(Font, &Handle, In, nullptr, nullptr), EFI_NOT_FOUND);
  In->FontInfoMask |= EFI_FONT_INFO_RESIZE;
  EXPECT_EQ(Font->GetFontInfo(Font, &Handle, In, nullptr, nullptr), EFI_SUCCESS);
  Handle = nullptr;
  In->FontInfoMask = EFI_FONT_INFO_SYS_SIZE | EFI_FONT_INFO_ANY_SIZE;
  EXPECT_EQ(Font->GetFontInfo(Font, &Handle, In, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace hiitest
