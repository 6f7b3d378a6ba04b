// The boot menu list, both text-mode menus behind BbsMenuHook and the boot
// of the chosen entry with the others behind it.
#include "boot/BootMenu.h"

#include <string>
#include <vector>

#include "../textui/DriverStrings.h"
#include "LegacyFixture.h"
#include "PostServicesProtocol.h"
#include "boot/Handshake.h"
#include "boot/Launch.h"
#include "console/Keyboard.h"
#include "console/PostOverride.h"
#include "console/TextConsole.h"
#include "core/Clock.h"
#include "core/Trace.h"
#include "engine/hooks/Hooks.h"
#include "textui/ScreenBuffer.h"

namespace {

using namespace legacytest;

int gDefaultBoots;
VOID EFIAPI CountDefaultBoot(VOID) { gDefaultBoots++; }
const HOOK_HANDLER kDefaultBoot[] = {{.Void = CountDefaultBoot}};
// BbsMenuHook has no handler here, so invoking it runs its default, the text menu.
const HOOK_GROUP kTextMenuHooks[] = {
    {HOOK_DEFAULT_BOOT, HookShapeVoid, {.Void = nullptr}, kDefaultBoot, 1},
    {HOOK_ID_END, HookShapeVoid, {.Void = nullptr}, nullptr, 0},
};

std::u16string Name(int I, size_t Length = 0) {
  std::u16string N = u"Option " + std::u16string(1, (char16_t)(u'A' + I));
  while (N.size() < Length) N += u'x';
  return N;
}

class BootMenuTest : public LegacyTest {
 protected:
  BootMenuTest() {
    gDefaultBoots = 0;
    Old_ = SelectHookTable(kTextMenuHooks);
    EXPECT_NE(host::InstallTextConsole(), nullptr);
    EXPECT_NE(host::InstallKeyboard(), nullptr);
    InstallDriverStrings(M);
    EXPECT_EQ(AllocateScreenBuffers(7), EFI_SUCCESS);
    InstallPostServices();
  }
  ~BootMenuTest() override {
    SelectHookTable(Old_);
    host::UninstallPostOverride();
  }
  // Count options with file paths nothing can load; option 3's name is long.
  void Options(int Count, uint32_t Inactive = 0) {
    std::vector<uint16_t> Order;
    for (int I = 0; I < Count; I++) {
      char16_t Var[9] = u"Boot0000";
      Var[7] = (char16_t)(I < 10 ? u'0' + I : u'A' + I - 10);
      std::u16string File = u"\\missing" + std::u16string(1, (char16_t)(u'a' + I)) + u".efi";
      Set(Var, LoadOptionOf(((Inactive >> I) & 1) ? 0 : 1, Name(I, I == 3 ? 40 : 0), FilePath(File)));
      Order.push_back((uint16_t)I);
    }
    SetOrder(Order);
    Enumerate();
    ASSERT_EQ(PrepareBootMenuList(), EFI_SUCCESS);
  }
  // Keys that arrive one after the other once the menu waits.
  void Keys(const std::vector<std::pair<uint16_t, char16_t>> &Sequence) {
    uint64_t At = host::Now100ns();
    for (const auto &K : Sequence) host::PushKey(K.first, K.second, 0, 0, At += 10000);
  }
  std::u16string Row(UINTN Column, UINTN RowIndex, UINTN Width) {
    std::u16string S;
    for (UINTN C = Column; C < Column + Width; C++)
      S += (char16_t)gTextScreen.Live->Cell[RowIndex * gTextScreen.ScreenColumns + C];
    return S;
  }
  UINT8 Attribute(UINTN Column, UINTN RowIndex) {
    return gTextScreen.Live->Attribute[RowIndex * gTextScreen.ScreenColumns + Column];
  }
  // The options whose file a load tried, from trace line From on.
  std::vector<std::string> BootedFiles(size_t From) {
    std::vector<std::string> Files;
    const std::vector<std::string> &Lines = host::TraceLines();
    for (size_t I = From; I < Lines.size(); I++)
      if (Lines[I].find("image.load") != std::string::npos && Lines[I].find("missing") != std::string::npos)
        Files.push_back(Lines[I].substr(Lines[I].find("missing"), 8));
    return Files;
  }
  const HOOK_GROUP *Old_;
};

TEST_F(BootMenuTest, TheListHasOneEntryPerBootListEntryWhateverBootNowCountSays) {
  EFI_GUID NowGuid = BOOT_NOW_COUNT_VARIABLE_GUID;
  Options(3);
  EXPECT_EQ(gBootMenu.EntryCount, 3u);
  EXPECT_EQ(Read(u"BootNowCount", &NowGuid), (std::vector<uint8_t>{3, 0}));
  for (UINT32 I = 0; I < 3; I++) {
    EXPECT_EQ(gBootMenu.List[I].Index, I);
    EXPECT_EQ(std::u16string((const char16_t *)gBootMenu.List[I].Name), Name((int)I));
  }
  // A BootNowCount the list's own write cannot replace (it has other
  // attributes): the list never holds more entries than the boot list, nor
  // an entry without a name.
  FreeBootOptions();
  Set(u"Boot0001", {});
  Set(u"Boot0002", {});
  Set(u"BootNowCount", {}, &NowGuid);
  Set(u"BootNowCount", {9, 0}, &NowGuid);
  Enumerate();
  ASSERT_EQ(GetBootListEntryCount(), 1);
  ASSERT_EQ(PrepareBootMenuList(), EFI_SUCCESS);
  EXPECT_EQ(Read(u"BootNowCount", &NowGuid), (std::vector<uint8_t>{9, 0}));
  EXPECT_EQ(gBootMenu.EntryCount, 1u);
  ASSERT_NE(gBootMenu.List[0].Name, nullptr);
  ResetHandshakeLinks();
}

TEST_F(BootMenuTest, TheTextMenuScrollsItsWindowOfEightAndPicksTheHighlightedEntry) {
  Options(12);
  std::vector<std::pair<uint16_t, char16_t>> Sequence(8, {SCAN_DOWN, 0});
  Sequence.push_back({0, CHAR_CARRIAGE_RETURN});
  Keys(Sequence);
  InvokeHook(HOOK_BBS_MENU, TextBootMenu);
  EXPECT_EQ(gBootMenu.Selection, 8);
  EXPECT_EQ(Row(30, 8, 8), u"BBS MENU");
  // The window moved by one: entries 1 to 8, the last highlighted.
  EXPECT_EQ(Row(20, 10, 8), u"Option B");
  EXPECT_EQ(Row(20, 17, 8), u"Option I");
  EXPECT_EQ(Attribute(20, 17), 15);
  EXPECT_EQ(Attribute(20, 16), 7);
  // Entry 3's 40 characters are its first 25 and "...".
  EXPECT_EQ(Row(20, 12, 29), Name(3, 40).substr(0, 25) + u"... ");
  // Entries lie above and below the window.
  EXPECT_EQ(Row(50, 10, 1), u"\u25B2");
  EXPECT_EQ(Row(50, 17, 1), u"\u25BC");  // inside the window's last row
  EXPECT_EQ(Row(17, 9, 1), u"\u251C");
  EXPECT_EQ(Row(51, 9, 1), u"\u2524");
  EXPECT_EQ(gDefaultBoots, 0);
}

TEST_F(BootMenuTest, UpAtTheWindowsTopScrollsBackAndEscBootsTheDefaults) {
  Options(12);
  std::vector<std::pair<uint16_t, char16_t>> Sequence(9, {SCAN_DOWN, 0});
  for (int I = 0; I < 9; I++) Sequence.push_back({SCAN_UP, 0});
  Sequence.push_back({SCAN_UP, 0});  // at the first entry: nothing moves
  Sequence.push_back({SCAN_ESC, 0});
  Keys(Sequence);
  gBootMenu.Selection = 5;
  InvokeHook(HOOK_BBS_MENU, TextBootMenu);
  EXPECT_EQ(gBootMenu.Selection, 0);
  EXPECT_EQ(gDefaultBoots, 1);
  EXPECT_EQ(gBootMenu.Current, 0u);
  EXPECT_EQ(Row(20, 10, 8), u"Option A");
  EXPECT_EQ(Attribute(20, 10), 15);
}

// The box opens with the first entry highlighted; Enter picks what is
// highlighted, not where an earlier menu left off.
TEST_F(BootMenuTest, AMenuShownAgainPicksTheEntryItHighlights) {
  Options(4);
  Keys({{SCAN_DOWN, 0}, {SCAN_DOWN, 0}, {0, CHAR_CARRIAGE_RETURN}});
  InvokeHook(HOOK_BBS_MENU, TextBootMenu);
  ASSERT_EQ(gBootMenu.Selection, 2);
  Keys({{0, CHAR_CARRIAGE_RETURN}});
  InvokeHook(HOOK_BBS_MENU, TextBootMenu);
  EXPECT_EQ(Attribute(20, 10), 15);
  EXPECT_EQ(gBootMenu.Selection, 0);
}

TEST_F(BootMenuTest, TheChosenEntryBootsFirstThenTheOtherEnabledOnesInOrder) {
  Options(4, /*Inactive=*/0x2);  // Option B is inactive
  gBootMenu.Selection = 2;
  size_t From = host::TraceLines().size();
  BootChosenEntryThenOthers();
  EXPECT_EQ(BootedFiles(From), (std::vector<std::string>{"missingc", "missinga", "missingd"}));
  // Setup asked for: nothing boots.
  From = host::TraceLines().size();
  SetHandshakeEnterSetupRequest(1);
  BootChosenEntryThenOthers();
  EXPECT_TRUE(BootedFiles(From).empty());
  SetHandshakeEnterSetupRequest(0);
}

TEST_F(BootMenuTest, ThePopupMenuOffersTheEnabledEntriesAndEnterSetup) {
  Options(3, /*Inactive=*/0x2);
  gPostServices.PostState = POST_STATE_HANDSHAKE;  // the popups are shown from the handshake on
  struct Case {
    uint16_t Selected;
    EFI_STATUS Status;
    uint16_t Selection;
    UINT8 EnterSetup;
    int DefaultBoots;
  } Cases[] = {{2, EFI_SUCCESS, 2, 0, 0},
               {3, EFI_SUCCESS, 0, 1, 0},  // the last item, "Enter Setup"
               {0, EFI_ABORTED, 0, 0, 1},
               {0, EFI_DEVICE_ERROR, 0, 0, 0}};
  for (const Case &C : Cases) {
    host::PostOverrideConfig Config;
    Config.Selected = C.Selected;
    Config.BoxStatus = C.Status;
    ASSERT_NE(host::InstallPostOverride(Config), nullptr);
    gPostServices.Override = nullptr;  // located anew: each case installs its own
    gDefaultBoots = 0;
    gBootMenu.Selection = 7;
    SetHandshakeEnterSetupRequest(0);
    gHandshake.CurrentBootFlow = 3;
    ShowBootPopupMenu();
    EXPECT_EQ(gBootMenu.Selection, C.Selection) << C.Selected;
    EXPECT_EQ(HandshakeEnterSetupRequest(), C.EnterSetup) << C.Selected;
    EXPECT_EQ(gDefaultBoots, C.DefaultBoots) << C.Selected;
    EXPECT_EQ(gHandshake.CurrentBootFlow, 0u);
    std::vector<host::PostOverrideCall> Menus = host::PostOverrideCallsOf("Menu");
    ASSERT_EQ(Menus.size(), 1u);
    EXPECT_EQ(Menus[0].Args[1], 78u);  // "Please select boot device:"
    EXPECT_EQ(Menus[0].Args[2], 82u);
    ASSERT_EQ(Menus[0].Args[4], 4u);  // three entries and "Enter Setup"
    host::UninstallPostOverride();
  }
  SetHandshakeEnterSetupRequest(0);
}

}  // namespace
