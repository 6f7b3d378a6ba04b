#include "PopupFixture.h"
#include "textui/TextDraw.h"
#include "textui/UiMemo.h"

namespace {

using namespace popuptest;

class UiMemoTest : public PopupTest {
 protected:
  // A memo of a SUBTITLE showing Text at (2, 3), Width x Height.
  VOID *MakeMemo(const std::u16string &Text, UINT16 Width, UINT16 Height, UINT32 FrameType = 0) {
    UINT16 Id = AddString(Text);
    Statement[0] = 0x02;
    Statement[1] = 0x07;
    Statement[2] = (UINT8)Id;
    Statement[3] = (UINT8)(Id >> 8);
    CONTROL_INFO Info = {};
    Info.HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
    Info.Flags = CONTROL_FLAG_VALID;
    Info.Opcode = (UINT64)(UINTN)Statement;
    VOID *Memo = nullptr;
    EXPECT_EQ(UiMemoCreate(&Memo), EFI_SUCCESS);
    UI_METHOD_TABLE *M = UiMethods(Memo);
    EXPECT_EQ(M->Initialize(Memo, &Info), EFI_SUCCESS);
    M->SetPosition(Memo, 2, 3);
    EXPECT_EQ(M->SetDimensions(Memo, Width, Height), EFI_SUCCESS);
    M->SetAttributes(Memo, 0x0F, 0x10);
    UiControlOf(Memo)->FrameType = FrameType;
    return Memo;
  }
  static EFI_STATUS Key(VOID *Memo, char16_t C) {
    UI_ACTION Action = {};
    Action.Type = UI_ACTION_KEY;
    Action.Data.Key.UnicodeChar = C;
    return UiMethods(Memo)->HandleAction(Memo, &Action);
  }
  UINT8 Statement[7] = {};
};

TEST_F(UiMemoTest, TheHelpFrameScrollsWithMAndKAndKeepsTheRowsBelowBlank) {
  VOID *Memo = MakeMemo(u"one\r\ntwo\r\nthree\r\nfour\r\nfive", 10, 3, UI_FRAME_HELP);
  ClearScreenBuffer(0x07);
  ASSERT_EQ(UiMemoDraw(Memo), EFI_SUCCESS);
  EXPECT_EQ(Cells(3, 2, 10), "one       ");
  EXPECT_EQ(Cells(5, 2, 10), "three     ");
  EXPECT_EQ(Attr(3, 2), 0x1F);
  struct Step {
    char16_t Key;
    UINT16 First;
    const char *Top;
  } Steps[] = {
      {u'm', 1, "two       "}, {u'm', 2, "three     "}, {u'm', 2, "three     "},  // the last line stays at the bottom
      {u'k', 1, "two       "}, {u'k', 0, "one       "}, {u'k', 0, "one       "},  // "k" at the top stays at line 0
  };
  for (const Step &S : Steps) {
    EXPECT_EQ(Key(Memo, S.Key), EFI_UNSUPPORTED);  // the frame still gets the key
    EXPECT_EQ(((UI_MEMO *)Memo)->FirstLine, S.First) << (char)S.Key;
    EXPECT_EQ(Cells(3, 2, 10), S.Top) << (char)S.Key;
  }
  // Back at the top, the walk stopped at the third row.
  EXPECT_EQ(((UI_MEMO *)Memo)->LinesDrawn, 3);
  UiMethods(Memo)->Destroy(Memo, 1);

  // Shorter than its rectangle, the rows below the last line keep the blank.
  Memo = MakeMemo(u"only", 10, 3, UI_FRAME_HELP);
  ClearScreenBuffer(0x07);
  ASSERT_EQ(UiMemoDraw(Memo), EFI_SUCCESS);
  EXPECT_EQ(Cells(4, 2, 11), "           ");
  EXPECT_EQ(Attr(4, 2), 0x1F);
  EXPECT_EQ(Attr(4, 12), 0x1F);  // the column right of the help memo too
  EXPECT_EQ(Key(Memo, u'm'), EFI_UNSUPPORTED);
  EXPECT_EQ(((UI_MEMO *)Memo)->FirstLine, 0);
  UiMethods(Memo)->Destroy(Memo, 1);
}

TEST_F(UiMemoTest, OutsideTheHelpFrameALongTextIsCutAtTheRectangle) {
  VOID *Memo = MakeMemo(u"one\r\ntwo\r\nthree\r\nfour", 10, 2);
  ClearScreenBuffer(0x07);
  ASSERT_EQ(UiMemoDraw(Memo), EFI_SUCCESS);
  EXPECT_EQ(Cells(3, 2, 3), "one");
  EXPECT_EQ(Cells(4, 2, 3), "two");
  EXPECT_EQ(Cells(5, 2, 5), "     ");
  EXPECT_EQ(Attr(5, 2), 0x07);
  EXPECT_EQ(Key(Memo, u'm'), EFI_UNSUPPORTED);
  EXPECT_EQ(((UI_MEMO *)Memo)->FirstLine, 0);
  UiMethods(Memo)->Destroy(Memo, 1);
}

TEST_F(UiMemoTest, JustificationAndHeight) {
  VOID *Memo = MakeMemo(u"abc def ghi", 7, 3);
  UINT16 Height = 0;
  ASSERT_EQ(UiMemoGetControlHeight(Memo, nullptr, &Height), EFI_SUCCESS);
  EXPECT_EQ(Height, 2);  // "abc" and "def ghi"
  EXPECT_EQ(gUiMemoMethods.SetJustify(Memo, ALIGN_RIGHT), EFI_SUCCESS);
  EXPECT_EQ(gUiMemoMethods.SetJustify(Memo, 3), EFI_INVALID_PARAMETER);
  EXPECT_EQ(((UI_MEMO *)Memo)->Justify, ALIGN_RIGHT);
  ClearScreenBuffer(0x07);
  ASSERT_EQ(UiMemoDraw(Memo), EFI_SUCCESS);
  EXPECT_EQ(Cells(3, 2, 7), "    abc");
  EXPECT_EQ(Cells(4, 2, 7), "def ghi");
  gUiMemoMethods.SetJustify(Memo, ALIGN_CENTRE);
  ASSERT_EQ(UiMemoDraw(Memo), EFI_SUCCESS);
  EXPECT_EQ(Cells(3, 2, 7), "  abc  ");
  UiMethods(Memo)->Destroy(Memo, 1);
  // No text: nothing to draw or measure.
  Memo = MakeMemo(u"", 7, 3);
  EXPECT_EQ(UiMemoDraw(Memo), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(UiMemoGetControlHeight(Memo, nullptr, &Height), EFI_OUT_OF_RESOURCES);
  UiMethods(Memo)->Destroy(Memo, 1);
}

}  // namespace
