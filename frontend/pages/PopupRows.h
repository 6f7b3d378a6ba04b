// The popups' node trees: every popup of the graphical setup is built from a
// static table of layout rows into nodes whose GUI items carry a
// PopupItemData (the row's string id, the action code of a confirmation
// button, and the row's handler in the slot the node events call).
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"
#include "frontend/NodeTree.h"
#include "toolkit/StyleAttributes.h"

// The data of a popup row's item. Its pointer-sized slots counted from 1: the
// string id's word (with the action code), two unused, then the handler.
struct PopupItemData {
  UINT16 StringId;  // 0xFFFF: none
  UINT16 Reserved;
  UINT32 ActionCode;  // the confirmation popup's buttons
  VOID *Slot2;
  VOID *Slot3;
  GUI_ITEM_HANDLER Handler;
};

// Builds a popup tree from Rows: one node per row with a GUI item holding a
// PopupItemData, sub-kinds from SubKind, every node at EditFormat and dirty
// level 4, rows with a handler interactive, then the style table applied.
// EFI_OUT_OF_RESOURCES with nothing built; EFI_NOT_FOUND without a root.
EFI_STATUS BuildPopupTree(const GuiLayoutRow *Rows, LAYOUT_SUB_KIND_FN SubKind, const StyleRow *Styles,
                          UINT32 EditFormat, GuiNode **Root);
// The node of a layout id under Root (Root included); NULL when none.
GuiNode *FindNodeByLayoutId(GuiNode *Root, UINT32 LayoutId);
// The data of a popup node's item; NULL when it has none.
PopupItemData *PopupData(GuiNode *Node);
// Releases a popup's widgets and frees its tree; *Root becomes NULL.
VOID DestroyPopup(GuiNode **Root);
