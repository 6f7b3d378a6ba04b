// The in-line edit box and the numeric control built on it: typed digits of
// the display base, "+" and "-" steps, and the range check of a commit.
#include "engine/config/ConfigCallbacks.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "textui/PostBoxes.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiControlSupport.h"
#include "textui/UiControls.h"

EFI_STATUS EFIAPI UiEditBoxCreate(VOID **Object);
EFI_STATUS EFIAPI UiEditBoxDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiEditBoxInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiEditBoxDraw(VOID *Self);
EFI_STATUS EFIAPI UiEditBoxHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiEditBoxSetFocus(VOID *Self, UINT8 Focus);
EFI_STATUS EFIAPI UiNumericCreate(VOID **Object);
EFI_STATUS EFIAPI UiNumericDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiNumericInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiNumericDraw(VOID *Self);
EFI_STATUS EFIAPI UiNumericHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiNumericGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);

UI_METHOD_TABLE gUiEditBoxMethods = {
    UiEditBoxCreate,     UiEditBoxDestroy,      UiEditBoxInitialize,          UiEditBoxDraw,
    UiEditBoxHandleAction, UiControlSetCallbackForward, {UiEditBoxSetFocus}, UiControlSetPositionForward,
    UiControlSetDimensionsForward, UiControlSetAttributesForward, UiMethodUnsupported,
};

namespace {

EFI_STATUS EFIAPI UiEditBoxSetCallbackForward(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context) {
  return gUiEditBoxMethods.SetCallback(Self, Container, Callback, Context);
}
EFI_STATUS EFIAPI UiEditBoxSetPositionForward(VOID *Self, UINT16 L, UINT16 T) {
  return gUiEditBoxMethods.SetPosition(Self, L, T);
}
EFI_STATUS EFIAPI UiEditBoxSetDimensionsForward(VOID *Self, UINT16 W, UINT16 H) {
  return gUiEditBoxMethods.SetDimensions(Self, W, H);
}
EFI_STATUS EFIAPI UiEditBoxSetAttributesForward(VOID *Self, UINT8 F, UINT8 B) {
  return gUiEditBoxMethods.SetAttributes(Self, F, B);
}

}  // namespace

UI_METHOD_TABLE gUiNumericMethods = {
    UiNumericCreate,       UiNumericDestroy,           UiNumericInitialize,
    UiNumericDraw,         UiNumericHandleAction,      UiEditBoxSetCallbackForward,
    {UiValueControlSetFocus}, UiEditBoxSetPositionForward, UiEditBoxSetDimensionsForward,
    UiEditBoxSetAttributesForward, UiNumericGetControlHeight,
};

namespace {

#define NUMERIC_OP 0x07
#define PASSWORD_OP 0x08
#define STRING_ERROR 71
#define STRING_INVALID_RANGE 74
#define CHAR_CR 0x0D

UI_EDIT_BOX *E(VOID *Self) { return (UI_EDIT_BOX *)Self; }
UI_NUMERIC *N(VOID *Self) { return (UI_NUMERIC *)Self; }

UINTN Width(const UI_CONTROL *C) { return IfrGetQuestionWidth(ControlOpcode(&C->Record)); }

UI_ACTION KeyAction(UINT16 Scan, CHAR16 Char) {
  UI_ACTION A = {};
  A.Type = UI_ACTION_KEY;
  A.Data.Key.ScanCode = Scan;
  A.Data.Key.UnicodeChar = Char;
  return A;
}

EFI_STATUS DrawSlot(VOID *Self) { return UiMethods(Self)->Draw(Self); }

EFI_STATUS HandleEditBoxKey(VOID *Self, UI_ACTION *Action) {
  UI_EDIT_BOX *B = E(Self);
  UI_CONTROL *C = &B->Control;
  UINTN Bytes = (UINTN)B->Capacity * sizeof(CHAR16);
  UINTN Length = StrLen(B->Text);
  switch (UiActionCode(Action)) {
    case UI_CODE_LEFT:
    case UI_CODE_RIGHT:
      return C->Editing ? EFI_SUCCESS : EFI_UNSUPPORTED;
    case UI_CODE_UP:
    case UI_CODE_DOWN:
    case UI_CODE_ESC:
      if (!C->Editing) return EFI_UNSUPPORTED;
      CopyMem(B->Text, B->Saved, Bytes);
      C->Editing = 0;
      return DrawSlot(Self);
    case UI_CODE_ENTER:
      if (C->Object.Callback != NULL && C->Object.Context != NULL) UiRunValueCallback(Self, (UINT32)Width(C), B->Text);
      C->Editing = 0;
      return DrawSlot(Self);
    case UI_CODE_BACKSPACE:
      if (Length == 0) return EFI_UNSUPPORTED;
      if (!C->Editing) {
        CopyMem(B->Saved, B->Text, Bytes);
        C->Editing = 1;
      }
      B->Text[Length - 1] = 0;
      return DrawSlot(Self);
    default:
      break;
  }
  const UI_KEY_RECORD &Key = Action->Data.Key;
  if (Action->Type != UI_ACTION_KEY || Key.ScanCode != 0 || Key.UnicodeChar == 0 ||
      (C->Editing && Length >= B->Capacity) || C->Record.ControlType != 0x0B)
    return EFI_UNSUPPORTED;
  if (!C->Editing) {
    CopyMem(B->Saved, B->Text, Bytes);
    ZeroMem(B->Text, Bytes);
    Length = 0;
    C->Editing = 1;
  }
  B->Text[Length] = Key.UnicodeChar;
  B->Text[Length + 1] = 0;
  return DrawSlot(Self);
}

INT64 SignExtend(UINT64 V, UINTN W) {
  switch (W) {
    case 1: return (INT8)V;
    case 2: return (INT16)V;
    case 4: return (INT32)V;
    default: return (INT64)V;
  }
}

BOOLEAN IsNumericOutOfRange(const UI_NUMERIC *C, UINT64 V) {
  if (C->Base != NUMERIC_BASE_SIGNED) return V < C->Minimum || V > C->Maximum;
  UINTN W = Width(&C->Box.Control);
  if (W != 1 && W != 2 && W != 4 && W != 8) return FALSE;
  INT64 S = SignExtend(V, W), Min = SignExtend(C->Minimum, W), Max = SignExtend(C->Maximum, W);
  return S < Min || S > Max;
}

BOOLEAN Above(const UI_NUMERIC *C, UINT64 A, UINT64 B) {
  if (C->Base != NUMERIC_BASE_SIGNED) return A > B;
  UINTN W = Width(&C->Box.Control);
  return SignExtend(A, W) > SignExtend(B, W);
}

VOID FormatNumericValue(UI_NUMERIC *C, UINT64 V) {
  UINTN W = Width(&C->Box.Control);
  UINTN Size = (UINTN)C->Box.Capacity + 1;
  if (C->Base == NUMERIC_BASE_HEX)
    PrintToBuffer(C->Box.Text, Size, u"%lx", V);
  else if (C->Base == NUMERIC_BASE_UNSIGNED)
    PrintToBuffer(C->Box.Text, Size, u"%ld", V);
  else if (W == 8)
    PrintToBuffer(C->Box.Text, Size, u"%ld", (INT64)V);
  else
    PrintToBuffer(C->Box.Text, Size, u"%d", (INT32)SignExtend(V, W));
}

UINT64 ParseNumeric(const UI_NUMERIC *C, const CHAR16 *T) {
  UINT64 V = 0;
  BOOLEAN Negative = FALSE;
  if (C->Base == NUMERIC_BASE_SIGNED && *T == u'-') {
    Negative = TRUE;
    T++;
  }
  for (; *T != 0; T++) {
    UINTN D;
    if (*T >= u'0' && *T <= u'9') D = *T - u'0';
    else if (C->Base == NUMERIC_BASE_HEX && *T >= u'a' && *T <= u'f') D = *T - u'a' + 10;
    else if (C->Base == NUMERIC_BASE_HEX && *T >= u'A' && *T <= u'F') D = *T - u'A' + 10;
    else break;
    V = V * (C->Base == NUMERIC_BASE_HEX ? 16 : 10) + D;
  }
  return Negative ? (UINT64)(-(INT64)V) : V;
}

UINT64 ReadNumeric(UI_NUMERIC *C) {
  UINTN W = Width(&C->Box.Control);
  UINT64 V = 0;
  const UINT8 *Op = ControlOpcode(&C->Box.Control.Record);
  UINTN Read = W < 8 ? W : 8;
  GetVariableValue(C->Box.Control.Record.VariableIndex, IfrGetVarOffset(Op), Read, &V, FALSE);
  if (IsNumericOutOfRange(C, V) && W != 0) {
    V = 0;
    GetVariableValue(C->Box.Control.Record.VariableIndex, IfrGetVarOffset(Op), Read, &V, TRUE);
  }
  if (IsNumericOutOfRange(C, V)) V = Above(C, V, C->Maximum) ? C->Maximum : C->Minimum;
  return V;
}

EFI_STATUS Commit(VOID *Self, UI_ACTION *Action) {
  UI_NUMERIC *C = N(Self);
  CHAR16 *T = C->Box.Text;
  if (T[0] == 0 || (C->Base == NUMERIC_BASE_SIGNED && T[0] == u'-' && FindSubString(T + 1, u"-") != NULL))
    FormatNumericValue(C, C->Minimum);
  UINT64 V = ParseNumeric(C, T);
  if (IsNumericOutOfRange(C, V)) {
    UI_BOX_RECORD Box = {};
    Box.TitleId = STRING_ERROR;
    Box.HiiHandle = (UINT64)-1;
    Box.MessageId = STRING_INVALID_RANGE;
    ShowMessageBoxModal(&Box, 1);
    *Action = KeyAction(0x17, 0);
    return gUiEditBoxMethods.HandleAction(Self, Action);
  }
  VOID *Found = UiReportNewValue(Self, (UINT32)Width(&C->Box.Control), &V, NULL);
  if (Found == NULL) return EFI_SUCCESS;
  C = N(Found);
  C->Value = V;
  C->Box.Control.Editing = 0;
  return EFI_SUCCESS;
}

BOOLEAN DigitOfBase(UINT8 Base, CHAR16 Ch) {
  if (Ch >= u'0' && Ch <= u'9') return TRUE;
  return Base == NUMERIC_BASE_HEX && ((Ch >= u'a' && Ch <= u'f') || (Ch >= u'A' && Ch <= u'F'));
}

EFI_STATUS CommitThroughSlot(VOID *Self) {
  UI_ACTION Enter = KeyAction(0, CHAR_CR);
  return UiMethods(Self)->HandleAction(Self, &Enter);
}

}  // namespace

EFI_STATUS EFIAPI EditNumericValue(VOID *Self, UI_ACTION *Action) {
  UI_NUMERIC *C = N(Self);
  UI_CONTROL *K = &C->Box.Control;
  // 1.
  if ((K->Record.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  // 2.
  UINT32 Code = UI_CODE_NONE;
  if (Action->Type == UI_ACTION_KEY) {
    Code = UiActionCode(Action);
  } else if (Action->Type == UI_ACTION_POINTER) {
    Code = UiActionCode(Action);
    BOOLEAN Inside = UiPointerInside(K, Action);
    if (Code == UI_CODE_ENTER && Inside) return Commit(Self, Action);
    if (Inside && K->Editing) return EFI_UNSUPPORTED;
  }
  switch (Code) {
    // 3.
    case UI_CODE_LEFT:
    case UI_CODE_RIGHT:
    case UI_CODE_UP:
    case UI_CODE_DOWN:
      if (K->Editing) CommitThroughSlot(Self);
      return EFI_UNSUPPORTED;
    // 4.
    case UI_CODE_PLUS:
    case UI_CODE_MINUS: {
      if (C->Step == 0 || K->Editing)
        return C->Base == NUMERIC_BASE_SIGNED ? gUiEditBoxMethods.HandleAction(Self, Action) : EFI_UNSUPPORTED;
      UINT64 V = ParseNumeric(C, C->Box.Text);
      BOOLEAN Changed = FALSE;
      BOOLEAN Plus = Code == UI_CODE_PLUS;
      if (V != (Plus ? C->Maximum : C->Minimum)) {
        UINT64 Next = Plus ? V + C->Step : V - C->Step;
        if (Plus ? !Above(C, Next, C->Maximum) : !Above(C, C->Minimum, Next)) {
          V = Next;
          Changed = TRUE;
        }
      }
      FormatNumericValue(C, V);
      if (Changed && !IsNumericOutOfRange(C, V)) {
        K->Editing = 1;
        CopyMem(C->Box.Saved, C->Box.Text, (UINTN)C->Box.Capacity * sizeof(CHAR16));
        CommitThroughSlot(Self);
      }
      return DrawSlot(Self);
    }
    // 5.
    case UI_CODE_BACKSPACE:
      return gUiEditBoxMethods.HandleAction(Self, Action);
    case UI_CODE_LETTER:
    case UI_CODE_DIGIT:
      if (Action->Type != UI_ACTION_KEY || !DigitOfBase(C->Base, Action->Data.Key.UnicodeChar)) return EFI_UNSUPPORTED;
      return gUiEditBoxMethods.HandleAction(Self, Action);
    case UI_CODE_ENTER:
      return Commit(Self, Action);
    default:
      if (K->Editing) CommitThroughSlot(Self);
      if (Action->Type != UI_ACTION_KEY || Action->Data.Key.ScanCode == 0) return EFI_UNSUPPORTED;
      return gUiEditBoxMethods.HandleAction(Self, Action);
  }
}

EFI_STATUS EFIAPI UiEditBoxCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_EDIT_BOX), gUiControlMethods.Create, &gUiEditBoxMethods);
}

EFI_STATUS EFIAPI UiEditBoxDestroy(VOID *Self, UINT8 Free) {
  UI_EDIT_BOX *B = E(Self);
  if (B == NULL) return EFI_SUCCESS;
  gUiControlMethods.Destroy(Self, 0);
  FreePoolAndClear(&B->Text);
  FreePoolAndClear(&B->Saved);
  if (Free) FreePool(B);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiEditBoxInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_EDIT_BOX *B = E(Self);
  UI_CONTROL *C = &B->Control;
  C->Background = UiColour(7);
  C->Foreground = UiColour(8);
  B->FieldBackground = UiColour(6);
  B->FocusedPromptForeground = UiColour(10);
  B->UnfocusedPromptForeground = UiColour(11);
  B->FieldForeground = UiColour(12);
  B->TypingBackground = UiColour(13);
  B->PromptColumnWidth = gTextLayout.PromptColumnWidth;
  UINTN W = Width(C);
  if (B->Capacity == 0) B->Capacity = (UINT16)(W < 2 ? 4 : W * 3);
  UINT16 Room = (UINT16)(C->Width - gTextLayout.PromptColumnWidth - 2);
  B->FieldWidth = B->Capacity < Room ? B->Capacity : Room;
  FreePoolAndClear(&B->Text);
  FreePoolAndClear(&B->Saved);
  // Room for the stored value too, which may be wider than the capacity.
  UINTN Chars = ((UINTN)B->Capacity > W / 2 ? B->Capacity : W / 2) + 1;
  B->Text = (CHAR16 *)AllocateZeroPool(Chars * sizeof(CHAR16));
  B->Saved = (CHAR16 *)AllocateZeroPool(Chars * sizeof(CHAR16));
  if (B->Text == NULL || B->Saved == NULL) return EFI_OUT_OF_RESOURCES;
  const UINT8 *Op = ControlOpcode(&C->Record);
  B->Mask = Op[0] == PASSWORD_OP ? u'*' : 0;
  if (C->Record.ControlType != 0x0B)
    GetVariableValue(C->Record.VariableIndex, IfrGetVarOffset(Op), W, B->Text, FALSE);
  B->Text[Chars - 1] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiEditBoxSetFocus(VOID *Self, UINT8 Focus) {
  UI_CONTROL *C = UiControlOf(Self);
  if (Focus == 0) {
    C->Focus = 0;
    C->Editing = 0;
    return EFI_SUCCESS;
  }
  if (EvaluateControlCondition(&C->Record) != 0) return EFI_UNSUPPORTED;
  C->Focus = Focus;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiEditBoxDraw(VOID *Self) {
  UI_EDIT_BOX *B = E(Self);
  UI_CONTROL *C = &B->Control;
  // 1.
  UINT8 Prompt = C->Focus ? B->FocusedPromptForeground : B->UnfocusedPromptForeground;
  UINT8 Field = C->Focus ? (B->FieldForeground | (C->Editing ? B->TypingBackground : B->FieldBackground))
                         : (C->Background | C->Foreground);
  // 2.
  UINT8 Condition = EvaluateControlCondition(&C->Record);
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  if (Condition == 3) {
    Prompt = UI_GREYED_FOREGROUND;
    Field = (UINT8)((Field & 0xF0) | UI_GREYED_FOREGROUND);
  }
  // 3.
  PoolPtr<CHAR16> Text(UiControlString(C, IfrGetPromptId(ControlOpcode(&C->Record))));
  UiDrawBlock(C->Left, C->Top, UiPromptCells(C), C->Height, Text ? Text.Get() : u" ", Prompt | C->Background);
  // 4. The field never passes the control's right edge.
  UINTN Column = (UINTN)C->Left + gTextLayout.PromptColumnWidth;
  UINTN Cells = B->FieldWidth < UiValueCells(C) ? B->FieldWidth : UiValueCells(C);
  for (UINTN I = 0; I < Cells; I++) DrawText(Column + I, C->Top, u" ", Field);
  // 5.
  if (B->Mask != 0) {
    UINTN Stars = StrLen(B->Text) < Cells ? StrLen(B->Text) : Cells;
    for (UINTN I = 0; I < Stars; I++) DrawText(Column + I, C->Top, u"*", Field);
  } else {
    UiDrawCut(Column, C->Top, B->Text, Cells, Field);
  }
  // 6.
  MarkScreenRowsDirty(C->Top, C->Top);
  FlushScreenBuffer();
  return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiEditBoxHandleAction(VOID *Self, UI_ACTION *Action) {
  if (Self == NULL || Action == NULL || Action->Type != UI_ACTION_KEY) return EFI_UNSUPPORTED;
  return HandleEditBoxKey(Self, Action);
}

EFI_STATUS EFIAPI UiNumericCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_NUMERIC), UiEditBoxCreate, &gUiNumericMethods);
}

EFI_STATUS EFIAPI UiNumericDestroy(VOID *Self, UINT8 Free) {
  if (Self == NULL) return EFI_SUCCESS;
  UiEditBoxDestroy(Self, 0);
  if (Free) FreePool(Self);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiNumericInitialize(VOID *Self, VOID *Info) {
  UI_NUMERIC *C = N(Self);
  const CONTROL_INFO *Record = (const CONTROL_INFO *)Info;
  if (C == NULL || Record == NULL || Record->Opcode == 0) return EFI_UNSUPPORTED;
  // 1.
  const UINT8 *Op = ControlOpcode(Record);
  UINTN W = IfrGetQuestionWidth(Op);
  C->Box.Capacity = (UINT16)(W < 2 ? 4 : W * 3);
  EFI_STATUS Status = UiEditBoxInitialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  // 2.
  C->Minimum = IfrGetMinimum(Op);
  C->Maximum = IfrGetMaximum(Op);
  C->Step = IfrGetStep(Op);
  C->Box.Control.Record.DefaultWidth = (UINT16)W;
  // 3.
  C->Base = NUMERIC_BASE_HEX;
  if (Op[0] == NUMERIC_OP && (Op[1] & 0x7F) > 13) {
    UINT8 Display = Op[13] & 0x30;
    C->Base = Display == 0x20 ? NUMERIC_BASE_HEX : Display == 0x10 ? NUMERIC_BASE_UNSIGNED : NUMERIC_BASE_SIGNED;
  }
  // 4. and 5.
  C->Countdown = (UINT8)CONTROL_REFRESH_BYTE(C->Box.Control.Record.Flags);
  C->Value = ReadNumeric(C);
  FormatNumericValue(C, C->Value);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiNumericDraw(VOID *Self) {
  UI_NUMERIC *C = N(Self);
  if (!C->Box.Control.Editing) {
    if (UiConditionHidden(EvaluateControlCondition(&C->Box.Control.Record))) return EFI_UNSUPPORTED;
    C->Value = ReadNumeric(C);
    FormatNumericValue(C, C->Value);
  }
  return UiEditBoxDraw(Self);
}

EFI_STATUS EFIAPI UiNumericHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_NUMERIC *C = N(Self);
  if (C == NULL || Action == NULL) return EFI_UNSUPPORTED;
  if (Action->Type == UI_ACTION_TIMER) {
    if (C->Box.Control.Editing) return EFI_UNSUPPORTED;
    return UiRefreshCountdown(&C->Box.Control, &C->Countdown);
  }
  if (Action->Type == UI_ACTION_KEY || Action->Type == UI_ACTION_POINTER) return EditNumericValue(Self, Action);
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI UiNumericGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_CONTROL *C = UiControlOf(Self);
  if (C == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(ControlOpcode(&C->Record))));
  if (!Prompt) return EFI_OUT_OF_RESOURCES;
  *Height = UiWrappedLines(Prompt, UiColumns(UiFrameLeftOr(Frame, C) + gTextLayout.PromptWrapMargin,
                                             N(Self)->Box.PromptColumnWidth));
  if (*Height == 0) *Height = 1;
  return EFI_SUCCESS;
}

// Only the refresh of the value is left after the handler patch.
EFI_STATUS EFIAPI PatchedNumericHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_NUMERIC *C = N(Self);
  if (C == NULL || Action == NULL || Action->Type != UI_ACTION_TIMER || C->Box.Control.Editing)
    return EFI_UNSUPPORTED;
  return UiRefreshCountdown(&C->Box.Control, &C->Countdown);
}
