// The text control and the text-image control: formatting and sizing by
// the value, the events they report, their state rows, contents and icons,
// and the text-image control's layout modes.
#include "WidgetFixture.h"
#include "toolkit/widgets/TextImageControl.h"
#include "toolkit/widgets/WidgetValues.h"

namespace {

constexpr EFI_GUID kImages = {0x7E570001, 0x3333, 0x4444, {0x95, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x01}};

// Image ids of kImages and their colours.
enum : UINT16 { kNormalImage = 10, kFocusedImage, kDisabledImage, kHoverImage, kHoverFocusedImage, kIconBase = 20 };
UINT32 ImageArgb(UINT16 Id) { return 0xFF000000u | (UINT32)Id * 0x010203u; }

// A UINT32 value in a pool buffer, as the front end hands a widget its data.
VOID *PoolU32(UINT32 V) {
  UINT32 *P = (UINT32 *)ToolkitAllocate(4);
  *P = V;
  return P;
}

class TextControlTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    host::ImageByIdPackage P;
    P.Guid = kImages;
    for (UINT16 Id = kNormalImage; Id <= kIconBase + 5; Id++) P.Images.push_back({Id, false, 0, 0, SolidBmp(1, 1, ImageArgb(Id))});
    BuildWidgetScreen({P});
  }
  CTextControl *Label() {
    CTextControl *T = CTextControl::Create(Owner->GetElement());
    T->SetValueType(ValueUInt32);
    T->SetCallback(CallbackLog::Record);
    T->SetCommandId(11);
    return T;
  }
  CTextImageControl *Button(UINT32 Mode = TextImageTextOnly) {
    CTextImageControl *B = CTextImageControl::Create(Owner->GetElement());
    B->SetValueType(ValueString);
    B->SetCallback(CallbackLog::Record);
    B->SetCommandId(12);
    AttributeList L;
    L.Byte(352, (UINT8)Mode);
    B->ApplyAttributes(L.Head());
    return B;
  }
  static VOID *PoolText(const char16_t *T) {
    size_t Bytes = (std::char_traits<char16_t>::length(T) + 1) * 2;
    VOID *P = ToolkitAllocate(Bytes);
    memcpy(P, T, Bytes);
    return P;
  }
};

TEST_F(TextControlTest, ALabelShowsItsValueAndSizesItselfToTheText) {
  CTextControl *T = Label();
  CElement *E = T->GetElement(), *TE = T->GetChildHost();
  EXPECT_EQ(T->Text->FontSize, 20);
  EXPECT_EQ(T->Text->VerticalAlign, 0);
  EXPECT_TRUE(TE->GetAutoHeight());
  AttributeList L;
  L.Byte(330, 1).Byte(331, 1);
  T->ApplyAttributes(L.Head());
  // The text sizes itself; the control is sized by the control, not by fitting its children.
  E->SetAutoHeight(FALSE);
  E->SetAutoWidth(FALSE);
  T->SetData(PoolU32(4242));
  ASSERT_NE(T->FormattedText, nullptr);
  EXPECT_EQ(std::u16string((const char16_t *)T->FormattedText), u"4242");
  EXPECT_EQ(T->TextLength, 4);
  EXPECT_EQ(T->Text->Text, T->FormattedText);
  INT32 TextHeight = TE->GetHeight(), TextWidth = TE->GetWidth();
  ASSERT_GT(TextHeight, 10);
  EXPECT_EQ(E->GetHeight(), TextHeight);
  EXPECT_EQ(E->GetWidth(), TextWidth);
  // The fixed height is the least height; the inner offsets are added to a taller text.
  struct {
    INT32 Fixed, Offset, Height;
  } Cases[] = {{TextHeight + 10, 0, TextHeight + 10}, {TextHeight - 10, 0, TextHeight}, {TextHeight - 10, 5, TextHeight + 10}};
  for (const auto &C : Cases) {
    T->FixedHeight = (UINT16)C.Fixed;
    T->InnerOffsetY = C.Offset;
    T->SetData(PoolU32(4242));
    EXPECT_EQ(E->GetHeight(), C.Height) << C.Fixed << " " << C.Offset;
  }
  // A value without a text gives an empty control, and the text object lets go of the old text.
  T->InnerOffsetY = 0;
  T->SetValueType(0);
  T->SetData(PoolU32(1));
  EXPECT_EQ(T->FormattedText, nullptr);
  EXPECT_EQ(T->Text->Text, nullptr);
  EXPECT_EQ(E->GetWidth(), 0);
  EXPECT_EQ(E->GetHeight(), 0);
}

TEST_F(TextControlTest, ALabelAppliesItsTextAttributes) {
  CTextControl *T = Label();
  CElement *E = T->GetElement(), *TE = T->GetChildHost();
  E->SetBackgroundColor(0xFF223344);
  AttributeList L;
  L.Byte(312, 2).Byte(328, 1).U16(402, 33).U32(310, 26).Text(309, u"Serif").U32(304, 50);
  T->ApplyAttributes(L.Head());
  EXPECT_EQ(T->Text->HorizontalAlign, 2);
  EXPECT_EQ(T->Text->VerticalAlign, 1);
  EXPECT_EQ(T->FixedHeight, 33);
  EXPECT_EQ(T->Text->FontSize, 26);
  EXPECT_EQ(T->Text->FontFamily, T->FontFamily);
  EXPECT_EQ(T->BackgroundColours[RowNormal], 0xFF223344u) << "no background: the element's own";
  EXPECT_FALSE(TE->GetAutoHeight()) << "the text takes the control's auto flags";
  // Without 402 the fixed height is the control's height; a background goes to the text.
  AttributeList M;
  M.U32(304, 44).U32(306, 0xFF556677);
  T->ApplyAttributes(M.Head());
  EXPECT_EQ(T->FixedHeight, 44);
  EXPECT_EQ(TE->GetBackgroundColor(), 0xFF556677u);
  EXPECT_EQ(TE->GetHeight(), 44) << "a text that does not size itself fills the inner part";
}

TEST_F(TextControlTest, ALabelReportsClicksAndFollowsHoverOnlyWhenNormal) {
  CTextControl *T = Label();
  CElement *E = T->GetElement();
  T->OnClick(1, 1, 0, E);
  EXPECT_EQ(CallbackLog::Kinds(), std::vector<UINT32>{WidgetEventClick});
  for (UINT32 S : {WidgetDisabled, WidgetHidden}) {
    CallbackLog::Reports().clear();
    Owner->Events.clear();
    T->SetState(S);
    T->OnClick(1, 1, 0, E);
    T->OnPointerHover(1, 1, 0, E);
    T->OnPointerLeave(1, 1, 0, E);
    EXPECT_TRUE(CallbackLog::Reports().empty()) << S;
    EXPECT_TRUE(Owner->Events.empty()) << S;
    EXPECT_EQ(T->Hover, 0u);
  }
  T->SetState(WidgetNormal);
  EXPECT_TRUE(E->GetVisible());
  T->OnPointerHover(1, 1, 0, E);
  T->OnPointerHover(1, 1, 0, E);
  EXPECT_EQ(Owner->Events, std::vector<UINT32>{65539});
}

TEST_F(TextControlTest, ALabelTakesTheColoursOfItsStateRow) {
  CTextControl *T = Label();
  CElement *E = T->GetElement(), *TE = T->GetChildHost();
  for (UINT32 Row = 0; Row < kWidgetStateRows; Row++) {
    T->TextColours[Row] = 0xFF100000 + Row;
    T->BackgroundColours[Row] = 0xFF200000 + Row;
  }
  T->FillColour = 0x01020304;
  T->StateFill[RowHover] = 0x7F7F7F7F;
  T->OnPointerHover(1, 1, 0, E);
  EXPECT_EQ(TE->GetTextColor(), 0xFF100000u + RowHover);
  EXPECT_EQ(E->GetBackgroundColor(), 0xFF200000u + RowHover);
  EXPECT_EQ(T->FillColour, 0x01020304u) << "the frame colours stay";
  T->OnFocus();
  EXPECT_EQ(TE->GetTextColor(), 0xFF100000u + RowHoverFocused);
  T->OnPointerLeave(1, 1, 0, E);
  EXPECT_EQ(E->GetBackgroundColor(), 0xFF200000u + RowFocused);
  // A zero colour keeps what there is, except the normal background, which clears.
  T->TextColours[RowNormal] = 0;
  T->BackgroundColours[RowNormal] = 0;
  T->OnBlur();
  EXPECT_EQ(TE->GetTextColor(), 0xFF100000u + RowFocused);
  EXPECT_EQ(E->GetBackgroundColor(), 0u);
  T->SetState(WidgetDisabled);
  EXPECT_EQ(TE->GetTextColor(), 0xFF100000u + RowDisabled);
  T->SetState(WidgetHidden);
  EXPECT_FALSE(E->GetVisible());
}

TEST_F(TextControlTest, AButtonReportsFocusHoverAndSelection) {
  struct Case {
    UINT8 SelectOnFocus, ReportHover;
    std::vector<UINT32> Focus, Click, Enter, Hover, Leave, Blur;
  } Cases[] = {
      {0, 0, {26}, {9}, {9}, {}, {}, {27}},
      {0, 1, {26}, {29, 9}, {29, 9}, {28}, {29}, {29, 27}},
      {1, 0, {9}, {}, {9}, {}, {}, {27}},
  };
  for (const Case &C : Cases) {
    CTextImageControl *B = Button();
    CElement *E = B->GetElement();
    AttributeList L;
    L.Byte(392, C.SelectOnFocus).Byte(401, C.ReportHover);
    B->ApplyAttributes(L.Head());
    auto Run = [&](auto Step) {
      CallbackLog::Reports().clear();
      Step();
      return CallbackLog::Kinds();
    };
    EXPECT_EQ(Run([&] { B->OnFocus(); }), C.Focus);
    EXPECT_EQ(Run([&] { B->OnClick(1, 1, 0, E); }), C.Click);
    EXPECT_EQ(Run([&] { EXPECT_TRUE(B->HandleAction(ActionEnter)); }), C.Enter);
    EXPECT_EQ(Run([&] { B->OnPointerHover(1, 1, 0, E); }), C.Hover);
    EXPECT_EQ(Run([&] { B->OnPointerLeave(1, 1, 0, E); }), C.Leave);
    EXPECT_EQ(Run([&] { B->OnBlur(); }), C.Blur);
  }
  // The values that ride with the kinds.
  CTextImageControl *B = Button();
  AttributeList L;
  L.Byte(401, 1);
  B->ApplyAttributes(L.Head());
  CallbackLog::Reports().clear();
  B->OnFocus();
  B->OnPointerHover(1, 1, 0, B->GetElement());
  B->OnBlur();
  ASSERT_EQ(CallbackLog::Reports().size(), 4u);
  EXPECT_EQ(CallbackLog::Reports()[0].Extra, 1u);  // 26
  EXPECT_EQ(CallbackLog::Reports()[1].Extra, 0u);  // 28
  EXPECT_EQ(CallbackLog::Reports()[2].Extra, 1u);  // 29
  EXPECT_EQ(CallbackLog::Reports()[3].Extra, 0u);  // 27
}

TEST_F(TextControlTest, AButtonThatIsNotFocusableSelectsOnlyWhenToldTo) {
  CTextImageControl *B = Button();
  B->SetFocusable(FALSE);
  EXPECT_TRUE(B->HandleAction(ActionEnter));
  B->OnFocus();
  B->OnBlur();
  EXPECT_TRUE(CallbackLog::Reports().empty());
  AttributeList L;
  L.Byte(399, 1);
  B->ApplyAttributes(L.Head());
  B->HandleAction(ActionEnter);
  EXPECT_EQ(CallbackLog::Kinds(), std::vector<UINT32>{9});
  // Other actions are navigation, as for every widget.
  Owner->Events.clear();
  EXPECT_TRUE(B->HandleAction(ActionDown));
  EXPECT_EQ(Owner->Events, std::vector<UINT32>{36873});
  B->SetState(WidgetDisabled);
  CallbackLog::Reports().clear();
  B->OnClick(1, 1, 0, B->GetElement());
  EXPECT_TRUE(CallbackLog::Reports().empty());
}

TEST_F(TextControlTest, AButtonLaysOutIconAndTextByItsMode) {
  // Icon left or right of a content that sizes itself.
  for (UINT32 Mode : {TextImageIconLeft, TextImageIconRight}) {
    CTextImageControl *B = Button(Mode);
    AttributeList L;
    L.U32(304, 40).Byte(352, (UINT8)Mode).U32(350, 16).Guid(377, kImages).U16(382, kIconBase).Byte(349, 1);
    B->ApplyAttributes(L.Head());
    B->SetData(PoolText(u"Boot priority"));
    CElement *TE = B->Text->GetElement();
    INT32 TW = TE->GetWidth();
    ASSERT_GT(TW, 40);
    EXPECT_EQ(B->GetElement()->GetWidth(), 16 + TW + 9) << Mode;
    EXPECT_EQ(B->Content->GetWidth(), TW);
    if (Mode == TextImageIconLeft) {
      EXPECT_EQ(B->Icon->GetX(), 2);
      EXPECT_EQ(B->Content->GetX(), 21);
    } else {
      EXPECT_EQ(B->Content->GetX(), 2);
      EXPECT_EQ(B->Icon->GetX(), TW + 5);
    }
    EXPECT_EQ(TE->GetY(), 40 / 2 - TE->GetHeight() / 2);
    EXPECT_EQ(B->Icon->GetY(), 20 - 8);
  }
  // Icon above: the fixed width, the icon centred on top, the text below it.
  CTextImageControl *Above = Button(TextImageIconAbove);
  AttributeList A;
  A.Byte(352, TextImageIconAbove).U32(350, 16).Guid(377, kImages).U16(382, kIconBase).U32(351, 120);
  Above->ApplyAttributes(A.Head());
  Above->SetData(PoolText(u"Fan"));
  CElement *ATE = Above->Text->GetElement();
  EXPECT_EQ(Above->GetElement()->GetWidth(), 120);
  EXPECT_EQ(Above->GetElement()->GetHeight(), 16 + ATE->GetHeight());
  EXPECT_EQ(Above->Icon->GetX(), 60 - 8);
  EXPECT_EQ(Above->Content->GetY(), 16);
  EXPECT_EQ(ATE->GetX(), 60 - ATE->GetWidth() / 2);
  // Text only, in a content that sizes itself: the control is as wide as the text.
  CTextImageControl *Plain = Button();
  AttributeList P;
  P.Byte(349, 1);
  Plain->ApplyAttributes(P.Head());
  Plain->SetData(PoolText(u"Save"));
  EXPECT_EQ(Plain->GetElement()->GetWidth(), Plain->Text->GetElement()->GetWidth());
  // Without an icon a beside mode takes the text's width.
  CTextImageControl *NoIcon = Button(TextImageIconLeft);
  AttributeList N;
  N.Byte(352, TextImageIconLeft).Byte(349, 1);
  NoIcon->ApplyAttributes(N.Head());
  NoIcon->SetData(PoolText(u"Exit"));
  EXPECT_EQ(NoIcon->GetElement()->GetWidth(), NoIcon->Text->GetElement()->GetWidth());
  // An outside text in a beside mode is laid out only in a content that sizes itself.
  CTextImageControl *Fixed = Button(TextImageIconLeft);
  AttributeList F;
  F.Byte(352, TextImageIconLeft).U32(303, 77);
  Fixed->ApplyAttributes(F.Head());
  Fixed->SetText(u"12:30");
  EXPECT_EQ(Fixed->Text->Text, nullptr);
  Plain->SetText(u"12:30:45");
  EXPECT_EQ(std::u16string((const char16_t *)Plain->Text->Text), u"12:30:45");
}

TEST_F(TextControlTest, AButtonShowsTheContentAndColoursOfItsState) {
  CTextImageControl *B = Button(TextImageIconLeft);
  CElement *E = B->GetElement(), *TE = B->Text->GetElement();
  AttributeList L;
  L.Byte(352, TextImageIconLeft).Guid(367, kImages).U16(372, kNormalImage).Guid(371, kImages).U16(376, kHoverFocusedImage);
  L.Guid(378, kImages).U16(383, kIconBase + 1).Guid(379, kImages).U16(384, kIconBase + 2);
  L.U32(305, 0xFF000005).U32(314, 0xFF000001).U32(315, 0xFF000002).U32(316, 0xFF000003).U32(317, 0xFF000004);
  L.U32(336, 0xFF2080FF).U32(337, 0xFF00FF00).U32(339, 0xFF777777).U32(1024, 0xFFABCDEF);
  L.U32(396, 0xFF111111).U32(397, 0xFF222222);
  B->ApplyAttributes(L.Head());
  EXPECT_FALSE(B->HasFocusedContent);
  EXPECT_TRUE(B->HasHoverFocusedContent);
  EXPECT_FALSE(B->HasHoverContent);
  B->UpdateStateColors();
  EXPECT_TRUE(B->Content->GetDrawImage());
  EXPECT_EQ(ImageColour(B->Content), ImageArgb(kNormalImage));
  EXPECT_EQ(TE->GetTextColor(), 0xFF000005u);
  EXPECT_EQ(TE->GetBackgroundColor(), 0xFF111111u);
  // Hover without a hover content: the hover background; the icon of slot 7.
  B->OnPointerHover(1, 1, 0, E);
  EXPECT_EQ(E->GetBackgroundColor(), 0xFF00FF00u);
  EXPECT_EQ(TE->GetTextColor(), 0xFF000003u);
  EXPECT_EQ(ImageColour(B->Icon), ImageArgb(kIconBase + 2));
  // Hover and focus: the hover-focused content.
  B->OnFocus();
  EXPECT_EQ(ImageColour(B->Content), ImageArgb(kHoverFocusedImage));
  EXPECT_EQ(TE->GetTextColor(), 0xFF000004u);
  EXPECT_EQ(TE->GetBackgroundColor(), 0xFF222222u);
  // Focus without a focused content: the focused background; icon of slot 6.
  B->OnPointerLeave(1, 1, 0, E);
  EXPECT_EQ(E->GetBackgroundColor(), 0xFF2080FFu);
  EXPECT_EQ(TE->GetTextColor(), 0xFF000001u);
  EXPECT_EQ(ImageColour(B->Icon), ImageArgb(kIconBase + 1));
  // Selected but not focused: the faint focus background, the extra colour.
  B->OnBlur();
  E->SetSelected(TRUE);
  B->SyncSelectedFlag();
  EXPECT_EQ(E->GetBackgroundColor(), 0x142080FFu);
  EXPECT_EQ(TE->GetTextColor(), 0xFFABCDEFu);
  // Disabled without a disabled content: the disabled background and text.
  B->SetState(WidgetDisabled);
  EXPECT_EQ(E->GetBackgroundColor(), 0xFF777777u);
  EXPECT_EQ(TE->GetTextColor(), 0xFF000002u);
  // Normal again without any content: no image, the normal background even at 0.
  CTextImageControl *Bare = Button();
  Bare->GetElement()->SetBackgroundColor(0xFF333333);
  Bare->Content->SetDrawImage(TRUE);
  Bare->BackgroundColours[RowNormal] = 0;
  Bare->UpdateStateColors();
  EXPECT_FALSE(Bare->Content->GetDrawImage());
  EXPECT_EQ(Bare->GetElement()->GetBackgroundColor(), 0u);
}

TEST_F(TextControlTest, AButtonShowsIconsOnlyInIconModesAndRestoresItsContentAlpha) {
  CTextImageControl *B = Button();
  AttributeList L;
  L.Guid(377, kImages).U16(382, kIconBase);
  B->ApplyAttributes(L.Head());
  B->UpdateStateColors();
  EXPECT_EQ(B->Icon->GetImage(), nullptr) << "text-only mode shows no icon";
  B->LayoutMode = TextImageIconAbove;
  B->Content->SetAlpha(10);
  B->UpdateStateColors();
  EXPECT_EQ(ImageColour(B->Icon), ImageArgb(kIconBase));
  EXPECT_EQ(B->Content->GetAlpha(), 255);
  // A selected, unfocused button keeps the content's alpha.
  B->Content->SetAlpha(10);
  B->GetElement()->SetSelected(TRUE);
  B->SyncSelectedFlag();
  EXPECT_EQ(B->Content->GetAlpha(), 10);
}

TEST_F(TextControlTest, TitleAndValueContentsSetTheirFlags) {
  CTextImageControl *B = Button();
  B->SetTitleText(16, &kImages, kHoverImage);
  EXPECT_TRUE(B->HasHoverContent);
  B->SetValueText(16, &kImages, kFocusedImage);
  EXPECT_TRUE(B->HasFocusedContent);
  B->OnFocus();
  EXPECT_EQ(ImageColour(B->Content), ImageArgb(kFocusedImage));
  B->OnBlur();
  B->OnPointerHover(1, 1, 0, B->GetElement());
  EXPECT_EQ(ImageColour(B->Content), ImageArgb(kHoverImage));
}

}  // namespace
