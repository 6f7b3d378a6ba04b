// UiTextEntryPopup: a one-field text entry built from a string or password
// question. It shows the question's prompt and takes up to the question's
// maximum length of characters, with Backspace, Esc to go back to the text as
// it was, and a '*' echo in password mode. It saves the screen when it is
// initialised and puts it back when it is destroyed.
#pragma once
#include "textui/ScreenBuffer.h"
#include "textui/UiPopupWindow.h"

struct UI_TEXT_ENTRY_POPUP {
  UI_POPUP_WINDOW Window;
  SCREEN_BUFFER *Saved;
  UINT8 Password;  // printable ASCII only, '*' echo, no wrap, wiped when freed
  UINT16 LinesShown;
  CHAR16 *BlankLine;  // Width - 2 spaces
  UINT16 MaxLength;   // characters
  CHAR16 *Text;
  UINTN TextChars;  // the characters Text has room for, terminator included
  CHAR16 *Backup;   // the text before the first change (MaxLength + 1 characters)
  CHAR16 Echo;      // 0: the characters themselves
};

struct UI_TEXT_ENTRY_METHODS {
  UI_METHOD_TABLE Base;
  EFI_STATUS(EFIAPI *SetStyle)(VOID *Self, UINT8 Password);         // 11
  EFI_STATUS(EFIAPI *SetHelpText)(VOID *Self, const CHAR16 *Text);  // 12
};

#define UI_ENTRY_ECHO_CHAR u'*'

// Where Draw leaves the entry cursor for the caller.
struct UiTextEntryState {
  UINT16 CursorColumn;
  UINT16 CursorRow;
};
extern UiTextEntryState gUiTextEntry;

extern UI_TEXT_ENTRY_METHODS gUiTextEntryMethods;

inline UI_TEXT_ENTRY_POPUP *UiEntryOf(VOID *Object) { return (UI_TEXT_ENTRY_POPUP *)Object; }

EFI_STATUS EFIAPI UiTextEntryPopupCreate(VOID **Object);
// Puts the saved screen back; with Free set frees the buffers (wiping them
// first in password mode) and the object.
EFI_STATUS EFIAPI UiTextEntryPopupDestroy(VOID *Self, UINT8 Free);
// Title, size and buffers from the question of the CONTROL_INFO; the text
// set before is cut to the maximum length.
EFI_STATUS EFIAPI UiTextEntryPopupInitialize(VOID *Self, VOID *ControlInfo);
// EFI_NOT_FOUND without a text buffer.
EFI_STATUS EFIAPI UiTextEntryPopupDraw(VOID *Self);
// Typing, Backspace, Enter and Esc; keys it cannot take run
// PasswordKeyErrorHook. EFI_UNSUPPORTED only for timer ticks and empty actions.
EFI_STATUS EFIAPI UiTextEntryPopupHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI UiTextEntryPopupSetPosition(VOID *Self, UINT16 Left, UINT16 Top);
// The parent's, then the blank line is rebuilt; EFI_OUT_OF_RESOURCES when that fails.
EFI_STATUS EFIAPI UiTextEntryPopupSetDimensions(VOID *Self, UINT16 Width, UINT16 Height);
// Password mode; mode 1 also echoes '*'.
EFI_STATUS EFIAPI UiTextEntryPopupSetStyle(VOID *Self, UINT8 Password);
// The entry text (NULL: empty); call it before Initialize.
EFI_STATUS EFIAPI UiTextEntryPopupSetHelpText(VOID *Self, const CHAR16 *Text);

// Overwrites Chars characters of *Buffer with zeros, frees it and clears the pointer.
VOID EFIAPI UiWipeAndFree(CHAR16 **Buffer, UINTN Chars);
