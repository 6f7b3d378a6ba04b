// The password control: the prompt of a PASSWORD question, and the dialogue
// that checks the current password and takes a new one. Setup passwords are
// compared and stored in their salted one-way form; the typed texts are wiped
// as soon as the dialogue ends.
#include "engine/config/ConfigCallbacks.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/VariableStore.h"
#include "textui/Externals.h"
#include "textui/PostBoxes.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "textui/UiApplication.h"
#include "textui/UiControlSupport.h"
#include "textui/UiControls.h"
#include "textui/UiPopupWindow.h"
#include "textui/UiTextEntryPopup.h"

EFI_STATUS EFIAPI UiPasswordControlCreate(VOID **Object);
EFI_STATUS EFIAPI UiActionControlDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiPasswordControlInitialize(VOID *Self, VOID *Info);
EFI_STATUS EFIAPI UiPasswordControlDraw(VOID *Self);
EFI_STATUS EFIAPI UiPasswordControlHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiPasswordControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height);

UI_METHOD_TABLE gUiPasswordControlMethods = {
    UiPasswordControlCreate,       UiActionControlDestroy,          UiPasswordControlInitialize,
    UiPasswordControlDraw,         UiPasswordControlHandleAction,   UiControlSetCallbackForward,
    {UiValueControlSetFocus},      UiControlSetPositionForward,     UiControlSetDimensionsForward,
    UiControlSetAttributesForward, UiPasswordControlGetControlHeight,
};

namespace {

#define STRING_INVALID_PASSWORD 20
#define STRING_ENTER_CURRENT 67
#define STRING_CREATE_NEW 68
#define STRING_CONFIRM_NEW 69
#define STRING_CLEAR_OLD 70
#define STRING_ERROR 71
#define STRING_WARNING 72
#define STRING_INVALID_RANGE 74
#define PASSWORD_VARIABLE 5
#define DRIVE_SECURITY_VARIABLE 6

UI_PASSWORD_CONTROL *P(VOID *Self) { return (UI_PASSWORD_CONTROL *)Self; }

UINT8 ShowBox(UINT16 Title, UINT16 Text, UINT8 Type) {
  UI_BOX_RECORD Box = {};
  Box.TitleId = Title;
  Box.HiiHandle = (UINT64)-1;
  Box.MessageId = Text;
  return ShowMessageBoxModal(&Box, Type);
}

VOID ShowError(UINT16 Text) { ShowBox(STRING_ERROR, Text, 1); }

BOOLEAN FoldsCase(UINT32 Variable) { return Variable == PASSWORD_VARIABLE || Variable == DRIVE_SECURITY_VARIABLE; }

// The three texts of one dialogue, wiped and freed whichever way it ends.
struct DialogueTexts {
  CHAR16 *Current = NULL;
  CHAR16 *New = NULL;
  CHAR16 *Confirm = NULL;
  ~DialogueTexts() {
    WipeText(&Current);
    WipeText(&New);
    WipeText(&Confirm);
  }
  static VOID WipeText(CHAR16 **Text) {
    if (*Text != NULL) UiWipeAndFree(Text, StrLen(*Text) + 1);
  }
};

}  // namespace

// Whether Typed is the password the control holds now.
BOOLEAN EFIAPI CheckCurrentPassword(UI_CONTROL *Control, const CHAR16 *Typed) {
  const UINT8 *Op = ControlOpcode(&Control->Record);
  UINTN Max = (UINT8)IfrGetMaximum(Op);
  UINTN Size = Max * 2;
  UINT32 Variable = Control->Record.VariableIndex;
  // 1.
  PoolPtr<UINT8> Stored((UINT8 *)AllocateZeroPool(Size + 2));
  if (!Stored) return FALSE;
  ScopeExit WipeStored([&] { WipeMem(Stored.Get(), Size + 2); });
  if (EFI_ERROR(GetVariableValue(Variable, IfrGetVarOffset(Op), Size, Stored, FALSE))) return FALSE;
  // 3. A stored one-way form is checked by encoding the typed text again
  // with its salt; the encoding folds the case.
  if (IsEncodedPasswordControl(&Control->Record)) return PasswordMatchesStored(Typed, Stored, Size);
  // 2. and 4.
  PoolPtr<CHAR16> Copy((CHAR16 *)AllocateZeroPool(Size + 2));
  if (!Copy) return FALSE;
  ScopeExit WipeCopy([&] { WipeMem(Copy.Get(), Size + 2); });
  UINTN Chars = StrLen(Typed);
  CopyMem(Copy.Get(), Typed, (Chars < Max ? Chars : Max) * sizeof(CHAR16));
  if (FoldsCase(Variable)) UpcasePasswordText(Copy, Max);
  return CompareMem(Copy.Get(), Stored.Get(), Size) == 0;
}

EFI_STATUS EFIAPI RunPasswordDialog(UI_CONTROL *Control) {
  const UINT8 *Op = ControlOpcode(&Control->Record);
  UINT32 Variable = Control->Record.VariableIndex;
  UINT64 Min = IfrGetMinimum(Op), Max = (UINT8)IfrGetMaximum(Op);
  DialogueTexts T;
  // 1. A drive password's current password is the drive's to check.
  BOOLEAN Drive = Variable == DRIVE_SECURITY_VARIABLE &&
                  gTextUiExternals.VerifyHddPassword(&Control->Record, NULL, 0) != EFI_NOT_FOUND;
  BOOLEAN Stored = FALSE;
  if (Drive) {
    Stored = EFI_ERROR(gTextUiExternals.VerifyHddPassword(&Control->Record, NULL, 0));
    if (Stored) {
      if (EFI_ERROR(RunTextEntry(Control, STRING_ENTER_CURRENT, TRUE, TRUE, &T.Current))) return EFI_SUCCESS;
      if (EFI_ERROR(gTextUiExternals.VerifyHddPassword(&Control->Record, T.Current, 1))) {
        ShowError(STRING_INVALID_PASSWORD);
        return EFI_SUCCESS;
      }
    }
  } else if (IsPasswordControlSet(&Control->Record)) {
    // 2.
    Stored = TRUE;
    if (EFI_ERROR(RunTextEntry(Control, STRING_ENTER_CURRENT, TRUE, TRUE, &T.Current))) return EFI_SUCCESS;
    if (!CheckCurrentPassword(Control, T.Current)) {
      ShowError(STRING_INVALID_PASSWORD);
      return EFI_SUCCESS;
    }
  }
  // 3.
  if (EFI_ERROR(RunTextEntry(Control, STRING_CREATE_NEW, TRUE, TRUE, &T.New))) return EFI_SUCCESS;
  // 4.
  UINTN Length = 0;
  BOOLEAN Cleared = FALSE;
  for (;;) {
    Length = StrLen(T.New);
    if (Length > 0 && FoldsCase(Variable)) UpcasePasswordText(T.New, Length);
    if (Variable == DRIVE_SECURITY_VARIABLE || !Stored || Length > 0) break;
    if (ShowBox(STRING_WARNING, STRING_CLEAR_OLD, 3) == 0) {
      T.Confirm = (CHAR16 *)AllocateZeroPool(sizeof(CHAR16));
      Cleared = TRUE;
      break;
    }
    if (EFI_ERROR(RunTextEntry(Control, STRING_CREATE_NEW, TRUE, TRUE, &T.New))) return EFI_SUCCESS;
  }
  if (!Cleared) {
    // 5. and 6.
    if (Length > 0 && (Length < Min || Length > Max)) {
      ShowError(STRING_INVALID_RANGE);
      return EFI_SUCCESS;
    }
    if (Length > 0 || Variable == DRIVE_SECURITY_VARIABLE)
      if (EFI_ERROR(RunTextEntry(Control, STRING_CONFIRM_NEW, TRUE, TRUE, &T.Confirm))) return EFI_SUCCESS;
  }
  // 7.
  if (T.Confirm == NULL) {
    ShowError(STRING_INVALID_PASSWORD);
    return EFI_SUCCESS;
  }
  if (T.Confirm[0] != 0 && FoldsCase(Variable)) UpcasePasswordText(T.Confirm, StrLen(T.Confirm));
  if (StrLen(T.Confirm) != Length || CompareMem(T.Confirm, T.New, Length * sizeof(CHAR16)) != 0) {
    ShowError(STRING_INVALID_PASSWORD);
    return EFI_SUCCESS;
  }
  // 8. The callback stores the question's whole field, zeros after the text.
  UINTN Width = (UINTN)Max * 2;
  PoolPtr<CHAR16> Value((CHAR16 *)AllocateZeroPool(Width + sizeof(CHAR16)));
  if (!Value) return EFI_SUCCESS;
  ScopeExit WipeValue([&] { WipeMem(Value.Get(), Width + sizeof(CHAR16)); });
  CopyMem(Value.Get(), T.New, (Length < Max ? Length : Max) * sizeof(CHAR16));
  if (Control->Object.Callback != NULL && Control->Object.Context != NULL) {
    SaveCallbackOldString(&Control->Record, T.New);
    SaveCallbackOldValue(&Control->Record);
    UiRunValueCallback(Control, (UINT32)Width, Value);
    gTextUiExternals.RefreshHddSecurityPage();
  }
  // 9.
  VOID *Found = Control;
  if ((Control->Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
    UINT64 Handle = Control->Record.HiiHandle;
    UINT16 Question = Control->Record.QuestionId;
    InvokeConfigAccessCallback(&Control->Record, Question, 0, 1);
    if (gTextApp.Application != NULL) Found = FindControlOnPage(Control, 0x0D, Handle, Question);
    if (Found == NULL) return EFI_SUCCESS;
  }
  UiControlOf(Found)->Editing = 0;
  // 10. The texts are wiped as T goes.
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPasswordControlCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_PASSWORD_CONTROL), gUiControlMethods.Create, &gUiPasswordControlMethods);
}

EFI_STATUS EFIAPI UiPasswordControlInitialize(VOID *Self, VOID *Info) {
  EFI_STATUS Status = gUiControlMethods.Initialize(Self, Info);
  if (EFI_ERROR(Status)) return Status;
  UI_PASSWORD_CONTROL *C = P(Self);
  C->SelectedBackground = UiColour(5);
  C->SelectedForeground = UiColour(6);
  C->Control.Background = UiColour(7);
  C->Control.Foreground = UiColour(8);
  C->Control.Record.HelpStringId = IfrGetHelpId(ControlOpcode(&C->Control.Record));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPasswordControlDraw(VOID *Self) {
  UI_PASSWORD_CONTROL *Pw = P(Self);
  UI_CONTROL *C = &Pw->Control;
  UINT8 Condition = EvaluateControlCondition(&C->Record);
  if (UiConditionHidden(Condition)) return EFI_UNSUPPORTED;
  UINT8 Foreground = Condition == 3 ? UI_GREYED_FOREGROUND : C->Foreground;
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(ControlOpcode(&C->Record))));
  if (!Prompt) return EFI_OUT_OF_RESOURCES;
  UINT8 Colour = C->Focus ? (Pw->SelectedForeground | Pw->SelectedBackground) : (Foreground | C->Background);
  UiDrawBlock(C->Left, C->Top, C->Width, C->Height, Prompt, Colour);
  MarkScreenRowsDirty(C->Top, C->Top);
  return Condition == 3 ? UI_DRAW_GREYED : EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiPasswordControlHandleAction(VOID *Self, UI_ACTION *Action) {
  UI_CONTROL *C = UiControlOf(Self);
  if (Action == NULL || Action->Type == UI_ACTION_TIMER) return EFI_UNSUPPORTED;
  if (UiControlActionCode(C, Action) != UI_CODE_ENTER) return EFI_UNSUPPORTED;
  return RunPasswordDialog(C);
}

EFI_STATUS EFIAPI UiPasswordControlGetControlHeight(VOID *Self, VOID *Frame, UINT16 *Height) {
  UI_CONTROL *C = UiControlOf(Self);
  if (C == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> Prompt(UiControlString(C, IfrGetPromptId(ControlOpcode(&C->Record))));
  if (!Prompt) return EFI_OUT_OF_RESOURCES;
  *Height = UiWrappedLines(Prompt, UiColumns(2, UiFrameWidthOr(Frame, C)));
  if (*Height == 0) *Height = 1;
  return EFI_SUCCESS;
}
