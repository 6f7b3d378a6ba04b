// UiMessageBox: a box with a title, a message (carried by a UiMemo) and a
// row of buttons (Ok, Ok and Cancel, Yes and No, up to four of the caller's
// own) or a progress bar. The box takes its title and message from HII
// strings that a box record names.
#pragma once
#include "textui/ScreenBuffer.h"
#include "textui/UiMemo.h"
#include "textui/UiPopupWindow.h"

// The statement a box is initialised with: the title's and the message's
// string ids, and the HII handle of the message (all ones: the system's own).
struct UI_BOX_RECORD {
  UINT16 Reserved0;
  UINT16 TitleId;  // 0: no title
  UINT32 Reserved4;
  UINT64 HiiHandle;
  UINT16 MessageId;
  UINT16 Reserved18[3];
};
static_assert(__builtin_offsetof(UI_BOX_RECORD, TitleId) == 2, "box record layout");
static_assert(__builtin_offsetof(UI_BOX_RECORD, HiiHandle) == 8, "box record layout");
static_assert(__builtin_offsetof(UI_BOX_RECORD, MessageId) == 16, "box record layout");

// The record a box's callback gets: kind 3 with the chosen button.
#define UI_CONTEXT_CHOICE 3
struct UI_CHOICE_RECORD {
  UINT32 Kind;
  UINT32 Size;
  UINT8 Selection;
  UINT8 Reserved9[7];
};

// The low nibble of a box type: its buttons.
#define UI_BOX_NONE 0
#define UI_BOX_OK 1
#define UI_BOX_OK_CANCEL 2
#define UI_BOX_YES_NO 3
#define UI_BOX_CUSTOM 4
#define UI_BOX_PROGRESS 5
#define UI_BOX_BUTTONS(Type) ((Type) & 0x0F)

#define UI_BOX_MAX_WIDTH 45
#define UI_BOX_MAX_CUSTOM_BUTTONS 4
#define UI_BOX_NO_CHOICE 0xFF

// Strings of the system's own package.
#define STR_BOX_OK 56
#define STR_BOX_CANCEL 57
#define STR_BOX_YES 58
#define STR_BOX_NO 59

struct UI_MESSAGE_BOX {
  UI_POPUP_WINDOW Window;
  SCREEN_BUFFER *Saved;  // taken while the graphical setup runs
  UI_MEMO *Memo;
  UINT8 *MemoStatement;  // the SUBTITLE the memo shows
  UINT8 Type;            // low nibble the buttons, high nibble the memo's focus
  UINT8 Selection;
  UINT8 LabelWidth[2];
  CHAR16 *Legend;  // owned
  UINT32 ColourKind;
  UINT16 *ButtonIds;  // owned
  UINT16 ButtonCount;
  UINTN Progress;  // 0-100
};

struct UI_MESSAGE_BOX_METHODS {
  UI_METHOD_TABLE Base;
  EFI_STATUS(EFIAPI *SetType)(VOID *Self, UINT8 Type);  // 11
};

extern UI_MESSAGE_BOX_METHODS gUiMessageBoxMethods;

inline UI_MESSAGE_BOX *UiBoxOf(VOID *Object) { return (UI_MESSAGE_BOX *)Object; }

// Creates the box and its memo.
EFI_STATUS EFIAPI UiMessageBoxCreate(VOID **Object);
EFI_STATUS EFIAPI UiMessageBoxDestroy(VOID *Self, UINT8 Free);
// The CONTROL_INFO's statement is a UI_BOX_RECORD.
EFI_STATUS EFIAPI UiMessageBoxInitialize(VOID *Self, VOID *ControlInfo);
// Draws, marks the box's rows dirty and flushes.
EFI_STATUS EFIAPI UiMessageBoxDraw(VOID *Self);
// Left and Right move the selection, Enter chooses it, Esc chooses 1.
EFI_STATUS EFIAPI UiMessageBoxHandleAction(VOID *Self, UI_ACTION *Action);
// Buttons add two rows.
EFI_STATUS EFIAPI UiMessageBoxSetType(VOID *Self, UINT8 Type);

// A CONTROL_INFO for a box: the system's own strings, the record as its statement.
VOID EFIAPI UiBoxControlInfo(CONTROL_INFO *Info, UI_BOX_RECORD *Record);
