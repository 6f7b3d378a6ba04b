#include "PopupFixture.h"
#include "textui/UiMessageBox.h"

namespace {

using namespace popuptest;

const char kBlock[] = "\u2588";

class UiMessageBoxTest : public PopupTest {
 protected:
  void TearDown() override {
    if (Box != nullptr) UiMethods(Box)->Destroy(Box, 1);
    PopupTest::TearDown();
  }
  UI_BOX_RECORD Strings(const std::u16string &Title, const std::u16string &Message) {
    UI_BOX_RECORD R = {};
    R.TitleId = AddString(Title);
    R.HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
    R.MessageId = AddString(Message);
    return R;
  }
  // A box of the record, initialised and of Type, drawn.
  void Make(UI_BOX_RECORD *R, UINT8 Type, UINT32 ColourKind = 0) {
    ASSERT_EQ(UiMessageBoxCreate(&Box), EFI_SUCCESS);
    UiBoxOf(Box)->ColourKind = ColourKind;
    CONTROL_INFO Info;
    UiBoxControlInfo(&Info, R);
    ASSERT_EQ(UiMethods(Box)->Initialize(Box, &Info), EFI_SUCCESS);
    gUiMessageBoxMethods.SetType(Box, Type);
    ASSERT_EQ(UiMethods(Box)->Draw(Box), EFI_SUCCESS);
  }
  UI_CONTROL &C() { return UiBoxOf(Box)->Window.Control; }
  // The blocks of the progress bar's row.
  int Blocks() {
    std::string R = Cells(C().Top + C().Height - 2, C().Left, C().Width);
    int N = 0;
    for (size_t At = R.find(kBlock); At != std::string::npos; At = R.find(kBlock, At + 1)) N++;
    return N;
  }
  VOID *Box = nullptr;
};

TEST_F(UiMessageBoxTest, AYesNoBoxReportsItsChoiceAndEscAlwaysReportsTheSecond) {
  UI_BOX_RECORD R = Strings(u"Question", u"Go on?");
  struct Case {
    const char *What;
    std::vector<Key> Keys;
    UINT8 Choice;
  } Cases[] = {
      {"Enter", {Char(kEnter)}, 0},
      {"Right, Enter", {Scan(kScanRight), Char(kEnter)}, 1},
      {"Right, Left, Enter", {Scan(kScanRight), Scan(kScanLeft), Char(kEnter)}, 0},
      {"Right, Right, Enter", {Scan(kScanRight), Scan(kScanRight), Char(kEnter)}, 1},
      {"Esc", {Scan(kScanEsc)}, 1},
      {"a letter, then Enter", {Char(u'q'), Char(kEnter)}, 0},
  };
  for (const Case &Cs : Cases) {
    Press(Cs.Keys);
    EXPECT_EQ(ShowMessageBoxModal(&R, UI_BOX_YES_NO), Cs.Choice) << Cs.What;
    EXPECT_EQ(host::PendingInputCount(), 0u) << Cs.What;
  }
  // The box drew its buttons, the selected one bright.
  int Buttons = FindRow("Yes");
  ASSERT_GE(Buttons, 0) << Screen();
  EXPECT_NE(Row(Buttons).find("No"), std::string::npos);
  EXPECT_NE(FindRow("Go on?"), -1);
}

TEST_F(UiMessageBoxTest, AnOkBoxEndsWithEnterOnly) {
  UI_BOX_RECORD R = Strings(u"Note", u"Done.");
  Press({Scan(kScanRight), Char(kEnter)});
  EXPECT_EQ(ShowMessageBoxModal(&R, UI_BOX_OK), 0);
  // A box without buttons takes no Enter; Esc ends it.
  Press({Char(kEnter), Scan(kScanEsc)});
  uint64_t Before = host::Now100ns();
  EXPECT_EQ(ShowMessageBoxModal(&R, UI_BOX_NONE), 1);
  EXPECT_GE(host::Now100ns() - Before, 2000000u);  // it waited for the second key
}

TEST_F(UiMessageBoxTest, TheBoxIsAsWideAsItsMessageUpTo45) {
  struct Case {
    std::u16string Message;
    UINT16 Width;
  } Cases[] = {
      {u"short", 9},  // the title, "Title", is narrower
      {std::u16string(41, u'x'), 45},
      {std::u16string(60, u'x'), 45},
  };
  for (const Case &Cs : Cases) {
    UI_BOX_RECORD R = Strings(u"Title", Cs.Message);
    Make(&R, UI_BOX_OK);
    EXPECT_EQ(C().Width, Cs.Width) << Cs.Message.size();
    EXPECT_EQ(C().Left, (100 - Cs.Width) / 2);
    UiMethods(Box)->Destroy(Box, 1);
    Box = nullptr;
  }
}

TEST_F(UiMessageBoxTest, TheColourKindGivesTheBoxItsAttribute) {
  struct Case {
    UINT32 Kind;
    UINT8 Attribute;
  } Cases[] = {{0, 0x1F}, {1, 0x71}, {2, 0x1F}, {3, 0x2F}, {4, 0x4F}, {5, 0x4F}, {6, 0x7F}, {7, 0x7F}, {8, 0x1F}};
  UI_BOX_RECORD R = Strings(u"T", u"Message");
  for (const Case &Cs : Cases) {
    Make(&R, UI_BOX_OK, Cs.Kind);
    EXPECT_EQ(Attr(C().Top + 2, C().Left + 1), Cs.Attribute) << Cs.Kind;
    UiMethods(Box)->Destroy(Box, 1);
    Box = nullptr;
  }
}

TEST_F(UiMessageBoxTest, ThreeCustomButtonsEachTakeAThirdOfTheBox) {
  UI_BOX_RECORD R = Strings(u"Pick", std::u16string(43, u'm'));
  ASSERT_EQ(UiMessageBoxCreate(&Box), EFI_SUCCESS);
  UI_MESSAGE_BOX *B = UiBoxOf(Box);
  static UINT16 Ids[3];
  Ids[0] = AddString(u"One");
  Ids[1] = AddString(u"Two");
  Ids[2] = AddString(u"Three");
  B->ButtonIds = (UINT16 *)AllocateCopyPool(sizeof Ids, Ids);
  B->ButtonCount = 3;
  CONTROL_INFO Info;
  UiBoxControlInfo(&Info, &R);
  ASSERT_EQ(UiMethods(Box)->Initialize(Box, &Info), EFI_SUCCESS);
  gUiMessageBoxMethods.SetType(Box, UI_BOX_CUSTOM);
  ASSERT_EQ(C().Width, 45);
  ASSERT_EQ(UiMethods(Box)->Draw(Box), EFI_SUCCESS);
  UINTN Row = C().Top + C().Height - 2;
  // Each label is centred in its 15 columns (the box's edges stay).
  EXPECT_EQ(Cells(Row, C().Left + 1, 14), "     One      ");
  EXPECT_EQ(Cells(Row, C().Left + 15, 15), "      Two      ");
  EXPECT_EQ(Cells(Row, C().Left + 30, 14), "     Three    ");
  EXPECT_EQ(Attr(Row, C().Left + 6), 0x0F);  // the first is selected
  // Right moves the selection up to the last button, Left back to the first.
  UI_ACTION Right = {}, Left = {};
  Right.Type = Left.Type = UI_ACTION_KEY;
  Right.Data.Key.ScanCode = kScanRight;
  Left.Data.Key.ScanCode = kScanLeft;
  for (int I = 0; I < 4; I++) UiMethods(Box)->HandleAction(Box, &Right);
  EXPECT_EQ(B->Selection, 2);
  EXPECT_EQ(Attr(Row, C().Left + 35), 0x0F);
  EXPECT_NE(Attr(Row, C().Left + 6), 0x0F);
  for (int I = 0; I < 4; I++) UiMethods(Box)->HandleAction(Box, &Left);
  EXPECT_EQ(B->Selection, 0);
}

TEST_F(UiMessageBoxTest, TheProgressBarOf45ColumnsFillsInStepsOf3Percent) {
  UI_BOX_RECORD R = Strings(u"Flashing", std::u16string(43, u'p'));
  Make(&R, UI_BOX_PROGRESS);
  ASSERT_EQ(C().Width, 45);
  struct Case {
    UINTN Value;
    int Blocks;
    const char *Percent;
  } Cases[] = {{0, 0, "0%"}, {1, 1, "1%"}, {3, 1, "3%"}, {4, 2, "4%"}, {50, 17, "50%"}, {99, 33, "99%"},
               {100, 43, "100%"}, {250, 43, "100%"}};
  for (const Case &Cs : Cases) {
    UiBoxOf(Box)->Progress = Cs.Value;
    ASSERT_EQ(UiMethods(Box)->Draw(Box), EFI_SUCCESS);
    EXPECT_EQ(Blocks(), Cs.Blocks) << Cs.Value;
    EXPECT_NE(Row(C().Top + C().Height - 3).find(Cs.Percent), std::string::npos) << Cs.Value;
  }
  EXPECT_EQ(UiBoxOf(Box)->Progress, 100u);  // a larger value is kept at 100
  // Full, the bar reaches the box's last inner column and no further.
  UINTN BarRow = C().Top + C().Height - 2;
  EXPECT_EQ(Cells(BarRow, C().Left + 43, 1), kBlock);
  EXPECT_NE(Cells(BarRow, C().Left + 44, 1), kBlock);
  EXPECT_EQ(Attr(BarRow, C().Left + 1), 0x13);
}

}  // namespace
