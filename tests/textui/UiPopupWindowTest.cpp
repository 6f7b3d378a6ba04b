/*
 * Checks where the popup window places itself on the 100 x 31 screen and which cells it draws.
 * SetUp makes one initialized window with fixed colours and a border on a cleared screen. Each
 * test then sets texts and dimensions before Draw, and compares cells at absolute positions.
 */
#include "PopupFixture.h"
#include "textui/UiPopupWindow.h"

namespace {

using namespace popuptest;

class UiPopupWindowTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    ASSERT_EQ(UiPopupWindowCreate(&Window), EFI_SUCCESS);
    CONTROL_INFO Info = {};
    Info.HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
    Info.Flags = CONTROL_FLAG_VALID;
    Info.Opcode = (UINT64)(UINTN)Statement;
    ASSERT_EQ(UiMethods(Window)->Initialize(Window, &Info), EFI_SUCCESS);
    W()->Control.Foreground = 0x0F;
    W()->Control.Background = 0x10;
    W()->Border = 1;
    ClearScreenBuffer(0x07);
  }
  void TearDown() override {
    UiMethods(Window)->Destroy(Window, 1);
    PopupTest::TearDown();
  }
  UI_POPUP_WINDOW *W() { return UiPopupOf(Window); }
  void Set(CHAR16 **Field, const char16_t *Text) {
    // The field holds a pool copy, so the old one is freed before it is replaced. The size is in
    // bytes with the terminator: "Title" takes (5 + 1) * 2 = 12.
    FreePoolAndClear(Field);
    *Field = (CHAR16 *)AllocateCopyPool((std::u16string(Text).size() + 1) * 2, Text);
  }
  VOID *Window = nullptr;
  // Both string ids are zero, so the tests supply the title and text through Set.
  UINT8 Statement[7] = {0x02, 0x07, 0, 0, 0, 0, 0};
};

TEST_F(UiPopupWindowTest, APlainBoxIsCentredWithItsTitleOnTheTopEdge) {
  Set(&W()->Title, u"Title");
  UiMethods(Window)->SetDimensions(Window, 20, 5);
  ASSERT_EQ(UiMethods(Window)->Draw(Window), EFI_SUCCESS);
  UI_CONTROL &C = W()->Control;
  // (100 - 20) / 2 = 40, and (31 - 5) / 2 rounds down to 13.
  EXPECT_EQ(C.Left, 40);
  EXPECT_EQ(C.Top, 13);
  // The title and its two spaces leave 11 of the 18 inner cells; the odd one goes to the right.
  EXPECT_EQ(Cells(13, 40, 20), "\u250C\u2500\u2500\u2500\u2500\u2500 Title \u2500\u2500\u2500\u2500\u2500\u2500\u2510");
  EXPECT_EQ(Cells(17, 40, 1), "\u2514");
  EXPECT_EQ(Attr(14, 41), 0x1F);
  EXPECT_EQ(Attr(18, 42), 0x00);  // the shadow
  // A title wider than the box is cut to it, with "...", and the corners stay.
  Set(&W()->Title, u"A title far wider than the box");
  ASSERT_EQ(UiMethods(Window)->Draw(Window), EFI_SUCCESS);
  EXPECT_EQ(Cells(13, 40, 20), "\u250C A title far w... \u2510");
}

TEST_F(UiPopupWindowTest, TheFramedLayoutHasATitleAreaAboveAndTheTextBelowCutWithDots) {
  W()->Framed = UI_POPUP_FRAMED;
  Set(&W()->Title, u"Menu");
  Set(&W()->Text, u"Short help\r\nA help line much longer than the box");
  UiMethods(Window)->SetDimensions(Window, 20, 4);
  ASSERT_EQ(UiMethods(Window)->Draw(Window), EFI_SUCCESS);
  UI_CONTROL &C = W()->Control;
  // The title area does not count in the centring: (31 - 4) / 2 gives 13, and the frame begins two
  // rows higher.
  EXPECT_EQ(C.Top, 13);
  EXPECT_NE(Row(12).find(" Menu "), std::string::npos) << Screen();  // the title area, above the box
  EXPECT_EQ(Cells(11, 40, 1), "\u250C");
  EXPECT_EQ(Cells(C.Top + C.Height, 41, 10), "Short help");
  EXPECT_EQ(Cells(C.Top + C.Height + 1, 41, 18), "A help line muc...");
  EXPECT_EQ(Cells(C.Top + C.Height + 1, 59, 1), "\u2502");  // inside the frame
  EXPECT_EQ(Cells(C.Top + C.Height + 2, 40, 1), "\u2514");
}

TEST_F(UiPopupWindowTest, ABoxTallerThanTheScreenStartsAtItsTop) {
  UiMethods(Window)->SetDimensions(Window, 120, 40);
  ASSERT_EQ(UiMethods(Window)->Draw(Window), EFI_SUCCESS);
  // The width is limited to 90, which leaves (100 - 90) / 2 = 5 on the left. Centring 40 rows on
  // 31 would give a negative top, so it is held at 0.
  EXPECT_EQ(W()->Control.Width, 90);
  EXPECT_EQ(W()->Control.Left, 5);
  EXPECT_EQ(W()->Control.Top, 0);
}

}  // namespace
