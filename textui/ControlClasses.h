// Which class a frame creates for a control type, with the callback and the
// context record the control reports its changes through.
#pragma once
#include "textui/UiObject.h"

struct CONTROL_CLASS_ROW {
  UINT16 ControlType;  // 0 ends the table
  UI_METHOD_TABLE *Methods;
  UINT8 HasCallback;
  UI_CALLBACK Callback;
  VOID *Context;
};
extern const CONTROL_CLASS_ROW ControlClassTable[];

// The row of a control type; NULL when no class serves it.
const CONTROL_CLASS_ROW *EFIAPI FindControlClass(UINT16 ControlType);

// The context of a page change: kind 1 names the link's destination, kind 8
// the menu bar's page.
#define UI_CONTEXT_GOTO_PAGE 1
#define UI_CONTEXT_MENU_BAR 8
struct UI_PAGE_CONTEXT {
  UINT32 Kind;
  UINT32 Size;
  UINT16 PageIndex;
  UINT16 Reserved;
};

// The four records the controls fill and pass to their callbacks; each
// keeps its kind and size.
struct UiCallbackContexts {
  UI_PAGE_CONTEXT GotoPage;
  UI_PAGE_CONTEXT MenuBar;
  UI_VALUE_CONTEXT Value;
  UI_VALUE_CONTEXT Password;
};
extern UiCallbackContexts UiCallbackContext;
#define UI_VALUE_CONTEXT_SIZE 32
#define UI_PASSWORD_CONTEXT_SIZE 40

