// The popups' node trees built from layout rows.
#include "frontend/pages/PopupRows.h"

#include "engine//core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/WidgetFactory.h"

EFI_STATUS BuildPopupTree(const GuiLayoutRow *Rows, LAYOUT_SUB_KIND_FN SubKind, const StyleRow *Styles,
                          UINT32 EditFormat, GuiNode **Root) {
  if (Root == NULL) return EFI_INVALID_PARAMETER;
  *Root = NULL;
  GuiNode *Built = NULL;
  EFI_STATUS Status = BuildLayoutTree(Rows, SubKind, NULL, &Built);
  if (EFI_ERROR(Status)) return Status;
  // Each row's plain item data becomes a popup record with the handler in
  // the slot that the node events call for a click.
  UINTN Count = 0;
  while (Rows[Count].LayoutId != 0) Count++;
  for (UINTN I = 0; I < Count; I++) {
    GuiNode *Node = FindNodeByLayoutId(Built, Rows[I].LayoutId);
    GuiItem *Item = ItemOf(Node);
    if (Item == NULL) continue;
    PopupItemData *Data = (PopupItemData *)AllocateZeroPool(sizeof(PopupItemData));
    if (Data == NULL) {
      DestroyNodeTree(Built);
      return EFI_OUT_OF_RESOURCES;
    }
    Data->StringId = Rows[I].StringId;
    Data->Handler = (GUI_ITEM_HANDLER)Rows[I].Handler;
    if (Item->OwnsData) FreePool(Item->Data);
    Item->Data = Data;
    Item->OwnsData = TRUE;
    Node->EditFormat = EditFormat;
    Node->DirtyLevel = DIRTY_UPDATE;
  }
  if (Styles != NULL) ApplyStyleTable(Built, Styles);
  *Root = Built;
  return EFI_SUCCESS;
}

GuiNode *FindNodeByLayoutId(GuiNode *Root, UINT32 LayoutId) {
  if (Root == NULL) return NULL;
  if (Root->LayoutId == LayoutId) return Root;
  for (GuiNode *Child = Root->FirstChild; Child != NULL; Child = Child->NextSibling) {
    GuiNode *Found = FindNodeByLayoutId(Child, LayoutId);
    if (Found != NULL) return Found;
  }
  return NULL;
}

PopupItemData *PopupData(GuiNode *Node) {
  GuiItem *Item = ItemOf(Node);
  return Item != NULL && Item->Kind == GUI_ITEM_GUI ? (PopupItemData *)Item->Data : NULL;
}

VOID DestroyPopup(GuiNode **Root) {
  if (Root == NULL || *Root == NULL) return;
  ReleaseNodeWidgets(*Root);
  DestroyNodeTree(*Root);
  *Root = NULL;
}

