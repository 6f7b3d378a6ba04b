// The date and time controls: the bracketed fields, Tab and Enter between
// them, "+" and "-" that write at once, and typed digits written when the
// field is left.
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiControlSupport.h"
#include "textui/UiControls.h"
#include "textui/UiPopupWindow.h"

// Shows a date or time question as three bracketed fields and edits the one that Field selects.
// Actions enter through TimeHandle or DateHandle, which answer timers themselves and pass keys and
// pointers of a focused control to EditTime or EditDate. While Editing is set, the field's text
// lives in the digit buffers of gUiControls, and Draw shows it instead of the stored value. A
// commit parses those digits, writes the whole date or time and may call the driver. Stepping
// writes at once but leaves Editing set, so a later commit writes the stepped value again.
EFI_STATUS EFIAPI UiTimeControlCreate(VOID **Object);
EFI_STATUS EFIAPI UiMenuBarDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiTimeControlInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiTimeControlDraw(VOID *Self);
EFI_STATUS EFIAPI UiTimeControlHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiTimeControlSetFocus(VOID *Self, UINT8 Focus);
EFI_STATUS EFIAPI UiDateControlCreate(VOID **Object);
EFI_STATUS EFIAPI UiSubmenuDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiDateControlInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiDateControlDraw(VOID *Self);
EFI_STATUS EFIAPI UiDateControlHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiDateControlSetFocus(VOID *Self, UINT8 Focus);
EFI_STATUS EFIAPI UiDateControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);
EFI_STATUS EFIAPI EditNumericValue(VOID *Self, UI_ACTION *Action);

// The height method is the date control's. It uses only the common UI_CONTROL part of the object,
// so it serves both classes.
UI_METHOD_TABLE gUiTimeControlMethods = {
    UiTimeControlCreate,       UiMenuBarDestroy,            UiTimeControlInitialize,
    UiTimeControlDraw,         UiTimeControlHandleAction,   UiMethodUnsupported,
    {UiTimeControlSetFocus},   UiControlSetPositionForward, UiControlSetDimensionsForward,
    UiControlSetAttributesForward, UiDateControlGetControlHeight,
};

// HandleAction here is the variant that commits typed digits. PatchedDateHandleAction has the same
// signature, so it can take this slot.
UI_METHOD_TABLE gUiDateControlMethods = {
    UiDateControlCreate,       UiSubmenuDestroy,            UiDateControlInitialize,
    UiDateControlDraw,         UiDateControlHandleAction,   UiMethodUnsupported,
    {UiDateControlSetFocus},   UiControlSetPositionForward, UiControlSetDimensionsForward,
    UiControlSetAttributesForward, UiDateControlGetControlHeight,
};

namespace {

// String id of Sunday in the system package; DayOfWeek adds 0 to 6, so ids 60 to 66 are used.
#define WEEKDAY_FIRST_ID 60

UI_TIME_CONTROL *T(VOID *Self) { return (UI_TIME_CONTROL *)Self; }
UI_DATE_CONTROL *D(VOID *Self) { return (UI_DATE_CONTROL *)Self; }

// Stops at the first character that is not a digit, so the terminator ends it and an empty text
// gives 0.
UINT64 ParseDecimal(const CHAR16 *Text) {
  UINT64 V = 0;
  for (; *Text >= u'0' && *Text <= u'9'; Text++) V = V * 10 + (UINT64)(*Text - u'0');
  return V;
}

// The size of 3 is two digits and the terminator, so Out needs room for three characters: 7
// becomes "07".
VOID TwoDigits(CHAR16 *Out, UINTN Value) { PrintToBuffer(Out, 3, Value < 10 ? u"0%d" : u"%d", (UINT32)Value); }

BOOLEAN Interactive(const UI_CONTROL *C) { return (C->Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0; }

BOOLEAN StoredInVariable(const UI_CONTROL *C) {
  const UINT8 *Op = ControlOpcode(&C->Record);
  // The low seven bits of byte 1 are the opcode's length in the IFR format. Byte 12 is read only
  // when that length covers it.
  return Op != NULL && (Op[1] & 0x7F) > 12 && (Op[12] & QUESTION_STORAGE_MASK) == QUESTION_STORAGE_VARIABLE;
}

// Foreground and background are joined with OR, as in a UEFI text attribute, so a background
// colour must already sit in its upper bits. A missing prompt string is drawn as a single space.
VOID DrawPromptOf(UI_CONTROL *C, UINT8 Foreground) {
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(ControlOpcode(&C->Record))));
  UiDrawBlock(C->Left, C->Top, UiPromptCells(C), C->Height, Prompt ? Prompt.Get() : u" ", Foreground | C->Background);
}

UINT8 *TimeField(EFI_TIME *Time, UINT8 Field) {
  return Field == 0 ? &Time->Hour : Field == 1 ? &Time->Minute : &Time->Second;
}

// Stores the typed field together with the other two as they stand in C->Time, and does nothing
// unless Editing is set. The buffer holds at most two digits, so the parsed value is at most 99
// and fits a byte.
VOID CommitTimeDigits(UI_TIME_CONTROL *C) {
  if (!C->Control.Editing) return;
  *TimeField(C->Time, C->Field) = (UINT8)ParseDecimal(gUiControls.TimeEditDigits);
  // This must come before the write, or the value kept as old would already be the new one.
  SaveCallbackOldValue(&C->Control.Record);
  SetDateTimeValue(&C->Control.Record, C->Time);
  if (Interactive(&C->Control) && StoredInVariable(&C->Control))
    InvokeConfigAccessCallback(&C->Control.Record, C->Control.Record.QuestionId, 0, 1);
  C->Control.Editing = 0;
}

// Steps the field from the stored time, not from what C->Time held, and writes it back at once.
// The field wraps within itself without a carry: hour 23 goes up to 0, and minute 0 goes down to
// 59 while the hour stays.
VOID StepTimeField(UI_TIME_CONTROL *C, BOOLEAN Up) {
  C->Control.Editing = 1;
  GetDateTimeValue(&C->Control.Record, C->Time);
  UINT8 *F = TimeField(C->Time, C->Field);
  UINT8 Top = C->Field == 0 ? 23 : 59;
  if (Up)
    *F = *F >= Top ? 0 : (UINT8)(*F + 1);
  else
    *F = *F > C->LowerBound ? (UINT8)(*F - 1) : Top;
  // The digit buffer must follow the step, because Draw shows it while Editing is set and the next
  // commit parses it.
  TwoDigits(gUiControls.TimeEditDigits, *F);
  SetDateTimeValue(&C->Control.Record, C->Time);
  C->Control.Editing = 0;
}

// Enter of a pointer: inside the control, or with the patch anywhere on its
// first row.
UINT32 TimeCode(UI_CONTROL *C, UI_ACTION *Action, BOOLEAN FirstRow) {
  if (Action->Type == UI_ACTION_KEY) return UiActionCode(Action);
  // A pointer action that is not an Enter click gives no code wherever it lands, and the callers
  // treat that as leaving the field.
  if (Action->Type != UI_ACTION_POINTER || UiActionCode(Action) != UI_CODE_ENTER) return UI_CODE_NONE;
  // With FirstRow only the row is compared, so a click left or right of the control also counts.
  BOOLEAN Hit = FirstRow ? Action->Data.Pointer.Row == C->Top : UiPointerInside(C, Action);
  return Hit ? UI_CODE_ENTER : UI_CODE_NONE;
}

EFI_STATUS EditTime(VOID *Self, UI_ACTION *Action, BOOLEAN Patched) {
  UI_TIME_CONTROL *C = T(Self);
  // 1.
  if ((C->Control.Record.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  // Now is a separate copy of the stored time. C->Time may be in the middle of an edit and must
  // not be overwritten here.
  EFI_TIME Now = {};
  GetDateTimeValue(&C->Control.Record, &Now);
  // 2.
  UINT32 Code = TimeCode(&C->Control, Action, Patched);
  EFI_STATUS Result = EFI_SUCCESS;
  // A pointer action that is not an Enter hit stores the typed digits first. It is then refused,
  // so that the caller can still offer it elsewhere.
  if (Action->Type == UI_ACTION_POINTER && Code == UI_CODE_NONE) {
    CommitTimeDigits(C);
    Result = EFI_UNSUPPORTED;
  } else {
    // 3.
    switch (Code) {
      case UI_CODE_SHIFT_TAB:
        // The commit must come before Field changes, because it writes the digits into the field
        // that Field names at that moment.
        CommitTimeDigits(C);
        C->Field = C->Field == 0 ? 2 : (UINT8)(C->Field - 1);
        break;
      case UI_CODE_ENTER:
      case UI_CODE_TAB:
        CommitTimeDigits(C);
        C->Field = C->Field >= 2 ? 0 : (UINT8)(C->Field + 1);
        break;
      case UI_CODE_PLUS:
      case UI_CODE_MINUS:
        // Typed digits are stored first, since StepTimeField starts from the stored time: typing
        // 12 and then "+" gives 13.
        CommitTimeDigits(C);
        StepTimeField(C, Code == UI_CODE_PLUS);
        // StepTimeField cleared Editing. Setting it again keeps the stepped digits on show, and
        // leaving the field then runs a commit, which is where an interactive driver hears of the
        // step.
        C->Control.Editing = 1;
        break;
      case UI_CODE_ESC:
        // The first Esc drops the typed digits, and the next Draw reads the stored time again. A
        // value already written by "+" or "-" stays. Esc without an edit is refused, so the caller
        // can use it.
        if (C->Control.Editing)
          C->Control.Editing = 0;
        else
          Result = EFI_UNSUPPORTED;
        break;
      case UI_CODE_DIGIT:
        // The first digit starts an edit. C->Time takes the stored time, because the commit writes
        // all three fields and the other two must keep their values. The buffer starts with the
        // current value unpadded, so 5 leaves room for a second digit.
        if (!C->Control.Editing) {
          C->Control.Editing = 1;
          *C->Time = Now;
          PrintToBuffer(gUiControls.TimeEditDigits, 3, u"%d", (UINT32)*TimeField(&Now, C->Field));
        }
        // A full buffer shifts left and the new digit goes in at the end: 12 followed by 7 gives
        // 27. With one digit present the new one is appended, so 5 followed by 7 gives 57.
        if (gUiControls.TimeEditDigits[0] != 0 && gUiControls.TimeEditDigits[1] != 0) {
          gUiControls.TimeEditDigits[0] = gUiControls.TimeEditDigits[1];
          gUiControls.TimeEditDigits[1] = Action->Data.Key.UnicodeChar;
        } else if (gUiControls.TimeEditDigits[0] == 0) {
          gUiControls.TimeEditDigits[0] = Action->Data.Key.UnicodeChar;
        } else {
          gUiControls.TimeEditDigits[1] = Action->Data.Key.UnicodeChar;
        }
        gUiControls.TimeEditDigits[2] = 0;
        Result = UiMethods(Self)->Draw(Self);
        break;
      default:
        // An unhandled key also ends the edit: the digits are stored, then the key is refused so
        // the caller can act on it.
        CommitTimeDigits(C);
        Result = EFI_UNSUPPORTED;
    }
  }
  // 4.
  C->LowerBound = 0;
  return Result;
}

EFI_STATUS TimeHandle(VOID *Self, UI_ACTION *Action, BOOLEAN Patched) {
  UI_TIME_CONTROL *C = T(Self);
  if (C == NULL || Action == NULL) return EFI_UNSUPPORTED;
  if (Action->Type == UI_ACTION_TIMER) {
    // A re-read is held off during an edit. A refresh byte of 0 means the question is not
    // refreshed at all.
    if (C->Control.Editing || CONTROL_REFRESH_BYTE(C->Control.Record.Flags) == 0) return EFI_UNSUPPORTED;
    return UiRefreshCountdown(&C->Control, &C->Countdown);
  }
  // Without focus the control refuses keys and pointers, so an unfocused control does not touch
  // the shared digit buffer.
  if ((Action->Type == UI_ACTION_KEY || Action->Type == UI_ACTION_POINTER) && C->Control.Focus)
    return EditTime(Self, Action, Patched);
  return EFI_UNSUPPORTED;
}

// Serves fields 0 and 1 only. The year is 16 bits wide and does not fit this pointer, so callers
// must handle field 2 themselves.
UINT8 *DateField(EFI_TIME *Date, UINT8 Field) { return Field == 0 ? &Date->Month : &Date->Day; }

VOID ShowDateField(const EFI_TIME *Date, UINT8 Field) {
  if (Field == 2)
    PrintToBuffer(gUiControls.DateEditDigits, 5, u"%04d", (UINT32)Date->Year);
  else
    TwoDigits(gUiControls.DateEditDigits, Field == 0 ? Date->Month : Date->Day);
}

VOID CommitDateDigits(UI_DATE_CONTROL *C) {
  EFI_TIME Date = {};
  // The stored date is read first because the write below covers all three fields. The two that
  // were not typed keep their stored values.
  GetDateTimeValue(&C->Control.Record, &Date);
  if (!C->Control.Editing) return;
  UINT64 V = ParseDecimal(gUiControls.DateEditDigits);
  if (C->Field == 2)
    Date.Year = (UINT16)V;
  else
    *DateField(&Date, C->Field) = (UINT8)V;
  SaveCallbackOldValue(&C->Control.Record);
  SetDateTimeValue(&C->Control.Record, &Date);
  if (Interactive(&C->Control) && StoredInVariable(&C->Control))
    InvokeConfigAccessCallback(&C->Control.Record, C->Control.Record.QuestionId, 0, 1);
  C->Control.Editing = 0;
}

VOID IncrementDateField(UI_DATE_CONTROL *C) {
  EFI_TIME Date = {};
  GetDateTimeValue(&C->Control.Record, &Date);
  // Month and day wrap to 1 and the year wraps from 9999 to 0; a wrap does not carry into another
  // field.
  if (C->Field == 0) Date.Month = Date.Month >= 12 ? 1 : (UINT8)(Date.Month + 1);
  if (C->Field == 1) Date.Day = Date.Day >= 31 ? 1 : (UINT8)(Date.Day + 1);
  if (C->Field == 2) Date.Year = Date.Year >= 9999 ? 0 : (UINT16)(Date.Year + 1);
  ShowDateField(&Date, C->Field);
  if (!EFI_ERROR(SetDateTimeValue(&C->Control.Record, &Date))) return;
  // The stepped date was refused, so the first of the month is tried. If 31 February is refused
  // after a step from 31 January, the result is 1 February. When the day itself is stepped, the
  // digits on show must follow.
  Date.Day = 1;
  if (C->Field == 1) ShowDateField(&Date, 1);
  if (!EFI_ERROR(SetDateTimeValue(&C->Control.Record, &Date))) return;
  Date.Year = (UINT16)(Date.Year - 1);
  PrintToBuffer(gUiControls.DateEditDigits, 5, u"%04d", (UINT32)Date.Year);
  SetDateTimeValue(&C->Control.Record, &Date);
}

VOID DecrementDateField(UI_DATE_CONTROL *C) {
  EFI_TIME Date = {};
  GetDateTimeValue(&C->Control.Record, &Date);
  // Wraps the other way: month 1 goes to 12, day 1 to 31 and year 0 to 9999.
  if (C->Field == 0) Date.Month = Date.Month < 2 ? 12 : (UINT8)(Date.Month - 1);
  if (C->Field == 1) Date.Day = Date.Day < 2 ? 31 : (UINT8)(Date.Day - 1);
  if (C->Field == 2) Date.Year = Date.Year == 0 ? 9999 : (UINT16)(Date.Year - 1);
  ShowDateField(&Date, C->Field);
  // Looks for the last day the store accepts by going down one day per refusal, and gives up once
  // a day below 29 is refused. Month down from 31 March tries 31, 30 and 29 February and, if those
  // are refused, ends at 28.
  for (;;) {
    if (!EFI_ERROR(SetDateTimeValue(&C->Control.Record, &Date))) return;
    if (Date.Day < 29) break;
    Date.Day--;
    // The digits follow only when the day is the edited field; otherwise the buffer holds the
    // month or the year.
    if (C->Field == 1) ShowDateField(&Date, 1);
  }
  Date.Year = (UINT16)(Date.Year + 1);
  PrintToBuffer(gUiControls.DateEditDigits, 5, u"%04d", (UINT32)Date.Year);
  SetDateTimeValue(&C->Control.Record, &Date);
}

VOID TypeDateDigit(UI_DATE_CONTROL *C, const EFI_TIME *Date, CHAR16 Digit) {
  CHAR16 *Digits = gUiControls.DateEditDigits;
  if (!C->Control.Editing) {
    // Clears what an earlier edit left, as the buffer is shared and a year fills more of it than a
    // day.
    ZeroMem(Digits, sizeof(gUiControls.DateEditDigits));
    C->Control.Editing = 1;
    if (C->Field == 2)
      PrintToBuffer(Digits, 5, u"%04d", (UINT32)Date->Year);
    else
      PrintToBuffer(Digits, 5, u"%d", (UINT32)(C->Field == 0 ? Date->Month : Date->Day));
  }
  // The year starts as four padded digits and each key pushes out the leftmost. From 2024, typing
  // 2, 0, 2, 5 shows 0242, 2420, 4202 and then 2025.
  if (C->Field == 2) {
    // The last four digits typed.
    Digits[0] = Digits[1];
    Digits[1] = Digits[2];
    Digits[2] = Digits[3];
    Digits[3] = Digit;
    Digits[4] = 0;
    return;
  }
  // Two digits already present shift left, so day 12 followed by 7 gives 27. Month 1 followed by 2
  // is simply extended to 12.
  if (StrLen(Digits) >= 2) Digits[0] = Digits[1];
  if (Digits[0] == 0) Digits[0] = Digit; else Digits[1] = Digit;
  Digits[2] = 0;
}

EFI_STATUS EditDate(VOID *Self, UI_ACTION *Action, BOOLEAN Patched) {
  UI_DATE_CONTROL *C = D(Self);
  // 1.
  if ((C->Control.Record.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  EFI_TIME Date = {};
  GetDateTimeValue(&C->Control.Record, &Date);
  // 2.
  UINT32 Code = TimeCode(&C->Control, Action, Patched);
  // 3. The patched control never commits typed digits.
  switch (Code) {
    case UI_CODE_PLUS:
    case UI_CODE_MINUS:
      // Typed digits are stored before the step because the step functions read the stored date.
      // The patched variant skips this, so its step starts from the date as last stored.
      if (!Patched) CommitDateDigits(C);
      if (Code == UI_CODE_PLUS)
        IncrementDateField(C);
      else
        DecrementDateField(C);
      // Keeps the stepped digits on show until the edit ends.
      C->Control.Editing = 1;
      return EFI_SUCCESS;
    case UI_CODE_ESC:
      if (!C->Control.Editing) return EFI_UNSUPPORTED;
      C->Control.Editing = 0;
      return EFI_SUCCESS;
    case UI_CODE_DIGIT:
      TypeDateDigit(C, &Date, Action->Data.Key.UnicodeChar);
      return UiMethods(Self)->Draw(Self);
    case UI_CODE_ENTER:
    case UI_CODE_TAB:
      if (!Patched) CommitDateDigits(C);
      C->Field = C->Field >= 2 ? 0 : (UINT8)(C->Field + 1);
      return EFI_SUCCESS;
    case UI_CODE_SHIFT_TAB:
      if (!Patched) CommitDateDigits(C);
      C->Field = C->Field == 0 ? 2 : (UINT8)(C->Field - 1);
      return EFI_SUCCESS;
    default:
      // A pointer action outside the control also arrives here, as its code is UI_CODE_NONE. The
      // action is refused after the commit, so the caller can pass it on.
      if (!Patched) CommitDateDigits(C);
      return EFI_UNSUPPORTED;
  }
}

EFI_STATUS DateHandle(VOID *Self, UI_ACTION *Action, BOOLEAN Patched) {
  UI_DATE_CONTROL *C = D(Self);
  if (C == NULL || Action == NULL) return EFI_UNSUPPORTED;
  if (Action->Type == UI_ACTION_TIMER) {
    if (C->Control.Editing || CONTROL_REFRESH_BYTE(C->Control.Record.Flags) == 0) return EFI_UNSUPPORTED;
    return UiRefreshCountdown(&C->Control, &C->Countdown);
  }
  if ((Action->Type == UI_ACTION_KEY || Action->Type == UI_ACTION_POINTER) && C->Control.Focus)
    return EditDate(Self, Action, Patched);
  return EFI_UNSUPPORTED;
}

VOID InitialiseColours(UI_CONTROL *C, UINT8 *FocusedPrompt, UINT8 *UnfocusedPrompt, UINT8 *SelectedForeground,
                       UINT8 *SelectedBackground, UINT8 *Value) {
  // These assignments come after the base class's Initialize and replace whatever foreground and
  // background it set.
  C->Foreground = UiColour(4);
  C->Background = UiColour(7);
  *SelectedBackground = UiColour(5);
  *SelectedForeground = UiColour(6);
  *Value = UiColour(8);
  *FocusedPrompt = UiColour(10);
  *UnfocusedPrompt = UiColour(11);
}

}  // namespace

UINTN EFIAPI DayOfWeek(const EFI_TIME *Date) {
  // The formula counts months from March, so January and February become months 11 and 12 of the
  // year before and the leap day falls at the year's end.
  INTN M = Date->Month > 2 ? Date->Month - 2 : Date->Month + 10;
  INTN Y = (INTN)Date->Year - (Date->Month < 3 ? 1 : 0);
  INTN C = Y / 100, R = Y % 100;
  // 5 * C stands for the usual -2 * C, which is the same modulo 7 and keeps the sum from going
  // negative through the century. For 1 January 2000, M is 11, C 19 and R 99: 1 + 28 + 99 + 24 + 4
  // + 95 = 251, and 251 % 7 = 6, Saturday.
  INTN W = (Date->Day + (13 * M - 1) / 5 + R + R / 4 + C / 4 + 5 * C) % 7;
  return (UINTN)(W < 0 ? W + 7 : W);
}

EFI_STATUS EFIAPI UiTimeControlCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_TIME_CONTROL), gUiControlMethods.Create, &gUiTimeControlMethods);
}

EFI_STATUS EFIAPI UiTimeControlInitialize(VOID *Self, VOID *Info) {
  // The base must run first, since the code below reads the control's record and opcode.
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_TIME_CONTROL *C = T(Self);
  C->Control.Record.HelpStringId = IfrGetHelpId(ControlOpcode(&C->Control.Record));
  C->Field = 0;
  C->Control.Focus = 0;
  C->Countdown = (UINT8)CONTROL_REFRESH_BYTE(C->Control.Record.Flags);
  C->Control.Editing = 0;
  C->PromptColumnWidth = (UINT8)gTextLayout.PromptColumnWidth;
  // Frees the buffer of an earlier Initialize, so running it twice on one control does not leak
  // it.
  FreePoolAndClear(&C->Time);
  C->Time = (EFI_TIME *)AllocateZeroPool(sizeof(EFI_TIME));
  if (C->Time == NULL) return EFI_OUT_OF_RESOURCES;
  InitialiseColours(&C->Control, &C->FocusedPromptForeground, &C->UnfocusedPromptForeground, &C->SelectedForeground,
                    &C->SelectedBackground, &C->ValueForeground);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTimeControlSetFocus(VOID *Self, UINT8 Focus) {
  UI_TIME_CONTROL *C = T(Self);
  if (Focus != 0 && EvaluateControlCondition(&C->Control.Record) != 0) return EFI_UNSUPPORTED;
  // Focus given again to a focused control changes nothing, so the user stays in the field already
  // reached instead of jumping back to the hour.
  if (Focus != 0 && C->Control.Focus) return EFI_SUCCESS;
  C->Control.Focus = Focus;
  C->Field = 0;
  C->LowerBound = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTimeControlDraw(VOID *Self) {
  UI_TIME_CONTROL *C = T(Self);
  UI_CONTROL *K = &C->Control;
  // 1.
  UINT8 V = C->ValueForeground;
  UINT8 P = K->Focus ? C->FocusedPromptForeground : C->UnfocusedPromptForeground;
  // The stored time is not read during an edit, so C->Time keeps the values the commit will write.
  if (!K->Editing && C->Time != NULL) GetDateTimeValue(&K->Record, C->Time);
  // 2.
  UINT8 Condition = EvaluateControlCondition(&K->Record);
  // A suppressed control returns before anything is drawn.
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  if (Condition == 3) V = P = UI_GREYED_FOREGROUND;
  // 3.
  DrawPromptOf(K, P);
  // 4. and 5. Nothing passes the control's right edge.
  UINTN X = (UINTN)K->Left + gTextLayout.PromptColumnWidth;
  UINTN Cells = UiValueCells(K);
  UiDrawCut(X, K->Top, u"[  :  :  ]", Cells, V | K->Background);
  // The fields go over the blanks of the template at offsets 1, 4 and 7. A missing time buffer
  // leaves the template empty.
  for (UINT8 F = 0; F < 3 && C->Time != NULL; F++) {
    CHAR16 Text[3] = {};
    // The edited field shows the raw digits, which may be a single one. Two characters are copied,
    // and the zeroed third ends the text.
    if (K->Editing && F == C->Field)
      CopyMem(Text, gUiControls.TimeEditDigits, sizeof(Text) - sizeof(CHAR16));
    else
      TwoDigits(Text, *TimeField(C->Time, F));
    UINT8 Colour = K->Focus && F == C->Field ? (C->SelectedForeground | C->SelectedBackground) : (K->Background | V);
    UINTN At = 1 + 3U * F;
    // The test comes before the subtraction, because Cells - At is unsigned and would wrap to a
    // huge width in a narrow control.
    if (At < Cells) UiDrawCut(X + At, K->Top, Text, Cells - At, Colour);
  }
  // 6.
  MarkScreenRowsDirty(K->Top, K->Top);
  // The greyed result is a warning status, so EFI_ERROR does not treat it as a failure.
  return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTimeControlHandleAction(VOID *Self, UI_ACTION *Action) { return TimeHandle(Self, Action, FALSE); }
EFI_STATUS EFIAPI PatchedTimeHandleAction(VOID *Self, UI_ACTION *Action) { return TimeHandle(Self, Action, TRUE); }

EFI_STATUS EFIAPI UiDateControlCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_DATE_CONTROL), gUiControlMethods.Create, &gUiDateControlMethods);
}

EFI_STATUS EFIAPI UiDateControlInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_DATE_CONTROL *C = D(Self);
  C->Control.Record.HelpStringId = IfrGetHelpId(ControlOpcode(&C->Control.Record));
  C->Field = 0;
  C->Control.Focus = 0;
  C->Countdown = (UINT8)CONTROL_REFRESH_BYTE(C->Control.Record.Flags);
  C->Control.Editing = 0;
  C->PromptColumnWidth = (UINT8)gTextLayout.PromptColumnWidth;
  InitialiseColours(&C->Control, &C->FocusedPromptForeground, &C->UnfocusedPromptForeground, &C->SelectedForeground,
                    &C->SelectedBackground, &C->ValueForeground);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiDateControlSetFocus(VOID *Self, UINT8 Focus) {
  UI_DATE_CONTROL *C = D(Self);
  if (Focus != 0 && EvaluateControlCondition(&C->Control.Record) != 0) return EFI_UNSUPPORTED;
  // Field goes back to the month when focus is gained or cleared, but not when a focused control
  // is given focus again.
  if (!C->Control.Focus || Focus == 0) {
    C->Control.Focus = Focus;
    C->Field = 0;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiDateControlDraw(VOID *Self) {
  UI_DATE_CONTROL *C = D(Self);
  UI_CONTROL *K = &C->Control;
  // 1.
  EFI_TIME Date = {};
  // Read even during an edit, so the weekday and the two other fields show the stored date. The
  // weekday changes only once the typed digits are stored.
  GetDateTimeValue(&K->Record, &Date);
  UINT8 P = K->Focus ? C->FocusedPromptForeground : C->UnfocusedPromptForeground;
  UINT8 Value = K->Background | C->ValueForeground;
  UINT8 Selected = C->SelectedBackground | C->SelectedForeground;
  UINT8 Condition = EvaluateControlCondition(&K->Record);
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  if (Condition == 3) {
    P = UI_GREYED_FOREGROUND;
    Value = K->Background | UI_GREYED_FOREGROUND;
  }
  // 2.
  DrawPromptOf(K, P);
  // 3.
  PoolPtr<CHAR16> Day(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, (UINT16)(WEEKDAY_FIRST_ID + DayOfWeek(&Date)), NULL));
  const CHAR16 *Name = Day ? Day.Get() : u" ";
  // The name's width varies with weekday and language, so it is measured in cells for the field
  // positions below.
  UINTN N = UiTextCells(Name);
  // The brackets, the space, the ten date characters and the terminator take 14, so 16 is enough
  // beside the name.
  UINTN Length = StrLen(Name) + 16;
  PoolPtr<CHAR16> Line((CHAR16 *)AllocateZeroPool(Length * sizeof(CHAR16)));
  if (!Line) return EFI_OUT_OF_RESOURCES;
  PrintToBuffer(Line, Length, u"[%s XX/XX/XXXX]", Name);
  UINTN X = (UINTN)K->Left + gTextLayout.PromptColumnWidth;
  UINTN Cells = UiValueCells(K);
  UiDrawCut(X, K->Top, Line, Cells, Value);
  // 4.
  for (UINT8 F = 0; F < 3; F++) {
    CHAR16 Text[5] = {};
    if (K->Editing && F == C->Field) {
      // Copies up to four characters for a year. A month or day ends earlier at its own
      // terminator, and the zeroed fifth character ends a full year.
      CopyMem(Text, gUiControls.DateEditDigits, 4 * sizeof(CHAR16));
    } else if (F == 2) {
      PrintToBuffer(Text, 5, Date.Year > 999 ? u"%d" : u"%04d", (UINT32)Date.Year);
    } else {
      TwoDigits(Text, F == 0 ? Date.Month : Date.Day);
    }
    // Skips the bracket, the name and the space. For a name 6 cells wide, the month is at 8, the
    // day at 11 and the year at 14.
    UINTN At = N + 2 + 3U * F;
    if (At < Cells) UiDrawCut(X + At, K->Top, Text, Cells - At, K->Focus && F == C->Field ? Selected : Value);
  }
  // 5.
  MarkScreenRowsDirty(K->Top, K->Top);
  return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiDateControlHandleAction(VOID *Self, UI_ACTION *Action) { return DateHandle(Self, Action, FALSE); }
EFI_STATUS EFIAPI PatchedDateHandleAction(VOID *Self, UI_ACTION *Action) { return DateHandle(Self, Action, TRUE); }

EFI_STATUS EFIAPI UiDateControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_CONTROL *C = UiControlOf(Self);
  if (C == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(ControlOpcode(&C->Record))));
  *Height = UiWrappedLines(Prompt, UiColumns(UiFrameLeftOr(Frame, C) + gTextLayout.PromptWrapMargin,
                                             gTextLayout.PromptColumnWidth));
  // A missing prompt, or a prompt column with no room left, counts as 0 lines. The control still
  // needs a row for its value.
  if (*Height == 0) *Height = 1;
  return EFI_SUCCESS;
}
