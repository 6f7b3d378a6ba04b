#include "textui/UiTextEntryPopup.h"

#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/forms/Questions.h"
#include "engine/hooks/Hooks.h"
#include "engine/strings/HiiStrings.h"
#include "textui/TextDraw.h"

constinit UiTextEntryState gUiTextEntry = {0, 0};

UI_TEXT_ENTRY_METHODS gUiTextEntryMethods = {
    {UiTextEntryPopupCreate, UiTextEntryPopupDestroy, UiTextEntryPopupInitialize, UiTextEntryPopupDraw,
     UiTextEntryPopupHandleAction, UiControlSetCallbackForward, {UiOptionListPopupSetFocus},
     UiTextEntryPopupSetPosition, UiTextEntryPopupSetDimensions, UiControlSetAttributesForward,
     UiMethodUnsupported},
    UiTextEntryPopupSetStyle,
    UiTextEntryPopupSetHelpText,
};

namespace {

// Positions 14 and 15 of TextColorsHook.
#define ENTRY_FOREGROUND_POSITION 13
#define ENTRY_BACKGROUND_POSITION 14

// The physical keys (EFI_KEY) of the lock keys, at byte 12 of the key record.
#define EFI_KEY_CAPS_LOCK 0x1F
#define EFI_KEY_SCROLL_LOCK 0x67
#define EFI_KEY_NUM_LOCK 0x55

UINT32 PhysicalKey(const UI_KEY_RECORD &Key) {
  UINT32 Value = 0;
  CopyMem(&Value, (const UINT8 *)&Key + 12, sizeof Value);
  return Value;
}

VOID KeyError() { InvokeHook(HOOK_PASSWORD_KEY_ERROR, HookNoOperation); }

CHAR16 *NewBuffer(UINTN Chars) { return (CHAR16 *)AllocateZeroPool(Chars * sizeof(CHAR16)); }

// Frees a copy of the text, wiped first when it may hold a password.
VOID FreeCopy(const UI_TEXT_ENTRY_POPUP *E, CHAR16 **Copy) {
  if (E->Password != 0 && *Copy != NULL) UiWipeAndFree(Copy, StrLen(*Copy));
  FreePoolAndClear(Copy);
}

// On the first change the backup keeps the text as it was.
VOID TakeBackup(UI_TEXT_ENTRY_POPUP *E) {
  if (E->Window.Control.Editing == 1 || E->Backup == NULL) return;
  CopyMem(E->Backup, E->Text, ((UINTN)E->MaxLength + 1) * sizeof(CHAR16));
  E->Window.Control.Editing = 1;
}

VOID Redraw(VOID *Self) { UiMethods(Self)->Draw(Self); }

// Calls the callback with the context filled for the entered text, or with
// no context for a cancel.
VOID Report(VOID *Self, BOOLEAN Accepted) {
  UI_TEXT_ENTRY_POPUP *E = UiEntryOf(Self);
  UI_OBJECT &O = E->Window.Control.Object;
  if (O.Callback == NULL || O.Context == NULL) return;
  UI_VALUE_CONTEXT *Context = (UI_VALUE_CONTEXT *)O.Context;
  const UINT8 *Opcode = ControlOpcode(&E->Window.Control.Record);
  Context->VariableIndex = E->Window.Control.Record.VariableIndex;
  Context->Offset = IfrGetVarOffset(Opcode);
  Context->Width = IfrGetQuestionWidth(Opcode);
  Context->Value = E->Text;
  O.Callback(O.Container, Self, Accepted ? Context : NULL);
}

// A typed character: appended while there is room.
VOID TypeCharacter(UI_TEXT_ENTRY_POPUP *E, VOID *Self, CHAR16 Ch) {
  if (E->Password != 0 && (Ch < u' ' || Ch > u'~')) {
    KeyError();
    return;
  }
  UINTN Length = StrLen(E->Text);
  if (Length >= E->MaxLength) {
    KeyError();
    return;
  }
  TakeBackup(E);
  E->Text[Length] = Ch;
  E->Text[Length + 1] = 0;
  Redraw(Self);
}

}  // namespace

VOID EFIAPI UiWipeAndFree(CHAR16 **Buffer, UINTN Chars) {
  if (Buffer == NULL || *Buffer == NULL) return;
  // Volatile, so clearing a buffer that is freed next is not optimised away.
  volatile CHAR16 *P = *Buffer;
  for (UINTN I = 0; I < Chars; I++) P[I] = 0;
  FreePoolAndClear(Buffer);
}

EFI_STATUS EFIAPI UiTextEntryPopupCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_TEXT_ENTRY_POPUP), gUiPopupWindowMethods.Create, &gUiTextEntryMethods.Base);
}

EFI_STATUS EFIAPI UiTextEntryPopupDestroy(VOID *Self, UINT8 Free) {
  if (Self == NULL) return EFI_SUCCESS;
  UI_TEXT_ENTRY_POPUP *E = UiEntryOf(Self);
  gUiPopupWindowMethods.Destroy(Self, 0);
  RestoreScreenBuffer(E->Saved);
  E->Saved = NULL;
  FreePoolAndClear(&E->Window.Title);
  if (Free == 0) return EFI_SUCCESS;
  // What was typed, and the text it replaced, go with the popup.
  if (E->Password != 0) {
    UiWipeAndFree(&E->Text, E->TextChars);
    UiWipeAndFree(&E->Backup, (UINTN)E->MaxLength + 1);
  }
  FreePoolAndClear(&E->Text);
  FreePoolAndClear(&E->Backup);
  FreePoolAndClear(&E->BlankLine);
  return gUiPopupWindowMethods.Destroy(Self, Free);
}

EFI_STATUS EFIAPI UiTextEntryPopupSetStyle(VOID *Self, UINT8 Password) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UiEntryOf(Self)->Password = Password;
  if (Password == 1) UiEntryOf(Self)->Echo = UI_ENTRY_ECHO_CHAR;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextEntryPopupSetHelpText(VOID *Self, const CHAR16 *Text) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UI_TEXT_ENTRY_POPUP *E = UiEntryOf(Self);
  if (Text == NULL) Text = u"";
  UINTN Chars = StrLen(Text) + 1;
  // A text that does not fit the buffer there is gets one of its own.
  if (E->Text == NULL || Chars > E->TextChars) {
    CHAR16 *New = NewBuffer(Chars);
    if (New == NULL) return EFI_OUT_OF_RESOURCES;
    UiWipeAndFree(&E->Text, E->TextChars);
    E->Text = New;
    E->TextChars = Chars;
  }
  CopyMem(E->Text, Text, Chars * sizeof(CHAR16));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextEntryPopupSetPosition(VOID *Self, UINT16 Left, UINT16 Top) {
  return gUiPopupWindowMethods.SetPosition(Self, Left, Top);
}

EFI_STATUS EFIAPI UiTextEntryPopupSetDimensions(VOID *Self, UINT16 Width, UINT16 Height) {
  EFI_STATUS Status = gUiPopupWindowMethods.SetDimensions(Self, Width, Height);
  if (EFI_ERROR(Status)) return Status;
  UI_TEXT_ENTRY_POPUP *E = UiEntryOf(Self);
  FreePoolAndClear(&E->BlankLine);
  UINTN Inside = Width > 2 ? Width - 2U : 0U;
  E->BlankLine = NewBuffer(Inside + 1);
  if (E->BlankLine == NULL) return EFI_OUT_OF_RESOURCES;
  for (UINTN I = 0; I < Inside; I++) E->BlankLine[I] = u' ';
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextEntryPopupInitialize(VOID *Self, VOID *ControlInfo) {
  EFI_STATUS Status = gUiPopupWindowMethods.Initialize(Self, ControlInfo);
  if (EFI_ERROR(Status)) return Status;
  UI_TEXT_ENTRY_POPUP *E = UiEntryOf(Self);
  UI_CONTROL &C = E->Window.Control;
  // 1.
  UINT8 Colours[UI_COLOUR_POSITIONS];
  UiReadTextColours(Colours);
  C.Foreground = Colours[ENTRY_FOREGROUND_POSITION];
  C.Background = Colours[ENTRY_BACKGROUND_POSITION];
  C.Object.Container = NULL;
  E->Window.Border = 1;
  E->Window.Style = 1;
  // 2.
  const UINT8 *Opcode = ControlOpcode(&C.Record);
  UINT16 PromptId = IfrGetPromptId(Opcode);
  FreePoolAndClear(&E->Window.Title);
  if (PromptId != HII_STRING_ID_NONE)
    E->Window.Title = GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)C.Record.HiiHandle, PromptId, NULL);
  // 3.
  UINT64 Maximum = IfrGetMaximum(Opcode);
  if (Maximum > 0xFFFE) Maximum = 0xFFFE;
  UINTN TitleCells = UiTextCells(E->Window.Title);
  UINTN Width = (TitleCells > Maximum ? TitleCells : (UINTN)Maximum) + 4;
  UINTN Limit = gTextScreen.ScreenColumns > 10 ? gTextScreen.ScreenColumns - 10U : 1U;
  UINTN Height = C.Height;
  if (Width > Limit) {
    Height += (Width + Limit - 1) / Limit - 1;
    Width = Limit;
  }
  // 4.
  E->MaxLength = (UINT16)Maximum;
  CHAR16 *Text = NewBuffer((UINTN)E->MaxLength + 1);
  if (Text == NULL) return EFI_OUT_OF_RESOURCES;
  if (E->Text != NULL) {
    UINTN Length = StrLen(E->Text);
    if (Length > E->MaxLength) Length = E->MaxLength;
    CopyMem(Text, E->Text, Length * sizeof(CHAR16));
  }
  UiWipeAndFree(&E->Text, E->TextChars);
  E->Text = Text;
  E->TextChars = (UINTN)E->MaxLength + 1;
  FreePoolAndClear(&E->Saved);
  E->Saved = SaveScreenBuffer();
  FreePoolAndClear(&E->Backup);
  E->Backup = NewBuffer((UINTN)E->MaxLength + 1);
  if (E->Backup == NULL) return EFI_OUT_OF_RESOURCES;
  // 5.
  Height += E->MaxLength / Width + 3;
  return UiMethods(Self)->SetDimensions(Self, (UINT16)Width, (UINT16)(Height < 0xFFFF ? Height : 0xFFFF));
}

EFI_STATUS EFIAPI UiTextEntryPopupDraw(VOID *Self) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UI_TEXT_ENTRY_POPUP *E = UiEntryOf(Self);
  if (E->Text == NULL) return EFI_NOT_FOUND;
  UI_CONTROL &C = E->Window.Control;
  // 1.
  CHAR16 *Copy = (CHAR16 *)AllocateCopyPool(StrSize(E->Text), E->Text);
  if (Copy == NULL) return EFI_OUT_OF_RESOURCES;
  UiPopupWindowDraw(Self);
  UINT8 Attribute = (UINT8)(C.Foreground | C.Background);
  UINTN Width = C.Width != 0 ? C.Width : 1;
  UINTN Inside = Width > 2 ? Width - 2 : 1;
  UINTN Bottom = (UINTN)C.Top + C.Height;  // the row below the box
  UINTN EntryRows = E->MaxLength / Width + 1;
  UINTN First = Bottom > EntryRows + 1 ? Bottom - EntryRows - 1 : C.Top;
  for (UINTN Row = First; Row + 1 < Bottom && E->BlankLine != NULL; Row++)
    DrawText((UINTN)C.Left + 1, Row, E->BlankLine, Attribute);
  // 2. A password is one line, cut to the box.
  UINT16 Count = 1;
  CHAR16 *Shown = NULL;
  if (E->Password != 0) {
    Shown = (CHAR16 *)AllocateCopyPool(StrSize(Copy), Copy);
    if (Shown != NULL) Shown[TextFitLength(Shown, Inside)] = 0;
  } else {
    Shown = WrapText(Copy, Inside, &Count);
  }
  if (Shown == NULL) {
    FreeCopy(E, &Copy);
    return EFI_OUT_OF_RESOURCES;
  }
  if (E->Echo != 0)
    for (CHAR16 *P = Shown; *P != 0; P++)
      if (*P != CHAR_LINEFEED) *P = E->Echo;
  UINTN Row = First, Drawn = 0, LastLength = 0;
  for (CHAR16 *P = Shown; Row + 1 < Bottom && *P != 0;) {
    CHAR16 *End = P;
    while (*End != 0 && *End != CHAR_LINEFEED) End++;
    CHAR16 Break = *End;
    *End = 0;
    DrawText((UINTN)C.Left + 1, Row, P, Attribute);
    LastLength = StrLen(P);
    *End = Break;
    Row++;
    Drawn++;
    P = Break != 0 ? End + 1 : End;
  }
  // 3.
  if (LastLength == 0 || LastLength > Inside) {
    gUiTextEntry.CursorColumn = (UINT16)(C.Left + 1);
    gUiTextEntry.CursorRow = (UINT16)Row;
  } else {
    gUiTextEntry.CursorColumn = (UINT16)(C.Left + LastLength);
    gUiTextEntry.CursorRow = (UINT16)(Row - 1);
  }
  E->LinesShown = (UINT16)(Drawn < Count ? Drawn : Count);
  MarkScreenRowsDirty(C.Top, Bottom);
  FreeCopy(E, &Shown);
  FreeCopy(E, &Copy);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiTextEntryPopupHandleAction(VOID *Self, UI_ACTION *Action) {
  if (Self == NULL || Action == NULL) return EFI_UNSUPPORTED;
  UI_TEXT_ENTRY_POPUP *E = UiEntryOf(Self);
  UI_CONTROL &C = E->Window.Control;
  // 1.
  if (Action->Type != UI_ACTION_KEY && Action->Type != UI_ACTION_POINTER) return EFI_UNSUPPORTED;
  if (E->Text == NULL) return EFI_UNSUPPORTED;
  // 2-3.
  UINT32 Code = UiActionCode(Action);
  if (Action->Type == UI_ACTION_POINTER) {
    const UI_POINTER_RECORD &P = Action->Data.Pointer;
    BOOLEAN Inside = P.Row >= C.Top && P.Row <= (UINT32)C.Top + C.Height && P.Column >= C.Left &&
                     P.Column <= (UINT32)C.Left + C.Width;
    if (!Inside && (Code == UI_CODE_CLICK_AWAY || Code == UI_CODE_ENTER)) Code = UI_CODE_ESC;
  }
  switch (Code) {
    // 4.
    case UI_CODE_LEFT:
    case UI_CODE_RIGHT:
    case UI_CODE_UP:
    case UI_CODE_DOWN:
    case UI_CODE_TAB:
      Redraw(Self);
      return EFI_SUCCESS;
    // 5.
    case UI_CODE_ENTER:
      Report(Self, TRUE);
      C.Editing = 0;
      Redraw(Self);
      return EFI_SUCCESS;
    // 6.
    case UI_CODE_BACKSPACE: {
      UINTN Length = StrLen(E->Text);
      if (Length != 0) {
        TakeBackup(E);
        E->Text[Length - 1] = 0;
        Redraw(Self);
      }
      return EFI_SUCCESS;
    }
    // 7.
    case UI_CODE_ESC:
      if (C.Editing == 1 && E->Backup != NULL)
        CopyMem(E->Text, E->Backup, ((UINTN)E->MaxLength + 1) * sizeof(CHAR16));
      Report(Self, FALSE);
      C.Editing = 0;
      Redraw(Self);
      return EFI_SUCCESS;
    default:
      break;
  }
  // 8.
  if (Action->Type == UI_ACTION_POINTER) return EFI_SUCCESS;
  const UI_KEY_RECORD &Key = Action->Data.Key;
  if (Key.UnicodeChar == 0 || Key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
    UINT32 Physical = PhysicalKey(Key);
    BOOLEAN LockKey = Physical == EFI_KEY_CAPS_LOCK || Physical == EFI_KEY_SCROLL_LOCK || Physical == EFI_KEY_NUM_LOCK;
    if (!LockKey && !(Key.ScanCode == 0 && Key.UnicodeChar == 0)) KeyError();
    return EFI_SUCCESS;
  }
  TypeCharacter(E, Self, Key.UnicodeChar);
  return EFI_SUCCESS;
}
