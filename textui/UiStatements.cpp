// The small controls that show a prompt and a second text or an action: the
// TEXT statement, the link to another page, the ACTION question, the reset
// button and the blob's action control.
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/QuestionValues.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/core/TextUtil.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/store/SaveActions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/ControlClasses.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiControlSupport.h"
#include "textui/UiControls.h"
#include "textui/UiPopupWindow.h"

#define STATEMENT_SLOTS(Name)                                            \
  EFI_STATUS EFIAPI Name##Create(VOID **Object);                         \
  EFI_STATUS EFIAPI Name##Initialize(VOID *Self, VOID *Info);            \
  EFI_STATUS EFIAPI Name##Draw(VOID *Self);                              \
  EFI_STATUS EFIAPI Name##HandleAction(VOID *Self, UI_ACTION *Action);
STATEMENT_SLOTS(UiTextControl)
STATEMENT_SLOTS(UiSubmenu)
STATEMENT_SLOTS(UiPromptControl)
STATEMENT_SLOTS(UiResetButton)
STATEMENT_SLOTS(UiActionControl)
EFI_STATUS EFIAPI UiTextControlDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiSubmenuDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiActionControlDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiTextControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);
EFI_STATUS EFIAPI UiSubmenuGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);
EFI_STATUS EFIAPI UiActionControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);
EFI_STATUS EFIAPI UiTextControlSetText(VOID *Self, const CHAR16 *Prompt, const CHAR16 *Second);

UI_TEXT_CONTROL_METHODS gUiTextControlMethods = {
    {UiTextControlCreate, UiTextControlDestroy, UiTextControlInitialize, UiTextControlDraw, UiTextControlHandleAction,
     UiControlSetCallbackForward, {UiMethodUnsupported}, UiControlSetPositionForward, UiControlSetDimensionsForward,
     UiControlSetAttributesForward, UiTextControlGetControlHeight},
    UiTextControlSetText,
};

#define PROMPT_ONLY_TABLE(Name, Destroy, Height)                                                               \
  UI_METHOD_TABLE g##Name##Methods = {                                                                         \
      Name##Create, Destroy, Name##Initialize, Name##Draw, Name##HandleAction, UiControlSetCallbackForward,    \
      {UiValueControlSetFocus}, UiControlSetPositionForward, UiControlSetDimensionsForward,                    \
      UiControlSetAttributesForward, Height,                                                                   \
  };
PROMPT_ONLY_TABLE(UiSubmenu, UiSubmenuDestroy, UiSubmenuGetControlHeight)
PROMPT_ONLY_TABLE(UiPromptControl, UiActionControlDestroy, UiActionControlGetControlHeight)
PROMPT_ONLY_TABLE(UiResetButton, UiActionControlDestroy, UiActionControlGetControlHeight)
PROMPT_ONLY_TABLE(UiActionControl, UiActionControlDestroy, UiActionControlGetControlHeight)

namespace {

#define TEXT_OP 0x03
#define RESET_BUTTON_OP 0x0D
#define LINK_TRIANGLE u'\u25BA'
#define CHANGING_CALLBACK_VALUE 11

UI_TEXT_CONTROL *Tx(VOID *Self) { return (UI_TEXT_CONTROL *)Self; }
UI_SUBMENU *Sm(VOID *Self) { return (UI_SUBMENU *)Self; }
UI_ACTION_CONTROL *Ac(VOID *Self) { return (UI_ACTION_CONTROL *)Self; }

UINT16 OpcodeWord(const UI_CONTROL *C, UINTN Offset) {
  const UINT8 *Op = ControlOpcode(&C->Record);
  if (Op == NULL || (UINTN)(Op[1] & 0x7F) < Offset + 2) return 0;
  return (UINT16)(Op[Offset] | (Op[Offset + 1] << 8));
}

// A TEXT statement's two strings; for another opcode string 0 is asked for.
VOID FetchTexts(UI_CONTROL *C, CHAR16 **Prompt, CHAR16 **Second) {
  const UINT8 *Op = ControlOpcode(&C->Record);
  BOOLEAN Text = Op != NULL && Op[0] == TEXT_OP;
  *Prompt = UiControlString(C, Text ? OpcodeWord(C, 2) : 0);
  *Second = UiControlString(C, Text ? OpcodeWord(C, 6) : 0);
}

// The prompt the prompt-only controls show.
UINT16 PromptIdOf(const UI_CONTROL *C) {
  return C->Record.ControlType == 0x02 ? OpcodeWord(C, 2) : IfrGetPromptId(ControlOpcode(&C->Record));
}

EFI_STATUS DrawPromptOnly(VOID *Self, BOOLEAN SpaceWhenMissing) {
  UI_ACTION_CONTROL *A = Ac(Self);
  UI_CONTROL *C = &A->Control;
  UINT8 Condition = EvaluateControlCondition(&C->Record);
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  UINT8 Foreground = Condition == 3 ? UI_GREYED_FOREGROUND : C->Foreground;
  PoolPtr<CHAR16> Prompt(UiControlString(C, PromptIdOf(C)));
  if (!Prompt && SpaceWhenMissing) Prompt.Reset(StrDuplicate(u" "));
  if (!Prompt && SpaceWhenMissing) return EFI_NOT_FOUND;
  UINT8 Colour = C->Focus ? (A->SelectedForeground | A->SelectedBackground) : (Foreground | C->Background);
  if (Prompt) UiDrawBlock(C->Left, C->Top, C->Width, C->Height, Prompt, Colour);
  MarkScreenRowsDirty(C->Top, C->Top);
  return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
}

EFI_STATUS InitialisePromptOnly(VOID *Self, VOID *Info, BOOLEAN KeepHelp) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_ACTION_CONTROL *A = Ac(Self);
  if (!KeepHelp)
    A->Control.Record.HelpStringId = OpcodeWord(&A->Control, 4);
  else if (A->Control.Record.HelpStringId == 0)
    A->Control.Record.HelpStringId = IfrGetHelpId(ControlOpcode(&A->Control.Record));
  A->SelectedBackground = UiColour(5);
  A->SelectedForeground = UiColour(6);
  A->Control.Background = UiColour(7);
  A->Control.Foreground = UiColour(8);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI UiTextControlCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_TEXT_CONTROL), gUiControlMethods.Create, &gUiTextControlMethods.Base);
}

EFI_STATUS EFIAPI UiTextControlDestroy(VOID *Self, UINT8 Free) {
  UI_TEXT_CONTROL *T = Tx(Self);
  if (T == NULL) return EFI_SUCCESS;
  gUiControlMethods.Destroy(Self, 0);
  FreePoolAndClear(&T->Prompt);
  FreePoolAndClear(&T->Second);
  if (Free) FreePool(T);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextControlSetText(VOID *Self, const CHAR16 *Prompt, const CHAR16 *Second) {
  UI_TEXT_CONTROL *T = Tx(Self);
  if (Prompt != NULL) {
    FreePoolAndClear(&T->Prompt);
    T->Prompt = StrDuplicate(Prompt);
  }
  if (Second != NULL) {
    FreePoolAndClear(&T->Second);
    T->Second = StrDuplicate(Second);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextControlInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_TEXT_CONTROL *T = Tx(Self);
  T->Control.Background = UiColour(1);
  T->Control.Record.HelpStringId = IfrGetHelpId(ControlOpcode(&T->Control.Record));
  T->Control.Foreground = UI_GREYED_FOREGROUND;
  T->PromptColumnWidth = gTextLayout.PromptColumnWidth;
  T->Countdown = (UINT8)CONTROL_REFRESH_BYTE(T->Control.Record.Flags);
  FreePoolAndClear(&T->Prompt);
  FreePoolAndClear(&T->Second);
  FetchTexts(&T->Control, &T->Prompt, &T->Second);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextControlDraw(VOID *Self) {
  UI_TEXT_CONTROL *T = Tx(Self);
  UI_CONTROL *C = &T->Control;
  // 1.
  UINT8 Condition = EvaluateControlCondition(&C->Record);
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  // 2.
  CHAR16 *Prompt = NULL, *Second = NULL;
  FetchTexts(C, &Prompt, &Second);
  PoolPtr<CHAR16> P(Prompt), S(Second);
  UiTextControlSetText(Self, Prompt, Second);
  if (T->Prompt == NULL) return EFI_UNSUPPORTED;
  // 3.
  UINT8 Colour = C->Foreground | C->Background;
  UiDrawBlock(C->Left, C->Top, UiPromptCells(C), C->Height, T->Prompt, Colour);
  // 4. Cut without "..." to the control's right edge.
  if (T->Second != NULL)
    UiDrawBlock((UINTN)C->Left + gTextLayout.PromptColumnWidth, C->Top, UiColumns(2, UiValueCells(C)), C->Height,
                T->Second, Colour);
  // 5.
  MarkScreenRowsDirty(C->Top, (UINTN)C->Top + (C->Height > 0 ? C->Height - 1 : 0));
  return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextControlHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_TEXT_CONTROL *T = Tx(Self);
  if (Action == NULL || Action->Type != UI_ACTION_TIMER || CONTROL_REFRESH_BYTE(T->Control.Record.Flags) == 0 ||
      T->Countdown == 0)
    return EFI_UNSUPPORTED;
  if (--T->Countdown != 0) return EFI_UNSUPPORTED;
  T->Countdown = (UINT8)CONTROL_REFRESH_BYTE(T->Control.Record.Flags);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_TEXT_CONTROL *T = Tx(Self);
  if (T == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  CHAR16 *Prompt = NULL, *Second = NULL;
  FetchTexts(&T->Control, &Prompt, &Second);
  PoolPtr<CHAR16> P(Prompt), S(Second);
  UiTextControlSetText(Self, Prompt, Second);
  UINTN Width = UiFrameWidthOr(Frame, &T->Control), Left = UiFrameLeftOr(Frame, &T->Control);
  UINT16 SecondLines = UiWrappedLines(T->Second, UiColumns(gTextLayout.PromptColumnWidth + 2U, Width));
  UINT16 PromptLines = UiWrappedLines(T->Prompt, UiColumns(Left + gTextLayout.ScrollBarWidth, gTextLayout.PromptColumnWidth));
  *Height = SecondLines > PromptLines ? SecondLines : PromptLines;
  if (*Height == 0) *Height = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiSubmenuCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_SUBMENU), gUiControlMethods.Create, &gUiSubmenuMethods);
}

EFI_STATUS EFIAPI UiSubmenuDestroy(VOID *Self, UINT8 Free) { return gUiControlMethods.Destroy(Self, Free); }

EFI_STATUS EFIAPI UiSubmenuInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_SUBMENU *S = Sm(Self);
  S->Control.Record.HelpStringId = IfrGetHelpId(ControlOpcode(&S->Control.Record));
  S->Countdown = (UINT8)CONTROL_REFRESH_BYTE(S->Control.Record.Flags);
  S->Control.Focus = 0;
  S->FocusedBackground = UiColour(5);
  S->NormalBackground = UiColour(7);
  S->FocusedForeground = UiColour(10);
  S->UnfocusedForeground = UiColour(11);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiSubmenuDraw(VOID *Self) {
  UI_SUBMENU *S = Sm(Self);
  UI_CONTROL *C = &S->Control;
  // 1.
  UINT8 Foreground = C->Focus ? S->FocusedForeground : S->UnfocusedForeground;
  UINT8 Condition = EvaluateControlCondition(&C->Record);
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  if (!C->Focus) Foreground = Condition == 3 ? UI_GREYED_FOREGROUND : 0x01;
  // 2.
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(ControlOpcode(&C->Record))));
  if (!Prompt) return EFI_OUT_OF_RESOURCES;
  UINTN Length = StrLen(Prompt) + 3;
  PoolPtr<CHAR16> Text((CHAR16 *)AllocateZeroPool(Length * sizeof(CHAR16)));
  if (!Text) return EFI_OUT_OF_RESOURCES;
  PrintToBuffer(Text, Length, u"%c %s", LINK_TRIANGLE, Prompt.Get());
  UINT8 Colour = Foreground | (C->Focus ? S->FocusedBackground : S->NormalBackground);
  // 3. The triangle and its space stand left of the control.
  UINTN Column = C->Left >= 2 ? C->Left - 2U : 0;
  if (C->Height < 2) {
    UiDrawWithEllipsis(Column, C->Top, Text, (UINTN)C->Width + 2, Colour);
  } else {
    DrawMultiLineText(C->Left, C->Top, C->Width, C->Height, Prompt, Colour);
    UiDrawCut(Column, C->Top, Text, 2, Colour);
  }
  // 4.
  MarkScreenRowsDirty(C->Top, C->Top);
  return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiSubmenuHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_SUBMENU *S = Sm(Self);
  UI_CONTROL *C = &S->Control;
  if (Action == NULL) return EFI_UNSUPPORTED;
  // 1.
  if (Action->Type == UI_ACTION_TIMER) {
    if (S->Countdown == 0 || --S->Countdown != 0) return EFI_UNSUPPORTED;
    S->Countdown = (UINT8)CONTROL_REFRESH_BYTE(C->Record.Flags);
    return EFI_SUCCESS;
  }
  // 2.
  if (!C->Focus || UiControlActionCode(C, Action) != UI_CODE_ENTER) return EFI_UNSUPPORTED;
  UI_PAGE_CONTEXT *Context = (UI_PAGE_CONTEXT *)C->Object.Context;
  // 3.
  UINT16 OwnPage = C->Record.PageIndex;
  if (C->Object.Callback != NULL && Context != NULL) {
    Context->PageIndex = C->Record.DestinationPage;
    SaveCallbackOldValue(NULL);
    C->Object.Callback(C->Object.Container, Self, Context);
  }
  // 4.
  VOID *Found = Self;
  if ((C->Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
    UINT64 Handle = C->Record.HiiHandle;
    UINT16 Question = C->Record.QuestionId;
    EFI_STATUS Status = InvokeConfigAccessCallback(&C->Record, Question, 0, 1);
    if (Status != EFI_SUCCESS && Status != EFI_UNSUPPORTED) {
      if (C->Object.Callback != NULL && Context != NULL) {
        Context->PageIndex = OwnPage;
        C->Object.Callback(C->Object.Container, Self, Context);
      }
      return EFI_SUCCESS;
    }
    if (gTextApp.Application != NULL) Found = FindControlOnPage(Self, 1, Handle, Question);
    if (Found == NULL) return EFI_SUCCESS;
  }
  // 5.
  gTextUiExternals.RunSpecialControlAction(&UiControlOf(Found)->Record);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiSubmenuGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_CONTROL *C = UiControlOf(Self);
  if (C == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(ControlOpcode(&C->Record))));
  if (!Prompt) return EFI_OUT_OF_RESOURCES;
  UINTN Length = StrLen(Prompt) + 3;
  PoolPtr<CHAR16> Text((CHAR16 *)AllocateZeroPool(Length * sizeof(CHAR16)));
  if (!Text) return EFI_OUT_OF_RESOURCES;
  PrintToBuffer(Text, Length, u"%c %s", LINK_TRIANGLE, Prompt.Get());
  *Height = UiWrappedLines(Text, UiColumns(gTextLayout.ScrollBarWidth, UiFrameWidthOr(Frame, C)));
  if (*Height == 0) *Height = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiActionControlCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_ACTION_CONTROL), gUiControlMethods.Create, &gUiActionControlMethods);
}
EFI_STATUS EFIAPI UiPromptControlCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_ACTION_CONTROL), gUiControlMethods.Create, &gUiPromptControlMethods);
}
EFI_STATUS EFIAPI UiResetButtonCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_ACTION_CONTROL), gUiControlMethods.Create, &gUiResetButtonMethods);
}

// The destroy of the controls that own one text: the value, password and
// prompt-only controls.
EFI_STATUS EFIAPI UiActionControlDestroy(VOID *Self, UINT8 Free) {
  if (Self == NULL) return EFI_SUCCESS;
  gUiControlMethods.Destroy(Self, 0);
  // The value control keeps its text at the same place as the others.
  UI_CONTROL *C = UiControlOf(Self);
  if (C->Object.Methods == &gUiValueControlMethods) {
    FreePoolAndClear(&((UI_VALUE_CONTROL *)Self)->Text);
  } else if (C->Object.Methods != &gUiPasswordControlMethods) {
    FreePoolAndClear(&Ac(Self)->Text);
  }
  if (Free) FreePool(Self);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiActionControlInitialize(VOID *Self, VOID *Info) { return InitialisePromptOnly(Self, Info, FALSE); }
EFI_STATUS EFIAPI UiPromptControlInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = InitialisePromptOnly(Self, Info, TRUE);
  if (!EFI_ERROR(Status)) Ac(Self)->Countdown = (UINT8)CONTROL_REFRESH_BYTE(Ac(Self)->Control.Record.Flags);
  return Status;
}
EFI_STATUS EFIAPI UiResetButtonInitialize(VOID *Self, VOID *Info) { return InitialisePromptOnly(Self, Info, TRUE); }

EFI_STATUS EFIAPI UiActionControlDraw(VOID *Self) { return DrawPromptOnly(Self, TRUE); }
EFI_STATUS EFIAPI UiPromptControlDraw(VOID *Self) { return DrawPromptOnly(Self, TRUE); }
EFI_STATUS EFIAPI UiResetButtonDraw(VOID *Self) { return DrawPromptOnly(Self, FALSE); }

EFI_STATUS EFIAPI UiActionControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_CONTROL *C = UiControlOf(Self);
  if (C == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> Prompt(UiControlString(C, OpcodeWord(C, 2)));
  *Height = UiWrappedLines(Prompt, UiColumns(2, UiFrameWidthOr(Frame, C)));
  if (*Height == 0) *Height = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPromptControlHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_ACTION_CONTROL *A = Ac(Self);
  UI_CONTROL *C = &A->Control;
  if (Action == NULL) return EFI_UNSUPPORTED;
  // 3.
  if (Action->Type == UI_ACTION_TIMER) {
    if (A->Countdown == 0) return EFI_UNSUPPORTED;
    if (--A->Countdown != 0) return EFI_UNSUPPORTED;
    A->Countdown = (UINT8)CONTROL_REFRESH_BYTE(C->Record.Flags);
    const UINT8 *Condition = (const UINT8 *)(UINTN)C->Record.Condition;
    if ((C->Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0 && Condition != NULL &&
        IfrGetConditionCompareValue(Condition, ControlOpcode(&C->Record)) == CHANGING_CALLBACK_VALUE)
      return InvokeChangingCallback(&C->Record, C->Record.QuestionId);
    return EFI_SUCCESS;
  }
  // 1. and 2.
  if (UiControlActionCode(C, Action) != UI_CODE_ENTER) return EFI_UNSUPPORTED;
  if ((C->Record.Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) gSaveActions.SetupResetRequired = TRUE;
  ProcessActionConfigString(&C->Record);
  if ((C->Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
    SaveCallbackOldValue(NULL);
    InvokeConfigAccessCallback(&C->Record, C->Record.QuestionId, 0, 1);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiResetButtonHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_CONTROL *C = UiControlOf(Self);
  if (Action == NULL || (Action->Type != UI_ACTION_KEY && Action->Type != UI_ACTION_POINTER)) return EFI_UNSUPPORTED;
  const UINT8 *Op = ControlOpcode(&C->Record);
  if (UiActionCode(Action) != UI_CODE_ENTER || Op == NULL || Op[0] != RESET_BUTTON_OP) return EFI_UNSUPPORTED;
  CONTROL_INFO Copy = C->Record;
  return ApplyResetButtonDefaults(&Copy, OpcodeWord(C, 6));
}

EFI_STATUS EFIAPI UiActionControlHandleAction(VOID *Self, UI_ACTION *Action) {
  if (Action == NULL || Action->Type != UI_ACTION_KEY || UiActionCode(Action) != UI_CODE_ENTER)
    return EFI_UNSUPPORTED;
  UiRunCallback(Self, NULL);
  return EFI_SUCCESS;
}
