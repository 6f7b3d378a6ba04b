// The GUI node tree: links, searches, freeing and building from layout tables.
#include "frontend/NodeTree.h"

#include "engine/core/DriverLib.h"
#include "toolkit/ToolkitRuntime.h"

VOID AppendChildNode(GuiNode *Parent, GuiNode *Child) {
  if (Parent == NULL || Child == NULL) return;
  Child->NextSibling = NULL;
  Child->Parent = Parent;
  if (Parent->FirstChild == NULL) {
    Child->PrevSibling = NULL;
    Parent->FirstChild = Child;
    return;
  }
  GuiNode *Last = Parent->FirstChild;
  while (Last->NextSibling != NULL) Last = Last->NextSibling;
  Last->NextSibling = Child;
  Child->PrevSibling = Last;
}

VOID RemoveChildNode(GuiNode *Parent, GuiNode *Child) {
  if (Parent == NULL || Child == NULL || Parent->FirstChild == NULL) return;
  // The first-child pointer may have been moved off the head; walk back to it.
  GuiNode *Head = Parent->FirstChild;
  while (Head->PrevSibling != NULL) Head = Head->PrevSibling;
  GuiNode *N = Head;
  while (N != NULL && N != Child) N = N->NextSibling;
  if (N == NULL) return;
  if (Child->PrevSibling != NULL) Child->PrevSibling->NextSibling = Child->NextSibling;
  if (Child->NextSibling != NULL) Child->NextSibling->PrevSibling = Child->PrevSibling;
  if (Parent->FirstChild == Child)
    Parent->FirstChild = Child->PrevSibling != NULL ? Child->PrevSibling : Child->NextSibling;
}

VOID MoveRunAfter(GuiNode *Parent, GuiNode *First, GuiNode *After) {
  if (Parent == NULL || First == NULL || First->Parent != Parent || First == After) return;
  GuiNode *Last = First;
  while (Last->NextSibling != NULL) Last = Last->NextSibling;
  // Cut the run out.
  if (First->PrevSibling != NULL) First->PrevSibling->NextSibling = NULL;
  if (Parent->FirstChild == First) Parent->FirstChild = NULL;
  First->PrevSibling = NULL;
  // Put it back after After, or at the front.
  GuiNode *Follow = After != NULL ? After->NextSibling : Parent->FirstChild;
  if (After != NULL) After->NextSibling = First;
  else Parent->FirstChild = First;
  First->PrevSibling = After;
  Last->NextSibling = Follow;
  if (Follow != NULL) Follow->PrevSibling = Last;
}

GuiNode *FindNodeById(GuiNode *Node, INT32 Id) {
  if (Node == NULL) return NULL;
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) {
    if (C->NodeId == Id) return C;
    GuiNode *Found = FindNodeById(C, Id);
    if (Found != NULL) return Found;
  }
  return NULL;
}

GuiNode *FindNodeByItem(GuiItem *Item, GuiNode *Node) {
  if (Node == NULL) return NULL;
  if (Node->Item == Item) return Node;
  for (GuiNode *C = Node->FirstChild; C != NULL; C = C->NextSibling) {
    GuiNode *Found = FindNodeByItem(Item, C);
    if (Found != NULL) return Found;
  }
  return NULL;
}

VOID FreeOptionList(OptionList *List) {
  if (List == NULL) return;
  FreePool(List->Options);
  FreePool(List);
}

VOID FreeGuiItem(GuiItem *Item) {
  if (Item == NULL || Item == GUI_NO_ITEM) return;
  FreeOptionList(Item->Options);
  FreePool(Item->Text);
  if (Item->OwnsData) FreePool(Item->Data);
  FreePool(Item);
}

VOID FreeNodeTree(GuiNode *Node) {
  if (Node == NULL) return;
  for (GuiNode *C = Node->FirstChild; C != NULL;) {
    GuiNode *Next = C->NextSibling;
    FreeNodeTree(C);
    C = Next;
  }
  if (HasItem(Node) && Node->Item->SubKind == SUB_FORM) FreeGuiItem(Node->Item);
  FreeAttributeList(Node->Attributes);
  FreePool(Node);
}

namespace {
VOID DestroySubtree(GuiNode *Node) {
  for (GuiNode *C = Node->FirstChild; C != NULL;) {
    GuiNode *Next = C->NextSibling;
    DestroySubtree(C);
    C = Next;
  }
  FreeGuiItem(ItemOf(Node));
  FreeAttributeList(Node->Attributes);
  FreePool(Node);
}
}  // namespace

VOID DestroyNodeTree(GuiNode *Node) {
  if (Node == NULL) return;
  if (Node->Parent != NULL) RemoveChildNode(Node->Parent, Node);
  DestroySubtree(Node);
}

EFI_STATUS AppendValueRecord(AttributeNode **Head, UINT32 Id, UINT16 Length, const VOID *Data) {
  if (Head == NULL) return EFI_INVALID_PARAMETER;
  AttributeNode *Record = (AttributeNode *)ToolkitAllocateZero(sizeof(AttributeNode) + Length);
  if (Record == NULL) return EFI_OUT_OF_RESOURCES;
  Record->AttributeId = Id;
  Record->Size = Length;
  if (Data != NULL && Length > 0) CopyMem(Record->Value(), Data, Length);
  AttributeNode **Tail = Head;
  while (*Tail != NULL) Tail = &(*Tail)->Next;
  *Tail = Record;
  return EFI_SUCCESS;
}

EFI_STATUS CompactItemTable(GuiLayoutRow *Rows, UINT32 *Count, const UINT32 *Ids, UINT32 IdCount) {
  if (Rows == NULL || Count == NULL || *Count == 0) return EFI_UNSUPPORTED;
  UINT32 N = *Count;
  for (UINT32 K = 0; Ids != NULL && K < IdCount; K++) {
    for (UINT32 I = 0; I + 1 < N && Rows[I].LayoutId != 0;) {
      if (Rows[I].LayoutId != Ids[K]) {
        I++;
        continue;
      }
      // Move the following rows down over it, up to the terminator.
      UINT32 J = I;
      while (J + 1 < N && Rows[J + 1].LayoutId != 0) {
        Rows[J] = Rows[J + 1];
        J++;
      }
      // Clear what is left behind the moved block, up to the terminator.
      for (; J < N && Rows[J].LayoutId != 0; J++) Rows[J] = GuiLayoutRow{};
    }
  }
  UINT32 Used = 0;
  while (Used < N && Rows[Used].LayoutId != 0) Used++;
  *Count = Used < N ? Used + 1 : N;
  return EFI_SUCCESS;
}

GuiNode *NewGuiNode(UINT32 WidgetClass, INT32 NodeId) {
  GuiNode *Node = (GuiNode *)AllocateZeroPool(sizeof(GuiNode));
  if (Node == NULL) return NULL;
  Node->WidgetClass = WidgetClass;
  Node->NodeId = NodeId;
  Node->DirtyLevel = DIRTY_UPDATE;
  Node->Item = GUI_NO_ITEM;
  return Node;
}

GuiItem *NewGuiItem(UINT32 Kind, UINT32 SubKind, VOID *Data, BOOLEAN OwnsData) {
  GuiItem *Item = (GuiItem *)AllocateZeroPool(sizeof(GuiItem));
  if (Item == NULL) return NULL;
  Item->Kind = Kind;
  Item->SubKind = SubKind;
  Item->Data = Data;
  Item->OwnsData = OwnsData;
  return Item;
}

namespace {
// Rows of a table before its terminator; tables are counted in 16 bits.
UINT32 CountRows(const GuiLayoutRow *Rows) {
  UINT32 N = 0;
  while (N < 0xFFFF && Rows[N].LayoutId != 0) N++;
  return N;
}

GuiNode *NodeOfRow(const GuiLayoutRow *Row) {
  GuiItemData *Data = (GuiItemData *)AllocateZeroPool(sizeof(GuiItemData));
  GuiItem *Item = Data != NULL ? NewGuiItem(GUI_ITEM_GUI, 0, Data, TRUE) : NULL;
  GuiNode *Node = Item != NULL ? NewGuiNode(Row->WidgetClass, (INT32)Row->NodeId) : NULL;
  if (Node == NULL) {
    if (Item != NULL) FreeGuiItem(Item);
    else FreePool(Data);
    return NULL;
  }
  Data->StringId = Row->StringId;
  Data->Handler = Row->Handler;
  Node->Item = Item;
  Node->TextFormat = Row->TextFormat;
  Node->LayoutId = Row->LayoutId;
  Node->Interactive = Row->Handler != NULL ? 1 : 0;
  return Node;
}
}  // namespace

EFI_STATUS BuildLayoutTree(const GuiLayoutRow *Rows, LAYOUT_SUB_KIND_FN SubKind, const StyleRow *Styles,
                           GuiNode **Root) {
  if (Rows == NULL || Root == NULL) return EFI_INVALID_PARAMETER;
  UINT32 N = CountRows(Rows);
  // 1. The nodes, each with its item.
  PoolPtr<GuiNode *> Map((GuiNode **)AllocateZeroPool((N + 1) * sizeof(GuiNode *)));
  if (!Map) return EFI_OUT_OF_RESOURCES;
  GuiNode **Nodes = Map.Get();
  BOOLEAN Failed = FALSE;
  for (UINT32 I = 0; I < N && !Failed; I++) {
    // 2.
    Nodes[I] = NodeOfRow(&Rows[I]);
    if (Nodes[I] == NULL) Failed = TRUE;
    else if (SubKind != NULL) Nodes[I]->Item->SubKind = SubKind(&Rows[I]);
  }
  if (Failed) {
    for (UINT32 I = 0; I < N; I++)
      if (Nodes[I] != NULL) DestroyNodeTree(Nodes[I]);
    return EFI_OUT_OF_RESOURCES;
  }
  // 3. Children under the first node of their parent's layout id, in table order.
  GuiNode *First = NULL;
  for (UINT32 I = 0; I < N; I++) {
    if (Rows[I].ParentLayoutId == 0) {
      if (First == NULL) First = Nodes[I];
      continue;
    }
    for (UINT32 P = 0; P < N; P++)
      if (Nodes[P]->LayoutId == Rows[I].ParentLayoutId && P != I) {
        AppendChildNode(Nodes[P], Nodes[I]);
        break;
      }
  }
  // Rows that found no parent, and roots after the first, would be lost.
  for (UINT32 I = 0; I < N; I++)
    if (Nodes[I]->Parent == NULL && Nodes[I] != First) DestroyNodeTree(Nodes[I]);
  if (First == NULL) return EFI_NOT_FOUND;
  // 4.
  ApplyStyleTable(First, Styles);
  *Root = First;
  return EFI_SUCCESS;
}
