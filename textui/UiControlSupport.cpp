// What the control classes of the text-mode pages share: colours, action
// codes, the refresh countdown, the report of a new value, and drawing that
// never leaves the control's rectangle.
#include "textui/UiControlSupport.h"

#include "engine/config/ConfigCallbacks.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiFrame.h"
#include "textui/UiPopupWindow.h"

// Links the text-mode controls to input, stored values and the screen. An action becomes a code,
// and a pointer counts only inside the control's rectangle. A new value goes to the control's
// callback and then to an interactive control's driver; since that driver may rebuild the page,
// callers must go on with the pointer UiReportNewValue returns. The drawing helpers measure in
// screen cells, because a character may be wider than one cell, and draw from temporary pool
// copies. When such a copy cannot be allocated, the text is left out and no error is reported.
BOOLEAN EFIAPI UiConditionHidden(UINT8 Condition) { return Condition == 1 || Condition == 2; }

UINT8 EFIAPI UiColour(UINTN Position) {
  // Positions count from 1, so position 4 is Colours[3]. A position outside the array gives 0
  // instead of reading past it.
  UINT8 Colours[UI_COLOUR_POSITIONS] = {};
  UiReadTextColours(Colours);
  return Position >= 1 && Position <= UI_COLOUR_POSITIONS ? Colours[Position - 1] : 0;
}

BOOLEAN EFIAPI UiPointerInside(const UI_CONTROL *Control, const UI_ACTION *Action) {
  if (Control == NULL || Action == NULL || Action->Type != UI_ACTION_POINTER) return FALSE;
  // The right and bottom edges are exclusive: with Left 10 and Width 5, columns 10 to 14 are
  // inside and 15 is not.
  const UI_POINTER_RECORD &P = Action->Data.Pointer;
  return P.Row >= Control->Top && P.Row < (UINT32)Control->Top + Control->Height && P.Column >= Control->Left &&
         P.Column < (UINT32)Control->Left + Control->Width;
}

UINT32 EFIAPI UiControlActionCode(const UI_CONTROL *Control, const UI_ACTION *Action) {
  if (Action == NULL) return UI_CODE_NONE;
  if (Action->Type == UI_ACTION_KEY) return UiActionCode(Action);
  if (Action->Type == UI_ACTION_POINTER && UiPointerInside(Control, Action)) return UiActionCode(Action);
  return UI_CODE_NONE;
}

EFI_STATUS EFIAPI UiRefreshCountdown(UI_CONTROL *Control, UINT8 *Countdown) {
  // A countdown of 0 means no refresh, and refusing it here also keeps the decrement below from
  // wrapping to 255. With a refresh byte of 3, two timer actions are refused and the third
  // re-reads the question.
  if (Control == NULL || Countdown == NULL || *Countdown == 0 || IsEditingOnCurrentPage()) return EFI_UNSUPPORTED;
  if (--*Countdown != 0) return EFI_UNSUPPORTED;
  *Countdown = (UINT8)CONTROL_REFRESH_BYTE(Control->Record.Flags);
  return ReadControlValue(&Control->Record);
}

BOOLEAN EFIAPI UiRunValueCallback(VOID *Control, UINT32 Width, VOID *Value) {
  UI_CONTROL *C = UiControlOf(Control);
  UI_OBJECT *O = &C->Object;
  if (O->Callback == NULL || O->Context == NULL) return FALSE;
  UI_VALUE_CONTEXT *Context = (UI_VALUE_CONTEXT *)O->Context;
  // Context is an untyped pointer, so its Kind must match before the fields below are written into
  // it.
  if (Context->Kind != UI_CONTEXT_VALUE && Context->Kind != UI_CONTEXT_PASSWORD) return FALSE;
  Context->VariableIndex = C->Record.VariableIndex;
  Context->Offset = IfrGetVarOffset((const UINT8 *)(UINTN)C->Record.Opcode);
  Context->Width = Width;
  Context->Value = Value;
  O->Callback(O->Container, Control, Context);
  return TRUE;
}

VOID *EFIAPI UiReportNewValue(VOID *Control, UINT32 Width, VOID *Value, EFI_STATUS *DriverStatus) {
  UI_CONTROL *C = UiControlOf(Control);
  if (DriverStatus != NULL) *DriverStatus = EFI_SUCCESS;
  // The old value has to be kept before the callback runs, because the callback may store the new
  // value.
  SaveCallbackOldValue(&C->Record);
  UiRunValueCallback(Control, Width, Value);
  if ((C->Record.Flags & CONTROL_FLAG_INTERACTIVE) == 0) return Control;
  // The record may be gone once the driver has rebuilt the page: keep what
  // the lookup needs.
  UINT16 Type = C->Record.ControlType;
  UINT64 Handle = C->Record.HiiHandle;
  UINT16 Question = C->Record.QuestionId;
  EFI_STATUS Status = InvokeConfigAccessCallback(&C->Record, Question, 0, 1);
  if (DriverStatus != NULL) *DriverStatus = Status;
  if (gTextApp.Application == NULL) return Control;
  return FindControlOnPage(Control, Type, Handle, Question);
}

CHAR16 *EFIAPI UiControlString(const UI_CONTROL *Control, UINT16 Id) {
  if (Control == NULL || Id == 0xFFFF) return NULL;
  return GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Control->Record.HiiHandle, Id, NULL);
}

UINT16 EFIAPI UiWrappedLines(const CHAR16 *Text, UINTN Width) {
  if (Text == NULL || Width == 0) return 0;
  UINT16 Lines = 0;
  CHAR16 *Wrapped = WrapText(Text, Width, &Lines);
  if (Wrapped == NULL) return 0;
  FreePool(Wrapped);
  return Lines;
}

UINTN EFIAPI UiColumns(UINTN Left, UINTN Right) { return Right > Left ? Right - Left : 0; }

VOID EFIAPI UiDrawCut(UINTN Column, UINTN Row, const CHAR16 *Text, UINTN Cells, UINT8 Attribute) {
  if (Text == NULL || Cells == 0) return;
  // The cell limit is turned into a character count here. The one extra zeroed character ends the
  // copy.
  UINTN Length = TextFitLength(Text, Cells);
  PoolPtr<CHAR16> Copy((CHAR16 *)AllocateZeroPool((Length + 1) * sizeof(CHAR16)));
  if (!Copy) return;
  CopyMem(Copy.Get(), Text, Length * sizeof(CHAR16));
  DrawText(Column, Row, Copy, Attribute);
}

VOID EFIAPI UiDrawWithEllipsis(UINTN Column, UINTN Row, const CHAR16 *Text, UINTN Cells, UINT8 Attribute) {
  if (Text == NULL || Cells == 0) return;
  PoolPtr<CHAR16> Cut(UiCutWithEllipsis(Text, Cells));
  if (Cut) UiDrawCut(Column, Row, Cut, Cells, Attribute);
}

VOID EFIAPI UiDrawBlock(UINTN Column, UINTN Row, UINTN Cells, UINTN Height, const CHAR16 *Text, UINT8 Attribute) {
  if (Text == NULL || Cells == 0) return;
  if (Height < 2) {
    UiDrawCut(Column, Row, Text, Cells, Attribute);
    return;
  }
  DrawMultiLineText(Column, Row, Cells, Height, Text, Attribute);
}

UINTN EFIAPI UiPromptCells(const UI_CONTROL *Control) {
  // PromptColumnWidth is used here as a screen column, but in UiValueCells as a distance from
  // Left. With Left 2, PromptColumnWidth 30 and Width 60, the prompt has 28 cells, and the value
  // starts at column 32 with 30 cells.
  UINTN Cells = UiColumns(Control->Left, gTextLayout.PromptColumnWidth);
  return Cells < Control->Width ? Cells : Control->Width;
}

UINTN EFIAPI UiValueCells(const UI_CONTROL *Control) {
  return UiColumns((UINTN)Control->Left + gTextLayout.PromptColumnWidth, (UINTN)Control->Left + Control->Width);
}

UINTN EFIAPI UiDrawBracketed(UINTN Column, UINTN Row, const CHAR16 *Text, UINTN Cells, UINT8 Attribute) {
  if (Cells < 2) return 0;
  const CHAR16 *Shown = Text != NULL ? Text : u"";
  // Two cells are set aside for the brackets, so with Cells 10 the text gets at most 8.
  PoolPtr<CHAR16> Inner(UiCutWithEllipsis(Shown, Cells - 2));
  if (!Inner) return 0;
  UINTN Length = StrLen(Inner);
  // Room for the text, two brackets and the terminator.
  PoolPtr<CHAR16> Boxed((CHAR16 *)AllocateZeroPool((Length + 3) * sizeof(CHAR16)));
  if (!Boxed) return 0;
  Boxed.Get()[0] = u'[';
  CopyMem(Boxed.Get() + 1, Inner.Get(), Length * sizeof(CHAR16));
  Boxed.Get()[Length + 1] = u']';
  UiDrawCut(Column, Row, Boxed, Cells, Attribute);
  return UiTextCells(Boxed);
}

VOID EFIAPI UiPadRow(const UI_CONTROL *Control, UINTN Column, UINTN Row, UINT8 Attribute) {
  // Right is the first column past the control, so a Column at or beyond it draws nothing.
  UINTN Right = (UINTN)Control->Left + Control->Width;
  for (UINTN C = Column; C < Right; C++) DrawText(C, Row, u" ", Attribute);
}

UINTN EFIAPI UiFrameWidthOr(const VOID *Frame, const UI_CONTROL *Control) {
  return Frame != NULL ? ((const UI_FRAME *)Frame)->Layout.Width : Control->Width;
}

UINTN EFIAPI UiFrameLeftOr(const VOID *Frame, const UI_CONTROL *Control) {
  return Frame != NULL ? ((const UI_FRAME *)Frame)->Layout.Left : Control->Left;
}
