// The widgets of the node trees: the one factory of every widget and
// container class by type code, the creation of a tree's missing widgets
// under the right parent, their binding to their nodes (command id,
// attributes, event callback), the push of a node's value, text, focusability
// and display state into its widget, the dirty levels applied, and the page
// shown. Everything that changes on the screen because the setup data changed
// goes through dirty levels, so that only what changed is redrawn.
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"

class CElement;

// Modes of ApplyNodeTree.
#define APPLY_BIND 1
#define APPLY_UPDATE 2

// The timer-service entry that drives page animations and refreshes.
#define PAGE_TIMER_PERIOD 10

struct NodeWidgetsState {
  GuiNode *ShownPage;
  GuiItem *ShownItem;
  BOOLEAN Rebuild;  // set while ShowPage rebuilds the focus chains
  INT32 PageTimerIndex = -1;
  BOOLEAN PageTimerTaken;
  // The software cursor was toggled for a popup, and by whom.
  BOOLEAN CursorToggled;
};
extern NodeWidgetsState gNodeWidgets;

// The widget of a node's class under Parent (the element itself for a bare
// element); NULL for class 1014 and for codes without a class.
CWidget *CreateWidget(GuiNode *Node, CElement *Parent);
// Creates the missing widgets of a subtree.
VOID CreateNodeWidgets(GuiNode *Node);
// Binds (APPLY_BIND) or updates (APPLY_UPDATE) every node of the subtree
// except bare elements, whose children are still visited.
VOID ApplyNodeTree(GuiNode *Node, UINT32 Mode);
VOID AttachNodeWidget(GuiNode *Node);
VOID UpdateNodeWidget(GuiNode *Node);
VOID UpdateNodeText(GuiNode *Node);
VOID UpdateNodeFocusable(GuiNode *Node);
VOID UpdateNodeEnableState(GuiNode *Node);
// Applies and clears the dirty levels of a subtree.
VOID ProcessDirtyNodes(GuiNode *Node);
// Drops a node's widget from the element tree; the node and its descendants
// forget their widgets.
VOID ReleaseNodeWidgets(GuiNode *Node);
VOID ClearNodeWidgets(GuiNode *Node);
// Shows a page tree over the current page and focuses the node of Item
// (optional). Nothing for a NULL node.
VOID ShowPage(GuiNode *Node, GuiItem *Item);
// The widgets' link: the page shown again with the focus on the item that
// a command id names.
VOID EFIAPI ShowItemPage(UINT64 CommandId);
// TRUE for the item of an engine question (a setup page's row).
BOOLEAN EFIAPI IsPageQuestionItem(UINT64 CommandId);
// The element of a node's widget, or NULL.
CElement *NodeElement(const GuiNode *Node);

// Forgets the shown page and the page timer (a new run).
VOID ResetNodeWidgetsState(VOID);
