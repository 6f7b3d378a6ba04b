// The display width of texts from the HII font's glyphs, and the rendering of
// a text into an image.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../HiiFixture.h"
#include "engine/strings/HiiStrings.h"

namespace {

class StringWidthTest : public HiiTest {
 protected:
  // A font of three glyphs: narrow 'A' and space, wide U+4E2D.
  StringWidthTest() {
    Font_ = std::filesystem::temp_directory_path() / ("x900-width-" + std::to_string(getpid()) + ".hex");
    std::ofstream(Font_) << "0020:00000000000000000000000000000000\n"
                         << "0041:0000000018242442427E424242420000\n"
                         << "4E2D:" << std::string(64, 'F') << "\n";
    host::SetSystemFontFile(Font_.string());
  }
  ~StringWidthTest() override { std::filesystem::remove(Font_); }

  std::filesystem::path Font_;
};

TEST_F(StringWidthTest, NarrowAndWideGlyphsMeasureInCellsOfNineteen) {
  struct Case {
    const char16_t *Text;
    UINTN Width;
  };
  const Case Cases[] = {
      {u"", 0},          {u"A", 19}, {u"AA", 38},  // two narrow glyphs of 8 pixels
      {u"\u4E2D", 38},                             // one wide glyph of 16 pixels takes two cells
      {u"A\u4E2DA", 76},                           // 8 + 16 + 8 pixels
      {u"A A", 57},
  };
  for (const Case &C : Cases) EXPECT_EQ(GetStringWidth((const CHAR16 *)C.Text), C.Width) << (int)C.Width;
  EXPECT_EQ(GetStringWidth(nullptr), 0u);
  // The widths are cached by code point.
  ASSERT_NE(gHiiStrings.GlyphWidthCache, nullptr);
  EXPECT_EQ(gHiiStrings.GlyphWidthCache[u'A'], 8);
  EXPECT_EQ(gHiiStrings.GlyphWidthCache[0x4E2D], 16);
  FreeGlyphWidthCache();
  EXPECT_EQ(gHiiStrings.GlyphWidthCache, nullptr);
  FreeGlyphWidthCache();  // nothing to free twice
}

// A font whose glyphs are chosen per character: a width, no image, or a failure.
struct FakeFont {
  EFI_HII_FONT_PROTOCOL Protocol = {nullptr, nullptr, GetGlyph, nullptr};
  struct Answer {
    EFI_STATUS Status;
    UINT16 Width;  // 0: no image comes back
  };
  std::map<CHAR16, Answer> Answers;
  std::map<CHAR16, int> Calls;
  static FakeFont *Self;
  FakeFont() { Self = this; }

  static EFI_STATUS EFIAPI GetGlyph(const EFI_HII_FONT_PROTOCOL *, CHAR16 Char, const EFI_FONT_DISPLAY_INFO *,
                                    EFI_IMAGE_OUTPUT **Blt, UINTN *) {
    Self->Calls[Char]++;
    auto It = Self->Answers.find(Char);
    Answer A = It != Self->Answers.end() ? It->second : Answer{EFI_SUCCESS, 8};
    if (A.Width != 0) {
      *Blt = (EFI_IMAGE_OUTPUT *)AllocateZeroPool(sizeof(EFI_IMAGE_OUTPUT));
      (*Blt)->Width = A.Width;
      (*Blt)->Height = 19;
      (*Blt)->Image.Bitmap = (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocateZeroPool(A.Width * 19 * 4);
    }
    return A.Status;
  }
};
FakeFont *FakeFont::Self = nullptr;

TEST_F(StringWidthTest, EachGlyphIsAskedForOnceAndGlyphImagesAreFreed) {
  FakeFont Fake;
  gHiiStrings.HiiFont = &Fake.Protocol;
  uint64_t Before = LiveBlocks();
  EXPECT_EQ(GetStringWidth((const CHAR16 *)u"abab"), 76u);
  EXPECT_EQ(GetStringWidth((const CHAR16 *)u"ba"), 38u);
  EXPECT_EQ(Fake.Calls[u'a'], 1);
  EXPECT_EQ(Fake.Calls[u'b'], 1);
  EXPECT_EQ(LiveBlocks(), Before + 1);  // only the cache stays
}

TEST_F(StringWidthTest, ACharacterWithoutAnImageCountsAsASpace) {
  FakeFont Fake;
  Fake.Answers[u' '] = {EFI_SUCCESS, 16};
  Fake.Answers[u'?'] = {EFI_WARN_UNKNOWN_GLYPH, 0};
  gHiiStrings.HiiFont = &Fake.Protocol;
  EXPECT_EQ(GetStringWidth((const CHAR16 *)u"a?"), 57u);  // 8 + the space's 16
  EXPECT_EQ(gHiiStrings.GlyphWidthCache[u' '], 16);
  EXPECT_EQ(gHiiStrings.GlyphWidthCache[u'?'], 0);  // never cached itself
  EXPECT_EQ(GetStringWidth((const CHAR16 *)u"??"), 76u);
  EXPECT_EQ(Fake.Calls[u'?'], 3);
  EXPECT_EQ(Fake.Calls[u' '], 1);
}

TEST_F(StringWidthTest, AFailingGlyphEndsTheMeasureWithTheSumSoFar) {
  FakeFont Fake;
  Fake.Answers[u'x'] = {EFI_DEVICE_ERROR, 0};
  Fake.Answers[u'w'] = {EFI_WARN_UNKNOWN_GLYPH, 16};  // the warning is no failure
  gHiiStrings.HiiFont = &Fake.Protocol;
  EXPECT_EQ(GetStringWidth((const CHAR16 *)u"awxa"), 57u);
  EXPECT_EQ(Fake.Calls[u'a'], 1);  // the last 'a' is never measured
}

TEST_F(StringWidthTest, RenderHiiStringDrawsTheFirstRowInTwoColours) {
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL White = {0xFF, 0xFF, 0xFF, 0}, Blue = {0x80, 0, 0, 0};
  UINTN Width = 0, LineWidth = 0, Height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  ASSERT_EQ(RenderHiiString((const CHAR16 *)u"A\u4E2D", White, Blue, &Width, &Pixels, &LineWidth, &Height),
            EFI_SUCCESS);
  ASSERT_NE(Pixels, nullptr);
  EXPECT_EQ(Width, 24u);
  EXPECT_EQ(LineWidth, 24u);
  EXPECT_EQ(Height, 19u);
  uint64_t Size = 0;
  ASSERT_TRUE(host::IsLivePoolBlock(Pixels, &Size));
  EXPECT_EQ(Size, 24u * Height * 4);
  // The top row is empty (background); the wide glyph is solid foreground below it.
  EXPECT_EQ(memcmp(&Pixels[0], &Blue, 4), 0);
  EXPECT_EQ(memcmp(&Pixels[5 * 24 + 12], &White, 4), 0);
  FreePool(Pixels);
  EXPECT_EQ(RenderHiiString(nullptr, White, Blue, &Width, &Pixels, &LineWidth), EFI_INVALID_PARAMETER);
}

}  // namespace
