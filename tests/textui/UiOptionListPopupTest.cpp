/*
 * Drives the option list popup through its method table and checks its state and the cells it
 * draws. Question fills the list from a ONE_OF question built as IFR bytes, Menu from an array of
 * menu items. Send hands over one key and redraws, so a check after it sees the new selection and
 * screen. Both builders leave the popup in List, which the fixture destroys if the test has not.
 */
#include <cstring>

#include "PopupFixture.h"
#include "textui/TextDraw.h"
#include "textui/UiOptionListPopup.h"

namespace {

using namespace popuptest;

const char kThumb[] = "\u2588", kTrack[] = "\u2591";

class UiOptionListPopupTest : public PopupTest {
 protected:
  void TearDown() override {
    // A test that destroys the popup itself sets List to null, which prevents a second Destroy
    // here.
    if (List != nullptr) UiMethods(List)->Destroy(List, 1);
    PopupTest::TearDown();
  }
  // A ONE_OF question with the options "Option 0" .. or the texts given.
  void Question(const std::vector<std::u16string> &Texts) {
    Ifr.clear();
    UINT16 Prompt = AddString(u"Pick one");
    // The 0x80 in the length byte opens a scope, so the options that follow belong to this 17-byte
    // question until the END opcode closes it. String ids are stored low byte first.
    Ifr = {0x05, 0x80 | 17, (UINT8)Prompt, (UINT8)(Prompt >> 8), 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 1};
    for (size_t I = 0; I < Texts.size(); I++) {
      UINT16 Id = AddString(Texts[I]);
      // The value is the option's index in one byte, so it stays unique for up to 256 options.
      Ifr.insert(Ifr.end(), {0x09, 7, (UINT8)Id, (UINT8)(Id >> 8), 0, 0, (UINT8)I});
    }
    Ifr.insert(Ifr.end(), {0x29, 2});
    CONTROL_INFO Info = {};
    Info.HiiHandle = (UINT64)(UINTN)HII_HANDLE_SYSTEM;
    Info.Flags = CONTROL_FLAG_VALID;
    // The address is taken after the last insert, because an insert may move the vector's storage.
    // Ifr is a member so that the bytes outlive this call.
    Info.Opcode = (UINT64)(UINTN)Ifr.data();
    ASSERT_EQ(UiOptionListPopupCreate(&List), EFI_SUCCESS);
    ASSERT_EQ(UiMethods(List)->Initialize(List, &Info), EFI_SUCCESS);
  }
  static std::vector<std::u16string> Numbered(int N) {
    std::vector<std::u16string> T;
    for (int I = 0; I < N; I++) {
      std::string S = "Option " + std::to_string(I);
      T.push_back(std::u16string(S.begin(), S.end()));
    }
    return T;
  }
  // A menu of items: each {string, type}, with an optional hot key.
  void Menu(std::vector<POST_MENU_ITEM> Items, UINT16 Special) {
    MenuItems = std::move(Items);
    // The request points into MenuItems, so the items must be in the member first. Both callers
    // pass as Special the number of hot-key and exit-key items at the end.
    UI_OPTION_LIST_REQUEST Request = {0, (UINT16)MenuItems.size(), MenuItems.data(), 0, nullptr, Special};
    ASSERT_EQ(UiOptionListPopupCreate(&List), EFI_SUCCESS);
    // Initialize is not called on this path, so the handle for the string ids is set by hand
    // before the items.
    UiListOf(List)->HiiHandle = HII_HANDLE_SYSTEM;
    ASSERT_EQ(UiOptionListPopupSetItems(List, &Request), EFI_SUCCESS);
  }
  static POST_MENU_ITEM Item(UINT16 Id, UINT8 Type = POST_MENU_ITEM_NORMAL, UINT16 Scan = 0) {
    POST_MENU_ITEM I = {};
    I.StringId = Id;
    I.Type = Type;
    I.HotKey.ScanCode = Scan;
    return I;
  }
  void Send(uint16_t Scan, char16_t Char = 0) {
    UI_ACTION Action = {};
    Action.Type = UI_ACTION_KEY;
    Action.Data.Key.ScanCode = Scan;
    Action.Data.Key.UnicodeChar = Char;
    EXPECT_EQ(UiMethods(List)->HandleAction(List, &Action), EFI_SUCCESS);
    UiMethods(List)->Draw(List);
  }
  UI_OPTION_LIST_POPUP *L() { return UiListOf(List); }
  // The text of the first list row.
  std::string FirstShown() { return Cells(L()->Window.Control.Top + 1, L()->Window.Control.Left + 2, 9); }

  VOID *List = nullptr;
  std::vector<UINT8> Ifr;
  std::vector<POST_MENU_ITEM> MenuItems;
};

TEST_F(UiOptionListPopupTest, FiveOptionsFitWithoutAScrollBar) {
  Question(Numbered(5));
  UI_CONTROL &C = L()->Window.Control;
  EXPECT_EQ(C.Height, 7);
  EXPECT_EQ(C.Width, 19);  // the title's 8 cells and 7, and 4
  EXPECT_EQ(L()->LastVisible, 4);
  ASSERT_EQ(UiMethods(List)->Draw(List), EFI_SUCCESS);
  EXPECT_EQ(L()->ScrollBar, 0);
  for (int I = 0; I < 5; I++) EXPECT_EQ(Cells(C.Top + 1 + I, C.Left + 2, 8), "Option " + std::to_string(I));
  EXPECT_EQ(Attr(C.Top + 1, C.Left + 2), 0x0F);  // the selection
  EXPECT_EQ(Attr(C.Top + 2, C.Left + 2), 0x1F);
  EXPECT_NE(Row(C.Top).find(" Pick one "), std::string::npos);
}

TEST_F(UiOptionListPopupTest, ThirtyOptionsScrollWithTheSelectionAndWrap) {
  Question(Numbered(30));
  UI_CONTROL &C = L()->Window.Control;
  EXPECT_EQ(C.Height, 21);  // 31 - 10
  // 21 rows less two borders leave 19 options, 0 to 18.
  EXPECT_EQ(L()->LastVisible, 18);
  ASSERT_EQ(UiMethods(List)->Draw(List), EFI_SUCCESS);
  EXPECT_EQ(L()->ScrollBar, 1);
  // The bar stands just inside the right border. With the first option selected, the thumb is
  // directly below the upper arrow.
  EXPECT_EQ(Cells(C.Top + 1, C.Left + C.Width - 2, 1), "\u25B2");
  EXPECT_EQ(Cells(C.Top + C.Height - 2, C.Left + C.Width - 2, 1), "\u25BC");
  EXPECT_EQ(Cells(C.Top + 2, C.Left + C.Width - 2, 1), kThumb);
  EXPECT_EQ(Cells(C.Top + C.Height - 3, C.Left + C.Width - 2, 1), kTrack);
  // Each step starts from the state the one before left, and the window keeps 19 rows. PgDn from
  // 19 stops at the last option, 29, so the first one shown is 29 - 18 = 11. PgUp goes to the top
  // of the window first and scrolls only when pressed there.
  struct Step {
    const char *What;
    uint16_t Scan;
    UINT16 Selection, First, Last;
  } Steps[] = {
      {"PgDn", kScanPageDown, 18, 0, 18},
      {"Down past the last shown", kScanDown, 19, 1, 19},
      {"PgDn", kScanPageDown, 29, 11, 29},
      {"Down wraps to the first", kScanDown, 0, 0, 18},
      {"Up wraps to the last", kScanUp, 29, 11, 29},
      {"PgUp", kScanPageUp, 11, 11, 29},
      {"PgUp", kScanPageUp, 0, 0, 18},
  };
  for (const Step &S : Steps) {
    Send(S.Scan);
    EXPECT_EQ(L()->Selection, S.Selection) << S.What;
    EXPECT_EQ(L()->FirstVisible, S.First) << S.What;
    EXPECT_EQ(L()->LastVisible, S.Last) << S.What;
    EXPECT_EQ(FirstShown(), Pad("Option " + std::to_string(S.First), 9)) << S.What;
  }
}

TEST_F(UiOptionListPopupTest, ALongOptionIsCutToTheScreen) {
  Question({std::u16string(97, u'w'), u"short"});
  UI_CONTROL &C = L()->Window.Control;
  EXPECT_EQ(C.Width, 98);  // 100 - 6, and 4
  ASSERT_EQ(UiMethods(List)->Draw(List), EFI_SUCCESS);
  // Cells 2 to 95 of the box hold the 94 characters that fit; cell 96 stays blank before the
  // border in cell 97.
  EXPECT_EQ(Cells(C.Top + 1, C.Left + 2, 95), std::string(94, 'w') + " ");
}

TEST_F(UiOptionListPopupTest, TheMenuSkipsSeparatorsAndDisabledItemsAndWrapsPastHotKeyItems) {
  UINT16 A = AddString(u"Alpha"), B = AddString(u"Beta"), G = AddString(u"Gamma");
  // The separator is marked by its string id and keeps the normal type, while the disabled and
  // key-only entries are marked by their type.
  Menu({Item(A), Item(B), Item(POST_MENU_SEPARATOR), Item(G), Item(A, POST_MENU_ITEM_DISABLED), Item(B, POST_MENU_ITEM_HOT_KEY),
        Item(G, POST_MENU_ITEM_EXIT_KEY)},
       2);
  EXPECT_EQ(L()->Window.Control.Height, 7);  // five shown
  // Items 5 and 6 have no row and item 4 is disabled, so Up from 0 passes all three and lands on
  // 3.
  struct Step {
    const char *What;
    uint16_t Scan;
    UINT16 Selection;
  } Steps[] = {
      {"Up from the first wraps to the last normal item", kScanUp, 3},
      {"Down from it skips the disabled one and wraps", kScanDown, 0},
      {"Down", kScanDown, 1},
      {"Down over the separator", kScanDown, 3},
      {"Up over the separator", kScanUp, 1},
      {"PgDn does nothing in a menu", kScanPageDown, 1},
      {"PgUp does nothing in a menu", kScanPageUp, 1},
  };
  for (const Step &S : Steps) {
    Send(S.Scan);
    EXPECT_EQ(L()->Selection, S.Selection) << S.What;
  }
  // The separator is a line across the box; the disabled entry is grey.
  UI_CONTROL &C = L()->Window.Control;
  EXPECT_EQ(Cells(C.Top + 3, C.Left, 2), "\u251C\u2500");
  EXPECT_EQ(Attr(C.Top + 5, C.Left + 2), (UINT8)(C.Background | 7));
}

TEST_F(UiOptionListPopupTest, HotKeysSelectTheirItemOrReportOnlyThemselves) {
  UINT16 A = AddString(u"Alpha"), B = AddString(u"Beta"), G = AddString(u"Gamma");
  Menu({Item(A), Item(B, POST_MENU_ITEM_NORMAL, kScanF1), Item(G), Item(A, POST_MENU_ITEM_HOT_KEY, kScanF5)}, 1);
  // The lambda becomes a plain function pointer and cannot capture, so it writes to a static,
  // which is cleared in case the test is repeated.
  static std::vector<int> Reported;
  Reported.clear();
  UiMethods(List)->SetCallback(List, nullptr,
                               [](VOID *, VOID *, VOID *Index) EFIAPI {
                                 Reported.push_back(Index != nullptr ? *(UINT16 *)Index : -1);
                               },
                               nullptr);
  Send(kScanF5);  // the hot-key-only item reports its own index; the selection stays
  EXPECT_EQ(L()->Selection, 0);
  Send(kScanF1);  // a normal item with a hot key becomes the selection
  EXPECT_EQ(L()->Selection, 1);
  Send(kScanF1);
  Send(0, u'z');  // no item has it
  Send(0, kEnter);
  Send(kScanEsc);
  // F5 gives 3, each F1 gives 1 even when item 1 is already selected, z gives nothing, Enter gives
  // the selection and Esc a null index, recorded as -1.
  EXPECT_EQ(Reported, (std::vector<int>{3, 1, 1, 1, -1}));
  // Timer ticks and pointer actions are not the popup's.
  UI_ACTION Tick = {};
  Tick.Type = UI_ACTION_TIMER;
  EXPECT_EQ(UiMethods(List)->HandleAction(List, &Tick), EFI_UNSUPPORTED);
  Tick.Type = UI_ACTION_POINTER;
  EXPECT_EQ(UiMethods(List)->HandleAction(List, &Tick), EFI_UNSUPPORTED);
}

TEST_F(UiOptionListPopupTest, TheScreenUnderThePopupComesBackWhenItGoes) {
  ClearScreenBuffer(0x07);
  DrawText(0, 15, u"underneath", 0x07);
  std::string Before = Screen();
  Question(Numbered(5));
  ASSERT_EQ(UiMethods(List)->Draw(List), EFI_SUCCESS);
  // Without this check a popup that drew nothing would pass the last comparison.
  EXPECT_NE(Screen(), Before);
  UiMethods(List)->Destroy(List, 1);
  List = nullptr;
  EXPECT_EQ(Screen(), Before);
}

}  // namespace
