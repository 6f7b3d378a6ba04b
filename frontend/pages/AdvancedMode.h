// Advanced Mode: the main setup page, with a row of menu tabs (one per
// top-level form of the setup data), the current form's list of controls
// with a help line under it, and the way between forms (tabs, submenu jumps,
// the back row). Every engine form is a form node subtree whose rows are
// bound to the engine's controls.
//
// Its header, clock, top-bar and bottom-bar buttons, hardware monitor and
// FAQ card are the bars' (AdvancedModeBars.h).
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"

// Node ids of the page and of its form subtrees.
#define ADV_NODE_ROOT 30720
#define ADV_NODE_HEADER_IMAGE 30724
#define ADV_NODE_VERSION 30726
#define ADV_NODE_PAGE_AREA 30743
#define ADV_NODE_TABS 30744
#define ADV_NODE_TAB 30745
#define ADV_NODE_BACK_BUTTON 30746
#define ADV_NODE_FORM_AREA 30747
#define ADV_NODE_FORM 30748
#define ADV_NODE_FORM_FRAME 30749
#define ADV_NODE_ITEM_LIST 30750
#define ADV_NODE_HELP_TEXT 30753
#define ADV_NODE_DIVIDER 30789
#define ADV_NODE_ARROW 30790
#define ADV_NODE_BACK_SEPARATOR 30791
#define ADV_NODE_BACK_ROW 0x10011
// Question rows by kind.
#define ADV_ROW_PLAIN 0x10000
#define ADV_ROW_STATEMENT 0x10020
#define ADV_ROW_DATE_TIME 0x10021
#define ADV_ROW_SUBMENU 0x10022

#define ADV_LAYOUT_TAB 28697
#define ADV_LAYOUT_ITEM_LIST 28700

// The data of a menu tab (its slots: the form id, the GUID's two, the handler).
struct TabData {
  UINT64 FormId;
  EFI_GUID FormsetGuid;
  GUI_ITEM_HANDLER Handler;
  UINT64 RememberedPageIndex;
  UINT16 PageIndex;
  UINT16 PageFormId;
  UINT16 ParentPageIndex;
};

// The data of a sub-form's back button (its fourth slot: the handler).
struct BackRowData {
  PAGE_INFO *Page;
  UINT16 PageIndex;
  UINT16 FormId;
  UINT16 ParentPageIndex;
  UINT64 Reserved;
  GUI_ITEM_HANDLER Handler;
};

// The data of a hardware read-out beside a question.
struct SmnReadoutData {
  UINT16 PromptId;
  UINT16 FormId;
  UINT8 Index;
  CONTROL_INFO *Control;
};

struct AdvancedModeState {
  GuiNode *Root;
  GuiNode *PreviousFormNode;
  UINT16 MainFormPageIndex;
  BOOLEAN FromFavorites;
  UINT8 FavoritesDepth;
  UINT8 BackPressed;  // 0 none, 1 back pressed, 2 entering from My Favorites
  BOOLEAN RestoreFocus;
  BOOLEAN TabSelectionInProgress;
  UINT16 ShownTabFormId;
  // Form nodes whose formset a driver removed: they are never shown again.
  GuiNode **RemovedTabs;
  UINTN RemovedTabCount;
};
extern AdvancedModeState gAdvancedMode;

// Builds the page, its tabs and the form nodes of the forms shown first.
VOID InitAdvancedModePage(VOID);
GuiNode *AdvancedModeRoot(VOID);
// The form nodes of the pages [First, End).
VOID BuildAdvancedFormNodes(UINT32 First, UINT32 End);
// Shows a page's form in Advanced Mode.
VOID GoToAdvancedForm(UINT32 PageIndex);
// The form node of a page (removed ones skipped), the first of a form id.
GuiNode *FindTabNodeByPageIndex(UINT32 PageIndex);
GuiNode *FindTabNodeByFormId(UINT16 FormId);
// The form node of the first tab (built when missing); NULL without tabs.
GuiNode *FirstTabFormNode(VOID);
// Every form's element hidden, so that only the next one shows.
VOID ClearTabHighlights(VOID);
// The focus on the tab of a form (nothing without one).
VOID SelectTopMenuTab(UINT16 FormId);
// The help line of a question row: its help text on focus, empty on leaving.
VOID EFIAPI ShowControlHelp(GuiItem *Item, VOID *Parameter);
// The element of the form's remembered control, or NULL.
class CElement;
CElement *FindRememberedControlElement(GuiNode *FormNode);

BOOLEAN AdvancedFromFavorites(VOID);
UINT8 AdvancedFavoritesDepth(VOID);

// Styles the rows of a form's list that a rebuild of its dynamic lists made.
VOID StyleNewFormRows(GuiNode *List);

// The engine's slots: a page's form nodes, and a page shown.
VOID EFIAPI BuildAdvancedPageNodes(UINT32 PageIndex);
VOID EFIAPI GoToAdvancedPage(UINT32 PageIndex);
// The page that formsets unknown to the setup data hang under: the main form.
UINT16 EFIAPI MainFormAsParent(VOID);

// Frees the page's trees.
VOID ReleaseAdvancedMode(VOID);
