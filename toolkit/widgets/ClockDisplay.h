// CClockDisplay (type 1015): the firmware clock on the page. The date on a
// small first line, the hours and minutes in large digits, the weekday's
// English name below, an icon at the right. The clock is read on every tick
// of the timer service; activating the control reports a commit.
#pragma once
#include "efi/Efi.h"
#include "toolkit/GuiInterfaces.h"
#include "toolkit/TextObject.h"
#include "toolkit/widgets/TextImageControl.h"

extern const CHAR16 *const WeekdayNames[7];
// What the date line shows until the first tick.
#define ClockSampleDate u"20130101"

// A commit (kind 9, no parameter) when the widget has a callback, a command
// id and a focusable element.
VOID FireActivated(CWidget *Widget);

class CClockDisplay;

class CClockTimerTarget : public CTimerTarget {
 public:
  VOID OnPeriodicTimer() override;
  CClockDisplay *Owner = NULL;
};

class CClockDisplay : public CWidget {
 public:
  static CClockDisplay *Create(CElement *Parent);

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerHover(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) override;
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnFocus() override;
  VOID OnBlur() override;
  VOID OnSelect() override { FireActivated(this); }
  VOID ApplyAttributes(const AttributeNode *List) override;
  VOID SetState(UINT32 NewState) override;
  CElement *GetChildHost() override { return DateText != NULL ? DateText->GetElement() : NULL; }
  VOID UpdateStateColors() override;

  // Reads the clock and shows it.
  VOID Tick();

  CClockTimerTarget TimerTarget;
  CTextImageControl *Icon = NULL;  // the control holds references to its parts
  CTextObject *DateText = NULL, *TimeText = NULL, *WeekdayText = NULL;
  CHAR16 *DateString = NULL, *TimeString = NULL, *WeekdayString = NULL;
  UINT32 TimerHandle = 0;
  UINT32 Weekday = 0;

 protected:
  CClockDisplay() = default;
  ~CClockDisplay() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  // The clock's reading; FALSE when it cannot be read.
  BOOLEAN ReadClock(EFI_TIME *Out);
  VOID ShowIconSlot(UINT32 Slot);
};

extern const ClassRecord CClockDisplayClass;
