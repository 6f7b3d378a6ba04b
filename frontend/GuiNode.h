// The records of the GUI node tree: every page and popup of the graphical
// setup is a tree of GuiNodes, each saying what it shows (its GuiItem: an
// engine control or a GUI item), in which widget class, with which text and
// edit formats, and how much of its widget must be refreshed. Pages and popups
// are built from static GuiLayoutRow tables and styled from StyleRow tables.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "toolkit/StyleAttributes.h"

class CWidget;

// Item kinds.
#define GUI_ITEM_ENGINE 4096
#define GUI_ITEM_GUI 4097
#define GUI_ITEM_TWO_STRINGS 4098

// A node without an item.
#define GUI_NO_ITEM ((GuiItem *)(UINTN)~(UINTN)0)

// Dirty levels; raising takes the larger of the old and the new.
#define DIRTY_CLEAN 0
#define DIRTY_STATE 1
#define DIRTY_TEXT 2
#define DIRTY_UPDATE 4
#define DIRTY_REBUILD 8

// Display states of an item.
#define DISPLAY_NORMAL 0
#define DISPLAY_GREYED 1
#define DISPLAY_HIDDEN 2

// Engine item sub-kinds (the role codes of a question's nodes).
#define SUB_LABEL 0x10000
#define SUB_HELP 0x10001
#define SUB_VALUE 0x10002
#define SUB_READOUT 0x10005
#define SUB_FORM 0x10010
#define SUB_QUESTION_LIST 0x10011
#define SUB_QUESTION_ROW 0x10012
#define SUB_LABEL_ALT 0x40001
// GUI item sub-kinds that this layer treats by name.
#define SUB_TAB 0x10004
#define SUB_STRING_LABEL 0x10013
#define SUB_PAGE_ROOT_BACK 0x10014
#define SUB_BUTTON 0x10015
#define SUB_FORM_PATH 0x10018
#define SUB_POPUP_ROOT 0x10100
// GUI item sub-kinds that several pages share.
#define SUB_LIST 0x1001E
#define SUB_LIST_B 0x10029
#define SUB_LABEL_TEXT 0x10030
#define SUB_PANEL_ORDER 0x10031
#define SUB_OCTET_FIRST 0x1003B
#define SUB_OCTET_LAST 0x1004A
#define SUB_BOOT_ORDER 0x10053

// Widget classes (the factory's type codes).
#define WIDGET_TEXT 1001
#define WIDGET_TEXT_IMAGE 1002
#define WIDGET_TOGGLE 1003
#define WIDGET_ITEM_LIST 1004
#define WIDGET_TWO_ELEMENT 1005
#define WIDGET_EDIT 1006
#define WIDGET_BARE_ELEMENT 1007
#define WIDGET_DROP_DOWN 1008
#define WIDGET_SCALE 1009
#define WIDGET_DATE_EDIT 1010
#define WIDGET_TIME_EDIT 1011
#define WIDGET_PROGRESS_BAR 1012
#define WIDGET_LIST_ITEM 1013
#define WIDGET_NONE 1014
#define WIDGET_CLOCK 1015
#define WIDGET_GRAPH 1016
#define WIDGET_TWO_ELEMENT_TEXT 1017
#define WIDGET_DIVIDER 1018
#define WIDGET_ANIMATED_IMAGE 1019
#define WIDGET_TWO_IMAGE 1020
#define WIDGET_SUB_ITEM 1021
#define WIDGET_TEXT_IMAGE_BUTTON 1022
#define WIDGET_PAGE 2001
#define WIDGET_VERTICAL_LIST 2002
#define WIDGET_HORIZONTAL_LIST 2003
#define WIDGET_LIST_BOX 2004
#define WIDGET_HOVER_LIST 2005
#define WIDGET_FLOW 2006
#define WIDGET_SCROLL 2007
#define WIDGET_TREE_NODE 2008
#define WIDGET_FAN_CHART 2009
#define WIDGET_TIMED_PAGE 2010
#define WIDGET_SETUP_PAGE 2011

inline BOOLEAN IsPageContainerClass(UINT32 Class) {
  return Class == WIDGET_PAGE || Class == WIDGET_TIMED_PAGE || Class == WIDGET_SETUP_PAGE;
}

struct GuiItem;

// What an item's data slots hold: handlers called with the item and one
// argument (a row handler's argument is NULL for a click or Enter, else a
// UINT32 0 for hover and 1 for leave).
typedef UINTN(EFIAPI *GUI_ITEM_HANDLER)(GuiItem *Item, VOID *Argument);
// The question callback of a question row: the focus entered (Parameter
// NULL) or left (Parameter holds 3) the row.
typedef VOID(EFIAPI *GUI_QUESTION_CALLBACK)(GuiItem *Item, VOID *Parameter);

// One option of a one-of.
struct GuiOption {
  UINT16 StringId;
  UINT64 Value;
};

struct OptionList {
  UINT16 Count;
  GuiOption *Options;
  UINT64 HiiHandle;  // of the option strings
};

struct GuiItem {
  UINT32 Kind;
  UINT32 SubKind;
  OptionList *Options;  // one-of controls only; owned by the item
  VOID *Data;           // CONTROL_INFO of an engine item; GuiItemData or a page's record
  UINT8 DisplayState;
  CHAR16 *Text;  // owned
  UINT32 TextLength;
  UINT8 RefreshCountdown;
  UINT8 RefreshInterval;
  GUI_QUESTION_CALLBACK QuestionCallback;
  UINT16 PageIndex;  // Advanced Mode tab and form items
  UINT16 FormId;
  // The control last focused on a form (its opcode index and sub-key).
  UINT16 RememberedOpcodeIndex;
  UINT16 RememberedSubKey;
  // The item owns Data (a GuiItemData, a page's record or a control copy).
  BOOLEAN OwnsData;
};

// The data of a GUI item made from a layout row. Its slots, counted from 1,
// are its pointer-sized fields: the string id's word, then the handler.
struct GuiItemData {
  UINT16 StringId;  // 0xFFFF: none
  UINT16 Reserved;
  UINT32 ActionCode;  // the confirmation popup's buttons
  VOID *Handler;
};

struct GuiNode {
  GuiItem *Item;  // GUI_NO_ITEM: none
  UINT32 TextFormat;
  UINT32 EditFormat;
  UINT32 WidgetClass;
  CWidget *Widget;  // not owned: the element tree holds it
  AttributeNode *Attributes;  // owned
  UINT8 DirtyLevel;
  UINT8 Interactive;
  INT32 NodeId;
  UINT32 LayoutId;
  GuiNode *Parent;
  GuiNode *FirstChild;
  GuiNode *NextSibling;
  GuiNode *PrevSibling;
};

inline BOOLEAN HasItem(const GuiNode *Node) { return Node != NULL && Node->Item != NULL && Node->Item != GUI_NO_ITEM; }
inline GuiItem *ItemOf(const GuiNode *Node) { return HasItem(Node) ? Node->Item : NULL; }
inline BOOLEAN IsEngineItem(const GuiItem *Item) { return Item != NULL && Item->Kind == GUI_ITEM_ENGINE; }
inline CONTROL_INFO *ItemControl(const GuiItem *Item) {
  return IsEngineItem(Item) ? (CONTROL_INFO *)Item->Data : NULL;
}
inline VOID RaiseDirty(GuiNode *Node, UINT8 Level) {
  if (Node != NULL && Node->DirtyLevel < Level) Node->DirtyLevel = Level;
}
// Slot N (from 1) of an item's data record; NULL without data.
inline VOID *ItemDataSlot(const GuiItem *Item, UINTN N) {
  return Item != NULL && Item->Data != NULL && N >= 1 ? ((VOID *const *)Item->Data)[N - 1] : NULL;
}

// A static row of a page or popup table; layout id 0 ends a table.
struct GuiLayoutRow {
  VOID *Handler;  // non-null makes the node interactive
  UINT16 StringId;
  UINT32 TextFormat;
  UINT32 WidgetClass;
  UINT32 ParentLayoutId;  // 0: the root
  UINT32 LayoutId;
  UINT32 NodeId;
};
