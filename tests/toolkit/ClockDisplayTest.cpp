// The clock display: its lines after the attributes and after each tick,
// the weekday, its reports and its state colours.
#include "WidgetFixture.h"
#include "base/DayOfWeek.h"
#include "toolkit/TimerService.h"
#include "toolkit/widgets/ClockDisplay.h"

namespace {

// Builds a clock widget on the fixture's screen, feeds it time through the simulated runtime
// services and reads its text objects, icon and timer directly. SetClock stores a time, which the
// widget picks up while Make applies the attributes or at the next timer tick, so a test sets the
// clock before the step that should show it. Reports gather in the shared CallbackLog, which the
// tests empty between steps so that each check sees only its own step.
class ClockDisplayTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
  }
  static void SetClock(UINT16 Y, UINT8 Mo, UINT8 D, UINT8 H, UINT8 Mi) {
    EFI_TIME T = {Y, Mo, D, H, Mi, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(gToolkitRuntime.SystemTable->RuntimeServices->SetTime(&T), EFI_SUCCESS);
  }
  CClockDisplay *Make() {
    CClockDisplay *C = CClockDisplay::Create(Owner->GetElement());
    C->SetCallback(CallbackLog::Record);
    C->SetCommandId(12);
    AttributeList L;
    L.U32(303, 180).U32(304, 60);
    C->ApplyAttributes(L.Head());
    return C;
  }
  static std::u16string Text(CTextObject *T) { return T->Text != nullptr ? (const char16_t *)T->Text : u""; }
};

// Monday counts as 1 and Saturday as 6. The last row lies after February 2100 to catch the century
// rule: taking 2100 for a leap year would shift 31 December from 5 to 6.
TEST(DayOfWeekTest, NamesTheDayOfADate) {
  struct {
    UINT16 Y;
    UINT8 M, D;
    UINT32 W;
  } Cases[] = {{2024, 3, 9, 6}, {2000, 1, 1, 6}, {2024, 1, 1, 1}, {2024, 2, 29, 4}, {1990, 1, 1, 1}, {2100, 12, 31, 5}};
  for (const auto &C : Cases) EXPECT_EQ(DayOfWeek(C.Y, C.M, C.D), C.W) << C.Y << "-" << int(C.M) << "-" << int(C.D);
}

TEST_F(ClockDisplayTest, TheLinesShowTheSampleDateUntilTheFirstTick) {
  SetClock(2024, 3, 9, 14, 5);
  CClockDisplay *C = Make();
  // Only the date line starts from the sample. The weekday already follows the clock, since 9
  // March 2024 was a Saturday and 1 January 2013 a Tuesday.
  EXPECT_EQ(Text(C->DateText), u"20130101");
  EXPECT_EQ(Text(C->TimeText), u"14:05");
  EXPECT_EQ(Text(C->WeekdayText), u"Saturday");
  // The lines sit in the control's height, which is already the screen's.
  INT32 H = 60;
  EXPECT_EQ(C->TimeText->GetElement()->GetY(),
            H / 2 - C->TimeText->GetElement()->GetHeight() / 2 - (INT32)(2 * gScreenScale.Y));
  SetClock(2024, 1, 1, 9, 30);
  GetTimerService()->Tick();
  EXPECT_EQ(Text(C->DateText), u"01/01/2024");
  EXPECT_EQ(Text(C->TimeText), u"09:30");
  EXPECT_EQ(Text(C->WeekdayText), u"Monday");
}

TEST_F(ClockDisplayTest, ActivatingReportsACommitOnlyWhenItCan) {
  CClockDisplay *C = Make();
  C->SetFocusable(TRUE);
  C->HandleAction(ActionEnter);
  C->OnClick(0, 0, 0, nullptr);
  EXPECT_EQ(CallbackLog::Kinds(), (std::vector<UINT32>{WidgetEventActivate, WidgetEventActivate}));
  EXPECT_FALSE(CallbackLog::Reports()[0].HasExtra);
  CallbackLog::Reports().clear();
  // The icon's pointer entered and left are not activations.
  WIDGET_EVENT Ev = {};
  // The icon's callback is called directly, as the icon itself would call it, to show that the
  // clock passes on the activation kind and drops these two.
  for (UINT32 Kind : {(UINT32)WidgetEventPointerEntered, (UINT32)WidgetEventPointerLeft}) {
    Ev.Kind = Kind;
    C->Icon->Callback(C->Icon->CommandId, &Ev, nullptr);
  }
  EXPECT_TRUE(CallbackLog::Reports().empty());
  Ev.Kind = WidgetEventActivate;
  C->Icon->Callback(C->Icon->CommandId, &Ev, nullptr);
  EXPECT_EQ(CallbackLog::Kinds(), (std::vector<UINT32>{WidgetEventActivate}));
  CallbackLog::Reports().clear();
  // Each row blocks the report in one way: a command of 0, a command of all ones, or a clock that
  // cannot take the focus.
  struct {
    UINT64 Command;
    bool Focusable;
  } Silent[] = {{0, true}, {WIDGET_NO_COMMAND_ALL_ONES, true}, {12, false}};
  for (const auto &S : Silent) {
    C->SetCommandId(S.Command);
    C->SetFocusable(S.Focusable);
    C->HandleAction(ActionEnter);
  }
  EXPECT_TRUE(CallbackLog::Reports().empty());
  // A disabled clock ignores clicks and hover but keeps ticking.
  C->SetCommandId(12);
  // Undoes the last silent row, so the silence below can only come from the disabled state.
  C->SetFocusable(TRUE);
  C->SetState(WidgetDisabled);
  C->OnClick(0, 0, 0, nullptr);
  C->OnPointerHover(0, 0, 0, C->GetElement());
  EXPECT_TRUE(CallbackLog::Reports().empty());
  EXPECT_EQ(C->Hover, 0u);
  SetClock(2030, 6, 1, 1, 2);
  GetTimerService()->Tick();
  EXPECT_EQ(Text(C->TimeText), u"01:02");
}

TEST_F(ClockDisplayTest, TheIconShowsTheLastIconRecordsImage) {
  CClockDisplay *C = CClockDisplay::Create(Owner->GetElement());
  AttributeList L;
  L.Guid(379, kToolkitPackage).U16(384, TOOLKIT_ACTIVE_POINTER_IMAGE_ID).Byte(381, 0);
  C->ApplyAttributes(L.Head());
  EXPECT_EQ(ImageColour(C->Icon->GetElement()), 0xFF405060u);
  CClockDisplay *D = CClockDisplay::Create(Owner->GetElement());
  AttributeList M;
  M.Guid(381, kToolkitPackage).U16(386, 0);
  D->ApplyAttributes(M.Head());
  EXPECT_EQ(D->Icon->GetElement()->GetImage(), nullptr);
}

TEST_F(ClockDisplayTest, ItsTimerGoesWithIt) {
  CClockDisplay *C = Make();
  // The handle is copied first because removing the element destroys the clock. The timer entry
  // can still be looked up afterwards, with Active cleared.
  UINT32 Handle = C->TimerHandle;
  ASSERT_NE(GetTimerService()->FindCallbackTimer(Handle), nullptr);
  EXPECT_TRUE(GetTimerService()->FindCallbackTimer(Handle)->Active);
  C->GetElement()->GetParent()->RemoveChild(C->GetElement());
  EXPECT_FALSE(GetTimerService()->FindCallbackTimer(Handle)->Active);
  GetTimerService()->Tick();  // nothing left to reach the dead clock
}

}  // namespace
