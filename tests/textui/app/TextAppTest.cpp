// The text-mode setup application driven through scripted keys on the sample
// board's pages and checked on the text grid.
#include <algorithm>

#include "TextAppHarness.h"
#include "engine/config/QuestionValues.h"
#include "engine/forms/Questions.h"
#include "engine/passwords/Passwords.h"
#include "textui/ControlClasses.h"
#include "textui/UiControls.h"

namespace textapp {
namespace {

constexpr uint16_t kScanF11 = 0x15;

// The sample board's tabs in order, and the page each one shows.
TEST_F(TextAppTest, TheMenuBarMovesBetweenTheTopLevelPagesAndWrapsAtBothEnds) {
  StartApp(kMain);
  EXPECT_EQ(Row(1).substr(0, 40), Pad("    Main  Advanced  Boot  Security  Tool", 40));
  const UINT8 Selected = Attr(1, 5), Normal = Attr(1, 11);
  EXPECT_EQ(Selected, 0x71);  // blue on light grey
  EXPECT_EQ(Normal, 0x17);    // light grey on blue
  struct Step {
    uint16_t Key;
    UINT32 Page;
    size_t TabColumn;
  } Steps[] = {{kScanRight, kAdvanced, 11}, {kScanRight, kBoot, 21}, {kScanLeft, kAdvanced, 11},
               {kScanLeft, kMain, 5},       {kScanLeft, kTool, 37},  {kScanRight, kMain, 5}};
  for (const Step &S : Steps) {
    Keys({Scan(S.Key)});
    EXPECT_EQ(App->CurrentPage, S.Page);
    EXPECT_EQ(App->ChangeKind, UI_CHANGE_DRAWN);  // the page was drawn since
    EXPECT_EQ(Attr(1, S.TabColumn), Selected) << Row(1);
    EXPECT_EQ(FindRow("ESC: Exit"), 24);
  }
}

TEST_F(TextAppTest, ALinkOpensItsPageAndEscWalksTheHistoryBack) {
  StartApp(kAdvanced);
  ASSERT_EQ(Row(4).find("► CPU Configuration"), 1u) << Screen();
  Keys({Char(kEnter)});
  ASSERT_EQ(App->CurrentPage, kCpu) << Screen();
  EXPECT_EQ(Row(1).find("Advanced"), 4u) << "a sub-page shows its ancestor's tab alone";
  EXPECT_EQ(Row(1).find("Boot"), std::string::npos);
  EXPECT_NE(FindRow("Core Performance Boost"), -1);
  // Right and Left do nothing on a sub-page.
  Keys({Scan(kScanRight)});
  EXPECT_EQ(App->CurrentPage, kCpu);
  // The first page of the history has no page before it: Esc goes to the
  // parent.
  Keys({Scan(kScanEsc)});
  EXPECT_EQ(App->CurrentPage, kAdvanced);
  EXPECT_NE(FindRow("Chipset Configuration"), -1);
  ASSERT_EQ(gPageHistory.Records.Count(), 2u);
  UINT16 Previous = 0;
  UINTN Position = 0;
  EXPECT_EQ(FindPreviousPage(kAdvanced, &Previous, &Position), EFI_SUCCESS);
  EXPECT_EQ(Previous, kCpu);
  EXPECT_EQ(Position, 1u);
  // Esc on the top-level page returns to the page shown before it; that
  // page is the history's first, which resets the history to it.
  Keys({Scan(kScanEsc)});
  EXPECT_EQ(App->CurrentPage, kCpu);
  EXPECT_EQ(gPageHistory.Records.Count(), 1u);
  // The menu bar's change forgets the history, which starts again at the
  // new page.
  Keys({Scan(kScanEsc), Scan(kScanRight)});
  EXPECT_EQ(App->CurrentPage, kBoot);
  EXPECT_EQ(gPageHistory.Records.Count(), 1u);
  EXPECT_EQ(gPageHistory.FirstPageIndex, kBoot);
  EXPECT_EQ(FindPreviousPage(kBoot, &Previous, &Position), EFI_NOT_FOUND);
  // Another link and back by its parent.
  SelectPrompt("CSM Configuration");
  Keys({Char(kEnter)});
  EXPECT_EQ(App->CurrentPage, kCsm);
  EXPECT_NE(FindRow("Launch CSM"), -1);
  Keys({Scan(kScanEsc)});
  EXPECT_EQ(App->CurrentPage, kBoot);
}

TEST_F(TextAppTest, AOneOfStepsWithPlusAndMinusAndTakesAChoiceFromItsPopup) {
  StartApp(kCpu);
  SelectPrompt("Core Performance Boost");
  UI_CONTROL *C = Selected();
  const UINT8 *Op = ControlOpcode(&C->Record);
  const UINT16 Offset = IfrGetVarOffset(Op);
  UI_POPUP_SEL *Sel = (UI_POPUP_SEL *)C;
  ASSERT_GE(Sel->Count, 2);
  const UINT8 First = Cached(C->Record.VariableIndex, Offset, 1)[0];
  Keys({Char(u'+')});
  const UINT8 Second = Cached(C->Record.VariableIndex, Offset, 1)[0];
  EXPECT_NE(Second, First);
  EXPECT_EQ(Second, (UINT8)Sel->OptionValues[Sel->Selected]);
  Keys({Char(u'-')});
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, 1)[0], First);
  // "-" on the first option wraps to the last.
  for (int I = 0; I < 8 && Sel->Selected != 0; I++) Keys({Char(u'-')});
  Keys({Char(u'-')});
  EXPECT_EQ(Sel->Selected, Sel->Count - 1);
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, 1)[0], (UINT8)Sel->OptionValues[Sel->Count - 1]);
  // Enter opens the list; Up and Enter choose the option above.
  Keys({Char(kEnter)});
  EXPECT_EQ(C->Editing, 1);
  Keys({Scan(kScanUp), Char(kEnter)});
  EXPECT_EQ(C->Editing, 0);
  EXPECT_EQ(Sel->Popup, nullptr);
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, 1)[0], (UINT8)Sel->OptionValues[Sel->Count - 2]);
  // The bracketed choice is drawn after the prompt column.
  PoolPtr<CHAR16> Name(
      GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Sel->OptionsHandle, Sel->OptionIds[Sel->Selected], NULL));
  EXPECT_EQ(Cells(C->Top, C->Left + 37, 1), "[");
  EXPECT_NE(Cells(C->Top, C->Left + 37, 30).find(host::Utf16ToUtf8((const char16_t *)Name.Get())), std::string::npos);
}

TEST_F(TextAppTest, AnOrderedListMovesTheSelectedItemAndStoresTheNewOrder) {
  StartApp(kBoot);
  SelectPrompt("Boot Option Priorities");
  UI_CONTROL *C = Selected();
  const UINT16 Offset = IfrGetVarOffset(ControlOpcode(&C->Record));
  UI_POPUP_SEL *L = (UI_POPUP_SEL *)C;
  ASSERT_GE(L->Count, 3);
  // One bracketed item per row.
  std::vector<UINT8> Before;
  for (UINT16 I = 0; I < L->Count; I++) {
    EXPECT_EQ(Cells(C->Top + I, C->Left + 37, 1), "[") << Screen();
    Before.push_back((UINT8)L->OptionValues[I]);
  }
  // The second item moves up; "+" on the top item changes nothing.
  Keys({Char(kEnter), Scan(kScanDown), Char(u'+'), Char(u'+'), Char(kEnter)});
  EXPECT_EQ(L->Popup, nullptr);
  EXPECT_EQ(C->Editing, 0);
  std::vector<UINT8> After = Cached(C->Record.VariableIndex, Offset, L->Count);
  std::vector<UINT8> Expected = Before;
  std::swap(Expected[0], Expected[1]);
  EXPECT_EQ(After, Expected);
  // Esc in the popup leaves the order as it is and still writes it.
  Keys({Char(kEnter), Char(u'-'), Scan(kScanEsc)});
  std::vector<UINT8> Moved = Expected;
  std::swap(Moved[0], Moved[1]);
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, L->Count), Moved);
}

TEST_F(TextAppTest, ANumericStepsWithinItsRangeAndRefusesATypedValueOutsideIt) {
  StartApp(kCpu);
  SelectPrompt("Active Cores");
  UI_CONTROL *C = Selected();
  const UINT8 *Op = ControlOpcode(&C->Record);
  const UINT16 Offset = IfrGetVarOffset(Op);
  const UINT64 Min = IfrGetMinimum(Op), Max = IfrGetMaximum(Op), Step = IfrGetStep(Op);
  ASSERT_GT(Step, 0u);
  ASSERT_LT(Min, Max);
  // A stored value outside the range is shown as the nearer bound.
  UINT64 Start = Cached(C->Record.VariableIndex, Offset, 1)[0];
  Start = Start < Min ? Min : Start > Max ? Max : Start;
  Keys({Char(u'+')});
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, 1)[0], Start + Step <= Max ? Start + Step : Start);
  for (UINT64 I = 0; I <= (Max - Min) / Step + 1; I++) Keys({Char(u'+')});
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, 1)[0], Max - (Max - Min) % Step);
  for (UINT64 I = 0; I <= (Max - Min) / Step + 1; I++) Keys({Char(u'-')});
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, 1)[0], Min);
  // The field shows the stored value after the prompt column.
  EXPECT_EQ(Cells(C->Top, C->Left + 37, 3).substr(0, std::to_string(Min).size()), std::to_string(Min));
  // A typed value above the maximum shows the message and changes nothing.
  std::u16string Above;
  for (char D : std::to_string(Max + 1)) Above.push_back((char16_t)D);
  Above += u"\r\r";  // the second dismisses the message
  Dialogue(Above);
  EXPECT_TRUE(Shown("Invalid Input Range"));
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, 1)[0], Min);
  EXPECT_EQ(C->Editing, 0);
  // A value in range typed and committed is stored.
  std::u16string Typed;
  for (char D : std::to_string(Max)) Typed.push_back((char16_t)D);
  Typed.push_back(kEnter);
  TypeKeys(Typed);
  EXPECT_EQ(Cached(C->Record.VariableIndex, Offset, 1)[0], Max);
}

TEST_F(TextAppTest, ADateAndATimeAreEditedFieldByField) {
  StartApp(kMain);
  SelectPrompt("System Date");
  UI_CONTROL *Date = Selected();
  EFI_TIME Before = {};
  ASSERT_EQ(GetDateTimeValue(&Date->Record, &Before), EFI_SUCCESS);
  // "+" on the month writes at once.
  Keys({Char(u'+')});
  EFI_TIME After = {};
  ASSERT_EQ(GetDateTimeValue(&Date->Record, &After), EFI_SUCCESS);
  EXPECT_EQ(After.Month, Before.Month == 12 ? 1 : Before.Month + 1);
  // Tab to the day, typed digits, Tab writes them.
  Keys({Char(kTab)});
  TypeKeys(u"17");
  EXPECT_NE(Cells(Date->Top, Date->Left + 37, 30).find("/17/"), std::string::npos) << Screen();
  Keys({Char(kTab)});
  ASSERT_EQ(GetDateTimeValue(&Date->Record, &After), EFI_SUCCESS);
  EXPECT_EQ(After.Day, 17);
  // Down leaves the date for the time: the hour takes typed digits.
  Keys({Scan(kScanDown)});
  UI_CONTROL *Time = Selected();
  ASSERT_EQ(Time->Record.ControlType, 0x05);
  TypeKeys(u"09");
  EXPECT_EQ(Cells(Time->Top, Time->Left + 37, 10).substr(0, 3), "[09");
  Keys({Char(kTab)});
  EFI_TIME Now = {};
  ASSERT_EQ(GetDateTimeValue(&Time->Record, &Now), EFI_SUCCESS);
  EXPECT_EQ(Now.Hour, 9);
  // Esc drops typed digits: the minute stays.
  const UINT8 Minute = Now.Minute;
  TypeKeys(u"3");
  Keys({Scan(kScanEsc)});
  ASSERT_EQ(GetDateTimeValue(&Time->Record, &Now), EFI_SUCCESS);
  EXPECT_EQ(Now.Minute, Minute);
}

TEST_F(TextAppTest, APasswordIsSetOnlyWhenConfirmedAndChangedOnlyWithTheCurrentOne) {
  StartApp(kSecurity);
  SelectPrompt("Administrator Password");
  UI_CONTROL *C = Selected();
  const UINT16 Offset = IfrGetVarOffset(ControlOpcode(&C->Record));
  const UINT32 V = C->Record.VariableIndex;
  // The board keeps this password in the password variable, in its one-way
  // form: without one the variable is absent or the field all zeros, else
  // the field matches Password.
  auto Holds = [&](const std::u16string &Password) {
    std::vector<UINT8> B(40);
    if (EFI_ERROR(GetVariableValue(V, Offset, 40, B.data(), FALSE))) return Password.empty();
    if (Password.empty()) return std::all_of(B.begin(), B.end(), [](UINT8 X) { return X == 0; });
    return PasswordMatchesStored(Password.c_str(), B.data(), 40) != FALSE;
  };
  ASSERT_TRUE(Holds(u""));
  struct Case {
    const char *Name;
    std::u16string Keys;
    std::vector<std::string> Shown;
    std::u16string After;
  } Cases[] = {
      {"a confirmation that differs",
       u"\rSecret1\rSecret2\r\r",
       {"Create New Password", "Confirm New Password", "Invalid Password"},
       u""},
      {"no password and an empty new one", u"\r\r\r", {"Invalid Password"}, u""},
      {"one character too few", u"\rSecre\r\r", {"Invalid Input Range"}, u""},
      {"set and confirmed", u"\rSecret1\rSecret1\r", {"Confirm New Password"}, u"Secret1"},
      {"a wrong current password", u"\rWrong11\r\r", {"Enter Current Password", "Invalid Password"}, u"Secret1"},
      {"escape in the current-password popup", u"\r\x1b", {"Enter Current Password"}, u"Secret1"},
      {"the right one, then a new one", u"\rSecret1\rOther22\rOther22\r", {"Create New Password"}, u"Other22"},
  };
  for (const Case &K : Cases) {
    Dialogue(K.Keys);
    for (const std::string &Text : K.Shown) EXPECT_TRUE(Shown(Text)) << K.Name << ": " << Text;
    EXPECT_TRUE(Holds(K.After)) << K.Name;
    EXPECT_EQ(C->Editing, 0) << K.Name;
  }
  // The control shows its prompt alone, never the password.
  EXPECT_EQ(Row(C->Top).find("Other22"), std::string::npos);
}

// A setup password of the password variable is folded to upper case and
// stored in its salted one-way form; no copy of what was typed is left in
// memory that was given back.
TEST_F(TextAppTest, ASetupPasswordIsStoredHashedAndNoTypedCopyOutlivesTheDialogue) {
  StartApp(kSecurity);
  SelectPrompt("Administrator Password");
  UI_CONTROL *Board = Selected();
  CONTROL_INFO Info = Board->Record;
  Info.VariableIndex = 5;
  VOID *Object = nullptr;
  ASSERT_EQ(gUiPasswordControlMethods.Create(&Object), EFI_SUCCESS);
  UiMethods(Object)->SetCallback(Object, nullptr, OnPasswordChangedCallback, &UiCallbackContext.Password);
  ASSERT_EQ(UiMethods(Object)->Initialize(Object, &Info), EFI_SUCCESS);
  UiMethods(Object)->SetFocus(Object, 1);
  popuptest::FreeSpy::Secrets() = {u"abc123", u"ABC123"};
  popuptest::FreeSpy::Start(Machine->BootServices());
  UI_ACTION Enter = {};
  Enter.Type = UI_ACTION_KEY;
  Enter.Data.Key.UnicodeChar = kEnter;
  Type(u"abc123\r");
  Press({Char(u'A'), Char(u'B'), Char(u'C'), Char(u'1'), Char(u'2'), Char(u'3'), Char(kEnter)}, 1200);
  EXPECT_EQ(UiMethods(Object)->HandleAction(Object, &Enter), EFI_SUCCESS);
  popuptest::FreeSpy::Stop(Machine->BootServices());
  EXPECT_EQ(popuptest::FreeSpy::Found(), 0);
  std::vector<UINT8> Field = Cached(5, IfrGetVarOffset(ControlOpcode(&Info)), 40);
  std::u16string AsText((const char16_t *)Field.data(), 6);
  EXPECT_NE(AsText, u"ABC123");
  EXPECT_NE(AsText, u"abc123");
  EXPECT_TRUE(PasswordMatchesStored(u"abc123", Field.data(), 40));
  EXPECT_TRUE(PasswordMatchesStored(u"ABC123", Field.data(), 40));
  EXPECT_FALSE(PasswordMatchesStored(u"abc124", Field.data(), 40));
  // The current password is checked against the stored form, in either case.
  for (const auto &[Typed, Changed] :
       {std::pair<std::u16string, bool>{u"abc124\r\r", false}, {u"ABC123\rzzz999\rzzz999\r", true}}) {
    std::vector<Key> K;
    for (char16_t C : Typed) K.push_back(Char(C));
    Press(K);
    EXPECT_EQ(UiMethods(Object)->HandleAction(Object, &Enter), EFI_SUCCESS);
    std::vector<UINT8> Now = Cached(5, IfrGetVarOffset(ControlOpcode(&Info)), 40);
    EXPECT_EQ(PasswordMatchesStored(u"zzz999", Now.data(), 40), Changed) << host::Utf16ToUtf8(Typed);
  }
  UiMethods(Object)->Destroy(Object, 1);
}

// Every control draws inside its frame, whatever the length of a driver's
// prompt or option text.
TEST_F(TextAppTest, LongPromptsAndOptionTextsStayInsideTheMainFrame) {
  StartApp(kCpu);
  SelectPrompt("Core Performance Boost");
  UI_POPUP_SEL *Sel = (UI_POPUP_SEL *)Selected();
  std::u16string Long(150, u'W');
  EFI_HII_HANDLE Handle = (EFI_HII_HANDLE)(UINTN)Sel->Control.Record.HiiHandle;
  for (UINT16 Id : {Sel->PromptId, Sel->OptionIds[Sel->Selected]})
    ASSERT_EQ(host::HiiString()->SetString(host::HiiString(), Handle, Id, "en-US", (EFI_STRING)Long.c_str(), nullptr),
              EFI_SUCCESS);
  App->Redraw = 1;
  DrawIfAsked();
  bool Seen = false;
  for (UINTN R = 3; R < 29; R++) {
    Seen = Seen || Row(R).find("WWW") != std::string::npos;
    EXPECT_EQ(Cells(R, 65, 35).find('W'), std::string::npos) << R << "\n" << Screen();
  }
  EXPECT_TRUE(Seen) << Screen();
}

TEST_F(TextAppTest, ThePageListsRecordWithoutAHandleIsANullPageAndF11IsTakenByItsHotKey) {
  StartApp(kMain);
  ASSERT_EQ(App->PageCount, gSetupData.PageList->Count);
  EXPECT_EQ(App->Pages[0], nullptr);  // the board's page 0 has no handle
  for (UINT32 I = 1; I < App->PageCount; I++) EXPECT_NE(App->Pages[I], nullptr) << I;
  EXPECT_EQ(App->HotKeyCount, 13u);
  EXPECT_EQ(App->HotClickCount, 7u);
  UI_ACTION Action = {};
  Action.Type = UI_ACTION_KEY;
  Action.Data.Key.ScanCode = kScanF11;
  EXPECT_EQ(UiApplicationHandleAction(App, &Action), EFI_SUCCESS);
  EXPECT_EQ(Action.Type, UI_ACTION_NONE);  // taken and cleared
  // A lock key nobody takes is swallowed; another key is refused.
  Action = {};
  Action.Type = UI_ACTION_KEY;
  const UINT32 CapsLock = 0x1F;
  memcpy(Action.Data.Bytes + 12, &CapsLock, 4);
  Action.Data.Key.UnicodeChar = u'q';
  EXPECT_EQ(UiApplicationHandleAction(App, &Action), EFI_SUCCESS);
  Action = {};
  Action.Type = UI_ACTION_KEY;
  Action.Data.Key.UnicodeChar = u'q';
  EXPECT_EQ(UiApplicationHandleAction(App, &Action), EFI_UNSUPPORTED);
}

// The handler patch rewrites the shared tables, so it is undone here.
class HandlerPatchTest : public TextAppTest {
 protected:
  void SetUp() override {
    TextAppTest::SetUp();
    Date = gUiDateControlMethods;
    Time = gUiTimeControlMethods;
    Numeric = gUiNumericMethods;
  }
  void TearDown() override {
    gUiDateControlMethods = Date;
    gUiTimeControlMethods = Time;
    gUiNumericMethods = Numeric;
    TextAppTest::TearDown();
  }
  UI_METHOD_TABLE Date, Time, Numeric;
};

TEST_F(HandlerPatchTest, AfterThePatchTheDateKeepsOnlyItsStepsAndTheNumericOnlyRefreshes) {
  StartApp(kMain);
  SelectPrompt("System Date");
  UI_CONTROL *DateControl = Selected();
  InstallDateTimeHandlers();
  EXPECT_EQ(UiMethods(DateControl)->Draw(DateControl), EFI_UNSUPPORTED);
  EFI_TIME Before = {}, After = {};
  ASSERT_EQ(GetDateTimeValue(&DateControl->Record, &Before), EFI_SUCCESS);
  // Typed digits and Tab leave the stored date; "+" changes it.
  TypeKeys(u"07");
  Keys({Char(kTab), Char(kTab), Char(kTab)});
  ASSERT_EQ(GetDateTimeValue(&DateControl->Record, &After), EFI_SUCCESS);
  EXPECT_EQ(After.Month, Before.Month);
  Keys({Char(u'+')});
  ASSERT_EQ(GetDateTimeValue(&DateControl->Record, &After), EFI_SUCCESS);
  EXPECT_EQ(After.Month, Before.Month == 12 ? 1 : Before.Month + 1);
  // A pointer Enter on the time's first row, right of its brackets, moves
  // to the next field; a row below does nothing.
  Keys({Scan(kScanDown)});
  UI_TIME_CONTROL *TimeControl = (UI_TIME_CONTROL *)Selected();
  ASSERT_EQ(TimeControl->Control.Record.ControlType, 0x05);
  UI_ACTION Click = {};
  Click.Type = UI_ACTION_POINTER;
  Click.Data.Pointer.Row = TimeControl->Control.Top;
  Click.Data.Pointer.Column = 99;
  Click.Data.Pointer.EventCode = 4;  // the click the pointer map makes Enter
  EXPECT_EQ(UiMethods(TimeControl)->HandleAction(TimeControl, &Click), EFI_SUCCESS);
  EXPECT_EQ(TimeControl->Field, 1);
  Click.Data.Pointer.Row++;
  EXPECT_EQ(UiMethods(TimeControl)->HandleAction(TimeControl, &Click), EFI_UNSUPPORTED);
  EXPECT_EQ(TimeControl->Field, 1);
  // The numeric control refuses every key and does not draw.
  Keys({Scan(kScanRight), Scan(kScanRight)});
  ASSERT_EQ(App->CurrentPage, kBoot);
  UI_CONTROL *Numeric = nullptr;
  for (VOID *C : Main()->Controls)
    if (UiControlOf(C)->Record.ControlType == 0x0B) Numeric = UiControlOf(C);
  ASSERT_NE(Numeric, nullptr);
  EXPECT_EQ(UiMethods(Numeric)->Draw(Numeric), EFI_UNSUPPORTED);
  for (char16_t K : {u'+', u'-', u'5', kEnter}) {
    UI_ACTION A = {};
    A.Type = UI_ACTION_KEY;
    A.Data.Key.UnicodeChar = K;
    EXPECT_EQ(UiMethods(Numeric)->HandleAction(Numeric, &A), EFI_UNSUPPORTED);
  }
}

TEST(DayOfWeekTest, KnownDates) {
  struct {
    UINT16 Year;
    UINT8 Month, Day;
    UINTN Weekday;
  } Cases[] = {{2000, 1, 1, 6}, {2024, 3, 1, 5}, {2026, 1, 1, 4}, {2024, 2, 29, 4}, {1999, 12, 31, 5}};
  for (const auto &C : Cases) {
    EFI_TIME T = {};
    T.Year = C.Year;
    T.Month = C.Month;
    T.Day = C.Day;
    EXPECT_EQ(DayOfWeek(&T), C.Weekday) << C.Year << "-" << (int)C.Month << "-" << (int)C.Day;
  }
}

}  // namespace
}  // namespace textapp

namespace textapp {
namespace {

TEST_F(TextAppTest, AStringIsTypedIntoItsEntryPopupAndStored) {
  StartApp(kMain);
  SelectPrompt("Asset Tag");
  UI_CONTROL *C = Selected();
  const UINT8 *Op = ControlOpcode(&C->Record);
  const UINT16 Offset = IfrGetVarOffset(Op);
  Dialogue(u"\rTAG42\r");
  std::vector<UINT8> B = Cached(C->Record.VariableIndex, Offset, IfrGetQuestionWidth(Op));
  B.push_back(0);
  B.push_back(0);
  EXPECT_EQ(std::u16string((const char16_t *)B.data()), u"TAG42");
  EXPECT_EQ(Cells(C->Top, C->Left + 37, 5), "TAG42") << Screen();
  // Esc in the popup keeps the text.
  Dialogue(u"\rXY\x1b");
  EXPECT_EQ(Cells(C->Top, C->Left + 37, 5), "TAG42");
}

// The click regions take a pointer inside their bounds, edges included.
TEST_F(TextAppTest, AClickRegionTakesItsEdgeCellsAndNothingOutside) {
  StartApp(kMain);
  struct {
    UINT32 Column, Row;
    EFI_STATUS Expected;
  } Cases[] = {{99, 14, EFI_SUCCESS}, {67, 3, EFI_SUCCESS}, {99, 15, EFI_UNSUPPORTED}, {66, 10, EFI_UNSUPPORTED}};
  for (const auto &K : Cases) {
    UI_ACTION A = {};
    A.Type = UI_ACTION_POINTER;
    A.Data.Pointer.Column = K.Column;
    A.Data.Pointer.Row = K.Row;
    A.Data.Pointer.EventCode = 2;
    EXPECT_EQ(UiApplicationHandleAction(App, &A), K.Expected) << K.Column << "," << K.Row;
  }
}

// A main frame four rows high over the CPU page's controls.
class SmallFrameTest : public TextAppTest {
 protected:
  void SetUp() override {
    TextAppTest::SetUp();
    StartApp(kCpu);
    PAGE_INFO *Page = nullptr;
    ASSERT_EQ(GetPageInfo(kCpu, &Page), EFI_SUCCESS);
    VOID *Object = nullptr;
    ASSERT_EQ(UiFrameCreate(&Object), EFI_SUCCESS);
    F = (UI_FRAME *)Object;
    F->PageIndex = kCpu;
    PAGE_FRAME_LAYOUT_ROW Row = kPageFrameLayout100x31[2];
    Row.Height = 4;
    ASSERT_EQ(UiFrameInitialize(F, &Row), EFI_SUCCESS);
    ASSERT_EQ(UiPopulateFrame(F, UI_FRAME_MAIN, Page), EFI_SUCCESS);
    ASSERT_GT(F->Controls.Count(), 5u);
    ASSERT_EQ(UiFrameDraw(F), EFI_SUCCESS);
  }
  void TearDown() override {
    UiFrameDestroy(F, 1);
    TextAppTest::TearDown();
  }
  EFI_STATUS Press(uint16_t ScanCode) {
    UI_ACTION A = {};
    A.Type = UI_ACTION_KEY;
    A.Data.Key.ScanCode = ScanCode;
    EFI_STATUS Status = UiFrameHandleAction(F, &A);
    UiFrameDraw(F);
    return Status;
  }
  UI_FRAME *F = nullptr;
};

TEST_F(SmallFrameTest, DownPastTheWindowScrollsItAndUpAtTheTopWrapsToTheEnd) {
  EXPECT_EQ(F->FirstVisible, 0u);
  const UINT32 Last = F->LastVisible;
  ASSERT_LT(Last + 1, F->Controls.Count());
  // The scroll bar: arrows at the ends of the column right of the frame.
  const UINTN Column = F->Layout.Left + F->Layout.Width;
  EXPECT_EQ(Cells(F->Layout.Top + 1, Column, 1), "▲");
  EXPECT_EQ(Cells(F->Layout.Top + F->Layout.Height - 1, Column, 1), "▼");
  // Down until the selection is the last of the window, then once more.
  for (int I = 0; I < 10 && F->Selected != F->LastVisible; I++) ASSERT_EQ(Press(popuptest::kScanDown), EFI_SUCCESS);
  ASSERT_EQ(F->Selected, F->LastVisible);
  const UINT32 Before = F->Selected;
  ASSERT_EQ(Press(popuptest::kScanDown), EFI_SUCCESS);
  EXPECT_GT(F->FirstVisible, 0u);
  EXPECT_GT(F->Selected, Before);
  EXPECT_LE(F->Selected, F->LastVisible);
  EXPECT_EQ(UiControlOf(F->Controls[F->Selected])->Focus, 1);
  // Home goes back to the top; Up there wraps to the end of the list.
  ASSERT_EQ(Press(0x05), EFI_SUCCESS);
  EXPECT_EQ(F->FirstVisible, 0u);
  const UINT32 First = F->Selected;
  EXPECT_EQ(First, 2u) << "the subtitle and the text take no focus";
  ASSERT_EQ(Press(popuptest::kScanUp), EFI_SUCCESS);
  EXPECT_GT(F->Selected, First);
  EXPECT_EQ(F->LastVisible + 1, F->Controls.Count()) << "the window is at the end of the list";
  // Every drawn control stays inside the frame's rows.
  for (UINT32 I = F->FirstVisible; I <= F->LastVisible; I++) {
    UI_CONTROL *C = UiControlOf(F->Controls[I]);
    EXPECT_GE(C->Top, F->Layout.Top);
    EXPECT_LT(C->Top, F->Layout.Top + F->Layout.Height);
  }
}

TEST_F(TextAppTest, TheMainPageShowsTheSixExitActionsWithoutAScrollBar) {
  StartApp(kCpu);
  PAGE_INFO *Page = nullptr;
  ASSERT_EQ(GetPageInfo(kCpu, &Page), EFI_SUCCESS);
  VOID *Object = nullptr;
  ASSERT_EQ(UiFrameCreate(&Object), EFI_SUCCESS);
  UI_FRAME *F = (UI_FRAME *)Object;
  F->PageIndex = 0;
  ASSERT_EQ(UiFrameInitialize(F, (VOID *)&kPageFrameLayout100x31[2]), EFI_SUCCESS);
  ASSERT_EQ(UiPopulateFrame(F, UI_FRAME_MAIN, Page), EFI_SUCCESS);
  ASSERT_EQ(F->Controls.Count(), 6u);
  EXPECT_EQ(F->Selected, 0u);
  EXPECT_EQ(F->BlankLine, nullptr);
  ASSERT_EQ(UiFrameDraw(F), EFI_SUCCESS);
  EXPECT_NE(FindRow("Load Fail-Safe Defaults"), -1) << Screen();
  EXPECT_NE(FindRow("Reset Without Saving"), -1) << Screen();
  EXPECT_FALSE(F->Scrolling);
  UiFrameDestroy(F, 1);
}

}  // namespace
}  // namespace textapp
