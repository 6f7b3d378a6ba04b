// The edit control: length limits from the edit records, integer range and
// step on Enter with the error path, the step keys, strings and passwords,
// commit on leave, its state colours and the cursor window's input modes.
#include <algorithm>

#include "WidgetFixture.h"
#include "console/Cursor.h"
#include "toolkit/MouseIntegration.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/widgets/EditControl.h"
#include "toolkit/widgets/WidgetLinks.h"

namespace {

struct FrontEnd {
  static std::vector<std::u16string> &Boxes() {
    static std::vector<std::u16string> B;
    return B;
  }
  static std::vector<UINT64> &Pages() {
    static std::vector<UINT64> P;
    return P;
  }
  static UINT64 &CommitItem() {
    static UINT64 C = 0;
    return C;
  }
  static VOID EFIAPI Box(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type) {
    Boxes().push_back(std::u16string((const char16_t *)Title) + u"|" + (const char16_t *)Text + u"|" +
                      (char16_t)(u'0' + Type));
  }
  static VOID EFIAPI Page(UINT64 Command) { Pages().push_back(Command); }
  static BOOLEAN EFIAPI IsCommit(UINT64 Command) { return Command == CommitItem(); }
  static BOOLEAN &Question() {
    static BOOLEAN Q = FALSE;
    return Q;
  }
  static BOOLEAN EFIAPI IsQuestion(UINT64) { return Question(); }
};

// What a callback saw of a text report.
std::vector<std::u16string> &ReportedTexts() {
  static std::vector<std::u16string> T;
  return T;
}
std::vector<INT64> &ReportedValues() {
  static std::vector<INT64> V;
  return V;
}

constexpr UINT64 kNumberCommand = 21, kTextCommand = 22;

class EditControlTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
    gWidgetLinks = {FrontEnd::Box, FrontEnd::Page, FrontEnd::IsCommit, FrontEnd::IsQuestion};
    FrontEnd::Question() = FALSE;
    FrontEnd::Boxes().clear();
    FrontEnd::Pages().clear();
    FrontEnd::CommitItem() = 0;
    ReportedTexts().clear();
    ReportedValues().clear();
  }
  void TearDown() override {
    gWidgetLinks = {};
    WidgetFixture::TearDown();
  }
  // A field of a value type over an edit record, showing Initial.
  template <class Record> CEditControl *Field(UINT32 Type, const Record &R, const void *Initial, size_t Size) {
    CEditControl *F = CEditControl::Create(Owner->GetElement());
    F->SetCommandId(IsIntegerValueType(Type) ? kNumberCommand : kTextCommand);
    F->SetCallback(Callback);
    F->SetFocusable(TRUE);
    F->SetValueKind(R.Kind);
    Record *Copy = (Record *)ToolkitAllocate(sizeof(Record));
    *Copy = R;
    F->SetValue(Copy);
    F->SetValueType(Type);
    VOID *Data = ToolkitAllocate(Size);
    memcpy(Data, Initial, Size);
    F->SetData(Data);
    return F;
  }
  CEditControl *Byte(UINT32 Type, UINT32 Kind, UINT8 Min, UINT8 Max, UINT8 Step, UINT8 Base, UINT8 Initial) {
    return Field(Type, EditRange8Record{Kind, Min, Max, Step, Base}, &Initial, 1);
  }
  CEditControl *Text(UINT32 Type, UINT16 Min, UINT16 Max, const char16_t *Initial) {
    return Field(Type, EditLengthRecord{ValueKindBuffer, Min, Max}, Initial,
                 (std::char_traits<char16_t>::length(Initial) + 1) * 2);
  }
  // The answer the callback gives to a password's character.
  static UINTN &CharacterAnswer() {
    static UINTN A = 1;
    return A;
  }
  static UINTN EFIAPI Callback(UINT64 Command, WIDGET_EVENT *Event, VOID *Extra) {
    CallbackLog::Record(Command, Event, Extra);
    if (Event->Kind == WidgetEventActivate && Extra != nullptr) {
      // Integer fields (command 21) report an 8-byte value, text fields their buffer.
      if (Command == kNumberCommand) {
        INT64 V;
        memcpy(&V, Extra, 8);
        ReportedValues().push_back(V);
      } else {
        ReportedTexts().push_back(std::u16string((const char16_t *)Extra));
      }
      CallbackLog::Reports().back().Data0 = (UINT32)gWidgets.GuiInputFlags;
    }
    return Event->Kind == WidgetEventEditStarted || Event->Kind == WidgetEventActivate ? 0 : CharacterAnswer();
  }
  // Presses a key: its action, with its character (no scan code).
  static BOOLEAN Press(CEditControl *F, UINT32 Action, CHAR16 Char) {
    CGuiManager *Gui = GetGuiManager();
    Gui->LastKey.ScanCode = 0;
    Gui->LastKey.UnicodeChar = Char;
    return F->HandleAction(Action);
  }
  static void Type(CEditControl *F, const char16_t *Text) {
    for (; *Text != 0; Text++) Press(F, *Text >= u'0' && *Text <= u'9' ? ActionDigit : ActionLetter, *Text);
  }
  static std::u16string Shown(CEditControl *F) {
    return F->Text->Text != nullptr ? std::u16string((const char16_t *)F->Text->Text) : u"";
  }
  static std::u16string Committed(CEditControl *F) {
    return F->CommittedText != nullptr ? std::u16string((const char16_t *)F->CommittedText) : u"";
  }
};

TEST_F(EditControlTest, LengthsComeFromTheRecordInTheDisplayBase) {
  struct {
    UINT32 Type, Kind;
    UINT8 Min, Max, Base;
    UINT16 MinLength, MaxLength;
  } Cases[] = {
      {ValueUInt8, ValueKindUnsigned8, 0, 255, BaseUnsignedDecimal, 0, 3},
      {ValueUInt8, ValueKindUnsigned8, 10, 200, BaseUnsignedDecimal, 2, 3},
      {ValueUInt8, ValueKindUnsigned8, 0, 255, BaseHex, 0, 2},
      {ValueInt8, ValueKindSigned8, (UINT8)-128, 127, BaseSignedDecimal, 0, 4},
      {ValueInt8, ValueKindSigned8, (UINT8)-5, (UINT8)-1, BaseSignedDecimal, 0, 2},
      {ValueInt8, ValueKindSigned8, 3, 99, BaseSignedDecimal, 1, 2},
  };
  for (const auto &C : Cases) {
    CEditControl *F = Byte(C.Type, C.Kind, C.Min, C.Max, 1, C.Base, 0);
    EXPECT_EQ(F->MinLength, C.MinLength) << (int)C.Min << " " << (int)C.Max;
    EXPECT_EQ(F->MaxLength, C.MaxLength) << (int)C.Min << " " << (int)C.Max;
    EXPECT_EQ(F->DisplayBase, C.Base);
  }
  CEditControl *S = Text(ValueString, 2, 12, u"abc");
  EXPECT_EQ(S->MinLength, 2);
  EXPECT_EQ(S->MaxLength, 12);
}

TEST_F(EditControlTest, AnUnsignedFieldTakesDigitsUpToItsLength) {
  CEditControl *F = Byte(ValueUInt8, ValueKindUnsigned8, 0, 255, 1, BaseUnsignedDecimal, 42);
  EXPECT_EQ(Shown(F), u"42");
  EXPECT_EQ(Committed(F), u"42");
  EXPECT_TRUE(Press(F, ActionBackspace, 8));
  EXPECT_TRUE(Press(F, ActionBackspace, 8));
  EXPECT_FALSE(Press(F, ActionBackspace, 8)) << "nothing left";
  Type(F, u"2a5");
  EXPECT_EQ(Shown(F), u"25") << "a letter is dropped, a hexadecimal one too";
  Type(F, u"09");
  EXPECT_EQ(Shown(F), u"250") << "a fourth digit is refused";
  EXPECT_TRUE(Press(F, ActionEnter, 13));
  EXPECT_EQ(ReportedValues(), std::vector<INT64>{250});
  EXPECT_EQ(Committed(F), u"250");
  // Editing starts at the first Backspace and at every typed character.
  std::vector<UINT32> Kinds = CallbackLog::Kinds();
  EXPECT_EQ(std::count(Kinds.begin(), Kinds.end(), (UINT32)WidgetEventEditStarted), 5);
}

TEST_F(EditControlTest, ASignedRangeTakesBothEndsAndNothingBeyond) {
  CEditControl *F = Byte(ValueInt8, ValueKindSigned8, (UINT8)-128, 127, 1, BaseSignedDecimal, (UINT8)-127);
  EXPECT_EQ(Shown(F), u"-127");
  // '-' steps down to the minimum and no further; the step keys are not handled.
  EXPECT_FALSE(Press(F, ActionMinus, u'-'));
  EXPECT_EQ(Shown(F), u"-128");
  Press(F, ActionMinus, u'-');
  EXPECT_EQ(Shown(F), u"-128");
  EXPECT_TRUE(Press(F, ActionEnter, 13));
  EXPECT_EQ(ReportedValues(), std::vector<INT64>{-128});
  // The top end is typed; one past it is refused with the error box.
  struct {
    const char16_t *Typed;
    bool Accepted;
    INT64 Value;
  } Cases[] = {{u"127", true, 127}, {u"128", false, 0}, {u"5", true, 5}, {u"1270", false, 0}, {u"0", true, 0}};
  for (const auto &C : Cases) {
    FrontEnd::Boxes().clear();
    ReportedValues().clear();
    std::u16string Before = Committed(F);
    while (F->Length > 0) Press(F, ActionBackspace, 8);
    Type(F, C.Typed);
    Press(F, ActionEnter, 13);
    if (C.Accepted) {
      EXPECT_EQ(ReportedValues(), std::vector<INT64>{C.Value});
      EXPECT_TRUE(FrontEnd::Boxes().empty());
    } else {
      EXPECT_TRUE(ReportedValues().empty());
      EXPECT_EQ(FrontEnd::Boxes(), std::vector<std::u16string>{u"ERROR|Invalid Input Range|1"});
      EXPECT_EQ(FrontEnd::Pages().back(), 21u) << "the page is shown again on the field";
      EXPECT_EQ(Shown(F), Before) << "the committed text is back";
    }
  }
}

TEST_F(EditControlTest, APositiveMinimumRefusesShortInput) {
  CEditControl *F = Byte(ValueUInt8, ValueKindUnsigned8, 10, 200, 1, BaseUnsignedDecimal, 50);
  while (F->Length > 0) Press(F, ActionBackspace, 8);
  Type(F, u"7");
  Press(F, ActionEnter, 13);
  EXPECT_EQ(FrontEnd::Boxes().size(), 1u);
  EXPECT_EQ(Shown(F), u"50");
}

TEST_F(EditControlTest, AValueBetweenStepsGoesToTheStepBelow) {
  CEditControl *F = Byte(ValueUInt8, ValueKindUnsigned8, 0, 100, 5, BaseUnsignedDecimal, 10);
  while (F->Length > 0) Press(F, ActionBackspace, 8);
  Type(F, u"7");
  Press(F, ActionEnter, 13);
  EXPECT_EQ(ReportedValues(), std::vector<INT64>{5});
  EXPECT_EQ(Shown(F), u"5");
  EXPECT_EQ(Committed(F), u"5");
  // The steps count from the minimum.
  CEditControl *G = Byte(ValueUInt8, ValueKindUnsigned8, 3, 100, 5, BaseUnsignedDecimal, 3);
  while (G->Length > 0) Press(G, ActionBackspace, 8);
  Type(G, u"12");
  Press(G, ActionEnter, 13);
  EXPECT_EQ(ReportedValues().back(), 8);
}

TEST_F(EditControlTest, TheStepKeysStopAtTheEndsButReportEditing) {
  CEditControl *F = Byte(ValueUInt8, ValueKindUnsigned8, 0, 20, 10, BaseUnsignedDecimal, 10);
  CallbackLog::Reports().clear();
  EXPECT_FALSE(Press(F, ActionPlus, u'+'));
  EXPECT_EQ(Shown(F), u"20");
  Press(F, ActionPlus, u'+');
  EXPECT_EQ(Shown(F), u"20") << "at the maximum";
  EXPECT_EQ(CallbackLog::Kinds(), (std::vector<UINT32>{31, 31}));
  EXPECT_TRUE(ReportedValues().empty()) << "no commit without commit-on-leave";
  // With commit-on-leave a step commits at once.
  AttributeList L;
  L.Byte(355, 1);
  F->ApplyAttributes(L.Head());
  Press(F, ActionMinus, u'-');
  EXPECT_EQ(ReportedValues(), std::vector<INT64>{10});
}

TEST_F(EditControlTest, AHexadecimalFieldStoresUpperCase) {
  CEditControl *F = Byte(ValueUInt8, ValueKindUnsigned8, 0, 255, 1, BaseHex, 0x1A);
  EXPECT_EQ(Shown(F), u"1A");
  while (F->Length > 0) Press(F, ActionBackspace, 8);
  Type(F, u"fg");
  EXPECT_EQ(Shown(F), u"F");
  Type(F, u"f");
  EXPECT_EQ(Shown(F), u"FF");
  Press(F, ActionEnter, 13);
  EXPECT_EQ(ReportedValues(), std::vector<INT64>{255});
}

TEST_F(EditControlTest, TypingAfterACommitReplacesTheTextWhenCommittingOnLeave) {
  CEditControl *F = Byte(ValueUInt8, ValueKindUnsigned8, 0, 255, 1, BaseUnsignedDecimal, 123);
  AttributeList L;
  L.Byte(355, 1);
  F->ApplyAttributes(L.Head());
  Type(F, u"9");
  EXPECT_EQ(Shown(F), u"9") << "a full field is replaced too";
  Type(F, u"8");
  EXPECT_EQ(Shown(F), u"98");
  // Leaving commits a modified field.
  F->OnFocus();
  F->OnBlur();
  EXPECT_EQ(ReportedValues(), std::vector<INT64>{98});
  EXPECT_FALSE(F->Modified);
  // A field left empty shows its committed text again.
  Press(F, ActionBackspace, 8);
  Press(F, ActionBackspace, 8);
  F->Modified = FALSE;
  F->OnBlur();
  EXPECT_EQ(Shown(F), u"98");
  // A release elsewhere commits too.
  Type(F, u"7");
  F->OnPointerUpElsewhere(0, 0, 0, nullptr);
  EXPECT_EQ(ReportedValues().back(), 7);
}

TEST_F(EditControlTest, AStringIsReportedWithinItsLengths) {
  CEditControl *F = Text(ValueString, 2, 5, u"abc");
  EXPECT_TRUE(Press(F, ActionSpace, u' '));
  Type(F, u"d");
  EXPECT_FALSE(Press(F, ActionSpace, u' ')) << "full";
  Press(F, ActionEnter, 13);
  EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"abc d"});
  while (F->Length > 1) Press(F, ActionBackspace, 8);
  Press(F, ActionEnter, 13);
  EXPECT_EQ(ReportedTexts().size(), 1u) << "too short: nothing reported";
  EXPECT_EQ(Shown(F), u"abc") << "the committed text is back";
  // '+' types itself without commit-on-leave, and commits with it under the flag bit.
  Press(F, ActionPlus, u'+');
  EXPECT_EQ(Shown(F), u"abc+");
  AttributeList L;
  L.Byte(355, 1);
  F->ApplyAttributes(L.Head());
  EXPECT_FALSE(Press(F, ActionMinus, u'-'));
  ASSERT_EQ(ReportedTexts().size(), 2u);
  EXPECT_EQ(ReportedTexts().back(), u"abc+");
  EXPECT_EQ(CallbackLog::Reports().back().Data0, (UINT32)GUI_INPUT_MINUS_COMMIT);
  EXPECT_EQ(gWidgets.GuiInputFlags, 0u);
}

TEST_F(EditControlTest, APasswordHandsEveryCharacterToTheCallbackFirst) {
  CEditControl *F = Text(ValuePassword, 0, 8, u"");
  for (UINTN Answer : {(UINTN)1, (UINTN)0, (UINTN)0x2000, (UINTN)1}) {
    CharacterAnswer() = Answer;
    Press(F, ActionLetter, u'p');
  }
  EXPECT_EQ(Shown(F), u"**") << "0 and 0x2000 turn a key away";
  EXPECT_EQ(std::u16string((const char16_t *)F->EditBuffer), u"pp");
  // '+' is a character too, and Backspace is reported with its character.
  CharacterAnswer() = 1;
  EXPECT_TRUE(Press(F, ActionPlus, u'+'));
  EXPECT_EQ(Shown(F), u"***");
  CallbackLog::Reports().clear();
  Press(F, ActionBackspace, 8);
  ASSERT_FALSE(CallbackLog::Reports().empty());
  EXPECT_EQ(CallbackLog::Reports().back().Kind, (UINT32)ActionBackspace);
  EXPECT_EQ(CallbackLog::Reports().back().Extra, 8u);
  // Enter moves the focus on through an ancestor; only the commit item reports.
  CEditControl *G = nullptr;
  CEventLogView *Box = CEventLogView::Create(Owner->GetElement(), 200, 40);
  Box->HandlesActions = TRUE;
  G = CEditControl::Create(Box->GetElement());
  G->SetCallback(Callback);
  G->SetCommandId(77);
  G->SetValueKind(ValueKindBuffer);
  G->SetValue(ToolkitAllocateZero(sizeof(EditLengthRecord)));
  ((EditLengthRecord *)G->Value)->Maximum = 4;
  G->SetValueType(ValuePassword);
  G->SetData(ToolkitAllocateZero(2));
  Press(G, ActionLetter, u'x');
  ReportedTexts().clear();
  EXPECT_TRUE(Press(G, ActionEnter, 13));
  EXPECT_EQ(Box->Actions, std::vector<UINT32>{ActionDown});
  EXPECT_TRUE(ReportedTexts().empty());
  FrontEnd::CommitItem() = 77;
  Press(G, ActionEnter, 13);
  EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"x"});
}

// What was typed into a password field is wiped before its buffer goes back
// to the pool (a new value frees the buffers).
const CHAR16 *gWatchedBuffer = nullptr;
bool gFreedWithText = false;
EFI_FREE_POOL gRealFreePool = nullptr;
EFI_STATUS EFIAPI WatchingFreePool(VOID *Buffer) {
  if (Buffer == gWatchedBuffer)
    for (int I = 0; I < 6; I++) gFreedWithText = gFreedWithText || gWatchedBuffer[I] != 0;
  return gRealFreePool(Buffer);
}

TEST_F(EditControlTest, APasswordsTypedTextIsWipedBeforeItsBufferIsFreed) {
  CEditControl *F = Text(ValuePassword, 0, 8, u"");
  CharacterAnswer() = 1;
  for (char16_t C : std::u16string(u"Secret")) Press(F, ActionLetter, C);
  ASSERT_EQ(std::u16string((const char16_t *)F->EditBuffer), u"Secret");
  EFI_BOOT_SERVICES *Services = gToolkitRuntime.BootServices;
  gWatchedBuffer = F->EditBuffer;
  gFreedWithText = false;
  gRealFreePool = Services->FreePool;
  Services->FreePool = WatchingFreePool;
  F->SetData(ToolkitAllocateZero(sizeof(CHAR16)));
  Services->FreePool = gRealFreePool;
  EXPECT_FALSE(gFreedWithText);
}

// On a page's question Esc while typing drops what was typed and keeps the
// focus; an Esc with nothing typed goes on to the page, which leaves it. A
// popup's field hands every Esc on: the popup closes.
TEST_F(EditControlTest, EscEndsAnEditUnderWayOnAPageQuestionOnly) {
  struct Case {
    const char *What;
    bool Number;
    const char16_t *Typed;
    BOOLEAN Question;
  } Cases[] = {{"string", false, u"xy", TRUE},
               {"number", true, u"7", TRUE},
               {"backspace", false, nullptr, TRUE},
               {"a popup's field", false, u"xy", FALSE}};
  for (const Case &C : Cases) {
    FrontEnd::Question() = C.Question;
    CEditControl *F = C.Number ? Byte(ValueUInt8, ValueKindUnsigned8, 0, 200, 1, BaseUnsignedDecimal, 42)
                               : Text(ValueString, 0, 8, u"ab");
    std::u16string Before = Shown(F);
    if (C.Typed != nullptr) Type(F, C.Typed);
    else Press(F, ActionBackspace, 8);
    std::u16string Typed = Shown(F);
    ASSERT_NE(Typed, Before) << C.What;
    CGuiManager *Gui = GetGuiManager();
    Gui->LastKey.ScanCode = 0x17;
    Gui->LastKey.UnicodeChar = 0;
    size_t Events = Owner->Events.size();
    EXPECT_EQ(F->HandleAction(ActionEsc), C.Question) << C.What;
    EXPECT_EQ(Shown(F), C.Question ? Before : Typed) << C.What;
    if (C.Question) EXPECT_EQ(Owner->Events.size(), Events) << C.What << ": the page saw nothing";
    EXPECT_TRUE(ReportedTexts().empty() && ReportedValues().empty()) << C.What << ": nothing committed";
    // Nothing typed now: the second Esc is the page's.
    if (C.Question) EXPECT_FALSE(F->HandleAction(ActionEsc)) << C.What;
  }
}

TEST_F(EditControlTest, NavigationKeysAreTheWidgetsAndAKeyWithAScanCodeTypesNothing) {
  CEditControl *F = Text(ValueString, 0, 8, u"ab");
  EXPECT_TRUE(Press(F, ActionDown, 0));
  EXPECT_EQ(Owner->Events.back(), 36873u);
  CGuiManager *Gui = GetGuiManager();
  Gui->LastKey.ScanCode = 0x0B;  // F1
  Gui->LastKey.UnicodeChar = u'z';
  EXPECT_FALSE(F->HandleAction(ActionLetter));
  EXPECT_EQ(Shown(F), u"ab");
  EXPECT_FALSE(Press(F, ActionLetter, 0)) << "no character";
}

TEST_F(EditControlTest, StateColoursTakeTheTextRowAndTheWholeFrameRow) {
  CEditControl *F = Text(ValueString, 0, 8, u"ab");
  CElement *E = F->GetElement(), *TE = F->GetChildHost();
  EXPECT_EQ(F->FillColour, 0x33FFFFFFu);
  EXPECT_EQ(F->BorderColour, 0xFFFFFFFFu);
  EXPECT_TRUE(E->GetFill() && E->GetStroke() && E->GetShadow());
  for (UINT32 Row = 0; Row < kWidgetStateRows; Row++) {
    F->TextColours[Row] = 0xFF100000 + Row;
    F->BackgroundColours[Row] = 0xFF200000 + Row;
  }
  F->StateForeground[RowHoverFocused] = 0;
  F->StateFill[RowHoverFocused] = 0x11111111;
  F->OnFocus();
  F->OnPointerHover(1, 1, 0, E);
  EXPECT_EQ(TE->GetTextColor(), 0xFF100000u + RowHover) << "hover wins in the text row";
  EXPECT_EQ(E->GetBackgroundColor(), 0xFF200000u + RowHover);
  EXPECT_EQ(F->BorderColour, 0u) << "the frame row applies zeros too";
  EXPECT_EQ(F->FillColour, 0x11111111u);
  F->OnPointerLeave(1, 1, 0, E);
  F->SetState(WidgetDisabled);
  EXPECT_EQ(TE->GetTextColor(), 0xFF100000u + RowDisabled);
  EXPECT_EQ(F->FillColour, 0x0CFFFFFFu);
  F->SetState(WidgetHidden);
  EXPECT_FALSE(E->GetVisible());
}

class EditControlCursorTest : public EditControlTest {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    host::CursorDrawConfig C;
    C.Top = 100;
    C.Left = 100;
    C.Width = 40;
    C.Height = 20;
    ASSERT_NE(host::InstallCursorDraw(C), nullptr);
    BuildWidgetScreen();
  }
  static std::vector<std::string> Calls() {
    std::vector<std::string> Out;
    for (const std::string &C : host::CursorDrawState().Calls)
      if (C.rfind("SetFocus", 0) == 0 || C == "Enable" || C == "Disable") Out.push_back(C);
    return Out;
  }
};

TEST_F(EditControlCursorTest, AClickAsksForTheInputModeAndTheFieldTakesThePointerBack) {
  struct {
    UINT32 Type;
    UINT8 Base;
    const char *Mode;
  } Cases[] = {{ValueString, 0, "SetFocus 3"},
               {ValuePassword, 0, "SetFocus 3"},
               {ValueUInt8, BaseUnsignedDecimal, "SetFocus 1"},
               {ValueInt8, BaseSignedDecimal, "SetFocus 1"},
               {ValueUInt8, BaseHex, "SetFocus 3"}};
  for (const auto &C : Cases) {
    CEditControl *F = C.Type == ValueString || C.Type == ValuePassword
                          ? Text(C.Type, 0, 4, u"")
                          : Byte(C.Type, C.Base == BaseSignedDecimal ? ValueKindSigned8 : ValueKindUnsigned8, 0, 9,
                                 1, C.Base, 0);
    size_t Before = Calls().size();
    F->OnClick(1, 1, 0, F->GetElement());
    std::vector<std::string> After = Calls();
    After.erase(After.begin(), After.begin() + (long)Before);
    EXPECT_EQ(After, (std::vector<std::string>{C.Mode, "Enable"})) << C.Mode;
    EXPECT_TRUE(gMouseIntegration.CursorRaised);
    F->OnBlur();
    EXPECT_FALSE(gMouseIntegration.CursorRaised);
    std::vector<std::string> End = Calls();
    EXPECT_EQ(std::vector<std::string>(End.end() - 2, End.end()), (std::vector<std::string>{"Disable", "SetFocus 0"}));
  }
  // A pointer the user switched on is left on.
  ASSERT_EQ(ToggleMousePointer(), EFI_SUCCESS);
  CEditControl *F = Text(ValueString, 0, 4, u"");
  F->OnClick(1, 1, 0, F->GetElement());
  EXPECT_FALSE(gMouseIntegration.CursorRaised);
  F->OnBlur();
  EXPECT_TRUE(host::CursorDrawState().Active);
  // A disabled field asks for nothing.
  F->SetState(WidgetDisabled);
  size_t Before = host::CursorDrawState().Calls.size();
  F->OnClick(1, 1, 0, F->GetElement());
  EXPECT_EQ(host::CursorDrawState().Calls.size(), Before);
}

}  // namespace
