// UiPopupWindow: a box centred on the text screen with a title, the base of
// every popup. The plain layout has the title on the box's top edge; the
// framed layout has a title area above the box and a text area below it.
#pragma once
#include "textui/UiObject.h"

struct UI_POPUP_WINDOW {
  UI_CONTROL Control;
  CHAR16 *Title;  // owned; NULL or empty: none
  UINT8 Initialised;
  UINT8 Border;  // 1: draw the frame
  UINT8 Style;   // set to 1 by the subclasses; read by none of them
  UINT16 Framed;
  CHAR16 *Text;  // owned: the lines below the box in the framed layout
  CHAR16 *Owned[2];
};

#define UI_POPUP_PLAIN 0
#define UI_POPUP_FRAMED 1

extern UI_METHOD_TABLE gUiPopupWindowMethods;

inline UI_POPUP_WINDOW *UiPopupOf(VOID *Object) { return (UI_POPUP_WINDOW *)Object; }

EFI_STATUS EFIAPI UiPopupWindowCreate(VOID **Object);
// With Free set, frees the title, the text, the owned strings and the object.
EFI_STATUS EFIAPI UiPopupWindowDestroy(VOID *Self, UINT8 Free);
EFI_STATUS EFIAPI UiPopupWindowInitialize(VOID *Self, VOID *ControlInfo);
// Centres the box on the screen (Left and Top are set here) and draws it.
EFI_STATUS EFIAPI UiPopupWindowDraw(VOID *Self);

// The SetFocus of the popups that take one: stores the focus byte.
EFI_STATUS EFIAPI UiOptionListPopupSetFocus(VOID *Self, UINT8 Focus);

// A title or caption on one row: wrapped inside the box for password and
// string questions, else cut to the box and centred on the screen.
VOID EFIAPI UiDrawPopupText(VOID *Self, const CHAR16 *Text, UINTN Row);
// The number of lines of a text: CR, LF and CR LF each end one.
UINTN EFIAPI UiCountTextLines(const CHAR16 *Text);
// A copy of Text cut to at most Cells cells with "..." as its last three
// characters when it is wider; NULL when out of memory.
CHAR16 *EFIAPI UiCutWithEllipsis(const CHAR16 *Text, UINTN Cells);
// A text's width in cells.
UINTN EFIAPI UiTextCells(const CHAR16 *Text);
