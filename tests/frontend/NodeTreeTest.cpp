// The GUI node tree: links, searches, layout tables and their compaction,
// attribute records and freeing.
#include <gtest/gtest.h>

#include <vector>

#include "../engine/EngineFixture.h"
#include "frontend/NodeTree.h"
#include "toolkit/ToolkitRuntime.h"

namespace {

class NodeTreeTest : public EngineTest {
 protected:
  NodeTreeTest() { ToolkitInitialize(host::FirmwareImageHandle(), M.SystemTable()); }
  ~NodeTreeTest() override {
    for (GuiNode *N : Loose) FreePool(N);
    ToolkitShutdown();
  }
  GuiNode *Node(INT32 Id) {
    GuiNode *N = NewGuiNode(WIDGET_TEXT, Id);
    Loose.push_back(N);
    return N;
  }
  static std::vector<INT32> Children(const GuiNode *P) {
    std::vector<INT32> Ids;
    for (GuiNode *C = P->FirstChild; C != nullptr; C = C->NextSibling) Ids.push_back(C->NodeId);
    return Ids;
  }
  std::vector<GuiNode *> Loose;
};

TEST_F(NodeTreeTest, ChildrenKeepTheirOrderAndRemovalMovesTheHead) {
  GuiNode *P = Node(1), *A = Node(2), *B = Node(3), *C = Node(4), *Stranger = Node(5);
  AppendChildNode(P, A);
  EXPECT_EQ(P->FirstChild, A);
  EXPECT_EQ(A->Parent, P);
  AppendChildNode(P, B);
  AppendChildNode(P, C);
  EXPECT_EQ(Children(P), (std::vector<INT32>{2, 3, 4}));
  EXPECT_EQ(C->PrevSibling, B);
  // A node that is not a child leaves the list as it was.
  RemoveChildNode(P, Stranger);
  EXPECT_EQ(Children(P), (std::vector<INT32>{2, 3, 4}));
  RemoveChildNode(P, A);
  EXPECT_EQ(P->FirstChild, B);
  EXPECT_EQ(B->PrevSibling, nullptr);
  EXPECT_EQ(Children(P), (std::vector<INT32>{3, 4}));
  RemoveChildNode(P, C);
  EXPECT_EQ(Children(P), (std::vector<INT32>{3}));
}

TEST_F(NodeTreeTest, SearchesGoDepthFirstBelowTheNode) {
  GuiNode *Root = Node(7), *A = Node(1), *A1 = Node(9), *B = Node(9);
  AppendChildNode(Root, A);
  AppendChildNode(A, A1);
  AppendChildNode(Root, B);
  // The first in pre-order wins, and the node itself is never found.
  EXPECT_EQ(FindNodeById(Root, 9), A1);
  EXPECT_EQ(FindNodeById(Root, 7), nullptr);
  EXPECT_EQ(FindNodeById(A1, 9), nullptr);
  GuiItem Item{};
  B->Item = &Item;
  EXPECT_EQ(FindNodeByItem(&Item, Root), B);
  EXPECT_EQ(FindNodeByItem(&Item, A), nullptr);
  B->Item = GUI_NO_ITEM;
}

TEST_F(NodeTreeTest, RunsMoveAfterTheirAnchor) {
  GuiNode *P = Node(1);
  GuiNode *N[5];
  for (int I = 0; I < 5; I++) AppendChildNode(P, N[I] = Node(10 + I));
  MoveRunAfter(P, N[3], N[0]);  // 13 and 14 after 10
  EXPECT_EQ(Children(P), (std::vector<INT32>{10, 13, 14, 11, 12}));
  MoveRunAfter(P, N[1], nullptr);  // 11 and 12 to the front
  EXPECT_EQ(Children(P), (std::vector<INT32>{11, 12, 10, 13, 14}));
  // Backwards links agree with the forward ones.
  std::vector<INT32> Back;
  for (GuiNode *C = N[4]; C != nullptr; C = C->PrevSibling) Back.push_back(C->NodeId);
  EXPECT_EQ(Back, (std::vector<INT32>{14, 13, 10, 12, 11}));
}

GuiLayoutRow Row(UINT32 Layout) { return {nullptr, 0, 0, WIDGET_TEXT, 0, Layout, Layout}; }

TEST_F(NodeTreeTest, CompactingRemovesTheListedRowsAndCountsTheTerminator) {
  struct Case {
    std::vector<UINT32> Layouts, Remove, Expected;
    UINT32 Count;
  } Cases[] = {
      {{3, 5, 7, 0}, {5}, {3, 7, 0, 0}, 3},
      {{3, 5, 7, 0}, {3, 7}, {5, 0, 0, 0}, 2},
      {{3, 5, 0}, {5}, {3, 0, 0}, 2},
      {{3, 5, 7, 0}, {9}, {3, 5, 7, 0}, 4},
      {{5, 5, 7, 0}, {5}, {7, 0, 0, 0}, 2},
  };
  for (const Case &C : Cases) {
    std::vector<GuiLayoutRow> Rows;
    for (UINT32 L : C.Layouts) Rows.push_back(Row(L));
    UINT32 Count = (UINT32)Rows.size();
    ASSERT_EQ(CompactItemTable(Rows.data(), &Count, C.Remove.data(), (UINT32)C.Remove.size()), EFI_SUCCESS);
    std::vector<UINT32> Left;
    for (const GuiLayoutRow &R : Rows) Left.push_back(R.LayoutId);
    EXPECT_EQ(Left, C.Expected);
    EXPECT_EQ(Count, C.Count);
  }
  UINT32 Zero = 0;
  GuiLayoutRow One = Row(1);
  EXPECT_EQ(CompactItemTable(nullptr, &Zero, nullptr, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(CompactItemTable(&One, &Zero, nullptr, 0), EFI_UNSUPPORTED);
}

UINTN EFIAPI Handler(GuiItem *, VOID *) { return 0; }

constexpr StyleRow Style(UINT32 Node, UINT32 Id, UINT32 V) {
  return {Node, Id, {(UINT8)V, (UINT8)(V >> 8), (UINT8)(V >> 16), (UINT8)(V >> 24)}};
}

TEST_F(NodeTreeTest, ALayoutTableBuildsItsTreeInTableOrder) {
  const GuiLayoutRow Rows[] = {
      {nullptr, 0xFFFF, 0, WIDGET_PAGE, 0, 100, 1000},
      {(VOID *)Handler, 56, 105, WIDGET_TEXT_IMAGE, 100, 101, 1001},
      {nullptr, 57, 105, WIDGET_TEXT, 100, 102, 1002},
      {nullptr, 58, 105, WIDGET_TEXT, 101, 103, 1003},
      {nullptr, 0, 0, WIDGET_TEXT, 999, 104, 1004},  // its parent is missing
      {nullptr, 0, 0, 0, 0, 0, 0},
  };
  const StyleRow Styles[] = {Style(1002, 301, 10), Style(1002, 303, 200), Style(1002, 0, 0), Style(0, 0, 0)};
  GuiNode *Root = nullptr;
  ASSERT_EQ(BuildLayoutTree(Rows, [](const GuiLayoutRow *R) -> UINT32 { return R->LayoutId == 100 ? 0x10100 : 0x10030; },
                            Styles, &Root),
            EFI_SUCCESS);
  EXPECT_EQ(Root->NodeId, 1000);
  EXPECT_EQ(ItemOf(Root)->SubKind, 0x10100u);
  EXPECT_EQ(Children(Root), (std::vector<INT32>{1001, 1002}));
  GuiNode *Button = Root->FirstChild;
  EXPECT_EQ(Button->Interactive, 1);
  EXPECT_EQ(((GuiItemData *)ItemOf(Button)->Data)->StringId, 56);
  EXPECT_EQ(((GuiItemData *)ItemOf(Button)->Data)->Handler, (VOID *)Handler);
  EXPECT_EQ(ItemDataSlot(ItemOf(Button), 2), (VOID *)Handler);
  EXPECT_EQ(Children(Button), (std::vector<INT32>{1003}));
  // Every node is styled and marked for a full update.
  GuiNode *Label = Button->NextSibling;
  EXPECT_EQ(Label->Interactive, 0);
  EXPECT_EQ(Label->DirtyLevel, DIRTY_UPDATE);
  ASSERT_NE(Label->Attributes, nullptr);
  EXPECT_EQ(Label->Attributes->AttributeId, 301u);
  EXPECT_EQ(Label->Attributes->Next->AttributeId, 303u);
  EXPECT_EQ(Root->Attributes, nullptr);
  EXPECT_EQ(FindNodeById(Root, 1004), nullptr);
  DestroyNodeTree(Root);
}

TEST_F(NodeTreeTest, FreeingLeavesNoPoolBehind) {
  host::PoolStats Before = host::GetPoolStats();
  GuiNode *Root = NewGuiNode(WIDGET_PAGE, 1);
  Root->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_FORM, nullptr, FALSE);
  GuiNode *Child = NewGuiNode(WIDGET_TEXT, 2);
  Child->Item = NewGuiItem(GUI_ITEM_GUI, 0x10030, AllocateZeroPool(16), TRUE);
  Child->Item->Text = (CHAR16 *)AllocateZeroPool(8);
  UINT32 V = 7;
  ASSERT_EQ(AppendValueRecord(&Child->Attributes, 301, 4, &V), EFI_SUCCESS);
  ASSERT_EQ(AppendValueRecord(&Child->Attributes, 303, 4, &V), EFI_SUCCESS);
  EXPECT_EQ(Child->Attributes->Next->AttributeId, 303u);
  AppendChildNode(Root, Child);
  DestroyNodeTree(Root);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before.LiveBlocks) << host::PoolLeakReport();
}

TEST_F(NodeTreeTest, FreeNodeTreeFreesFormItemsOnly) {
  host::PoolStats Before = host::GetPoolStats();
  GuiItem *Kept = NewGuiItem(GUI_ITEM_ENGINE, SUB_LABEL, nullptr, FALSE);
  GuiNode *Form = NewGuiNode(WIDGET_PAGE, 1);
  Form->Item = NewGuiItem(GUI_ITEM_ENGINE, SUB_FORM, nullptr, FALSE);
  GuiNode *Label = NewGuiNode(WIDGET_TEXT, 2);
  Label->Item = Kept;
  AppendChildNode(Form, Label);
  FreeNodeTree(Form);
  // The label's item is the caller's.
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before.LiveBlocks + 1);
  FreeGuiItem(Kept);
  EXPECT_EQ(host::GetPoolStats().LiveBlocks, Before.LiveBlocks);
}

}  // namespace
