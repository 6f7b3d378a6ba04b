// The date and time edits: opening the editor, the field steps and their
// wraps, the keys, the buttons, and what the callback hears.
#include "WidgetFixture.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/widgets/DateTimeEdit.h"
#include "toolkit/widgets/WidgetValues.h"

namespace {

// Works the date and time edits through their action handler and button clicks, then reads the
// field texts, the record, the focus and the reports. SetTime supplies a record, Enter opens the
// editor with the record's values in the fields, and steps change the fields only. A second Enter
// or the OK button writes them back, while Esc, Cancel or a release outside drops them. A date has
// day, month and year as fields 0 to 2, a time has hour, minute and second. The focus and the
// CallbackLog are shared, so tests clear the log just before the step whose reports they check.
class DateTimeEditTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
  }
  // The value type is chosen by asking the new edit whether it is a date, so one helper serves
  // both classes. The edit takes the focus here, and closing the editor is later expected to give
  // it back.
  template <class T> T *Make() {
    T *E = T::Create(Owner->GetElement());
    E->SetCallback(CallbackLog::Record);
    E->SetCommandId(44);
    E->SetValueType(E->IsDate() ? ValueDate : ValueTime);
    E->GetElement()->SetWidth(300);
    E->GetElement()->SetHeight(40);
    E->SetFocusable(TRUE);
    E->RequestFocus();
    return E;
  }
  // The record comes from the toolkit's allocator, is handed to SetData and is not released here.
  // The time of day defaults to midnight, so date tests pass three values.
  static void SetTime(CDateTimeEdit *E, UINT16 Y, UINT8 Mo, UINT8 D, UINT8 H = 0, UINT8 Mi = 0, UINT8 S = 0) {
    EFI_TIME *T = (EFI_TIME *)ToolkitAllocateZero(sizeof(EFI_TIME));
    *T = {Y, Mo, D, H, Mi, S, 0, 0, 0, 0, 0};
    E->SetData(T);
  }
  static std::u16string Field(CDateTimeEdit *E, int I) {
    return E->FieldTexts[I]->Text != nullptr ? (const char16_t *)E->FieldTexts[I]->Text : u"";
  }
  // Reads Data anew at each call, so a check after a confirm sees the current record.
  static const EFI_TIME &Record(CDateTimeEdit *E) { return *(const EFI_TIME *)E->Data; }
  static CElement *Focus() {
    CElement *F = nullptr;
    GetInputDispatcher()->GetNeighbour(FocusCurrentNode, &F);
    return F;
  }
  // A report without a parameter appears as 0, the same as a parameter of 0. Where the difference
  // matters, a test looks at HasExtra itself.
  static std::vector<std::pair<UINT32, UINT32>> Reports() {
    std::vector<std::pair<UINT32, UINT32>> R;
    for (const Reported &X : CallbackLog::Reports()) R.push_back({X.Kind, X.HasExtra ? X.Extra : 0});
    return R;
  }
};

TEST_F(DateTimeEditTest, EnterOpensTheEditorOnTheRecordsFields) {
  CDateEdit *E = Make<CDateEdit>();
  SetTime(E, 2024, 2, 28);
  EXPECT_EQ(std::u16string((const char16_t *)E->Display->Text), u"02/28/2024");
  E->SetState(WidgetDisabled);
  EXPECT_FALSE(E->HandleAction(ActionEnter));
  EXPECT_FALSE(E->Editing);
  E->SetState(WidgetNormal);
  EXPECT_FALSE(E->HandleAction(ActionEsc)) << "Esc while closed is the parents'";
  ASSERT_TRUE(E->HandleAction(ActionEnter));
  EXPECT_TRUE(E->Editing);
  // The fields run day, month, year although the display shows month first. Day and month are
  // padded with a space on each side, the year is not.
  EXPECT_EQ(Field(E, 0), u" 28 ");
  EXPECT_EQ(Field(E, 1), u" 02 ");
  EXPECT_EQ(Field(E, 2), u"2024");
  EXPECT_FALSE(E->Display->GetElement()->GetVisible());
  EXPECT_TRUE(E->Popup->GetVisible());
  EXPECT_EQ(Focus(), E->FieldElements[0]);
  EXPECT_TRUE(E->FieldElements[0]->GetShadow());
  // The log was not cleared before, so this also shows that the refused Enter and the unused Esc
  // reported nothing.
  EXPECT_EQ(Reports(), (std::vector<std::pair<UINT32, UINT32>>{{WIDGET_EVENT_EDITOR, EditorOpenedCode}}));
}

TEST_F(DateTimeEditTest, DaysFollowTheMonthAndNeverPassItsEnd) {
  CDateEdit *E = Make<CDateEdit>();
  // Each row steps twice in one direction, past the month's end and on from there. February is
  // tried in 2024 and 2000, which are leap years, and in 2023 and 2100, which are not.
  struct {
    UINT16 Year;
    UINT8 Month, Day;
    BOOLEAN Up;
    std::u16string Day1, Day2;
  } Cases[] = {
      {2024, 2, 28, TRUE, u" 29 ", u" 01 "},
      {2023, 2, 28, TRUE, u" 01 ", u" 02 "},
      {2024, 4, 30, TRUE, u" 01 ", u" 02 "},
      {2024, 3, 1, FALSE, u" 31 ", u" 30 "},
      {2000, 2, 28, TRUE, u" 29 ", u" 01 "},
      {2000, 3, 1, FALSE, u" 31 ", u" 30 "},
      {2100, 2, 28, TRUE, u" 01 ", u" 02 "},
      // A day the month does not have, read from the clock, wraps like its last day.
      {2024, 4, 31, TRUE, u" 01 ", u" 02 "},
      {2024, 4, 31, FALSE, u" 30 ", u" 29 "},
  };
  for (const auto &C : Cases) {
    SetTime(E, C.Year, C.Month, C.Day);
    ASSERT_TRUE(E->HandleAction(ActionEnter));
    E->HandleAction(C.Up ? ActionUp : ActionDown);
    EXPECT_EQ(Field(E, 0), C.Day1) << C.Year << "-" << int(C.Month) << "-" << int(C.Day);
    E->HandleAction(C.Up ? ActionUp : ActionDown);
    EXPECT_EQ(Field(E, 0), C.Day2) << C.Year << "-" << int(C.Month) << "-" << int(C.Day);
    // Leaves without writing, so the next row opens on its own record.
    E->HandleAction(ActionEsc);
  }
  // 31 January, month up to February: the day follows the month's end, and
  // day up wraps instead of reaching 32.
  SetTime(E, 2023, 1, 31);
  E->HandleAction(ActionEnter);
  // The editor opens on the day, so one step right reaches the month. January to February cuts the
  // day from 31 to 28, and the next day up then wraps to 1.
  E->HandleAction(ActionRight);
  E->HandleAction(ActionUp);
  EXPECT_EQ(Field(E, 1), u" 02 ");
  EXPECT_EQ(Field(E, 0), u" 28 ");
  E->HandleAction(ActionLeft);
  E->HandleAction(ActionUp);
  EXPECT_EQ(Field(E, 0), u" 01 ");
  E->HandleAction(ActionEsc);
  // 31 April from the clock, confirmed as it is: the record gets the month's last day.
  SetTime(E, 2024, 4, 31);
  // The first Enter opens the editor and the second confirms it.
  E->HandleAction(ActionEnter);
  E->HandleAction(ActionEnter);
  EXPECT_EQ(Record(E).Day, 30);
  // 29 February of a leap year, year up: the confirmed record holds 28.
  SetTime(E, 2024, 2, 29);
  E->HandleAction(ActionEnter);
  // Left from the day goes round to the year, the last field.
  E->HandleAction(ActionLeft);
  E->HandleAction(ActionUp);
  EXPECT_EQ(Field(E, 2), u"2025");
  E->HandleAction(ActionEnter);
  EXPECT_EQ(Record(E).Day, 28);
  EXPECT_EQ(Record(E).Year, 2025);
}

TEST_F(DateTimeEditTest, OnlyTheEndsOfARangeWrap) {
  CDateEdit *D = Make<CDateEdit>();
  struct {
    UINT16 Year;
    BOOLEAN Up;
    std::u16string Shown;
  } Years[] = {{2100, TRUE, u"1990"}, {1990, FALSE, u"2100"}, {2150, TRUE, u"2151"}};
  for (const auto &Y : Years) {
    SetTime(D, Y.Year, 6, 10);
    D->HandleAction(ActionEnter);
    D->HandleAction(ActionLeft);
    D->HandleAction(Y.Up ? ActionUp : ActionDown);
    EXPECT_EQ(Field(D, 2), Y.Shown) << Y.Year;
    D->HandleAction(ActionEsc);
  }
  CTimeEdit *T = Make<CTimeEdit>();
  SetTime(T, 2024, 1, 1, 23, 59, 59);
  T->HandleAction(ActionEnter);
  EXPECT_EQ(Field(T, 0), u" 23 ");
  EXPECT_EQ(Field(T, 2), u"59");
  // Each field wraps by itself, with no carry: had the minutes passed one on, the hour would read
  // 01. The third Right returns to the hour, where the Down below starts.
  for (int F = 0; F < 3; F++) {
    T->HandleAction(ActionUp);
    T->HandleAction(ActionRight);
  }
  EXPECT_EQ(Field(T, 0), u" 00 ");
  EXPECT_EQ(Field(T, 1), u" 00 ");
  EXPECT_EQ(Field(T, 2), u"00");
  T->HandleAction(ActionDown);
  EXPECT_EQ(Field(T, 0), u" 23 ");
}

TEST_F(DateTimeEditTest, LeftAndRightGoRoundTheFieldsAndTheShadowFollows) {
  CDateEdit *E = Make<CDateEdit>();
  SetTime(E, 2024, 5, 5);
  E->HandleAction(ActionEnter);
  E->HandleAction(ActionLeft);
  EXPECT_EQ(Focus(), E->FieldElements[2]);
  EXPECT_TRUE(E->FieldElements[2]->GetShadow());
  EXPECT_FALSE(E->FieldElements[0]->GetShadow());
  E->HandleAction(ActionRight);
  EXPECT_EQ(Focus(), E->FieldElements[0]);
  // Up and Down swap the focus between the two buttons.
  CElement *Ok = E->Buttons[DateButtonOk]->GetElement(), *Cancel = E->Buttons[DateButtonCancel]->GetElement();
  // Cancel asks for the focus last, so it is then put on OK explicitly and checked, to give the
  // swap a known start.
  E->Buttons[DateButtonOk]->RequestFocus();
  E->Buttons[DateButtonCancel]->RequestFocus();
  GetGuiManager()->SetFocusElement(Ok);
  ASSERT_EQ(Focus(), Ok);
  E->HandleAction(ActionUp);
  EXPECT_EQ(Focus(), Cancel);
  E->HandleAction(ActionDown);
  EXPECT_EQ(Focus(), Ok);
}

TEST_F(DateTimeEditTest, EnterOnAFieldWritesTheRecordAndReportsTheCloseOnce) {
  CDateEdit *E = Make<CDateEdit>();
  SetTime(E, 2024, 5, 5);
  E->HandleAction(ActionEnter);
  E->HandleAction(ActionUp);
  // Drops the report of the opening, so only those of the confirm are counted.
  CallbackLog::Reports().clear();
  E->HandleAction(ActionEnter);
  EXPECT_FALSE(E->Editing);
  EXPECT_EQ(Record(E).Day, 6);
  auto R = Reports();
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[0].first, (UINT32)WidgetEventActivate);
  // The reported value is the record's first four bytes: for 6 May 2024 the year 0x07E8, the month
  // 5 and the day 6 read as 0x060507E8. The new day in it shows that the record is written before
  // the report goes out. The close follows as the second report.
  EXPECT_EQ(R[0].second, *(const UINT32 *)E->Data) << "the parameter is the updated record";
  EXPECT_EQ(R[1], (std::pair<UINT32, UINT32>{WIDGET_EVENT_EDITOR, EditorClosedCode}));
  EXPECT_EQ(Focus(), E->GetElement());
  EXPECT_TRUE(E->Display->GetElement()->GetVisible());
}

TEST_F(DateTimeEditTest, TheButtonsStepConfirmAndCancel) {
  CDateEdit *E = Make<CDateEdit>();
  SetTime(E, 2024, 5, 5);
  E->HandleAction(ActionEnter);
  // A step button reports a commit to its own callback.
  E->Buttons[DateButtonUp2]->OnClick(0, 0, 0, nullptr);
  // Button numbers start at 1 and field indexes at 0, so Up2 steps field 1. A button acts on its
  // own field wherever the focus is.
  EXPECT_EQ(Field(E, 1), u" 06 ");
  E->Buttons[DateButtonDown3]->OnClick(0, 0, 0, nullptr);
  EXPECT_EQ(Field(E, 2), u"2023");
  CallbackLog::Reports().clear();
  E->Buttons[DateButtonCancel]->OnClick(0, 0, 0, nullptr);
  auto R = Reports();
  ASSERT_EQ(R.size(), 2u);
  EXPECT_EQ(R[0].first, (UINT32)WidgetEventActivate);
  // Cancel is reported as an activation too, but without a parameter, which is how a listener
  // tells it from a confirm.
  EXPECT_FALSE(CallbackLog::Reports()[0].HasExtra);
  EXPECT_EQ(R[1], (std::pair<UINT32, UINT32>{WIDGET_EVENT_EDITOR, EditorClosedCode}));
  EXPECT_EQ(Record(E).Month, 5) << "a cancel writes nothing";
  E->HandleAction(ActionEnter);
  EXPECT_EQ(Field(E, 1), u" 05 ") << "the fields are read again at each opening";
  E->Buttons[DateButtonUp1]->OnClick(0, 0, 0, nullptr);
  E->Buttons[DateButtonOk]->OnClick(0, 0, 0, nullptr);
  EXPECT_EQ(Record(E).Day, 6);
  EXPECT_EQ(std::u16string((const char16_t *)E->OkLabel), u"Set");
  EXPECT_EQ(std::u16string((const char16_t *)E->CancelLabel), u"Cancel");
}

TEST_F(DateTimeEditTest, EscAndAReleaseOutsideCloseWithoutWriting) {
  CDateEdit *E = Make<CDateEdit>();
  SetTime(E, 2024, 5, 5);
  E->HandleAction(ActionEnter);
  E->HandleAction(ActionUp);
  CallbackLog::Reports().clear();
  EXPECT_TRUE(E->HandleAction(ActionEsc));
  // Unlike the Cancel button, Esc reports only the close and no activation.
  EXPECT_EQ(Reports(), (std::vector<std::pair<UINT32, UINT32>>{{WIDGET_EVENT_EDITOR, EditorClosedCode}}));
  EXPECT_EQ(Record(E).Day, 5);
  E->HandleAction(ActionEnter);
  CallbackLog::Reports().clear();
  // A release on one of its own buttons (or their parts) leaves it open.
  E->OnPointerUpElsewhere(0, 0, 0, E->Buttons[DateButtonUp1]->GetElement());
  // Content is an element inside the button, so the edit must also recognise parts of its buttons
  // as its own.
  E->OnPointerUpElsewhere(0, 0, 0, E->Buttons[DateButtonUp1]->Content);
  EXPECT_TRUE(E->Editing);
  E->OnPointerUpElsewhere(0, 0, 0, Owner->GetElement());
  EXPECT_FALSE(E->Editing);
  EXPECT_EQ(Reports(), (std::vector<std::pair<UINT32, UINT32>>{{WIDGET_EVENT_EDITOR, EditorClosedCode}}));
}

TEST_F(DateTimeEditTest, TheDisplayTakesTheStateColours) {
  CTimeEdit *E = Make<CTimeEdit>();
  SetTime(E, 2024, 1, 1, 7, 5, 0);
  EXPECT_EQ(std::u16string((const char16_t *)E->Display->Text), u"07:05:00");
  EXPECT_EQ(E->Display->GetElement()->GetTextColor(), 0xFF404040u);
  AttributeList L;
  // The checks below show the roles: 305 is the normal colour, 314 the focused one and 315 the
  // disabled one.
  L.U32(305, 0).U32(314, 0xFF00FF00).U32(315, 0xFF808080);
  E->ApplyAttributes(L.Head());
  E->UpdateStateColors();
  EXPECT_EQ(E->Display->GetElement()->GetTextColor(), 0xFF404040u) << "a normal colour of 0 changes nothing";
  E->OnFocus();
  EXPECT_EQ(E->Display->GetElement()->GetTextColor(), 0xFF00FF00u);
  // The edit has not lost the focus here, so the disabled colour takes precedence over the focused
  // one. The fields take it as well, although the editor is closed.
  E->SetState(WidgetDisabled);
  EXPECT_EQ(E->Display->GetElement()->GetTextColor(), 0xFF808080u);
  EXPECT_EQ(E->FieldElements[1]->GetTextColor(), 0xFF808080u);
}

}  // namespace
