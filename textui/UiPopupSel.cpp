// The option control of a ONE_OF or CHECKBOX question and the ordered-list
// control built on it: the bracketed choice, its popup list, "+" and "-",
// and the order entries that step to their neighbour's value.
#include "engine/config/ConfigCallbacks.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/strings/HiiStrings.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/store/VariableStore.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiControlSupport.h"
#include "textui/UiControls.h"
#include "textui/UiOptionListPopup.h"
#include "textui/UiPopupWindow.h"

EFI_STATUS EFIAPI UiPopupSelCreate(VOID **Object);
EFI_STATUS EFIAPI UiPopupSelDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiPopupSelInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiPopupSelDraw(VOID *Self);
EFI_STATUS EFIAPI UiPopupSelHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiPopupSelGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);
EFI_STATUS EFIAPI UiOrderedListCreate(VOID **Object);
EFI_STATUS EFIAPI UiOrderedListDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiOrderedListInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiOrderedListDraw(VOID *Self);
EFI_STATUS EFIAPI UiOrderedListHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiOrderedListGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);

UI_METHOD_TABLE gUiPopupSelMethods = {
    UiPopupSelCreate,       UiPopupSelDestroy,       UiPopupSelInitialize,        UiPopupSelDraw,
    UiPopupSelHandleAction, UiControlSetCallbackForward, {UiValueControlSetFocus}, UiControlSetPositionForward,
    UiControlSetDimensionsForward, UiControlSetAttributesForward, UiPopupSelGetControlHeight,
};

namespace {

EFI_STATUS EFIAPI UiPopupSelSetCallbackForward(VOID *Self, VOID *Container, UI_CALLBACK Callback, VOID *Context) {
  return gUiPopupSelMethods.SetCallback(Self, Container, Callback, Context);
}
EFI_STATUS EFIAPI UiPopupSelSetFocusForward(VOID *Self, UINT8 Focus) { return gUiPopupSelMethods.SetFocus(Self, Focus); }
EFI_STATUS EFIAPI UiPopupSelSetPositionForward(VOID *Self, UINT16 L, UINT16 T) {
  return gUiPopupSelMethods.SetPosition(Self, L, T);
}
EFI_STATUS EFIAPI UiPopupSelSetDimensionsForward(VOID *Self, UINT16 W, UINT16 H) {
  return gUiPopupSelMethods.SetDimensions(Self, W, H);
}
EFI_STATUS EFIAPI UiPopupSelSetAttributesForward(VOID *Self, UINT8 F, UINT8 B) {
  return gUiPopupSelMethods.SetAttributes(Self, F, B);
}

}  // namespace

UI_METHOD_TABLE gUiOrderedListMethods = {
    UiOrderedListCreate,       UiOrderedListDestroy,         UiOrderedListInitialize,
    UiOrderedListDraw,         UiOrderedListHandleAction,    UiPopupSelSetCallbackForward,
    {UiPopupSelSetFocusForward}, UiPopupSelSetPositionForward, UiPopupSelSetDimensionsForward,
    UiPopupSelSetAttributesForward, UiOrderedListGetControlHeight,
};

namespace {

#define BOOT_ORDER_VARIABLE 7
#define LEGACY_ORDER_VARIABLE 8
#define DRIVER_ORDER_VARIABLE 23
#define DISABLED_ORDER_ENTRY 0xFFFF
#define ORDERED_LIST_OP 0x23

UI_POPUP_SEL *S(VOID *Self) { return (UI_POPUP_SEL *)Self; }

VOID EFIAPI OnPopupSelPopupClosed(VOID *Container, VOID *Popup, VOID *Context) {
  (VOID) Popup;
  S(Container)->PopupClosed = 1;
  if (Context != NULL) gUiControls.OptionChosen = 1;
}

VOID EFIAPI OnOrderedListPopupClosed(VOID *Container, VOID *Popup, VOID *Context) {
  (VOID) Popup;
  S(Container)->PopupClosed = 1;
  if (Context != NULL) S(Container)->Selected = *(const UINT16 *)Context;
}

BOOLEAN IsOrderVariable(UINT32 V) {
  return V == BOOT_ORDER_VARIABLE || V == LEGACY_ORDER_VARIABLE || V == DRIVER_ORDER_VARIABLE;
}

// The options again from the question; the arrays are the control's.
EFI_STATUS RefreshOptions(UI_POPUP_SEL *C) {
  EFI_HII_HANDLE Strings = NULL;
  UINTN Count = 0;
  UINT8 Flag = 0;
  UINT16 Question = 0;
  EFI_STATUS Status =
      GetQuestionOptions(&C->Control.Record, &Strings, &C->OptionIds, &C->OptionValues, &Count, &Flag, &Question);
  if (EFI_ERROR(Status)) return Status;
  C->Count = (UINT16)(Count < 0xFFFF ? Count : 0xFFFF);
  C->OptionsHandle = Strings != NULL ? (UINT64)(UINTN)Strings : C->Control.Record.HiiHandle;
  if (Flag != 0) {
    C->ConfigAccess = 1;
    C->ConfigQuestionId = Question;
  }
  return EFI_SUCCESS;
}

BOOLEAN ReadStored(const UI_POPUP_SEL *C, UINT8 Buffer[16], BOOLEAN Defaults, UINTN Width) {
  ZeroMem(Buffer, 16);
  const UINT8 *Op = ControlOpcode(&C->Control.Record);
  if (Width > 16) Width = 16;
  return !EFI_ERROR(GetVariableValue(C->Control.Record.VariableIndex, IfrGetVarOffset(Op), Width, Buffer, Defaults));
}

UINTN QuestionWidth(const UI_POPUP_SEL *C) { return IfrGetQuestionWidth(ControlOpcode(&C->Control.Record)); }

VOID WriteChoice(UI_POPUP_SEL *C, UINT64 Value) {
  UINTN Width = QuestionWidth(C) < 2 ? QuestionWidth(C) : 2;
  LOG_IF_FAILED(SetVariableValue(C->Control.Record.VariableIndex, IfrGetVarOffset(ControlOpcode(&C->Control.Record)),
                                 Width, &Value));
}

VOID SyncPopupSelOption(UI_POPUP_SEL *C) {
  // 1.
  C->Selected = 0;
  UINT8 Stored[16];
  if (!ReadStored(C, Stored, FALSE, QuestionWidth(C))) return;
  UINT64 Value = 0;
  CopyMem(&Value, Stored, 8);
  // 2.
  for (UINT16 I = 0; I < C->Count; I++)
    if (C->OptionValues[I] == Value) {
      C->Selected = I;
      return;
    }
  // 3.
  UINT32 V = C->Control.Record.VariableIndex;
  if (V == BOOT_ORDER_VARIABLE || V == DRIVER_ORDER_VARIABLE || C->Count == 0) return;
  // 4.
  if (C->Control.Record.DefaultWidth != 0) {
    UINT8 Default[16];
    if (ReadStored(C, Default, TRUE, C->Control.Record.DefaultWidth)) {
      UINT16 D = (UINT16)(Default[0] | (Default[1] << 8));
      for (UINT16 I = 0; I < C->Count; I++)
        if (C->OptionValues[I] == D) {
          C->Selected = I;
          WriteChoice(C, D);
          return;
        }
    }
  }
  // 5.
  UINT16 Smallest = 0;
  for (UINT16 I = 1; I < C->Count; I++)
    if (C->OptionValues[I] < C->OptionValues[Smallest]) Smallest = I;
  C->Selected = Smallest;
  WriteChoice(C, C->OptionValues[Smallest]);
}

VOID FindPopupSelOption(UI_POPUP_SEL *C) {
  C->Selected = 0;
  UINT8 Stored[16];
  if (!ReadStored(C, Stored, FALSE, QuestionWidth(C))) return;
  UINT64 Value = 0;
  CopyMem(&Value, Stored, 8);
  for (UINT16 I = 0; I < C->Count; I++)
    if (C->OptionValues[I] == Value) {
      C->Selected = I;
      return;
    }
}

// Reports the selected option's value; the control as found again afterwards.
VOID *CommitPopupSelValue(VOID *Self) {
  UI_POPUP_SEL *C = S(Self);
  if (C->Selected >= C->Count) return Self;
  UINT64 Value = C->OptionValues[C->Selected];
  if (C->Control.Object.Context != NULL) {
    SaveCallbackOldValue(&C->Control.Record);
    UiRunValueCallback(Self, (UINT32)QuestionWidth(C), &Value);
  }
  if (C->ConfigAccess == 0) return Self;
  UINT16 Type = C->Control.Record.ControlType, Question = C->ConfigQuestionId;
  UINT64 Handle = C->Control.Record.HiiHandle;
  InvokeConfigAccessCallback(&C->Control.Record, Question, 0, 1);
  return gTextApp.Application != NULL ? FindControlOnPage(Self, Type, Handle, Question) : Self;
}

VOID StepOrderEntryValue(UI_POPUP_SEL *C, BOOLEAN Up) {
  UINT32 V = C->Control.Record.VariableIndex;
  const UINT8 *Op = ControlOpcode(&C->Control.Record);
  UINT16 Offset = IfrGetVarOffset(Op);
  UINT16 Value = 0;
  if (V == BOOT_ORDER_VARIABLE || V == DRIVER_ORDER_VARIABLE) {
    // 1.
    UINT64 Size = 0;
    PoolPtr<UINT8> Copy((UINT8 *)GetCachedVariableCopy(V, &Size));
    if (!Copy || Offset + 2U > Size) return;
    UINT16 *Entries = (UINT16 *)Copy.Get();
    UINTN Count = (UINTN)(Size / 2);
    UINTN At = Offset / 2;
    Value = Entries[At];
    if (Value != DISABLED_ORDER_ENTRY) {
      if (Up)
        Value = Offset < 2 ? Entries[0] : Entries[At - 1];
      else if (At + 1 < Count && Entries[At + 1] != DISABLED_ORDER_ENTRY)
        Value = Entries[At + 1];
    }
  } else if (EFI_ERROR(gTextUiExternals.GetBbsOrderStepValue(&C->Control.Record, Up, &Value))) {
    // 2.
    return;
  }
  // 3.
  if (C->Control.Object.Context != NULL) UiRunValueCallback(C, (UINT32)QuestionWidth(C), &Value);
}

EFI_STATUS HandlePopupSelKey(UI_POPUP_SEL *C, UI_ACTION *Action) {
  UINT32 V = C->Control.Record.VariableIndex;
  switch (UiControlActionCode(&C->Control, Action)) {
    case UI_CODE_ENTER: {
      VOID *Popup = NULL;
      if (EFI_ERROR(UiOptionListPopupCreate(&Popup))) {
        if (Popup != NULL) FreePool(Popup);
        return EFI_SUCCESS;
      }
      C->Popup = (UI_OPTION_LIST_POPUP *)Popup;
      C->Control.Editing = 1;
      UiMethods(Popup)->Initialize(Popup, &C->Control.Record);
      UI_CONTROL *P = UiControlOf(Popup);
      if (P->Width > gTextScreen.ScreenColumns - 5) P->Width = (UINT16)(gTextScreen.ScreenColumns - 5);
      C->Popup->Selection = C->Selected < C->Popup->Count ? C->Selected : 0;
      UiMethods(Popup)->SetCallback(Popup, C, OnPopupSelPopupClosed, NULL);
      UiMethods(Popup)->Draw(Popup);
      return EFI_SUCCESS;
    }
    case UI_CODE_PLUS:
    case UI_CODE_MINUS: {
      BOOLEAN Plus = UiControlActionCode(&C->Control, Action) == UI_CODE_PLUS;
      if (IsOrderVariable(V)) {
        StepOrderEntryValue(C, Plus);
        return EFI_SUCCESS;
      }
      if (C->Count == 0) return EFI_SUCCESS;
      if (Plus)
        C->Selected = (UINT16)(C->Selected + 1 >= C->Count ? 0 : C->Selected + 1);
      else
        C->Selected = (UINT16)(C->Selected == 0 ? C->Count - 1 : C->Selected - 1);
      CommitPopupSelValue(C);
      return EFI_SUCCESS;
    }
    default:
      return EFI_UNSUPPORTED;
  }
}

VOID ClosePopup(UI_POPUP_SEL *C) {
  if (C->Popup != NULL) UiMethods(C->Popup)->Destroy(C->Popup, 1);
  C->Popup = NULL;
  C->PopupClosed = 0;
  C->Control.Editing = 0;
}

VOID DrawPrompt(UI_POPUP_SEL *C, UINT8 Foreground) {
  PoolPtr<CHAR16> Prompt(UiControlString(&C->Control, C->PromptId));
  UiDrawBlock(C->Control.Left, C->Control.Top, UiPromptCells(&C->Control), C->Control.Height, Prompt,
              Foreground | C->Control.Background);
}

CHAR16 *OptionText(const UI_POPUP_SEL *C, UINTN I) {
  if (I >= C->Count) return NULL;
  return GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)C->OptionsHandle, C->OptionIds[I], NULL);
}

VOID ArrangeItemsByStoredOrder(UI_POPUP_SEL *L) {
  UINT8 Type = 0;
  UINTN W = 0;
  GetOptionValueType(&L->Control.Record, &Type, &W);
  const UINT8 *Op = ControlOpcode(&L->Control.Record);
  UINTN N = Op != NULL && Op[0] == ORDERED_LIST_OP && (Op[1] & 0x7F) > 13 ? Op[13] : 0;
  if (W == 0 || W > 8 || N == 0) return;
  PoolPtr<UINT8> Stored((UINT8 *)AllocateZeroPool(N * W));
  if (!Stored || EFI_ERROR(GetVariableValue(L->Control.Record.VariableIndex, IfrGetVarOffset(Op), N * W, Stored, FALSE)))
    return;
  for (UINTN K = 0; K + 1 < L->Count && K < N; K++) {
    for (UINTN J = K + 1; J < L->Count; J++) {
      if (CompareMem(&L->OptionValues[J], Stored.Get() + K * W, W) != 0) continue;
      UINT64 V = L->OptionValues[K];
      UINT16 Id = L->OptionIds[K];
      L->OptionValues[K] = L->OptionValues[J];
      L->OptionIds[K] = L->OptionIds[J];
      L->OptionValues[J] = V;
      L->OptionIds[J] = Id;
      break;
    }
  }
}

EFI_STATUS MoveOrderedItem(UI_POPUP_SEL *L, BOOLEAN Up) {
  if (L->Count == 0 || (Up && L->Selected == 0) || (!Up && L->Selected + 1 >= L->Count)) return EFI_NOT_FOUND;
  UINT16 Other = Up ? L->Selected - 1 : L->Selected + 1;
  UINT64 V = L->OptionValues[L->Selected];
  UINT16 Id = L->OptionIds[L->Selected];
  L->OptionValues[L->Selected] = L->OptionValues[Other];
  L->OptionIds[L->Selected] = L->OptionIds[Other];
  L->OptionValues[Other] = V;
  L->OptionIds[Other] = Id;
  if (L->Popup != NULL && L->Popup->OptionIds != NULL) {
    for (UINT16 I = 0; I < L->Count && I < L->Popup->Count; I++) L->Popup->OptionIds[I] = L->OptionIds[I];
    if (Up && L->Popup->Selection > 0) L->Popup->Selection--;
    if (!Up && L->Popup->Selection + 1 < L->Popup->Count) L->Popup->Selection++;
    gUiPopupSelMethods.Draw(L);
  }
  return EFI_SUCCESS;
}

VOID CommitOrderedList(UI_POPUP_SEL *L) {
  UINT32 V = L->Control.Record.VariableIndex;
  const UINT8 *Op = ControlOpcode(&L->Control.Record);
  UINTN Width = 0;
  PoolPtr<UINT8> Buffer;
  if (V == BOOT_ORDER_VARIABLE || V == LEGACY_ORDER_VARIABLE) {
    Width = (UINTN)L->Count * 2;
    Buffer.Reset((UINT8 *)AllocateZeroPool(Width + 2));
    for (UINTN I = 0; Buffer && I < L->Count; I++) ((UINT16 *)Buffer.Get())[I] = (UINT16)L->OptionValues[I];
  } else {
    UINT8 Type = 0;
    UINTN W = 0;
    GetOptionValueType(&L->Control.Record, &Type, &W);
    if (W > 8) W = 8;
    UINTN Max = Op != NULL && Op[0] == ORDERED_LIST_OP && (Op[1] & 0x7F) > 13 ? Op[13] : 0;
    Width = Max * W;
    UINTN Size = (UINTN)L->Count * W > Width ? (UINTN)L->Count * W : Width;
    Buffer.Reset((UINT8 *)AllocateZeroPool(Size + 1));
    for (UINTN I = 0; Buffer && I < L->Count; I++) CopyMem(Buffer.Get() + I * W, &L->OptionValues[I], W);
  }
  if (!Buffer) return;
  gConfigCallbacks.OrderedListItemCount = L->Count;
  if (L->Control.Object.Context != NULL) {
    SaveCallbackOldValue(&L->Control.Record);
    UiRunValueCallback(L, (UINT32)Width, Buffer);
  }
  if ((L->Control.Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0)
    InvokeConfigAccessCallback(&L->Control.Record, L->Control.Record.QuestionId, 0, 1);
}

}  // namespace

EFI_STATUS EFIAPI UiPopupSelCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_POPUP_SEL), gUiControlMethods.Create, &gUiPopupSelMethods);
}

EFI_STATUS EFIAPI UiPopupSelDestroy(VOID *Self, UINT8 Free) {
  UI_POPUP_SEL *C = S(Self);
  if (C == NULL) return EFI_SUCCESS;
  gUiControlMethods.Destroy(Self, 0);
  if (C->Popup != NULL) UiMethods(C->Popup)->Destroy(C->Popup, 1);
  C->Popup = NULL;
  if (Free) {
    FreePoolAndClear(&C->OptionIds);
    FreePoolAndClear(&C->OptionValues);
    FreePool(C);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPopupSelInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_POPUP_SEL *C = S(Self);
  C->OptionsHandle = C->Control.Record.HiiHandle;
  C->PromptId = IfrGetPromptId(ControlOpcode(&C->Control.Record));
  Status = RefreshOptions(C);
  C->Countdown = (UINT8)CONTROL_REFRESH_BYTE(C->Control.Record.Flags);
  if ((C->Control.Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
    C->ConfigAccess = 1;
    C->ConfigQuestionId = C->Control.Record.QuestionId;
  }
  C->PromptColumnWidth = gTextLayout.PromptColumnWidth;
  C->Popup = NULL;
  C->PopupClosed = 0;
  C->Control.Background = UiColour(1);
  C->SelectedBackground = UiColour(5);
  C->SelectedForeground = UiColour(6);
  C->ValueForeground = UiColour(8);
  C->FocusedPromptForeground = UiColour(10);
  C->UnfocusedPromptForeground = UiColour(11);
  return Status;
}

// The start both controls' draws share: an open popup draws itself (Shown),
// a hidden control draws nothing (EFI_UNSUPPORTED), a greyed one takes the
// grey for its value and prompt; then the option list is refreshed.
static EFI_STATUS BeginPopupSelDraw(UI_POPUP_SEL *C, UINT8 *Condition, UINT8 *Value, UINT8 *Prompt, BOOLEAN *Shown) {
  UI_CONTROL *K = &C->Control;
  // 1.
  *Value = C->ValueForeground;
  *Prompt = K->Focus ? C->FocusedPromptForeground : C->UnfocusedPromptForeground;
  *Shown = C->Popup != NULL;
  if (*Shown) {
    UiMethods(C->Popup)->Draw(C->Popup);
    return EFI_SUCCESS;
  }
  // 2.
  *Condition = EvaluateControlCondition(&K->Record);
  if (UiConditionHidden(*Condition)) return EFI_UNSUPPORTED;
  if (*Condition == 3) *Value = *Prompt = UI_GREYED_FOREGROUND;
  // 3.
  return RefreshOptions(C);
}

EFI_STATUS EFIAPI UiPopupSelDraw(VOID *Self) {
  UI_POPUP_SEL *C = S(Self);
  UI_CONTROL *K = &C->Control;
  UINT8 Condition = 0, A = 0, B = 0;
  BOOLEAN Shown = FALSE;
  EFI_STATUS Status = BeginPopupSelDraw(C, &Condition, &A, &B, &Shown);
  if (Shown || EFI_ERROR(Status)) return Status;
  SyncPopupSelOption(C);
  // 4.
  DrawPrompt(C, B);
  // 5. The bracketed value never passes the control's right edge.
  PoolPtr<CHAR16> Value(OptionText(C, C->Selected));
  UINT8 Colour = K->Focus ? (C->SelectedForeground | C->SelectedBackground) : (A | K->Background);
  UINTN Column = (UINTN)K->Left + gTextLayout.PromptColumnWidth;
  UINTN Cells = UiValueCells(K);
  UINTN Taken = 0;
  if (K->Height < 2) {
    Taken = UiDrawBracketed(Column, K->Top, Value ? Value.Get() : u"", Cells, Colour);
  } else {
    UINTN Length = Value ? StrLen(Value) : 0;
    PoolPtr<CHAR16> Boxed((CHAR16 *)AllocateZeroPool((Length + 3) * sizeof(CHAR16)));
    if (Boxed) {
      Boxed.Get()[0] = u'[';
      if (Length != 0) CopyMem(Boxed.Get() + 1, Value.Get(), Length * sizeof(CHAR16));
      Boxed.Get()[Length + 1] = u']';
      UiDrawBlock(Column, K->Top, Cells, K->Height, Boxed, Colour);
    }
    Taken = Cells;
  }
  // 6.
  UiPadRow(K, Column + Taken, K->Top, A | K->Background);
  // 7.
  MarkScreenRowsDirty(K->Top, (UINTN)K->Top + K->Height);
  return Condition == 3 ? UI_DRAW_GREYED : Status;
}

EFI_STATUS EFIAPI UiPopupSelGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_POPUP_SEL *C = S(Self);
  if (C == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  if (EFI_ERROR(RefreshOptions(C))) return EFI_OUT_OF_RESOURCES;
  FindPopupSelOption(C);
  PoolPtr<CHAR16> Prompt(UiControlString(&C->Control, C->PromptId));
  if (!Prompt) return EFI_OUT_OF_RESOURCES;
  PoolPtr<CHAR16> Value(OptionText(C, C->Selected));
  UINTN Length = Value ? StrLen(Value) : 0;
  PoolPtr<CHAR16> Boxed((CHAR16 *)AllocateZeroPool((Length + 3) * sizeof(CHAR16)));
  if (!Boxed) return EFI_OUT_OF_RESOURCES;
  Boxed.Get()[0] = u'[';
  if (Length != 0) CopyMem(Boxed.Get() + 1, Value.Get(), Length * sizeof(CHAR16));
  Boxed.Get()[Length + 1] = u']';
  UINTN Width = UiFrameWidthOr(Frame, &C->Control), Left = UiFrameLeftOr(Frame, &C->Control);
  UINT16 ValueLines =
      UiWrappedLines(Boxed, UiColumns(gTextLayout.PromptColumnWidth + gTextLayout.ScrollBarWidth + 2U, Width));
  UINT16 PromptLines = UiWrappedLines(Prompt, UiColumns(Left + gTextLayout.ScrollBarWidth, gTextLayout.PromptColumnWidth));
  *Height = ValueLines > PromptLines ? ValueLines : PromptLines;
  if (*Height == 0) *Height = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPopupSelHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_POPUP_SEL *C = S(Self);
  if (C == NULL || Action == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  if (Action->Type == UI_ACTION_TIMER) {
    if (C->Popup != NULL) return EFI_UNSUPPORTED;
    return UiRefreshCountdown(&C->Control, &C->Countdown);
  }
  // 2.
  if (!C->Control.Focus || (C->Control.Record.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  // 3.
  if (C->Popup == NULL) {
    if (Action->Type != UI_ACTION_KEY && Action->Type != UI_ACTION_POINTER) return EFI_UNSUPPORTED;
    return HandlePopupSelKey(C, Action);
  }
  // 4.
  EFI_STATUS Result = UiMethods(C->Popup)->HandleAction(C->Popup, Action);
  if (!C->PopupClosed) return Result;
  UINT16 Chosen = C->Popup->Selection;
  BOOLEAN WasChosen = gUiControls.OptionChosen != 0;
  gUiControls.OptionChosen = 0;
  ClosePopup(C);
  if (WasChosen && Chosen != C->Selected && Chosen < C->Count) {
    C->Selected = Chosen;
    if (CommitPopupSelValue(C) == NULL) return EFI_SUCCESS;
  }
  return Result;
}

EFI_STATUS EFIAPI UiOrderedListCreate(VOID **Object) {
  EFI_STATUS Status = UiCreateObject(Object, sizeof(UI_POPUP_SEL), UiPopupSelCreate, &gUiOrderedListMethods);
  return Status;
}

EFI_STATUS EFIAPI UiOrderedListDestroy(VOID *Self, UINT8 Free) {
  UI_POPUP_SEL *C = S(Self);
  if (C == NULL) return EFI_SUCCESS;
  UiPopupSelDestroy(Self, 0);
  if (Free) {
    FreePoolAndClear(&C->OptionIds);
    FreePoolAndClear(&C->OptionValues);
    FreePool(C);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiOrderedListInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = UiPopupSelInitialize(Self, Info);
  UI_CONTROL *C = UiControlOf(Self);
  if (C->Record.Opcode != 0) C->Record.HelpStringId = IfrGetHelpId(ControlOpcode(&C->Record));
  return Status;
}

EFI_STATUS EFIAPI UiOrderedListDraw(VOID *Self) {
  UI_POPUP_SEL *L = S(Self);
  UI_CONTROL *K = &L->Control;
  UINT8 Condition = 0, A = 0, B = 0;
  BOOLEAN Shown = FALSE;
  EFI_STATUS Status = BeginPopupSelDraw(L, &Condition, &A, &B, &Shown);
  if (Shown || EFI_ERROR(Status)) return Status;
  ArrangeItemsByStoredOrder(L);
  DrawPrompt(L, B);
  UINTN Column = (UINTN)K->Left + gTextLayout.PromptColumnWidth;
  UINT8 Colour = K->Focus ? (L->SelectedBackground | L->SelectedForeground) : (K->Background | A);
  for (UINT16 I = 0; I < L->Count && (K->Height == 0 || I < K->Height); I++) {
    PoolPtr<CHAR16> Item(OptionText(L, I));
    UiDrawBracketed(Column, (UINTN)K->Top + I, Item ? Item.Get() : u"", UiValueCells(K), Colour);
  }
  MarkScreenRowsDirty(K->Top, (UINTN)K->Top + (L->Count > 0 ? L->Count - 1 : 0));
  return Condition == 3 ? UI_DRAW_GREYED : Status;
}

EFI_STATUS EFIAPI UiOrderedListGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_POPUP_SEL *L = S(Self);
  if (L == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> Prompt(UiControlString(&L->Control, L->PromptId));
  if (!Prompt) return EFI_OUT_OF_RESOURCES;
  RefreshOptions(L);
  UINT16 Lines = UiWrappedLines(
      Prompt, UiColumns(UiFrameLeftOr(Frame, &L->Control) + gTextLayout.ScrollBarWidth, gTextLayout.PromptColumnWidth));
  if (Lines == 0) Lines = 1;
  *Height = Lines > L->Count ? Lines : L->Count;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiOrderedListHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_POPUP_SEL *L = S(Self);
  if (L == NULL || Action == NULL) return EFI_INVALID_PARAMETER;
  // 1.
  if (Action->Type == UI_ACTION_TIMER)
    return L->Popup == NULL ? UiRefreshCountdown(&L->Control, &L->Countdown) : EFI_UNSUPPORTED;
  // 2.
  if (!L->Control.Focus || (L->Control.Record.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  UINT32 Code = L->Popup != NULL && Action->Type == UI_ACTION_POINTER ? UiActionCode(Action)
                                                                      : UiControlActionCode(&L->Control, Action);
  EFI_STATUS Result = EFI_UNSUPPORTED;
  // 3.
  if (L->Popup == NULL) {
    if (Code != UI_CODE_ENTER) return EFI_UNSUPPORTED;
    VOID *Popup = NULL;
    if (EFI_ERROR(UiOptionListPopupCreate(&Popup))) {
      if (Popup != NULL) FreePool(Popup);
      return EFI_SUCCESS;
    }
    L->Popup = (UI_OPTION_LIST_POPUP *)Popup;
    L->Control.Editing = 1;
    UiMethods(Popup)->Initialize(Popup, &L->Control.Record);
    UI_CONTROL *P = UiControlOf(Popup);
    for (UINT16 I = 0; I < L->Count && I < L->Popup->Count && L->Popup->OptionIds != NULL; I++) {
      L->Popup->OptionIds[I] = L->OptionIds[I];
      UINTN Cells = GetStringCellWidth(L->Popup->HiiHandle, L->OptionIds[I]) + 5;
      if (P->Width < Cells && Cells < gTextScreen.ScreenColumns) P->Width = (UINT16)Cells;
    }
    if (L->Selected >= L->Count) L->Selected = 0;
    L->Popup->Selection = L->Selected;
    UiMethods(Popup)->SetCallback(Popup, L, OnOrderedListPopupClosed, NULL);
    UiMethods(Popup)->Draw(Popup);
    return EFI_SUCCESS;
  }
  // 5. A drag of the selected item moves it.
  UI_CONTROL *P = UiControlOf(L->Popup);
  if (Action->Type == UI_ACTION_POINTER) {
    const UI_POINTER_RECORD &Ptr = Action->Data.Pointer;
    BOOLEAN Inside = Ptr.Row + 1 >= P->Top && Ptr.Row <= (UINT32)P->Top + P->Height && Ptr.Column >= P->Left &&
                     Ptr.Column < (UINT32)P->Left + P->Width;
    if (Inside && Code != UI_CODE_ENTER) {
      if (Code == UI_CODE_DRAG) {
        UINT32 R = P->Top + 1U + L->Selected - L->Popup->FirstVisible;
        if (!gUiControls.Dragging) {
          if (Ptr.Row == R) gUiControls.Dragging = 1;
        } else if (Ptr.Row > R) {
          Code = UI_CODE_MINUS;
        } else if (Ptr.Row < R) {
          Code = UI_CODE_PLUS;
        }
      } else {
        gUiControls.Dragging = 0;
      }
    }
  }
  // 6. "+" and "-" move the selected item; the popup's own keys do the rest.
  if (Code == UI_CODE_PLUS || Code == UI_CODE_MINUS) {
    BOOLEAN Up = Code == UI_CODE_PLUS;
    if (!EFI_ERROR(MoveOrderedItem(L, Up))) {
      if (Up && L->Selected > 0) L->Selected--;
      if (!Up && L->Selected + 1 < L->Count) L->Selected++;
    }
    return EFI_SUCCESS;
  }
  // 4.
  Result = UiMethods(L->Popup)->HandleAction(L->Popup, Action);
  if (L->Popup != NULL && !L->PopupClosed) L->Selected = L->Popup->Selection;
  if (L->PopupClosed) {
    ClosePopup(L);
    CommitOrderedList(L);
  }
  return Result;
}
