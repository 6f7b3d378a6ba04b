// The POST menu: items, hot keys, item callbacks and the index it reports.
#include "PopupFixture.h"
#include "textui/UiOptionListPopup.h"

namespace {

using namespace popuptest;

class PostMenuTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    A = AddString(u"Alpha");
    B = AddString(u"Beta");
    G = AddString(u"Gamma");
  }
  // The rest of the item is zeroed, so Callback and Context are null unless a test sets them. A
  // hot key is given either as a scan code or as a character, with the other left 0.
  static POST_MENU_ITEM Item(UINT16 Id, UINT8 Type = POST_MENU_ITEM_NORMAL, UINT16 Scan = 0, CHAR16 Char = 0) {
    POST_MENU_ITEM I = {};
    I.StringId = Id;
    I.Type = Type;
    I.HotKey.ScanCode = Scan;
    I.HotKey.UnicodeChar = Char;
    return I;
  }
  // Selected goes in as the starting position and comes back as the result. The menu works on the
  // vector's own storage, so whatever it writes into the items is visible to the test afterwards.
  EFI_STATUS Run(std::vector<POST_MENU_ITEM> &Items, UINT16 *Selected, UINT16 Title = 0) {
    return ShowPostMenu(nullptr, Title, 0, Items.data(), Items.size(), Selected);
  }
  UINT16 A = 0, B = 0, G = 0;
};

TEST_F(PostMenuTest, ADisabledEntryIsPassedOverAndAnExitHotKeyEndsTheMenu) {
  std::vector<POST_MENU_ITEM> Items = {Item(A), Item(B, POST_MENU_ITEM_DISABLED),
                                       Item(G, POST_MENU_ITEM_EXIT_KEY, kScanF5)};
  UINT16 Selected = 0;
  std::string Seen;
  // Scheduled before Run because ShowPostMenu returns only once a key has ended the menu. The
  // delay is in units of 100 ns, so 1500000 is 0.15 s. If the snapshot were not taken, Seen would
  // stay empty and the search for Alpha would fail.
  host::ScheduleHostCallback(host::Now100ns() + 1500000, [&] { Seen = Screen(); });
  // Down skips the disabled entry and wraps back to the first.
  Press({Scan(kScanDown), Scan(kScanF5)});
  EXPECT_EQ(Run(Items, &Selected), EFI_ABORTED);
  // Even an aborted menu reports the entry that was highlighted. Down leaves Alpha, passes Beta,
  // finds no further row and lands on Alpha again, index 0.
  EXPECT_EQ(Selected, 0);
  EXPECT_NE(Seen.find("Alpha"), std::string::npos) << Seen;
  EXPECT_NE(Seen.find("Beta"), std::string::npos) << Seen;
  EXPECT_EQ(Seen.find("Gamma"), std::string::npos) << Seen;  // hot-key items are not shown
  EXPECT_EQ(gPostBoxes.MenuDepth, 0);
}

TEST_F(PostMenuTest, ChoosingAnItemWithoutACallbackEndsWithItsIndexInTheCallersArray) {
  // The string-id-1 item becomes a hot-key item: the list shows Alpha, Beta, Gamma.
  UINT16 Exit = AddString(u"Exit");
  // Hot-key items take up array slots but no rows, so the rows 0, 1 and 2 stand for the array
  // indexes 1, 3 and 4.
  std::vector<POST_MENU_ITEM> Items = {Item(POST_MENU_HOT_KEY_ENTRY, POST_MENU_ITEM_NORMAL, kScanF1), Item(A),
                                       Item(Exit, POST_MENU_ITEM_EXIT_KEY, kScanEsc), Item(B), Item(G)};
  struct Case {
    const char *What;
    std::vector<Key> Keys;
    // Start counts rows of the shown list, while Selected below is an index into the array.
    // Starting on row 1 therefore means Beta, which is reported as 3.
    UINT16 Start;
    EFI_STATUS Status;
    UINT16 Selected;
  } Cases[] = {
      {"Enter", {Char(kEnter)}, 0, EFI_SUCCESS, 1},
      {"Down, Enter", {Scan(kScanDown), Char(kEnter)}, 0, EFI_SUCCESS, 3},
      {"Up wraps to the last, Enter", {Scan(kScanUp), Char(kEnter)}, 0, EFI_SUCCESS, 4},
      {"starting on the second", {Char(kEnter)}, 1, EFI_SUCCESS, 3},
      {"a start past the list begins at the first", {Char(kEnter)}, 40, EFI_SUCCESS, 1},
      {"Esc, an exit hot key too", {Scan(kScanEsc)}, 0, EFI_ABORTED, 1},
  };
  // The cases share one Items array. The first run has already turned Items[0] into a hot-key
  // item, so the later runs also show that a converted array gives the same results.
  for (const Case &C : Cases) {
    UINT16 Selected = C.Start;
    Press(C.Keys);
    EXPECT_EQ(Run(Items, &Selected), C.Status) << C.What;
    EXPECT_EQ(Selected, C.Selected) << C.What;
    // The conversion is written into the caller's array, not into a private copy.
    EXPECT_EQ(Items[0].Type, POST_MENU_ITEM_HOT_KEY) << C.What;
  }
}

TEST_F(PostMenuTest, AnItemsHotKeyChoosesIt) {
  std::vector<POST_MENU_ITEM> Items = {Item(A, POST_MENU_ITEM_NORMAL, 0, u'a'), Item(B, POST_MENU_ITEM_NORMAL, 0, u'b'),
                                       Item(G, POST_MENU_ITEM_NORMAL, 0, u'g')};
  UINT16 Selected = 0;
  // The hot key alone ends the menu; no Enter follows it.
  Press({Char(u'g')});
  EXPECT_EQ(Run(Items, &Selected), EFI_SUCCESS);
  EXPECT_EQ(Selected, 2);
  Press({Char(u'x'), Char(u'b')});  // a key no item has changes nothing
  // Selected still holds 2 from the run before, so this menu starts on Gamma and the 1 expected
  // below can only come from the key b.
  EXPECT_EQ(Run(Items, &Selected), EFI_SUCCESS);
  EXPECT_EQ(Selected, 1);
}

// An item callback that disables the item after it, the first time.
struct Callbacks {
  // A callback is a plain function pointer and cannot capture, so it reaches the test's items
  // through this static. The pointer refers to a vector local to the test and is valid only while
  // that test runs.
  static std::vector<POST_MENU_ITEM> *&Items() {
    static std::vector<POST_MENU_ITEM> *I = nullptr;
    return I;
  }
  static std::vector<int> &Log() {
    static std::vector<int> L;
    return L;
  }
  static VOID EFIAPI DisableNext(VOID *Context, VOID *Popup, UINT16 *Chosen, UINTN Value) {
    (VOID) Popup;
    (VOID) Value;
    // One number records both arguments: Context 7 and chosen index 0 give 7 * 100 + 0 = 700.
    Log().push_back((int)(UINTN)Context * 100 + *Chosen);
    (*Items())[1].Type = POST_MENU_ITEM_DISABLED;
  }
};

TEST_F(PostMenuTest, AnItemCallbackThatChangesTheItemsRebuildsTheList) {
  std::vector<POST_MENU_ITEM> Items = {Item(A), Item(B), Item(G)};
  Items[0].Callback = Callbacks::DisableNext;
  // Context is just a number in pointer form; the callback converts it back and does not
  // dereference it.
  Items[0].Context = (VOID *)7;
  Callbacks::Items() = &Items;
  // The log is static and outlives a test, so it is emptied before the run.
  Callbacks::Log().clear();
  UINT16 Selected = 0;
  // Enter runs Alpha's callback, which keeps the menu open and disables
  // Beta; Down then goes from Alpha straight to Gamma.
  Press({Char(kEnter), Scan(kScanDown), Char(kEnter)});
  EXPECT_EQ(Run(Items, &Selected), EFI_SUCCESS);
  // A single entry shows that the callback ran once, for the first Enter. The second Enter falls
  // on Gamma, which has no callback, and so ends the menu.
  EXPECT_EQ(Callbacks::Log(), std::vector<int>{700});
  EXPECT_EQ(Selected, 2);
  EXPECT_EQ(gPostBoxes.MenuItems, nullptr);  // the caller's array is forgotten
}

TEST_F(PostMenuTest, TheMenuChecksItsArgumentsAndPutsTheScreenBack) {
  // Neither a disabled entry nor a separator can be highlighted, so this list is valid as an
  // argument but has no row to start on.
  std::vector<POST_MENU_ITEM> Disabled = {Item(A, POST_MENU_ITEM_DISABLED), Item(POST_MENU_SEPARATOR)};
  UINT16 Selected = 0;
  EXPECT_EQ(ShowPostMenu(nullptr, 0, 0, nullptr, 1, &Selected), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ShowPostMenu(nullptr, 0, 0, Disabled.data(), 2, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Run(Disabled, &Selected), EFI_UNSUPPORTED);  // nothing to select
  // Gives the screen some content, so that the comparison at the end has something to lose.
  DrawText(0, 12, u"below the menu", 0x07);
  std::string Before = Screen();
  std::vector<POST_MENU_ITEM> Items = {Item(A), Item(B)};
  std::string Seen;
  host::ScheduleHostCallback(host::Now100ns() + 500000, [&] { Seen = Screen(); });
  Press({Char(kEnter)});
  UINT16 Title = AddString(u"Boot menu");
  EXPECT_EQ(Run(Items, &Selected, Title), EFI_SUCCESS);
  EXPECT_NE(Seen.find("Boot menu"), std::string::npos) << Seen;
  EXPECT_EQ(Screen(), Before);
}

}  // namespace
