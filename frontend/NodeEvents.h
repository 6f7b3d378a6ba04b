// Node events: the one callback through which every interactive widget
// reports (OnNodeEvent). An engine control's new value goes into the setup
// variable cache, the owning driver's config-access callback runs, the
// conditions of the questions around it are evaluated again and dirty levels
// are raised so that only what changed is redrawn; a GUI item's event runs the
// handler its page put into the item's data or stores the value in the page's
// buffer. Also the activation of controls that stand for actions, the way
// between Advanced Mode forms, and the refresh of question nodes after a
// change or on the page timer.
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"
#include "toolkit/widgets/WidgetEvents.h"

// The widgets' event kinds, and the Esc of an edit field beyond them.
#define NODE_EVENT_FOCUS_ROW WidgetEventBoxFocus
#define NODE_EVENT_COMMIT WidgetEventActivate
#define NODE_EVENT_CANCEL 13
#define NODE_EVENT_TIMER WidgetEventTimerTick
#define NODE_EVENT_FOCUS_GAINED WidgetEventFocusGained
#define NODE_EVENT_FOCUS_LOST WidgetEventFocusLost
#define NODE_EVENT_POINTER_ENTERED WidgetEventPointerEntered
#define NODE_EVENT_POINTER_LEFT WidgetEventPointerLeft
#define NODE_EVENT_ROW_FOCUSED WidgetEventSubPageFocus
#define NODE_EVENT_EDIT_STARTED WidgetEventEditStarted
#define NODE_EVENT_TEXT_CLICK WidgetEventClick
// Parameters of a timer event: an edit field closed or opened.
#define TIMER_EDIT_OPENED 3001
#define TIMER_EDIT_CLOSED 3002

// The texts and values the pages keep and the node events write.
#define GUI_EDIT_TEXT_CHARS 128
#define GUI_NETWORK_TEXT_CHARS 64
#define GUI_SEARCH_TEXT_CHARS 64
#define GUI_ADDRESS_OCTETS 16
struct GuiPageBuffers {
  CHAR16 EditBoxText[GUI_EDIT_TEXT_CHARS + 1];
  UINT16 EditBoxMaximum;  // characters; 0 stands for GUI_EDIT_TEXT_CHARS
  // The edit box's caller's buffer (characters it holds, its terminator
  // included), which a commit of the edit-box text writes; NULL: none.
  CHAR16 *EditBoxTarget;
  UINTN EditBoxTargetChars;
  CHAR16 NetworkTexts[2][GUI_NETWORK_TEXT_CHARS + 1];
  CHAR16 SearchText[GUI_SEARCH_TEXT_CHARS + 1];
  UINT16 Octets[GUI_ADDRESS_OCTETS];  // the fixed address, gateway, mask and DNS server
  EFI_TIME WorkingTime;               // of the date and time popup
  UINT16 *PanelOrder;                 // the front page's panels, two bytes each
  UINTN PanelOrderSize;
  UINT8 *BootOrderEdit;  // the boot order being dragged
  UINTN BootOrderEditSize;
};

struct NavigationState {
  GuiNode *CurrentPage;
  GuiNode *CurrentFormNode;
  GuiItem *CurrentItem;
  GuiItem *LastActivatedItem;
  BOOLEAN ModalPopupActive;
  BOOLEAN RefreshEnabled = TRUE;
  BOOLEAN LanguageChanged;
  BOOLEAN ValueCommit;
  // Set while a popup's single turn of the modal loop runs.
  UINT8 SingleTurn;
  UINT16 CurrentFormId = 10004;
  // The language code the cache held at the last language change.
  CHAR8 LanguageCode[20];
  // A page the engine asked for, shown at the main loop's next turn.
  BOOLEAN PageChangePending;
  UINT32 PendingPageIndex;
  GuiPageBuffers Buffers;
};
extern NavigationState gNavigation;

// The widgets' event callback.
UINTN EFIAPI OnNodeEvent(UINT64 CommandId, WIDGET_EVENT *Event, VOID *Parameter);
// TRUE when the control was an action and was handled.
BOOLEAN ActivateControl(CONTROL_INFO *Control, GuiItem *Item);
// Makes an Advanced Mode form the current page and shows it.
VOID GoToFormNode(GuiNode *FormNode, PAGE_INFO *Page);
// GoToFormNode for the first Advanced Mode form of the page.
VOID GoToFormByFormId(UINT32 PageIndex);
// The display state of an item from the engine's conditions; State when
// the item has none.
UINT8 GetNodeDisplayState(UINT8 State, GuiItem *Item);

VOID RefreshNodeTexts(GuiNode *Node);
VOID MarkOneOfNodesDirty(GuiNode *Node);
VOID MarkNumericNodesDirty(GuiNode *Node);
VOID RefreshMainPages(VOID);
GuiNode *FindFocusableNode(GuiNode *Node);
VOID RefreshQuestionNodes(GuiNode *Node, BOOLEAN WithLabels);
VOID RefreshFormNodes(GuiNode *Node);
VOID OnSetupDataChanged(VOID);
VOID StepControlValue(GuiNode *Node, BOOLEAN *Changed);
// A button of the firmware's pointer device is held (a drag): the periodic
// refreshes wait.
BOOLEAN PointerButtonHeld(VOID);

// A page the engine asks for while a driver's callback may run is shown at the
// main loop's next turn, when no widget is in the middle of an event.
VOID RequestPageChange(UINT32 PageIndex);
VOID ApplyDeferredPageChange(VOID);
// Boots a boot-list entry from a page, the screen saved around it.
VOID LaunchFromGui(UINT16 Entry);
// Back to the state of a new run; frees the pages' buffers.
VOID ResetNavigationState(VOID);
