// The POST message, option, information and progress boxes.
#include "PopupFixture.h"
#include "core/Machine.h"

namespace {

using namespace popuptest;

const char kBlock[] = "\u2588";

class PostBoxesTest : public PopupTest {
 protected:
  CHAR16 Title[8] = u"Title";
  CHAR16 Message[16] = u"The message";
};

TEST_F(PostBoxesTest, TheMessageBoxGivesTheChoiceAndMakesItsStringsOnce) {
  UINT8 Choice = 9;
  Press({Scan(kScanRight), Char(kEnter)});
  ASSERT_EQ(ShowPostMessageBox(Title, Message, UI_BOX_OK_CANCEL, &Choice), EFI_SUCCESS);
  EXPECT_EQ(Choice, 1);
  UINT16 TitleId = gPostBoxes.MessageRecord.TitleId;
  EXPECT_NE(TitleId, 0);
  EXPECT_EQ(gPostBoxes.ActionReader, nullptr);  // the box's reader is gone with it
  CHAR16 Other[] = u"Another";
  Press({Char(kEnter)});
  ASSERT_EQ(ShowPostMessageBox(Other, Message, UI_BOX_OK, nullptr), EFI_SUCCESS);
  EXPECT_EQ(gPostBoxes.MessageRecord.TitleId, TitleId);
  PoolPtr<CHAR16> Shown(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, TitleId, NULL));
  EXPECT_EQ(std::u16string((const char16_t *)Shown.Get()), u"Another");
}

TEST_F(PostBoxesTest, AConfirmationIsAYesNoBoxOfTheSystemsStrings) {
  std::string Seen;
  host::ScheduleHostCallback(host::Now100ns() + 500000, [&] { Seen = Screen(); });
  Press({Char(kEnter)});
  EXPECT_EQ(ShowConfirmationBox(40, 42), 0u);  // "Save & Exit Setup", confirmed
  EXPECT_NE(Seen.find("Yes"), std::string::npos) << Seen;
  EXPECT_NE(Seen.find("No"), std::string::npos) << Seen;
  PoolPtr<CHAR16> Title(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, 40, NULL));
  ASSERT_TRUE(Title);
  EXPECT_NE(Seen.find(host::Utf16ToUtf8((const char16_t *)Title.Get())), std::string::npos) << Seen;
  Press({Scan(kScanRight), Char(kEnter)});
  EXPECT_EQ(ShowConfirmationBox(40, 42), 1u);
  EXPECT_EQ(gPostBoxes.ActionReader, nullptr);
}

TEST_F(PostBoxesTest, AnOptionBoxWithoutButtonsOrHotKeysEndsAtTheFirstKeyWithoutAChoice) {
  UINT8 Choice = 9;
  Press({Char(u'a')});
  EXPECT_EQ(ShowOptionsMessageBox(Title, Message, nullptr, 0, UI_BOX_NONE, nullptr, 0, nullptr, 0, &Choice, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Choice, 9);
}

TEST_F(PostBoxesTest, AnOptionBoxHotKeyComesBackInTheKeyOutWithoutAChoice) {
  POST_HOT_KEY HotKeys[2] = {{kScanF5, 0, 0}, {kScanF1, 0, 0}};
  POST_HOT_KEY Key = {};
  UINT8 Choice = 9;
  Press({Scan(kScanRight), Scan(kScanF1)});
  EXPECT_EQ(ShowOptionsMessageBox(Title, Message, nullptr, 0, UI_BOX_YES_NO, nullptr, 0, HotKeys, 2, &Choice, &Key),
            EFI_SUCCESS);
  EXPECT_EQ(Choice, 9);
  EXPECT_EQ(Key.ScanCode, kScanF1);
  EXPECT_EQ(Key.UnicodeChar, 0);
  EXPECT_EQ(Key.ShiftState & 0x7FFFFFFFU, 0u);
  // With hot keys, a button still ends the box with its choice.
  Press({Scan(kScanRight), Char(kEnter)});
  EXPECT_EQ(ShowOptionsMessageBox(Title, Message, nullptr, 0, UI_BOX_YES_NO, nullptr, 0, HotKeys, 2, &Choice, &Key),
            EFI_SUCCESS);
  EXPECT_EQ(Choice, 1);
}

TEST_F(PostBoxesTest, AnOptionBoxOfCustomButtonsShowsItsLegendAndClearsTheScreenWhenAsked) {
  DrawText(0, 0, u"was here", 0x07);
  UINT16 Buttons[2] = {AddString(u"Retry"), AddString(u"Skip")};
  CHAR16 Legend[] = u"Pick one";
  UINT8 Choice = 9;
  std::string Seen;
  host::ScheduleHostCallback(host::Now100ns() + 500000, [&] { Seen = Screen(); });
  Press({Scan(kScanRight), Char(kEnter)});
  EXPECT_EQ(ShowOptionsMessageBox(Title, Message, Legend, POST_BOX_CLEAR_SCREEN | 4, UI_BOX_CUSTOM, Buttons, 2,
                                  nullptr, 0, &Choice, nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(Choice, 1);
  EXPECT_EQ(Seen.find("was here"), std::string::npos) << Seen;
  EXPECT_NE(Seen.find("Retry"), std::string::npos) << Seen;
  EXPECT_NE(Seen.find("Skip"), std::string::npos) << Seen;
}

TEST_F(PostBoxesTest, TheOptionBoxChecksItsArguments) {
  UINT16 Ids[5] = {56, 57, 58, 59, 56};
  POST_HOT_KEY Keys[1] = {};
  UINT8 Choice = 9;
  struct Case {
    const char *What;
    CHAR16 *T, *M;
    UINT8 Type;
    UINT16 *ButtonIds;
    UINTN Buttons;
    POST_HOT_KEY *HotKeys;
    UINTN HotKeyCount;
    EFI_STATUS Expected;
  } Cases[] = {
      {"no title", nullptr, Message, 1, nullptr, 0, nullptr, 0, EFI_INVALID_PARAMETER},
      {"no message", Title, nullptr, 1, nullptr, 0, nullptr, 0, EFI_INVALID_PARAMETER},
      {"custom without ids", Title, Message, 4, nullptr, 0, nullptr, 0, EFI_INVALID_PARAMETER},
      {"a count without ids", Title, Message, 1, nullptr, 2, nullptr, 0, EFI_INVALID_PARAMETER},
      {"hot keys counted, none given", Title, Message, 1, nullptr, 0, nullptr, 1, EFI_INVALID_PARAMETER},
      {"five custom buttons", Title, Message, 4, Ids, 5, Keys, 0, EFI_UNSUPPORTED},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(ShowOptionsMessageBox(C.T, C.M, nullptr, 0, C.Type, C.ButtonIds, C.Buttons, C.HotKeys, C.HotKeyCount,
                                    &Choice, nullptr),
              C.Expected)
        << C.What;
  EXPECT_EQ(Choice, 9);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = Machine->SystemTable()->ConOut;
  Machine->SystemTable()->ConOut = nullptr;
  EXPECT_EQ(ShowOptionsMessageBox(Title, Message, nullptr, 0, 1, nullptr, 0, nullptr, 0, &Choice, nullptr),
            EFI_NOT_READY);
  Machine->SystemTable()->ConOut = Out;
}

TEST_F(PostBoxesTest, TheInformationBoxClosesItselfAfterItsTimeoutWhileTheCallerGoesOn) {
  DrawText(0, 15, u"underneath", 0x07);
  MarkScreenRowsDirty(0, 30);
  FlushScreenBuffer();
  std::string Before = Screen();
  WarmCaches();
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  EFI_EVENT Event = nullptr;
  uint64_t Start = host::Now100ns();
  ASSERT_EQ(ShowInfoBoxWithTimeout(Title, Message, 3, &Event), EFI_SUCCESS);
  EXPECT_EQ(host::Now100ns(), Start);  // it did not wait
  EXPECT_NE(Event, nullptr);
  int Shown = FindRow("The message");
  ASSERT_GE(Shown, 0) << Screen();
  EXPECT_NE(ConsoleRow(Shown).find("The message"), std::string::npos);
  host::AdvanceTime(29000000);
  EXPECT_EQ(FindRow("The message"), Shown);
  host::AdvanceTime(2000000);
  EXPECT_EQ(FindRow("The message"), -1) << Screen();
  EXPECT_EQ(Screen(), Before);
  EXPECT_EQ(ConsoleRow(Shown).find("The message"), std::string::npos);
  EXPECT_EQ(gPostBoxes.InfoBox, nullptr);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks);
}

TEST_F(PostBoxesTest, ASecondInformationBoxReplacesTheFirstWhoseTimerLeavesItAlone) {
  WarmCaches();
  uint64_t Blocks = host::GetPoolStats().LiveBlocks;
  EFI_EVENT First = nullptr, Second = nullptr;
  ASSERT_EQ(ShowInfoBoxWithTimeout(Title, Message, 1, &First), EFI_SUCCESS);
  host::AdvanceTime(5000000);
  CHAR16 Next[] = u"Second box";
  ASSERT_EQ(ShowInfoBoxWithTimeout(Title, Next, 5, &Second), EFI_SUCCESS);
  EXPECT_EQ(FindRow("The message"), -1);
  // The first box's second has passed: the second box stays.
  host::AdvanceTime(10000000);
  EXPECT_GE(FindRow("Second box"), 0) << Screen();
  EXPECT_NE(gPostBoxes.InfoBox, nullptr);
  host::AdvanceTime(45000000);
  EXPECT_EQ(FindRow("Second box"), -1) << Screen();
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Blocks);  // neither box is left behind
  // Without a timeout the box stays until the next one.
  ASSERT_EQ(ShowInfoBoxWithTimeout(Title, Message, 0, &First), EFI_SUCCESS);
  host::AdvanceTime(600000000);
  EXPECT_GE(FindRow("The message"), 0);
}

// Counts the strings the HII String protocol is asked to add.
struct NewStringSpy {
  static EFI_HII_NEW_STRING &Real() {
    static EFI_HII_NEW_STRING R = nullptr;
    return R;
  }
  static int &Calls() {
    static int N = 0;
    return N;
  }
  static EFI_STATUS EFIAPI New(const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE Handle, EFI_STRING_ID *Id,
                               const CHAR8 *Language, const CHAR16 *Name, const CHAR16 *String,
                               const EFI_FONT_INFO *Font) {
    Calls()++;
    return Real()(This, Handle, Id, Language, Name, String, Font);
  }
};

TEST_F(PostBoxesTest, TheProgressBoxFillsItsBarAndUpdatesReuseTheirString) {
  VOID *Box = nullptr;
  CHAR16 Legend[] = u"Do not switch off";
  CHAR16 Wide[] = u"Writing the firmware image to the flash part";
  ASSERT_EQ(ShowProgressBox(POST_PROGRESS_OPEN, Title, Wide, Legend, 0, &Box, nullptr), EFI_SUCCESS);
  ASSERT_NE(Box, nullptr);
  UI_CONTROL &C = UiBoxOf(Box)->Window.Control;
  ASSERT_EQ(C.Width, 45);
  UINTN BarRow = C.Top + C.Height - 2;
  auto Blocks = [&] {
    std::string R = Cells(BarRow, C.Left, C.Width);
    int N = 0;
    for (size_t At = R.find(kBlock); At != std::string::npos; At = R.find(kBlock, At + 1)) N++;
    return N;
  };
  EXPECT_EQ(Blocks(), 0);
  EXPECT_NE(Row(C.Top + C.Height - 1).find("Do not switch off"), std::string::npos);
  std::string Below = Row(C.Top + C.Height);
  NewStringSpy::Real() = host::HiiString()->NewString;
  NewStringSpy::Calls() = 0;
  host::HiiString()->NewString = NewStringSpy::New;
  CHAR16 Step[] = u"Block 1";
  ASSERT_EQ(ShowProgressBox(POST_PROGRESS_UPDATE, nullptr, Step, nullptr, 50, &Box, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Blocks(), 17);
  int Made = NewStringSpy::Calls();
  // A longer message is cut at the box: the row below it stays.
  CHAR16 Long[] = u"Block 2\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7";
  for (UINTN Value : {60, 70, 100}) {
    ASSERT_EQ(ShowProgressBox(POST_PROGRESS_UPDATE, nullptr, Long, nullptr, Value, &Box, nullptr), EFI_SUCCESS);
  }
  host::HiiString()->NewString = NewStringSpy::Real();
  EXPECT_EQ(NewStringSpy::Calls(), Made);  // no new string after the first update's
  EXPECT_EQ(Blocks(), 43);
  EXPECT_EQ(Row(C.Top + C.Height), Below);
  EXPECT_EQ(Cells(C.Top + C.Height - 3, C.Left, 2), "\u251C\u2500");  // the separator stays
  EXPECT_NE(FindRow("Block 2"), -1);
  // A key pressed within 50 ms of an update comes back.
  POST_HOT_KEY Key = {};
  Press({Scan(kScanEsc)}, 10);
  ASSERT_EQ(ShowProgressBox(POST_PROGRESS_UPDATE, nullptr, nullptr, nullptr, 100, &Box, &Key), EFI_SUCCESS);
  EXPECT_EQ(Key.ScanCode, kScanEsc);
  // A handle that is no open box is refused; closing forgets it.
  VOID *Bogus = &Key;
  EXPECT_EQ(ShowProgressBox(POST_PROGRESS_UPDATE, nullptr, nullptr, nullptr, 10, &Bogus, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(ShowProgressBox(POST_PROGRESS_CLOSE, nullptr, nullptr, nullptr, 0, &Box, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Box, nullptr);
  VOID *Closed = Bogus;
  EXPECT_EQ(ShowProgressBox(POST_PROGRESS_CLOSE, nullptr, nullptr, nullptr, 0, &Closed, nullptr), EFI_SUCCESS);
  EXPECT_EQ(ShowProgressBox(7, nullptr, nullptr, nullptr, 0, &Box, nullptr), EFI_SUCCESS);
}

}  // namespace
