// UiMemo: a block of static text (a SUBTITLE's prompt, a form's or formset's
// title) word-wrapped and aligned in its rectangle. Message boxes carry their
// message in one; in the help frame the text scrolls with "k" and "m".
#pragma once
#include "textui/UiObject.h"

struct UI_MEMO {
  UI_CONTROL Control;
  UINT8 Justify;      // ALIGN_CENTRE, ALIGN_RIGHT, anything else left
  UINT16 LinesDrawn;  // by the last Draw
  UINT16 FirstLine;   // the scroll position
  UINT8 Countdown;    // refresh countdown
  CHAR16 *BlankLine;  // Width spaces
};

struct UI_MEMO_METHODS {
  UI_METHOD_TABLE Base;
  EFI_STATUS(EFIAPI *SetJustify)(VOID *Self, UINT8 Justify);  // 11
};

#define UI_MEMO_JUSTIFY_LEFT 1

extern UI_MEMO_METHODS gUiMemoMethods;

EFI_STATUS EFIAPI UiMemoCreate(VOID **Object);
EFI_STATUS EFIAPI UiMemoDestroy(VOID *Self, UINT8 Free);
// The control part, colours (background of position 1; the foreground is
// cleared), left justification, the first line and the refresh countdown.
EFI_STATUS EFIAPI UiMemoInitialize(VOID *Self, VOID *ControlInfo);
// EFI_UNSUPPORTED when the control is hidden; EFI_OUT_OF_RESOURCES without
// a text. Greyed, the foreground becomes 8. Lines past the rectangle are
// not drawn unless the help frame scrolls them.
EFI_STATUS EFIAPI UiMemoDraw(VOID *Self);
// Timer ticks run the refresh countdown; "k" and "m" scroll the help frame.
EFI_STATUS EFIAPI UiMemoHandleAction(VOID *Self, UI_ACTION *Action);
// Stores both and rebuilds the blank line; EFI_OUT_OF_RESOURCES when that fails.
EFI_STATUS EFIAPI UiMemoSetDimensions(VOID *Self, UINT16 Width, UINT16 Height);
// The lines of the text wrapped to the memo's width, or in a frame to the
// frame's width less its scroll bar and margins (0 for none);
// EFI_OUT_OF_RESOURCES without a text.
EFI_STATUS EFIAPI UiMemoGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);
// 0 to 2, else EFI_INVALID_PARAMETER and the old justification stays.
EFI_STATUS EFIAPI UiMemoSetJustify(VOID *Self, UINT8 Justify);
