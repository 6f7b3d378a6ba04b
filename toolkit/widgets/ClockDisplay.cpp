// The clock display (ClockDisplay.h).
#include "toolkit/widgets/ClockDisplay.h"

#include "base/DayOfWeek.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/TimerService.h"
#include "toolkit/widgets/TextControl.h"
#include "toolkit/widgets/WidgetValues.h"

// Shows the firmware clock as a date line, a large time line and a weekday line, with an icon
// beside them. Construct builds the parts and hands TimerTarget to the timer service; each timer
// call then runs Tick, which reads the clock, formats three strings and swaps them in through
// Replace. ApplyAttributes sizes and places the lines and gives them their first text. Clicks, the
// Enter action and the icon's events all end in FireActivated, while focus changes recolour the
// lines through UpdateStateColors. The strings belong to the control and must outlive their
// display, so the destructor first detaches the timer, then drops the texts, then frees the
// strings.
TOOLKIT_CLASS_RECORD(CClockDisplay, &CWidgetClass);

// Indexed by Weekday, which ReadClock takes from DayOfWeek, so the order here has to match that
// function's numbering.
const CHAR16 *const WeekdayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                       u"Thursday", u"Friday", u"Saturday"};

namespace {

// The slots that Replace fills are later released with ToolkitFree, so constant text has to be
// copied before it goes into one. NULL means the allocation failed, which Replace takes as "keep
// the old string".
CHAR16 *CopyText(const CHAR16 *Text) {
  UINTN N = 0;
  while (Text[N] != 0) N++;
  CHAR16 *Out = (CHAR16 *)ToolkitAllocate((N + 1) * sizeof(CHAR16));
  if (Out != NULL) ToolkitCopyMem(Out, Text, (N + 1) * sizeof(CHAR16));
  return Out;
}

// Shows a new string in the text and frees the one it replaces; a string
// that could not be made leaves the text as it was.
VOID Replace(CTextObject *Text, CHAR16 **Slot, CHAR16 *New) {
  if (New == NULL || Text == NULL) return;
  // The text is pointed at the new string before the old one is freed, so it never refers to
  // released memory.
  Text->SetText(New);
  ToolkitFree(*Slot);
  *Slot = New;
}

CTextObject *NewLine(CElement *Parent, float DesignSize) {
  CTextObject *T = NewControlText(Parent, DesignSize);
  if (T == NULL) return NULL;
  T->VerticalAlign = 1;
  T->GetElement()->SetTextColor(0xFFFFFFFF);
  return T;
}

// The command id carries the control's own pointer, stored by Construct.
UINTN EFIAPI OnIconEvent(UINT64 CommandId, WIDGET_EVENT *Event, VOID *) {
  if (CommandId == 0 || Event == NULL) return 0;
  // Hovering over the icon must not count as activation; the other event kinds are passed on.
  if (Event->Kind == WidgetEventPointerEntered || Event->Kind == WidgetEventPointerLeft) return 0;
  FireActivated((CClockDisplay *)(UINTN)CommandId);
  return 0;
}

}  // namespace

VOID FireActivated(CWidget *Widget) {
  if (Widget == NULL || Widget->GetElement() == NULL || !Widget->GetElement()->GetFocusable()) return;
  Widget->Report(WidgetEventActivate, NULL);
}

VOID CClockTimerTarget::OnPeriodicTimer() {
  // The destructor clears Owner, so a call that arrives after that does nothing.
  if (Owner != NULL) Owner->Tick();
}

CClockDisplay *CClockDisplay::Create(CElement *Parent) {
  CClockDisplay *View = new CClockDisplay();
  // A failed allocation skips Construct and hands Finish the out-of-resources status instead.
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CClockDisplay::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CClockDisplayClass);
  // Set ahead of the first return, so that after a failed construction the destructor finds no
  // timer to cancel.
  TimerHandle = TIMER_NO_ID;
  if (EFI_ERROR(Status)) return Status;
  Icon = CTextImageControl::Create(Inner);
  if (Icon == NULL) return EFI_OUT_OF_RESOURCES;
  // This reference is the one the destructor releases.
  Icon->AddRef();
  Icon->SetCommandId((UINTN)this);
  Icon->SetCallback(OnIconEvent);
  // Each line is made only if the one before it was, so the single test of WeekdayText covers all
  // three. That is why later code can test DateText alone.
  DateText = NewLine(Inner, 12.0f);
  TimeText = DateText != NULL ? NewLine(Inner, 32.0f) : NULL;
  WeekdayText = TimeText != NULL ? NewLine(Inner, 12.0f) : NULL;
  if (WeekdayText == NULL) return EFI_OUT_OF_RESOURCES;
  Element->SetFocusable(TRUE);
  CElement *I = Icon->GetElement();
  // Design units are scaled by the screen factor and cut to whole pixels: at a scale of 1.5 the
  // icon is 27 wide and sits at X 228.
  I->SetWidth((INT32)(gScreenScale.X * 18.0f));
  I->SetHeight((INT32)(gScreenScale.Y * 18.0f));
  I->SetX((INT32)(gScreenScale.X * 152.0f));
  I->SetY(0);
  // Every tick of the service reads the clock; without a free entry the
  // clock shows what it was last given.
  TimerTarget.Owner = this;
  CTimerService *Timers = GetTimerService();
  if (Timers != NULL) TimerHandle = Timers->AddCallbackTimer(&TimerTarget, 1);
  return EFI_SUCCESS;
}

CClockDisplay::~CClockDisplay() {
  // Cleared before the timer is cancelled, so no tick can reach a control that is being taken
  // apart.
  TimerTarget.Owner = NULL;
  CTimerService *Timers = PeekTimerService();
  if (Timers != NULL && TimerHandle != TIMER_NO_ID && (TimerHandle & TIMER_ID_BIT) != 0)
    Timers->CancelCallbackTimer(TimerHandle);
  // The texts go before the strings they show.
  DropControlText(&DateText);
  DropControlText(&TimeText);
  DropControlText(&WeekdayText);
  ToolkitFree(DateString);
  ToolkitFree(TimeString);
  ToolkitFree(WeekdayString);
  if (Icon != NULL) Icon->Release();
}

BOOLEAN CClockDisplay::ReadClock(EFI_TIME *Out) {
  EFI_SYSTEM_TABLE *St = gToolkitRuntime.SystemTable;
  if (St == NULL || St->RuntimeServices == NULL || St->RuntimeServices->GetTime == NULL) return FALSE;
  if (EFI_ERROR(St->RuntimeServices->GetTime(Out, NULL))) return FALSE;
  // Weekday changes only after a successful read; a failed one leaves the previous value.
  Weekday = DayOfWeek(Out->Year, Out->Month, Out->Day);
  return TRUE;
}

VOID CClockDisplay::ShowIconSlot(UINT32 Slot) {
  // A slot needs both its package and its id. With only one of them set, the icon keeps the image
  // it has.
  if (Icon == NULL || Images[Slot].Package == NULL || Images[Slot].Id == 0) return;
  CElement *I = Icon->GetElement();
  I->SetDrawImage(TRUE);
  I->SetImageById(Images[Slot].Package, Images[Slot].Id);
}

VOID CClockDisplay::ApplyAttributes(const AttributeNode *List) {
  // The base class goes first, because the image slots and the font family used below are not
  // filled by this method.
  CWidget::ApplyAttributes(List);
  if (Element == NULL || DateText == NULL) return;
  for (const AttributeNode *Node = List; Node != NULL && Node->AttributeId != 0; Node = Node->Next) {
    switch (Node->AttributeId) {
      case 377:
      case 382: ShowIconSlot(WIDGET_ICON_NORMAL); break;
      case 378:
      case 383: ShowIconSlot(WIDGET_ICON_FOCUSED); break;
      case 381:
      case 386: ShowIconSlot(WIDGET_ICON_HOVER); break;
      default: break;
    }
  }
  if (FontFamily != NULL) DateText->FontFamily = TimeText->FontFamily = WeekdayText->FontFamily = FontFamily;
  // 1.
  EFI_TIME Now;
  ToolkitZeroMem(&Now, sizeof Now);
  BOOLEAN Read = ReadClock(&Now);
  // The control's height is already the screen's: the lines are placed in
  // it without scaling it a second time.
  INT32 H = Element->GetHeight();
  // 2.
  CElement *D = DateText->GetElement();
  D->SetWidth((INT32)(gScreenScale.X * 70.0f));
  D->SetHeight((INT32)(gScreenScale.Y * 15.0f));
  Replace(DateText, &DateString, CopyText(ClockSampleDate));
  D->SetX(0);
  // With a scale of 1 and H = 80, the date lands at 20 - 7 + 4 = 17, the time at 40 - 18 - 2 = 20
  // and the weekday at 20 + 40 - 7 = 53.
  D->SetY(H / 4 - D->GetHeight() / 2 + (INT32)(4.0f * gScreenScale.Y));
  // 3.
  CElement *T = TimeText->GetElement();
  T->SetWidth((INT32)(gScreenScale.X * 82.0f));
  T->SetHeight((INT32)(gScreenScale.Y * 36.0f));
  // Without a clock reading the time and weekday lines keep their text but are still sized and
  // placed.
  if (Read) {
    CHAR16 *Text = NULL;
    FormatTimeValue(&Now, &Text, ValueHourMinute);
    Replace(TimeText, &TimeString, Text);
  }
  T->SetX((INT32)(gScreenScale.X * 70.0f));
  T->SetY(H / 2 - T->GetHeight() / 2 - (INT32)(2.0f * gScreenScale.Y));
  // 4.
  CElement *W = WeekdayText->GetElement();
  W->SetWidth((INT32)(gScreenScale.X * 70.0f));
  W->SetHeight((INT32)(gScreenScale.Y * 15.0f));
  if (Read) Replace(WeekdayText, &WeekdayString, CopyText(WeekdayNames[Weekday]));
  W->SetX(0);
  W->SetY(H / 4 + H / 2 - W->GetHeight() / 2);
}

VOID CClockDisplay::Tick() {
  EFI_TIME Now;
  ToolkitZeroMem(&Now, sizeof Now);
  // A failed read leaves all three lines as they were until a later tick succeeds.
  if (!ReadClock(&Now)) return;
  CHAR16 *Text = NULL;
  FormatTypedValue(&Now, &Text, ValueDate, 0);
  Replace(DateText, &DateString, Text);
  // Text still points at the string DateString now owns. Clearing it means a formatter that
  // delivers nothing makes Replace skip, instead of putting one string into two slots.
  Text = NULL;
  FormatTimeValue(&Now, &Text, ValueHourMinute);
  Replace(TimeText, &TimeString, Text);
  Replace(WeekdayText, &WeekdayString, CopyText(WeekdayNames[Weekday]));
}

VOID CClockDisplay::OnClick(INT32, INT32, UINT32, CElement *) {
  // Only a click is tied to the normal state; the Enter action calls OnSelect without this test.
  if (State == WidgetNormal) OnSelect();
}

VOID CClockDisplay::OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  // The parent hears of the hover only when TrackHover returns true.
  if (!TrackHover(X, Y, Buttons, Hit)) return;
  CElement *P = Element != NULL ? Element->GetParent() : NULL;
  if (P != NULL) P->OnPointerHover(X, Y, Buttons, Hit);
}

VOID CClockDisplay::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  if (!TrackLeave(X, Y, Buttons, Hit)) return;
  CElement *P = Element != NULL ? Element->GetParent() : NULL;
  if (P != NULL) P->OnPointerLeave(X, Y, Buttons, Hit);
}

BOOLEAN CClockDisplay::HandleAction(UINT32 Action) {
  if (Action != ActionEnter) return CWidget::HandleAction(Action);
  OnSelect();
  return TRUE;
}

VOID CClockDisplay::OnFocus() {
  CWidget::OnFocus();
  UpdateStateColors();
}

VOID CClockDisplay::OnBlur() {
  CWidget::OnBlur();
  UpdateStateColors();
}

VOID CClockDisplay::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Icon != NULL) Icon->SetState(NewState);
  if (NewState == WidgetHidden && Element != NULL) Element->SetVisible(FALSE);
}

VOID CClockDisplay::UpdateStateColors() {
  // Hover wins over focus, and focus over normal. The chosen colour is not replaced by another
  // when it is 0: the lines then keep the colour they have.
  UINT32 Colour = Hover == 1 ? TextColours[RowHover] : Focused ? TextColours[RowFocused] : TextColours[RowNormal];
  CTextObject *Texts[3] = {DateText, TimeText, WeekdayText};
  for (CTextObject *T : Texts)
    if (T != NULL && Colour != 0 && T->GetElement()->GetTextColor() != Colour) T->GetElement()->SetTextColor(Colour);
  if (Element != NULL) Element->Invalidate();
}
