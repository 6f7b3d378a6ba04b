// The GUI popups' checks of what a caller hands them, and the progress
// popup's percentage text; the popups themselves run in the simulator's
// scenario (tests/sim/GuiPopupsScenarioTest.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/NodeEvents.h"
#include "frontend/pages/GuiPopups.h"

namespace {

TEST(GuiPopups, TheListPopupRefusesMissingArgumentsAndListsItCannotCount) {
  std::vector<POST_MENU_ITEM> Items(2);
  Items[0].StringId = 5;
  Items[1].StringId = 6;
  UINT16 Selected = 0xEEEE;
  EXPECT_EQ(ShowListPopup(NULL, 1, 2, NULL, 2, &Selected), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ShowListPopup(NULL, 1, 2, Items.data(), 2, NULL), EFI_INVALID_PARAMETER);
  // More entries than the request counts in 16 bits: refused, none touched.
  std::vector<POST_MENU_ITEM> Many(0x10000);
  Many[0].StringId = POST_MENU_HOT_KEY_ENTRY;
  EXPECT_EQ(ShowListPopup(NULL, 1, 2, Many.data(), Many.size(), &Selected), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Many[0].Type, POST_MENU_ITEM_NORMAL);
  EXPECT_EQ(Selected, 0xEEEE);
  ReleaseGuiPopups();
}

TEST(GuiPopups, ListOptionsNeedTheirOutArgumentsAndARunningPopup) {
  UINT64 Handle = 1;
  const UINT16 *Ids = (const UINT16 *)&Handle;
  UINTN Count = 7;
  EXPECT_EQ(ListPopupOptions(NULL, &Ids, &Count), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ListPopupOptions(&Handle, &Ids, &Count), EFI_NOT_FOUND);
  EXPECT_EQ(Ids, nullptr);
  EXPECT_EQ(Count, 0u);
}

TEST(GuiPopups, TheEditBoxLeavesABufferWithoutRoomUntouched) {
  for (UINTN Size : {0, 1, 2, 3}) {
    SCOPED_TRACE(Size);
    CHAR16 Text[2] = {u'q', u'r'};
    RunEditBoxPopup(NULL, 0, 0, Text, Size);
    EXPECT_EQ(Text[0], u'q');
    EXPECT_EQ(Text[1], u'r');
    EXPECT_EQ(gNavigation.Buffers.EditBoxTarget, nullptr);
  }
  RunEditBoxPopup(NULL, 0, 0, NULL, 16);
  EXPECT_EQ(gNavigation.Buffers.EditBoxTarget, nullptr);
}

TEST(GuiPopups, TheProgressTextShowsAtMost99AndThenItsDots) {
  struct Case {
    UINT32 Percentage;
    UINT8 Dots;
    const char16_t *Text;
  } Cases[] = {{0, 0, u"Progress: 0%"},     {7, 2, u"Progress: 7%"},      {98, 0, u"Progress: 98%"},
               {99, 3, u"Progress: 99%"},   {100, 0, u"Progress: 99%"},   {100, 1, u"Progress: 99%."},
               {100, 3, u"Progress: 99%..."}, {4000000000U, 2, u"Progress: 99%.."}, {100, 9, u"Progress: 99%..."}};
  for (const Case &C : Cases) {
    CHAR16 Text[PROGRESS_TEXT_CHARS + 1];
    FormatProgressText(C.Percentage, C.Dots, Text);
    EXPECT_EQ(std::u16string((const char16_t *)Text), std::u16string(C.Text)) << C.Percentage << " " << (int)C.Dots;
  }
}

}  // namespace
