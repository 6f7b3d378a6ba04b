// The GUI node tree's operations: linking and unlinking children, searches by
// node id and by item, freeing subtrees, attribute records, building a tree
// from a static layout table, and compacting a layout table.
#pragma once
#include "frontend/GuiNode.h"

// Appends Child as Parent's last child and sets its parent.
VOID AppendChildNode(GuiNode *Parent, GuiNode *Child);
// Unlinks Child from Parent's children; Child's own links are left as they
// were. Nothing when Child is not a child of Parent.
VOID RemoveChildNode(GuiNode *Parent, GuiNode *Child);
// The first descendant of Node (Node itself excluded), depth first in
// pre-order, whose node id is Id; NULL when none.
GuiNode *FindNodeById(GuiNode *Node, INT32 Id);
// Node or its first descendant whose item is Item; NULL when none.
GuiNode *FindNodeByItem(GuiItem *Item, GuiNode *Node);
// Moves the run of Parent's children from First to the last one so that it
// follows After (to the front when After is NULL).
VOID MoveRunAfter(GuiNode *Parent, GuiNode *First, GuiNode *After);
// Frees a subtree: the children first, then the node's item when it has
// sub-kind SUB_FORM, its attribute list and the node. Widgets are not touched.
VOID FreeNodeTree(GuiNode *Node);
// Frees a subtree with every item, the items' data they own, texts and option
// lists. Widgets are not touched. Node is first unlinked from its parent.
VOID DestroyNodeTree(GuiNode *Node);
// Frees an item with what it owns.
VOID FreeGuiItem(GuiItem *Item);
// Frees an option list and its options.
VOID FreeOptionList(OptionList *List);

// Appends an attribute record of Length bytes copied from Data to the list at
// *Head. EFI_OUT_OF_RESOURCES when the record cannot be made.
EFI_STATUS AppendValueRecord(AttributeNode **Head, UINT32 Id, UINT16 Length, const VOID *Data);

// Removes from a table of Count rows keyed by layout id every row whose layout
// id is one of Ids; Count becomes the rows before the first layout id 0, plus
// one. EFI_UNSUPPORTED for no rows or a count of 0.
EFI_STATUS CompactItemTable(GuiLayoutRow *Rows, UINT32 *Count, const UINT32 *Ids, UINT32 IdCount);

// A new zeroed node of the given class and node id at dirty level 4, with no
// item; NULL when the pool is exhausted.
GuiNode *NewGuiNode(UINT32 WidgetClass, INT32 NodeId);
// A new item; NULL when the pool is exhausted.
GuiItem *NewGuiItem(UINT32 Kind, UINT32 SubKind, VOID *Data, BOOLEAN OwnsData);

// Chooses the sub-kind of the GUI item of a row of a page's table.
typedef UINT32 (*LAYOUT_SUB_KIND_FN)(const GuiLayoutRow *Row);

// Builds a tree from a layout table (rows up to layout id 0): one node and
// one GUI item with a GuiItemData per row, linked under their parents by
// parent layout id in table order, then styled. The root (the row whose
// parent layout id is 0) in *Root; EFI_OUT_OF_RESOURCES with nothing built
// when the pool runs out, EFI_NOT_FOUND when the table has no root.
EFI_STATUS BuildLayoutTree(const GuiLayoutRow *Rows, LAYOUT_SUB_KIND_FN SubKind, const StyleRow *Styles,
                           GuiNode **Root);
