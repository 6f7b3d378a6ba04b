// The value control of a STRING question, and the entry popups that the
// value and password controls ask their texts in.
#include "engine/config/ConfigCallbacks.h"
#include "textui/ControlClasses.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/VariableStore.h"
#include "textui/PostBoxes.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiControlSupport.h"
#include "textui/UiControls.h"
#include "textui/UiPopupWindow.h"
#include "textui/UiTextEntryPopup.h"

EFI_STATUS EFIAPI UiValueControlCreate(VOID **Object);
EFI_STATUS EFIAPI UiActionControlDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiValueControlInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiValueControlDraw(VOID *Self);
EFI_STATUS EFIAPI UiValueControlHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiValueControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);

UI_METHOD_TABLE gUiValueControlMethods = {
    UiValueControlCreate,        UiActionControlDestroy,      UiValueControlInitialize,
    UiValueControlDraw,          UiValueControlHandleAction,  UiControlSetCallbackForward,
    {UiValueControlSetFocus},    UiControlSetPositionForward, UiControlSetDimensionsForward,
    UiControlSetAttributesForward, UiValueControlGetControlHeight,
};

constinit UiControlsState gUiControls = {};

namespace {

#define STRING_ERROR 71
#define STRING_INVALID_RANGE 74

UI_VALUE_CONTROL *V(VOID *Self) { return (UI_VALUE_CONTROL *)Self; }

// The context the entry popup reports through; only its presence counts.
UI_VALUE_CONTEXT EntryContext = {UI_CONTEXT_VALUE, UI_VALUE_CONTEXT_SIZE, 0, 0, 0, NULL};
UINT8 EntryOpcode[256];

BOOLEAN TitledByPrompt(UINT8 Op) {
  return (Op >= 0x05 && Op <= 0x08) || Op == 0x0F || (Op >= 0x1A && Op <= 0x1C) || Op == 0x23;
}

// The question's stored text, in a buffer of its width and a terminator.
CHAR16 *ReadStoredText(const UI_CONTROL *C) {
  const UINT8 *Op = ControlOpcode(&C->Record);
  UINTN Width = Op != NULL ? IfrGetQuestionWidth(Op) : 0;
  CHAR16 *Text = (CHAR16 *)AllocateZeroPool(Width + 2 * sizeof(CHAR16));
  if (Text != NULL && Width != 0)
    GetVariableValue(C->Record.VariableIndex, IfrGetVarOffset(Op), Width, Text, FALSE);
  if (Text != NULL) Text[Width / 2] = 0;
  return Text;
}

VOID ShowError(UINT16 TextId) {
  UI_BOX_RECORD Box = {};
  Box.TitleId = STRING_ERROR;
  Box.HiiHandle = (UINT64)-1;
  Box.MessageId = TextId;
  ShowMessageBoxModal(&Box, 1);
}

}  // namespace

VOID EFIAPI OnEntryPopupClosed(VOID *Container, VOID *Popup, VOID *Context) {
  (VOID) Container;
  (VOID) Popup;
  gUiControls.EntryPopupResult = Context != NULL ? 0 : 1;
}

UINT8 EFIAPI RunEntryPopupLoop(VOID *Popup) {
  UI_CONTROL *P = UiControlOf(Popup);
  UiMethods(Popup)->SetCallback(Popup, NULL, OnEntryPopupClosed, &EntryContext);
  UiMethods(Popup)->SetDimensions(Popup, P->Width, P->Height);
  gUiControls.EntryPopupResult = ENTRY_POPUP_OPEN;
  UI_APPLICATION *App = gTextApp.Application;
  UI_ACTION_READER *Reader = App != NULL ? App->Reader : gPostBoxes.ActionReader;
  UI_ACTION_READER *Own = NULL;
  if (Reader == NULL) {
    if (EFI_ERROR(UiActionReaderCreate(&Own))) return 1;
    Reader = Own;
  }
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St() != NULL ? St()->ConOut : NULL;
  BOOLEAN Place = TRUE;
  while (gUiControls.EntryPopupResult == ENTRY_POPUP_OPEN) {
    if (Reader->Action.Type != UI_ACTION_NONE) Reader->Methods->ClearAction(Reader);
    UiMethods(Popup)->Draw(Popup);
    FlushScreenBuffer();
    if (Place && Out != NULL) {
      Out->SetAttribute(Out, P->Foreground | P->Background);
      Out->SetCursorPosition(Out, gUiTextEntry.CursorColumn, gUiTextEntry.CursorRow);
      Out->EnableCursor(Out, TRUE);
      Place = FALSE;
    }
    if (!EFI_ERROR(Reader->Methods->GetAction(Reader)) &&
        !EFI_ERROR(UiMethods(Popup)->HandleAction(Popup, &Reader->Action)))
      Place = TRUE;
  }
  if (Own != NULL) UiActionReaderDestroy(Own, 1);
  return gUiControls.EntryPopupResult;
}

EFI_STATUS EFIAPI RunTextEntry(UI_CONTROL *Control, UINT16 PromptId, BOOLEAN System, BOOLEAN Password,
                               CHAR16 **Text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St() != NULL ? St()->ConOut : NULL;
  BOOLEAN CursorShown = Out != NULL && Out->Mode != NULL && Out->Mode->CursorVisible;
  // 2.
  VOID *Popup = NULL;
  EFI_STATUS Status = UiTextEntryPopupCreate(&Popup);
  if (EFI_ERROR(Status)) {
    if (Popup != NULL) FreePool(Popup);
    return Status;
  }
  // 3. A record of its own, whose opcode copy the popup may be titled by.
  const UINT8 *Op = ControlOpcode(&Control->Record);
  CONTROL_INFO Info = {};
  Info.HiiHandle = System ? (UINT64)-1 : Control->Record.HiiHandle;
  Info.Flags = CONTROL_FLAG_VALID;
  UINTN Length = Op != NULL ? (Op[1] & 0x7F) : 0;
  ZeroMem(EntryOpcode, sizeof(EntryOpcode));
  if (Op != NULL) CopyMem(EntryOpcode, Op, Length);
  if (Length >= 4 && TitledByPrompt(EntryOpcode[0])) {
    EntryOpcode[2] = (UINT8)PromptId;
    EntryOpcode[3] = (UINT8)(PromptId >> 8);
  }
  Info.Opcode = (UINT64)(UINTN)EntryOpcode;
  Info.VariableIndex = Control->Record.VariableIndex;
  // 4.
  UI_TEXT_ENTRY_METHODS *M = (UI_TEXT_ENTRY_METHODS *)UiMethods(Popup);
  M->SetHelpText(Popup, Password ? NULL : *Text);
  M->SetStyle(Popup, Password ? 1 : 0);
  Status = M->Base.Initialize(Popup, &Info);
  // 5.
  EFI_STATUS Result = Status;
  if (!EFI_ERROR(Status)) {
    UINT8 Loop = RunEntryPopupLoop(Popup);
    if (Out != NULL) Out->EnableCursor(Out, CursorShown);
    if (Loop == 0) {
      const CHAR16 *Typed = UiEntryOf(Popup)->Text != NULL ? UiEntryOf(Popup)->Text : u"";
      UINTN Width = Op != NULL ? IfrGetQuestionWidth(Op) : 0;
      UINTN Chars = StrLen(Typed);
      UINTN Room = (Width / 2 > Chars ? Width / 2 : Chars) + 1;
      CHAR16 *Copy = (CHAR16 *)AllocateZeroPool(Room * sizeof(CHAR16));
      if (Copy == NULL) {
        Result = EFI_OUT_OF_RESOURCES;
      } else {
        CopyMem(Copy, Typed, Chars * sizeof(CHAR16));
        if (*Text != NULL) {
          if (Password)
            UiWipeAndFree(Text, StrLen(*Text) + 1);
          else
            FreePool(*Text);
        }
        *Text = Copy;
      }
    } else {
      Result = EFI_UNSUPPORTED;
    }
  }
  // 6.
  M->Base.Destroy(Popup, 1);
  return Result;
}

EFI_STATUS EFIAPI UiValueControlCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_VALUE_CONTROL), gUiControlMethods.Create, &gUiValueControlMethods);
}

EFI_STATUS EFIAPI UiValueControlSetFocus(VOID *Self, UINT8 Focus) {
  UI_CONTROL *C = UiControlOf(Self);
  if (C == NULL) return EFI_INVALID_PARAMETER;
  if (Focus == 0) {
    C->Focus = 0;
    return EFI_SUCCESS;
  }
  if (EvaluateControlCondition(&C->Record) != 0) return EFI_UNSUPPORTED;
  C->Focus = Focus;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiValueControlInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_VALUE_CONTROL *C = V(Self);
  const UINT8 *Op = ControlOpcode(&C->Control.Record);
  C->SelectedBackground = UiColour(5);
  C->SelectedForeground = UiColour(6);
  C->Control.Background = UiColour(7);
  C->Control.Foreground = UiColour(8);
  C->FocusedForeground = UiColour(10);
  C->UnfocusedForeground = UiColour(11);
  C->Control.Record.HelpStringId = IfrGetHelpId(Op);
  C->PromptColumnWidth = gTextLayout.PromptColumnWidth;
  C->Countdown = (UINT8)CONTROL_REFRESH_BYTE(C->Control.Record.Flags);
  if (C->Capacity == 0) C->Capacity = IfrGetQuestionWidth(Op) / 2;
  FreePoolAndClear(&C->Text);
  C->Text = (CHAR16 *)AllocateZeroPool((C->Capacity + 1U) * sizeof(CHAR16));
  return C->Text != NULL ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI UiValueControlDraw(VOID *Self) {
  UI_VALUE_CONTROL *V_ = V(Self);
  UI_CONTROL *C = &V_->Control;
  // 1.
  UINT8 Value = C->Focus ? V_->FocusedForeground : V_->UnfocusedForeground;
  UINT8 Condition = EvaluateControlCondition(&C->Record);
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  EFI_STATUS Result = EFI_SUCCESS;
  if (Condition == 3) {
    Value = UI_GREYED_FOREGROUND;
    Result = UI_DRAW_GREYED;
  }
  const UINT8 *Op = ControlOpcode(&C->Record);
  // 2.
  PoolPtr<CHAR16> Stored(ReadStoredText(C));
  BOOLEAN Empty = !Stored || UiTextCells(Stored) == 0;
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(Op)));
  UINT8 PromptColour = C->Focus && Empty ? (V_->SelectedForeground | V_->SelectedBackground) : (Value | C->Background);
  UiDrawBlock(C->Left, C->Top, UiPromptCells(C), C->Height, Prompt, PromptColour);
  // 3.
  if (Stored && V_->Text != NULL) {
    UINTN Chars = StrLen(Stored);
    if (Chars > V_->Capacity) Chars = V_->Capacity;
    CopyMem(V_->Text, Stored.Get(), Chars * sizeof(CHAR16));
    V_->Text[Chars] = 0;
  }
  if (!Empty && V_->Text != NULL) {
    UINT8 Colour = C->Focus ? (V_->SelectedForeground | V_->SelectedBackground) : (Value | C->Background);
    UINTN Column = (UINTN)C->Left + gTextLayout.PromptColumnWidth;
    if (C->Height < 2)
      UiDrawWithEllipsis(Column, C->Top, V_->Text, UiValueCells(C), Colour);
    else
      UiDrawBlock(Column, C->Top, UiValueCells(C), C->Height, V_->Text, Colour);
  }
  // 4.
  MarkScreenRowsDirty(C->Top, C->Top);
  return Result;
}

EFI_STATUS EFIAPI UiValueControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_CONTROL *C = UiControlOf(Self);
  if (C == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  UINTN FrameWidth = UiFrameWidthOr(Frame, C);
  UINTN FrameLeft = UiFrameLeftOr(Frame, C);
  const UINT8 *Op = ControlOpcode(&C->Record);
  PoolPtr<CHAR16> Stored(Op != NULL ? ReadStoredText(C) : NULL);
  UINT16 ValueLines = UiWrappedLines(Stored, UiColumns(gTextLayout.PromptColumnWidth + gTextLayout.ScrollBarWidth + 2U,
                                                       FrameWidth));
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(Op)));
  UINT16 PromptLines =
      UiWrappedLines(Prompt, UiColumns(FrameLeft + gTextLayout.PromptWrapMargin, gTextLayout.PromptColumnWidth));
  *Height = ValueLines > PromptLines ? ValueLines : PromptLines;
  if (*Height == 0) *Height = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiValueControlHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_VALUE_CONTROL *V_ = V(Self);
  UI_CONTROL *C = &V_->Control;
  if (Action == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  if (Action->Type == UI_ACTION_TIMER) return UiRefreshCountdown(C, &V_->Countdown);
  // 2.
  if ((C->Record.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  if (UiControlActionCode(C, Action) != UI_CODE_ENTER) return EFI_UNSUPPORTED;
  const UINT8 *Op = ControlOpcode(&C->Record);
  // 3.
  UINT16 KeptCapacity = V_->Capacity;
  PoolPtr<CHAR16> Kept((CHAR16 *)AllocateZeroPool((KeptCapacity + 1U) * sizeof(CHAR16)));
  if (!Kept) return EFI_SUCCESS;
  if (V_->Text != NULL) CopyMem(Kept.Get(), V_->Text, StrLen(V_->Text) * sizeof(CHAR16));
  // 4.
  if (EFI_ERROR(RunTextEntry(C, IfrGetPromptId(Op), FALSE, FALSE, &V_->Text)) && V_->Text == NULL) return EFI_SUCCESS;
  if (V_->Text == NULL) return EFI_SUCCESS;
  // 5.
  UINTN Length = StrLen(V_->Text);
  UINTN Width = IfrGetQuestionWidth(Op);
  if (Length > V_->Capacity) V_->Capacity = (UINT16)Length;
  if (Length < IfrGetMinimum(Op) || Length > IfrGetMaximum(Op)) {
    FreePoolAndClear(&V_->Text);
    V_->Text = Kept.Release();
    V_->Capacity = KeptCapacity;
    ShowError(STRING_INVALID_RANGE);
    return EFI_ABORTED;
  }
  // 6. The value is the question's whole width, zeros after the text.
  PoolPtr<CHAR16> Value((CHAR16 *)AllocateZeroPool(Width + sizeof(CHAR16)));
  if (!Value) return EFI_SUCCESS;
  CopyMem(Value.Get(), V_->Text, Length * sizeof(CHAR16) < Width ? Length * sizeof(CHAR16) : Width);
  EFI_STATUS Driver = EFI_SUCCESS;
  VOID *Found = UiReportNewValue(Self, (UINT32)Width, Value, &Driver);
  // 7.
  if ((C->Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0 && EFI_ERROR(Driver) && Driver != EFI_UNSUPPORTED &&
      Found != NULL) {
    UI_VALUE_CONTROL *F = V(Found);
    FreePoolAndClear(&F->Text);
    F->Text = Kept.Release();
    F->Capacity = KeptCapacity;
    return EFI_ABORTED;
  }
  return EFI_SUCCESS;
}
