// The text screens' key map, pointer map and colours.
#include <gtest/gtest.h>

#include "boot/BoardHooks.h"
#include "textui/UiObject.h"

namespace {

UINT32 Map(UINT16 Scan, CHAR16 Char, UINT32 Shift = 0x80000000U) {
  UI_KEY_RECORD Key = {};
  Key.ScanCode = Scan;
  Key.UnicodeChar = Char;
  Key.ShiftState = Shift;
  return MapKeyToAction(&Key);
}

TEST(KeyActionMap, KeysGiveTheirActionCodes) {
  struct Case {
    const char *What;
    UINT16 Scan;
    CHAR16 Char;
    UINT32 Shift;
    UINT32 Action;
  } Cases[] = {
      {"Enter", 0, u'\r', 0x80000000U, UI_CODE_ENTER},
      {"Tab", 0, u'\t', 0x80000000U, UI_CODE_TAB},
      {"left Shift+Tab", 0, u'\t', 0x80000001U, UI_CODE_SHIFT_TAB},
      {"right Shift+Tab", 0, u'\t', 0x80000002U, UI_CODE_SHIFT_TAB},
      {"both Shifts+Tab", 0, u'\t', 0x80000003U, UI_CODE_SHIFT_TAB},
      {"Ctrl+Tab: no row, and Tab is no letter", 0, u'\t', 0x80000004U, UI_CODE_NONE},
      {"Backspace", 0, 0x08, 0x80000000U, UI_CODE_BACKSPACE},
      {"-", 0, u'-', 0x80000000U, UI_CODE_MINUS},
      {"+", 0, u'+', 0x80000000U, UI_CODE_PLUS},
      {"Space", 0, u' ', 0x80000000U, UI_CODE_SPACE},
      {"Left", 4, 0, 0x80000000U, UI_CODE_LEFT},
      {"Right", 3, 0, 0x80000000U, UI_CODE_RIGHT},
      {"Up", 1, 0, 0x80000000U, UI_CODE_UP},
      {"Down", 2, 0, 0x80000000U, UI_CODE_DOWN},
      {"Esc", 0x17, 0, 0x80000000U, UI_CODE_ESC},
      {"Page Up", 9, 0, 0x80000000U, UI_CODE_PAGE_UP},
      {"Page Down", 0x0A, 0, 0x80000000U, UI_CODE_PAGE_DOWN},
      {"Home", 5, 0, 0x80000000U, UI_CODE_HOME},
      {"End", 6, 0, 0x80000000U, UI_CODE_END},
      {"k: the row wins over the letter rule", 0, u'k', 0x80000000U, UI_CODE_SCROLL_UP},
      {"m", 0, u'm', 0x80000000U, UI_CODE_SCROLL_DOWN},
      {"Q", 0, u'Q', 0x80000000U, UI_CODE_LETTER},
      {"a", 0, u'a', 0x80000000U, UI_CODE_LETTER},
      {"7", 0, u'7', 0x80000000U, UI_CODE_DIGIT},
      {"Shift+7 is still a digit", 0, u'7', 0x80000001U, UI_CODE_DIGIT},
      {".", 0, u'.', 0x80000000U, UI_CODE_NONE},
      {"F1", 0x0B, 0, 0x80000000U, UI_CODE_NONE},
      {"Shift+Left", 4, 0, 0x80000001U, UI_CODE_NONE},
  };
  for (const Case &C : Cases) EXPECT_EQ(Map(C.Scan, C.Char, C.Shift), C.Action) << C.What;
  EXPECT_EQ(MapKeyToAction(nullptr), (UINT32)UI_CODE_NONE);
}

TEST(KeyActionMap, PointerEventsGiveTheirActionCodes) {
  const struct {
    UINT32 Event;
    UINT32 Action;
  } Cases[] = {{1, UI_CODE_ESC}, {2, UI_CODE_CLICK_AWAY}, {4, UI_CODE_ENTER}, {6, UI_CODE_DRAG}, {9, 22},
               {0, UI_CODE_NONE}, {3, UI_CODE_NONE}, {5, UI_CODE_NONE}};
  for (const auto &C : Cases) {
    UI_POINTER_RECORD Record = {};
    Record.EventCode = C.Event;
    EXPECT_EQ(MapClickToAction(&Record), C.Action) << C.Event;
  }
  EXPECT_EQ(MapClickToAction(nullptr), (UINT32)UI_CODE_NONE);
}

TEST(KeyActionMap, TheColoursGoToEveryOutGiven) {
  UINT8 C[15];
  for (UINT8 &B : C) B = 0xEE;
  EXPECT_EQ(GetTextUiColors(&C[0], &C[1], &C[2], &C[3], &C[4], &C[5], &C[6], &C[7], &C[8], &C[9], &C[10], &C[11],
                            &C[12], nullptr, &C[14]),
            EFI_SUCCESS);
  const UINT8 Expected[15] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01, 0x70, 0x0F, 0x01, 0x10, 0x0F, 0xEE, 0x10};
  for (int I = 0; I < 15; I++) EXPECT_EQ(C[I], Expected[I]) << "position " << I + 1;
}

}  // namespace
