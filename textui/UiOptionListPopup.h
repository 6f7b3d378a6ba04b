// UiOptionListPopup: the list popup. It shows a vertical list in a popup
// window, keeps one entry selected, scrolls with a scroll bar when the list
// is taller than the screen allows, and reports the chosen entry through its
// callback: callback(container, popup, pointer to a 16-bit index) for a
// choice, callback(container, popup, NULL) for Esc.
//
// Question mode lists the options of a one-of, ordered-list or checkbox
// question; menu mode lists menu items that may be disabled, separators or
// hot keys (the POST menu).
#pragma once
#include "PostServicesProtocol.h"
#include "textui/ScreenBuffer.h"
#include "textui/UiPopupWindow.h"

struct UI_OPTION_LIST_POPUP {
  UI_POPUP_WINDOW Window;
  SCREEN_BUFFER *Saved;  // taken once, at the first layout
  EFI_HII_HANDLE HiiHandle;
  UINT16 Selection;
  UINT16 FirstVisible, LastVisible;
  UINT16 Count;
  UINT16 *OptionIds;      // question mode
  POST_MENU_ITEM *Items;  // menu mode
  UINT8 ScrollBar;
  UINT16 Finished;  // the POST menu's end flag, kept here for it
  UINT16 Special;   // hot-key items (types 2 and 3) at the end of Items, never shown
  UINT16 Chosen;    // the index a hot-key-only item reports
};

// What SetItems takes.
struct UI_OPTION_LIST_REQUEST {
  UINT16 TitleId;  // 0: none
  UINT16 Count;
  POST_MENU_ITEM *Items;
  UINT16 HelpId;       // 0: none
  CONTROL_INFO *Info;  // copied into the control part when given
  UINT16 SpecialCount;
};
static_assert(sizeof(UI_OPTION_LIST_REQUEST) == 40, "request layout");

struct UI_OPTION_LIST_METHODS {
  UI_METHOD_TABLE Base;
  EFI_STATUS(EFIAPI *SetItems)(VOID *Self, const UI_OPTION_LIST_REQUEST *Request);  // 11
};

extern UI_OPTION_LIST_METHODS gUiOptionListMethods;

inline UI_OPTION_LIST_POPUP *UiListOf(VOID *Object) { return (UI_OPTION_LIST_POPUP *)Object; }

EFI_STATUS EFIAPI UiOptionListPopupCreate(VOID **Object);
// Puts the screen back as it was before the first layout.
EFI_STATUS EFIAPI UiOptionListPopupDestroy(VOID *Self, UINT8 Free);
// Question mode; the status of the option lookup.
EFI_STATUS EFIAPI UiOptionListPopupInitialize(VOID *Self, VOID *ControlInfo);
// Menu mode; EFI_OUT_OF_RESOURCES, leaving no items, when they cannot be copied.
EFI_STATUS EFIAPI UiOptionListPopupSetItems(VOID *Self, const UI_OPTION_LIST_REQUEST *Request);
// The popup does not draw itself after an action; its owner does.
EFI_STATUS EFIAPI UiOptionListPopupDraw(VOID *Self);
// Keys only: EFI_SUCCESS; timer ticks and pointer actions change nothing.
EFI_STATUS EFIAPI UiOptionListPopupHandleAction(VOID *Self, UI_ACTION *Action);

// True for an entry the selection never rests on: a separator, a disabled
// item or a hot-key item.
BOOLEAN EFIAPI UiListEntrySkipped(const UI_OPTION_LIST_POPUP *List, UINTN Index);
