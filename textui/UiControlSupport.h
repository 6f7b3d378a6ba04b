// What the control classes of the text-mode pages share: their colours by
// position, the action code of a key or of a pointer inside the control,
// the refresh countdown, the report of a new value to the callback and the
// driver, and drawing that never leaves the control's rectangle, whatever
// the length of a driver's texts.
#pragma once
#include "textui/UiObject.h"

// Conditions a control is drawn by.
#define UI_GREYED_FOREGROUND 0x08
// A greyed control's Draw gives this warning.
#define UI_DRAW_GREYED ((EFI_STATUS)3)
// True for a suppressed control (condition 1 or 2), which is neither drawn
// nor given rows.
BOOLEAN EFIAPI UiConditionHidden(UINT8 Condition);

// The colour of TextColorsHook's position (1 to 15).
UINT8 EFIAPI UiColour(UINTN Position);

// True for a pointer action inside the control's rectangle.
BOOLEAN EFIAPI UiPointerInside(const UI_CONTROL *Control, const UI_ACTION *Action);
// The action code of a key, or of a pointer action inside the control; 0
// for anything else.
UINT32 EFIAPI UiControlActionCode(const UI_CONTROL *Control, const UI_ACTION *Action);

// A timer action's turn of a refresh countdown: refused while the countdown
// is 0 or a control of the current page is editing; otherwise one down, and
// at 0 it is reloaded from the refresh byte and the question re-read (its
// status). EFI_UNSUPPORTED while it has not reached 0.
EFI_STATUS EFIAPI UiRefreshCountdown(UI_CONTROL *Control, UINT8 *Countdown);

// A new value of the control's question: the control's value record (kind 2
// or 7, its variable, the question's offset, Width and Value) goes to its
// callback after the old value is kept; an interactive control's driver then
// hears of it (*DriverStatus, EFI_SUCCESS when no driver was asked). The
// control as found again on the current page afterwards (the driver may
// have rebuilt it); NULL when it is gone. Without an application the control
// itself.
VOID *EFIAPI UiReportNewValue(VOID *Control, UINT32 Width, VOID *Value, EFI_STATUS *DriverStatus);
// Fills the control's value record and runs its callback; FALSE when it has
// no callback or no record.
BOOLEAN EFIAPI UiRunValueCallback(VOID *Control, UINT32 Width, VOID *Value);

// A string of the control's package in the current language; NULL for id
// 0xFFFF or a missing string. The caller frees it.
CHAR16 *EFIAPI UiControlString(const UI_CONTROL *Control, UINT16 Id);
// The lines Text takes wrapped to Width columns (0 for no text or width).
UINT16 EFIAPI UiWrappedLines(const CHAR16 *Text, UINTN Width);
// Columns Right - Left, 0 when Right is not past Left.
UINTN EFIAPI UiColumns(UINTN Left, UINTN Right);

// Text at (Column, Row) cut to Cells cells.
VOID EFIAPI UiDrawCut(UINTN Column, UINTN Row, const CHAR16 *Text, UINTN Cells, UINT8 Attribute);
// Text cut to Cells cells with "..." as its last three when it is wider.
VOID EFIAPI UiDrawWithEllipsis(UINTN Column, UINTN Row, const CHAR16 *Text, UINTN Cells, UINT8 Attribute);
// Text in Cells columns from (Column, Row): one row cut to them below height
// 2, else wrapped over at most Height rows.
VOID EFIAPI UiDrawBlock(UINTN Column, UINTN Row, UINTN Cells, UINTN Height, const CHAR16 *Text, UINT8 Attribute);
// The prompt column of a control: from its left column to PromptColumnWidth,
// never past its own width.
UINTN EFIAPI UiPromptCells(const UI_CONTROL *Control);
// The value column: from left + PromptColumnWidth to the control's right edge.
UINTN EFIAPI UiValueCells(const UI_CONTROL *Control);
// "[Text]" in Cells cells at (Column, Row); a text that does not fit is cut
// with "..." inside the brackets. The cells it took.
UINTN EFIAPI UiDrawBracketed(UINTN Column, UINTN Row, const CHAR16 *Text, UINTN Cells, UINT8 Attribute);
// Spaces from Column to the control's right edge.
VOID EFIAPI UiPadRow(const UI_CONTROL *Control, UINTN Column, UINTN Row, UINT8 Attribute);

// The width and left column of a frame that asks a control for its height;
// the control's own without a frame.
UINTN EFIAPI UiFrameWidthOr(const VOID *Frame, const UI_CONTROL *Control);
UINTN EFIAPI UiFrameLeftOr(const VOID *Frame, const UI_CONTROL *Control);
