// The text object: line breaking by words and characters, colour escapes,
// the line table's bound, alignment, self-sizing, the caller's text left
// alone, and the label view built on it.
#include "ToolkitFixture.h"
#include "toolkit/TextObject.h"

namespace {

std::u16string Repeat(const std::u16string &S, int N) {
  std::u16string Out;
  for (int I = 0; I < N; I++) Out += S;
  return Out;
}

class TextObjectTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    Paint.SetTextSize(20);
    Paint.SetAntiAlias(TRUE);
  }
  UINT32 Width(const std::u16string &S) { return MeasureWidth(S.data(), S.data() + S.size(), Paint); }
  UINT32 Words(const std::u16string &S, float W) { return BreakWords(S.data(), S.data() + S.size(), Paint, W); }
  UINT32 Chars(const std::u16string &S, float W) { return BreakChars(S.data(), S.data() + S.size(), Paint, W); }
  CGfxPaint Paint;
};

TEST_F(TextObjectTest, TheBuiltInFontMeasuresText) {
  ASSERT_NE(Paint.ResolveTypeface(), nullptr);
  EXPECT_GT(Width(u"W"), Width(u"i"));
  EXPECT_EQ(Width(u""), 0u);
  // Whole pixels of the summed fixed-point advances.
  EXPECT_EQ(Width(u"abc"), UINT32(Paint.MeasureTextFixed(u"abc", 3) >> 16));
}

TEST_F(TextObjectTest, WordBreakingKeepsWordsWholeWhereTheyFit) {
  UINT32 Two = Width(u"alpha beta"), One = Width(u"alpha ");
  struct {
    const char *Name;
    std::u16string Text;
    float Width;
    UINT32 Taken;
  } Cases[] = {
      {"everything fits", u"alpha beta", float(Two + 1), 10},
      {"the second word goes to the next line, the space stays", u"alpha beta", float(One + 3), 6},
      {"spaces at the break all stay on the line", u"alpha   beta", float(Width(u"alpha") + 1), 8},
      {"a line feed ends the line and belongs to it", u"ab\ncd", 1000, 3},
      {"one long word breaks inside", u"abcdefghijklmnop", float(Width(u"abcde") + 1), 5},
      {"a character wider than the line still takes it", u"W", 1, 1},
      {"surrogate pairs stay together", u"\U0001F600\U0001F600", 0.5f, 2},
      {"the terminator ends the text", std::u16string(u"ab\0cd", 5), 1000, 2},
  };
  for (auto &C : Cases) EXPECT_EQ(Words(C.Text, C.Width), C.Taken) << C.Name;
}

TEST_F(TextObjectTest, CharacterBreakingEndsAfterTheCharacterThatReachesTheWidth) {
  UINT32 Ab = Width(u"ab");
  EXPECT_EQ(Chars(u"abcd", float(Ab)), 2u);
  EXPECT_EQ(Chars(u"abcd", float(Ab) + 0.5f), 3u);
  EXPECT_EQ(Chars(u"ab\ncd", 10000), 5u) << "no line-feed handling";
  EXPECT_EQ(Chars(u"W", 1), 1u);
}

TEST_F(TextObjectTest, ColourEscapesAreStrippedAndOnlyTheSecondOfThreeParametersColours) {
  struct {
    const char *Name;
    std::u16string Text;
    std::u16string Plain;
    std::vector<std::pair<UINT32, UINT32>> Changes;  // {plain index, colour}
  } Cases[] = {
      {"three parameters", u"\x1B[0;31;1mword", u"word", {{0, 0xFFFF0037}}},
      {"the front end's form", u"a\x1B[;45;mb\x1B[;37;mc", u"abc", {{1, 0xFFFFFFFF}, {2, 0xFF9E9E9E}}},
      {"a single parameter changes nothing", u"x\x1B[31my", u"xy", {}},
      {"an unknown code gives the first colour", u"\x1B[;99;mz", u"z", {{0, 0xFF000000}}},
      {"the written-out form", u"\\x1b[;42;mred", u"red", {{0, 0xFFFF1010}}},
      {"too long to be an escape", u"\x1B[0;31;11111m!", u"\x1B[0;31;11111m!", {}},
      {"no closing m", u"\x1B[0;31", u"\x1B[0;31", {}},
  };
  for (auto &C : Cases) {
    TextLayout L = {};
    ASSERT_TRUE(SetLayoutText(&L, C.Text.data(), C.Text.size())) << C.Name;
    EXPECT_EQ(std::u16string(L.PlainText, L.PlainLength), C.Plain) << C.Name;
    std::vector<std::pair<UINT32, UINT32>> Seen;
    for (UINT32 I = 0; I < L.ColourCount; I++) Seen.push_back({L.Colours[I].At, L.Colours[I].Colour});
    EXPECT_EQ(Seen, C.Changes) << C.Name;
    FreeLayoutText(&L);
  }
}

class TextViewTest : public TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    App = BuildScreen();
  }
  CTextObject *Make(INT32 W, INT32 H) {
    CTextObject *T = CTextObject::Create(App->GetElement());
    T->GetElement()->SetWidth(W);
    T->GetElement()->SetHeight(H);
    T->GetElement()->SetTextColor(0xFFFFFFFF);
    return T;
  }
  // Pixels of the element's cache that carry colour Rgb (within 24).
  int CountNear(CElement *E, UINT32 Rgb) {
    int N = 0;
    for (int Y = 0; Y < E->GetHeight(); Y++)
      for (int X = 0; X < E->GetWidth(); X++) {
        UINT32 P = E->GetCache()->Bitmap->GetPixel(X, Y);
        if ((P >> 24) == 0xFF && NearColour(P & 0xFFFFFF, Rgb, 24)) N++;
      }
    return N;
  }
  CApplicationView *App = nullptr;
};

TEST_F(TextViewTest, WrappedTextRecordsItsLinesAndATrailingLineFeedAddsAnEmptyOne) {
  CTextObject *T = Make(400, 300);
  static const CHAR16 Text[] = u"one\ntwo\n";
  T->SetText(Text);
  T->VerticalAlign = 0;
  RenderAndCompose();
  EXPECT_EQ(T->Layout.LineCount, 3u) << "two lines shown, one empty line recorded";
  EXPECT_EQ(T->Layout.LineStart[1], 4u);
  EXPECT_EQ(T->Layout.LineEnd[0], 3u) << "the line feed is not part of the recorded line";
  EXPECT_EQ(T->Layout.LineStart[2], 8u);
  EXPECT_LT(T->Layout.LineTop[0], T->Layout.LineTop[1]);
}

TEST_F(TextViewTest, TheLineTableHoldsFiftyLines) {
  CTextObject *T = Make(200, 2000);
  static std::u16string Many = Repeat(u"x\n", 60);
  T->FontSize = 10;
  T->VerticalAlign = 0;
  T->SetText(Many.c_str());
  RenderAndCompose();
  EXPECT_EQ(T->Layout.LineCount, TEXT_MAX_LINES);
  EXPECT_EQ(T->Layout.LineStart[TEXT_MAX_LINES - 1], 2u * (TEXT_MAX_LINES - 1));
}

TEST_F(TextViewTest, EscapedColoursAndTheCallersTextSurviveThePaint) {
  CTextObject *T = Make(300, 60);
  T->FontSize = 40;
  CHAR16 Text[] = u"\x1B[0;31;1mMMM\tM";
  std::u16string Before(Text);
  T->SetText(Text);
  RenderAndCompose();
  CElement *E = T->GetElement();
  EXPECT_GT(CountNear(E, 0xFF0037), 100) << "the escape's red";
  EXPECT_EQ(CountNear(E, 0xFFFFFF), 0) << "nothing in the element's own colour";
  EXPECT_EQ(std::u16string(Text), Before) << "the caller's text is not written";
  // A single parameter leaves the element's colour.
  static const CHAR16 Plain[] = u"\x1B[31mMMM";
  T->SetText(Plain);
  RenderAndCompose();
  EXPECT_GT(CountNear(E, 0xFFFFFF), 100);
}

TEST_F(TextViewTest, SizeZeroIsTheDefaultTwelveAndRightAlignmentMayStartLeftOfTheElement) {
  CTextObject *T = Make(40, 40);
  static const CHAR16 Text[] = u"a rather long text";
  T->FontSize = 0;
  T->MultiLine = FALSE;
  T->HorizontalAlign = 2;
  T->SetText(Text);
  RenderAndCompose();
  CGfxPaint Twelve;
  Twelve.SetTextSize(12);
  EXPECT_EQ(T->TextPaint.GetTextSize(), 12.0f);
  // The width is rounded up, so the aligned text keeps to one line.
  INT64 W = MeasureWidthFixed(Text, Text + 18, Twelve);
  EXPECT_EQ(T->TextRect.Left, 40.0f - float((W + 0xFFFF) >> 16));
  EXPECT_LT(T->TextRect.Left, 0.0f);
  T->MultiLine = TRUE;
  RenderAndCompose();
  EXPECT_EQ(T->Layout.LineCount, 1u);
}

TEST_F(TextViewTest, AnElementThatSizesItselfTakesTheTextsSize) {
  static const CHAR16 Text[] = u"Size me";
  CTextObject *T = Make(50, 50);
  CElement *E = T->GetElement();
  E->SetAutoWidth(TRUE);
  T->SetText(Text);
  CGfxPaint P;
  P.SetTextSize(18);
  // The width holds the whole advance, rounded up to a pixel, so the text
  // is drawn on one line.
  EXPECT_EQ(E->GetWidth(), INT32((MeasureWidthFixed(Text, Text + 7, P) + 0xFFFF) >> 16));
  EXPECT_EQ(E->GetHeight(), 50);
  RenderAndCompose();
  EXPECT_EQ(T->Layout.LineCount, 1u);
  E->SetAutoWidth(FALSE);
  E->SetWidth(400);
  E->SetAutoHeight(TRUE);
  E->SetShadow(TRUE);
  static const CHAR16 Other[] = u"Two lines";
  T->SetText(Other);
  // One line of 18 x 1.0 + 4, plus 4, plus the shadow on both sides.
  EXPECT_EQ(E->GetHeight(), 22 + 4 + 2 * T->ShadowSize);
  // Room for one word: two lines.
  E->SetWidth(INT32(MeasureWidth(Text, Text + 5, P)) + 1);
  T->SetText(Text);
  EXPECT_EQ(E->GetHeight(), 2 * 22 + 4 + 2 * T->ShadowSize);
  // Room for no character: each takes a line of its own.
  E->SetWidth(1);
  T->SetText(Other);
  EXPECT_EQ(E->GetHeight(), 9 * 22 + 4 + 2 * T->ShadowSize);
}

TEST_F(TextViewTest, ACaretStandsAfterTheCharactersBeforeIt) {
  CTextObject *T = Make(300, 60);
  static const CHAR16 Text[] = u"ab";
  T->SetText(Text);
  T->CaretVisible = TRUE;
  T->CaretPosition = 1;
  T->VerticalAlign = 0;
  RenderAndCompose();
  CElement *E = T->GetElement();
  // A vertical line one glyph in: a column of text colour 16 pixels high.
  INT32 X = INT32(MeasureWidth(Text, Text + 1, T->TextPaint));
  int Lit = 0;
  for (int Y = 0; Y < 60; Y++) Lit += (E->GetCache()->Bitmap->GetPixel(X, Y) >> 24) > 0x80;
  EXPECT_GE(Lit, 14);
  // Without text, only the caret is drawn.
  T->SetText(nullptr);
  RenderAndCompose();
  EXPECT_EQ(T->TextLength, 0);
}

TEST_F(TextViewTest, TheLabelIsSixPixelsLargerThanItsText) {
  CLabelView *Label = App->Label;
  ASSERT_NE(Label, nullptr);
  EXPECT_FALSE(Label->GetElement()->GetVisible());
  EXPECT_EQ(GetRenderManager()->LabelElement, Label->GetElement());
  ASSERT_TRUE(Label->SetLabel(u"abc"));
  CElement *Text = Label->TextObject->GetElement();
  EXPECT_EQ(Label->GetElement()->GetWidth(), Text->GetWidth() + 6);
  EXPECT_EQ(Label->GetElement()->GetHeight(), Text->GetHeight() + 6);
  // Placed like the front end places it: the text moves 3 pixels inside.
  Label->GetElement()->SetX(200);
  Label->GetElement()->SetY(100);
  EXPECT_EQ(Text->GetX(), 3);
  EXPECT_EQ(Text->GetY(), 3);
  EXPECT_NE(Label->LabelText, nullptr);
  EXPECT_EQ(std::u16string(Label->LabelText), u"abc");
}

}  // namespace
