// Reports of GUI items: the date and time popup's fields and the fixed
// address's octets are kept in range, lists and handlers get their events,
// keys reach the function-key table only outside modal popups (F12 always).
#include <gtest/gtest.h>

#include <vector>

#include "../engine/EngineFixture.h"
#include "StandAlone.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "toolkit/GuiManager.h"
#include "toolkit/ToolkitRuntime.h"

namespace {

class NodeEventsTest : public EngineTest {
 protected:
  NodeEventsTest() {
    UseStandAloneSlots();
    ToolkitInitialize(host::FirmwareImageHandle(), M.SystemTable());
    Self() = this;
  }
  ~NodeEventsTest() override {
    ResetNavigationState();
    ToolkitShutdown();
    UseStandAloneSlots();
    Self() = nullptr;
  }

 public:
  static NodeEventsTest *&Self() {
    static NodeEventsTest *Current = nullptr;
    return Current;
  }
  std::vector<std::pair<UINT32, VOID *>> Handled;
  std::vector<UINT16> Keys;

 protected:
  static UINTN Send(GuiItem *Item, UINT32 Kind, VOID *Parameter) {
    WIDGET_EVENT Event{Kind, {}};
    return OnNodeEvent((UINT64)(UINTN)Item, &Event, Parameter);
  }
  static GuiItem Gui(UINT32 SubKind, VOID *Data = nullptr) {
    GuiItem I{};
    I.Kind = GUI_ITEM_GUI;
    I.SubKind = SubKind;
    I.Data = Data;
    return I;
  }
};

// Year, month, day, hour, minute, second: the value typed and what stays.
TEST_F(NodeEventsTest, DateAndTimeFieldsStayWithinTheCalendar) {
  struct Case {
    const char *What;
    EFI_TIME Start;
    UINT32 SubKind, Value;
    UINT16 Year;
    UINT8 Month, Day, Hour, Minute, Second;
  } Cases[] = {
      {"a year past the last", {2024, 5, 10}, 0x10020, 2150, 2097, 5, 10},
      {"a year before the first", {2024, 5, 10}, 0x10020, 1990, 1998, 5, 10},
      {"month 0", {2024, 5, 10}, 0x10021, 0, 2024, 1, 10},
      {"a month past December", {2024, 5, 10}, 0x10021, 13, 2024, 12, 10},
      {"April has 30 days", {2024, 4, 1}, 0x10022, 31, 2024, 4, 30},
      {"a new month shortens the day", {2023, 1, 31}, 0x10021, 2, 2023, 2, 28},
      {"February 2023", {2023, 2, 1}, 0x10022, 29, 2023, 2, 28},
      {"February 2024", {2024, 2, 1}, 0x10022, 29, 2024, 2, 29},
      {"February 1900", {1900, 2, 1}, 0x10022, 29, 1900, 2, 28},
      {"February 2000", {2000, 2, 1}, 0x10022, 29, 2000, 2, 29},
      {"day 0", {2024, 6, 5}, 0x10022, 0, 2024, 6, 1},
      {"hour 24", {2024, 6, 5, 7}, 0x10023, 24, 2024, 6, 5, 0},
      {"minute 60", {2024, 6, 5, 7, 8}, 0x10024, 60, 2024, 6, 5, 7, 0},
      {"second 59", {2024, 6, 5, 7, 8, 9}, 0x10025, 59, 2024, 6, 5, 7, 8, 59},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    gNavigation.Buffers.WorkingTime = C.Start;
    GuiItem Item = Gui(C.SubKind);
    UINT32 Value = C.Value;
    Send(&Item, NODE_EVENT_COMMIT, &Value);
    const EFI_TIME &T = gNavigation.Buffers.WorkingTime;
    EXPECT_EQ(T.Year, C.Year);
    EXPECT_EQ(T.Month, C.Month);
    EXPECT_EQ(T.Day, C.Day);
    EXPECT_EQ(T.Hour, C.Hour);
    EXPECT_EQ(T.Minute, C.Minute);
    EXPECT_EQ(T.Second, C.Second);
  }
}

TEST_F(NodeEventsTest, TheDayFieldsRangeFollowsTheWorkingMonth) {
  struct Case {
    UINT16 Year;
    UINT8 Month;
    UINT16 Last;
  } Cases[] = {{2024, 2, 29}, {2023, 2, 28}, {2024, 4, 30}, {2024, 12, 31}};
  for (const Case &C : Cases) {
    gNavigation.Buffers.WorkingTime = {C.Year, C.Month, 1};
    GuiNode Node{};
    GuiItem Item = Gui(0x10022);
    Node.Item = &Item;
    Node.EditFormat = EDIT_NUMBER_FIELD;
    VOID *Record = nullptr;
    GetNodeValue(&Node, &Record);
    ASSERT_NE(Record, nullptr);
    Numeric16Record R;
    memcpy(&R, Record, sizeof R);
    FreePool(Record);
    EXPECT_EQ(R.Minimum, 1);
    EXPECT_EQ(R.Maximum, C.Last) << C.Year << "-" << (int)C.Month;
    EXPECT_EQ(R.Step, 1);
  }
}

TEST_F(NodeEventsTest, AddressOctetsStayWithinTheirGroupsRange) {
  struct Case {
    UINT32 SubKind, Value;
    UINT16 Stored;
  } Cases[] = {
      {0x1003B, 250, 223},  // the first octet of the address
      {0x1003F, 250, 250},  // the first octet of group 2 (the mask)
      {0x10043, 224, 223},  // the gateway's first
      {0x10047, 300, 223},  // the DNS server's first
      {0x1003C, 300, 255},
      {0x1004A, 17, 17},
  };
  for (const Case &C : Cases) {
    GuiItem Item = Gui(C.SubKind);
    UINT32 Value = C.Value;
    Send(&Item, NODE_EVENT_COMMIT, &Value);
    EXPECT_EQ(gNavigation.Buffers.Octets[C.SubKind - 0x1003B], C.Stored) << std::hex << C.SubKind;
  }
}

UINTN EFIAPI RecordHandler(GuiItem *Item, VOID *Argument) {
  NodeEventsTest::Self()->Handled.push_back({Item->SubKind, Argument});
  return 0;
}

TEST_F(NodeEventsTest, GuiItemsReachTheHandlerInTheirSlot) {
  // The slots of a page's record: a word, then handlers.
  VOID *Record[4] = {nullptr, (VOID *)RecordHandler, (VOID *)RecordHandler, (VOID *)RecordHandler};
  UINT32 Hover = 0;
  GuiItem Button = Gui(0x10028, Record);
  Send(&Button, NODE_EVENT_POINTER_ENTERED, &Hover);
  GuiItem Focus = Gui(0x10027, Record);
  Send(&Focus, NODE_EVENT_FOCUS_GAINED, nullptr);
  GuiItem Tab = Gui(0x10004, Record);
  Send(&Tab, NODE_EVENT_COMMIT, nullptr);
  // Hover on an item of another kind does nothing.
  GuiItem Plain = Gui(0x10030, Record);
  Send(&Plain, NODE_EVENT_POINTER_ENTERED, &Hover);
  ASSERT_EQ(Handled.size(), 3u);
  EXPECT_EQ(Handled[0], (std::pair<UINT32, VOID *>(0x10028, &Hover)));
  EXPECT_EQ(Handled[1].first, 0x10027u);
  EXPECT_EQ(Handled[2], (std::pair<UINT32, VOID *>(0x10004, nullptr)));
  // No item, or the all-ones command id, is no report.
  WIDGET_EVENT Event{NODE_EVENT_COMMIT, {}};
  EXPECT_EQ(OnNodeEvent(0, &Event, nullptr), 0u);
  EXPECT_EQ(OnNodeEvent(~0ULL, &Event, nullptr), 0u);
  EXPECT_EQ(Handled.size(), 3u);
}

TEST_F(NodeEventsTest, AnOptionChoiceIsStoredAndReported) {
  UINT16 Ids[] = {5, 6, 7};
  GuiOptionData Data{};
  Data.StringIds = Ids;
  Data.Count = 3;
  Data.ChangeHandler = RecordHandler;
  GuiItem Item = Gui(0x41002, &Data);
  UINT32 Chosen = 2;
  Send(&Item, NODE_EVENT_COMMIT, &Chosen);
  EXPECT_EQ(Data.Selected, 2);
  ASSERT_EQ(Handled.size(), 1u);
  // Its text is the selected index, eight bytes.
  VOID *Text = nullptr;
  UINT32 Length = 0;
  GetNodeText(&Item, &Text, &Length);
  ASSERT_EQ(Length, 8u);
  EXPECT_EQ(*(UINT32 *)Text, 2u);
  FreePool(Text);
}

VOID EFIAPI RecordKey(const EFI_KEY_DATA *Key) { NodeEventsTest::Self()->Keys.push_back(Key->Key.ScanCode); }

TEST_F(NodeEventsTest, KeysGoToTheFunctionKeysOutsideModalPopupsAndF12Always) {
  gFrontEndLinks.DispatchGuiFunctionKey = RecordKey;
  CGuiManager *Manager = GetGuiManager();
  ASSERT_NE(Manager, nullptr);
  GuiItem Item = Gui(0x10030);
  Manager->LastKey.ScanCode = SCAN_F10;
  Send(&Item, 6, nullptr);
  gNavigation.ModalPopupActive = TRUE;
  Send(&Item, 6, nullptr);
  Manager->LastKey.ScanCode = SCAN_F12;
  Send(&Item, 6, nullptr);
  EXPECT_EQ(Keys, (std::vector<UINT16>{SCAN_F10, SCAN_F12}));
}

TEST_F(NodeEventsTest, TheTimerTurnsTheRefreshOffWhileAnEditorIsOpen) {
  GuiItem Item = Gui(0x10030);
  UINT32 Opened = TIMER_EDIT_OPENED, Closed = TIMER_EDIT_CLOSED;
  EXPECT_TRUE(gNavigation.RefreshEnabled);
  Send(&Item, NODE_EVENT_TIMER, &Opened);
  EXPECT_FALSE(gNavigation.RefreshEnabled);
  Send(&Item, NODE_EVENT_TIMER, nullptr);
  EXPECT_FALSE(gNavigation.RefreshEnabled);
  Send(&Item, NODE_EVENT_TIMER, &Closed);
  EXPECT_TRUE(gNavigation.RefreshEnabled);
}

TEST_F(NodeEventsTest, TheFocusedRowBecomesTheCurrentItem) {
  GuiItem Row = Gui(0x10012);
  GuiItem Reporter = Gui(0x10030);
  Send(&Reporter, NODE_EVENT_ROW_FOCUSED, &Row);
  EXPECT_EQ(gNavigation.CurrentItem, &Row);
}

}  // namespace
