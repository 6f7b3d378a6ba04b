// The POST key poll: which keys ask for setup, the boot menu or a Key####
// boot option, and that only the first key of a turn counts.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "BootTestOptions.h"
#include "boot/BootFlow.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/HotKeys.h"
#include "console/Keyboard.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"

namespace x900res {
extern const unsigned char kSetupStringPackageList[];
extern const unsigned long kSetupStringPackageListSize;
}  // namespace x900res

namespace {

EFI_GUID kGlobal = EFI_GLOBAL_VARIABLE_GUID;
constexpr uint32_t kValid = 0x80000000U;

struct ShiftCase {
  uint32_t Key, Pattern;
  bool Match;
};

TEST(MatchKeyShiftState, BothKeysOfAPairInThePatternAcceptEither) {
  const ShiftCase Cases[] = {
      {kValid, 0, true},                             // no modifier is plain
      {0, 0, true},                                  // a state that is not valid reads as none
      {kValid | 0x1, kValid | 0x3, true},            // left Shift for "either Shift"
      {kValid | 0x2, kValid | 0x3, true},            // right Shift
      {kValid | 0x3, kValid | 0x3, true},            // both
      {kValid, kValid | 0x3, false},                 // no Shift at all
      {kValid | 0x4, 0, false},                      // Ctrl is not plain
      {kValid | 0x2, kValid | 0x1, false},           // left Shift alone wants the left key
      {kValid | 0x1 | 0x8, kValid | 0xF, true},      // left Shift and right Ctrl for either of both
      {kValid | 0x1 | 0x10, kValid | 0x3, false},    // an extra Alt
      {kValid | 0x100, kValid | 0x100, true},        // the menu key has no pair
  };
  for (const ShiftCase &C : Cases)
    EXPECT_EQ(MatchKeyShiftState(C.Key, C.Pattern), C.Match) << std::hex << C.Key << " / " << C.Pattern;
}

class HotKeysTest : public BootTest {
 protected:
  HotKeysTest() { ResetHandshakeLinks(); }
  ~HotKeysTest() override { ResetHandshakeLinks(); }
  void WithKeyboard(bool KeyCode = true) {
    host::KeyboardConfig Config;
    Config.KeyCodeProtocol = KeyCode;
    ASSERT_NE(host::InstallKeyboard(Config), nullptr);
  }
  void WithConsoleAndStrings() {
    ASSERT_NE(host::InstallTextConsole(), nullptr);
    ASSERT_EQ(AllocateScreenBuffers(7), EFI_SUCCESS);
    ASSERT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    ASSERT_EQ(host::HiiDatabase()->NewPackageList(host::HiiDatabase(),
                                                  (const EFI_HII_PACKAGE_LIST_HEADER *)x900res::kSetupStringPackageList,
                                                  nullptr, &gHiiStrings.SystemHiiHandle),
              EFI_SUCCESS);
    SetVar(u"PlatformLang", {'e', 'n', '-', 'U', 'S', 0});
  }
  void SetVar(const std::u16string &Name, const std::vector<uint8_t> &Data) {
    ASSERT_EQ(M.RuntimeServices()->SetVariable((CHAR16 *)Name.c_str(), &kGlobal, 7, Data.size(), (VOID *)Data.data()),
              EFI_SUCCESS);
  }
  // Boot#### of Number and a Key#### (KeyName) for the key Scan/Char with
  // the KeyData modifier bits given, its CRC that of the option.
  void HotKeyFor(uint16_t Number, const std::u16string &KeyName, uint16_t Scan, char16_t Char, uint32_t Modifiers) {
    std::u16string Boot = u"Boot000" + std::u16string(1, (char16_t)(u'0' + Number));
    std::vector<uint8_t> Option = LoadOptionOf(1, u"Opt", FilePath(u"\\a.efi"));
    Option.push_back((uint8_t)Number);  // the options differ in their optional data
    SetVar(Boot, Option);
    UINT32 Crc = 0;
    ASSERT_EQ(Bs->CalculateCrc32(Option.data(), Option.size(), &Crc), EFI_SUCCESS);
    std::vector<uint8_t> Key;
    Put32(Key, Modifiers | (1U << 30));  // one key
    Put32(Key, Crc);
    Put16(Key, Number);
    Put16(Key, Scan);
    Put16(Key, Char);
    SetVar(KeyName, Key);
  }
  static std::string Screen() {
    std::u16string Cells((const char16_t *)gTextScreen.Live->Cell, SCREEN_CELL_COUNT);
    return std::string(Cells.begin(), Cells.end());
  }
};

struct KeyCase {
  const char *What;
  uint16_t Scan;
  char16_t Char;
  uint32_t Shift;
  uint8_t Setup;
  uint32_t Flow;
};

TEST_F(HotKeysTest, EachPostKeySetsItsRequest) {
  const KeyCase Cases[] = {
      {"Delete", HOT_KEY_SCAN_DELETE, 0, kValid, 1, 0},
      {"F2", HOT_KEY_SCAN_F2, 0, kValid, 1, 0},
      {"'.'", 0, u'.', kValid, 1, 0},
      {"Delete, no valid state", HOT_KEY_SCAN_DELETE, 0, 0, 1, 0},
      {"Ctrl+Delete", HOT_KEY_SCAN_DELETE, 0, kValid | 0x4, 0, 0},
      {"Shift+F2", HOT_KEY_SCAN_F2, 0, kValid | 0x1, 0, 0},
      {"F8", HOT_KEY_SCAN_F8, 0, kValid, 0, BOOT_FLOW_BOOT_MENU},
      {"Alt+F8", HOT_KEY_SCAN_F8, 0, kValid | 0x20, 0, 0},
      {"'a'", 0, u'a', kValid, 0, 0},
      {"F10", 0x14, 0, kValid, 0, 0},
  };
  WithKeyboard();
  for (const KeyCase &C : Cases) {
    ResetHandshakeState();
    ResetHandshakeLinks();
    host::PushKey(C.Scan, C.Char, C.Shift);
    EXPECT_EQ(PollHotKeysOnce(), EFI_SUCCESS) << C.What;
    EXPECT_EQ(gHandshake.EnterSetupRequest, C.Setup) << C.What;
    EXPECT_EQ(gHandshake.CurrentBootFlow, C.Flow) << C.What;
    EXPECT_EQ(gBootFlow.HotKeyBootOption, BOOT_OPTION_NONE) << C.What;
  }
}

TEST_F(HotKeysTest, OnlyTheFirstKeyOfATurnCounts) {
  WithKeyboard();
  host::PushKey(HOT_KEY_SCAN_DELETE, 0, kValid);
  host::PushKey(HOT_KEY_SCAN_F8, 0, kValid);
  host::PushKey(HOT_KEY_SCAN_F8, 0, kValid);
  PollHotKeysOnce();
  EXPECT_EQ(gHandshake.EnterSetupRequest, 1);
  EXPECT_EQ(gHandshake.CurrentBootFlow, 0u);
  // The queued keys were dropped, not left for the next poll.
  gHandshake.EnterSetupRequest = 0;
  PollHotKeysOnce();
  EXPECT_EQ(gHandshake.CurrentBootFlow, 0u);
}

TEST_F(HotKeysTest, APendingRequestLeavesTheKeysWaiting) {
  WithKeyboard();
  gHandshake.EnterSetupRequest = 1;
  host::PushKey(HOT_KEY_SCAN_F8, 0, kValid);
  EXPECT_EQ(PollHotKeysOnce(), EFI_SUCCESS);
  EXPECT_EQ(gHandshake.CurrentBootFlow, 0u);
  gHandshake.EnterSetupRequest = 0;
  PollHotKeysOnce();
  EXPECT_EQ(gHandshake.CurrentBootFlow, (uint32_t)BOOT_FLOW_BOOT_MENU);
}

TEST_F(HotKeysTest, WithoutTheKeyCodeProtocolThePollDoesNothing) {
  EXPECT_NE(PollHotKeysOnce(), EFI_SUCCESS);  // no keyboard at all
  WithKeyboard(false);
  host::PushKey(HOT_KEY_SCAN_DELETE, 0, kValid);
  EXPECT_EQ(PollHotKeysOnce(), EFI_UNSUPPORTED);
  EXPECT_EQ(gHandshake.EnterSetupRequest, 0);
}

TEST_F(HotKeysTest, TheBootMenuKeyPrintsItsMessageOnce) {
  WithConsoleAndStrings();
  WithKeyboard();
  for (int Press = 0; Press < 2; Press++) {
    gHandshake.CurrentBootFlow = 0;
    host::PushKey(HOT_KEY_SCAN_F8, 0, kValid);
    PollHotKeysOnce();
    EXPECT_EQ(gHandshake.CurrentBootFlow, (uint32_t)BOOT_FLOW_BOOT_MENU);
  }
  std::string Text = Screen();
  size_t First = Text.find("Entering Boot Menu...");
  ASSERT_NE(First, std::string::npos);
  EXPECT_EQ(Text.find("Entering Boot Menu...", First + 1), std::string::npos);
}

TEST_F(HotKeysTest, TheSecondOfTwoHotKeysChoosesTheSecondOption) {
  HotKeyFor(1, u"Key0000", 0x0B, 0, 0);            // F1
  HotKeyFor(2, u"Key0001", 0, u'b', 0x0200);       // Ctrl+'b' (KeyData bit 9)
  ASSERT_EQ(LoadBootOptionHotKeys(), EFI_SUCCESS);
  ASSERT_EQ(gBootOptions.HotKeys.Count(), 2u);
  WithKeyboard();
  host::PushKey(0, u'b', kValid);  // without Ctrl: not the hot key
  PollHotKeysOnce();
  EXPECT_EQ(gHandshake.CurrentBootFlow, 0u);
  host::PushKey(0, u'b', kValid | 0x8);  // right Ctrl
  PollHotKeysOnce();
  EXPECT_EQ(gHandshake.CurrentBootFlow, (uint32_t)BOOT_FLOW_HOT_KEY_OPTION);
  EXPECT_EQ(gBootFlow.HotKeyBootOption, 2);
  ResetHandshakeState();
  ResetHandshakeLinks();
  host::PushKey(0x0B, 0, kValid);
  PollHotKeysOnce();
  EXPECT_EQ(gBootFlow.HotKeyBootOption, 1);
}

}  // namespace
