// The tree node: its layout, expanding and collapsing with its images, the
// focus walk through the nodes shown, clicks on its header, keeping the
// focused node in its list's view, and what it makes of its data and events.
#include "WidgetFixture.h"
#include "toolkit/widgets/TreeNodeContainer.h"
#include "toolkit/widgets/VerticalListContainer.h"
#include "toolkit/widgets/WidgetValues.h"

namespace {

constexpr uint32_t kExpandedColour = 0xFF20C040, kCollapsedColour = 0xFFC02040;

class TreeNodeTest : public ScreenWidgetFixture {
 protected:
  void SetUp() override {
    ScreenWidgetFixture::SetUp();
    AddImages({{599, kExpandedColour}, {600, kCollapsedColour}});
    List = CVerticalListContainer::Create(App->GetElement());
    // The list starts at y = 100 and shows 200 pixels, so the absolute positions in these tests
    // are 100 plus a node's place in the scrolled content.
    Place(List->GetElement(), 0, 100, 320, 200);
  }
  // A node under Parent (a node, or the list when null), in the focus chain.
  CTreeNodeContainer *Node(CTreeNodeContainer *Parent, bool Expandable = true) {
    CTreeNodeContainer *N =
        CTreeNodeContainer::Create(Parent != nullptr ? Parent->GetChildHost() : List->GetChildHost());
    // Each list is held through a pointer, so it stays alive and at one address for the whole test
    // while the vector grows.
    Lists.push_back(std::make_unique<AttributeList>());
    // The numbers 599 and 600 serve both as attributes and as image ids: 599 is the expanded image
    // and 600 the collapsed one.
    Lists.back()->U32(303, 320).Byte(330, 1).U32(310, 18).Byte(348, Expandable ? 1 : 0).U16(599, 599).U16(600, 600);
    N->ApplyAttributes(Lists.back()->Head());
    Chain(N);
    Updates();
    return N;
  }
  // The kind is checked before the cast. Null stands for no focus as well as for focus on
  // something other than a tree node.
  CTreeNodeContainer *FocusedNode() const {
    CElement *F = Focused();
    return F != nullptr && F->GetOwner()->IsKindOf(&CTreeNodeContainerClass) ? (CTreeNodeContainer *)F->GetOwner()
                                                                               : nullptr;
  }
  CVerticalListContainer *List = nullptr;
  std::vector<std::unique_ptr<AttributeList>> Lists;
};

// A plain child of a tree layout's element.
CView *Child(CElement *Parent, INT32 Height) {
  CView *V = CView::Create(Parent);
  V->GetElement()->SetHeight(Height);
  return V;
}

TEST_F(TreeNodeTest, TheLayoutIndentsStacksAndMeasuresTheShownChildren) {
  for (INT32 Top : {0, 5}) {
    CElement *Area = CElement::Create(App->GetElement());
    CTreeLayout *Layout = CTreeLayout::Create();
    Layout->SetTopMargin(Top);
    Area->SetLayout(Layout);
    // This drops the test's own reference. The layout lives on through Area, so the raw pointer
    // may be used until Area is removed at the end of the loop.
    Layout->Release();
    std::vector<CView *> Children;
    for (int I = 0; I < 10; I++) Children.push_back(Child(Area, 23));
    EXPECT_EQ(Layout->ChildCount, 10);
    for (int I = 0; I < 10; I++) {
      EXPECT_EQ(Children[I]->GetElement()->GetX(), 20);
      EXPECT_EQ(Children[I]->GetElement()->GetY(), Top + 23 * I);
    }
    // The top margin counts at both ends: with 5 the ten children of 23 make 240.
    EXPECT_EQ(Layout->ContentHeight, 230 + 2 * Top);
    Layout->SetIndent(7);
    Layout->SetSpacing(2);
    Children[3]->GetElement()->SetVisible(FALSE);
    // The hidden child gives up its room and its gap, so child 4 moves into the fourth slot, three
    // steps of 23 + 2 down. Its x of 27 shows that the indent is added to the 20 seen before.
    EXPECT_EQ(Children[4]->GetElement()->GetY(), Top + 25 * 3);
    EXPECT_EQ(Children[4]->GetElement()->GetX(), 27);
    // Nine children are shown with eight gaps between them: the last child has no spacing after
    // it, hence the 2 taken off.
    EXPECT_EQ(Layout->ContentHeight, 9 * 25 - 2 + 2 * Top);
    App->GetElement()->RemoveChild(Area);
  }
}

TEST_F(TreeNodeTest, RightAndLeftExpandAndCollapseWithTheirImages) {
  CTreeNodeContainer *Parent = Node(nullptr);
  CTreeNodeContainer *Kids[3] = {Node(Parent), Node(Parent), Node(Parent)};
  RenderAndCompose();
  const INT32 Y = 100 + 11;  // the image's middle row
  EXPECT_EQ(Screen(5, Y), kCollapsedColour & 0xFFFFFF);
  EXPECT_FALSE(Kids[0]->GetElement()->GetVisible());
  EXPECT_EQ(Parent->GetElement()->GetHeight(), 23);
  Focus(Parent);
  Key(ActionRight);
  Updates();
  RenderAndCompose();
  EXPECT_TRUE(Parent->Expanded);
  EXPECT_EQ(Screen(5, Y), kExpandedColour & 0xFFFFFF);
  for (CTreeNodeContainer *K : Kids) EXPECT_TRUE(K->GetElement()->GetVisible());
  EXPECT_EQ(Parent->GetElement()->GetHeight(), 4 * 23) << "the node grows by its children";
  // The header and two children lie above the third child, which puts it at 100 + 69 = 169.
  EXPECT_EQ(Kids[2]->GetElement()->GetAbsoluteY(), 100 + 3 * 23);
  Key(ActionLeft);
  Updates();
  RenderAndCompose();
  EXPECT_EQ(Screen(5, Y), kCollapsedColour & 0xFFFFFF);
  EXPECT_FALSE(Kids[1]->GetElement()->GetVisible());
  EXPECT_EQ(Parent->GetElement()->GetHeight(), 23);
}

TEST_F(TreeNodeTest, UpAndDownWalkTheShownNodesInTreeOrder) {
  CTreeNodeContainer *A = Node(nullptr);
  CTreeNodeContainer *Kids[3] = {Node(A), Node(A), Node(A)};
  CTreeNodeContainer *B = Node(nullptr);
  // Grand is made after B but is expected before it, so the walk has to follow the tree and not
  // the order of creation.
  CTreeNodeContainer *Grand = Node(Kids[2]);
  Focus(A);
  Key(ActionDown);
  EXPECT_EQ(FocusedNode(), B) << "a collapsed node's children are passed over";
  Key(ActionUp);
  EXPECT_EQ(FocusedNode(), A);
  Key(ActionRight);
  // With this node open too, the order shown is A, its three children, Grand and then B.
  Kids[2]->Expand();
  Key(ActionDown);
  EXPECT_EQ(FocusedNode(), Kids[0]);
  Key(ActionUp);
  EXPECT_EQ(FocusedNode(), A) << "Up from the first child lands on its parent";
  Focus(B);
  Key(ActionUp);
  EXPECT_EQ(FocusedNode(), Grand) << "the previous sibling's deepest last shown descendant";
  Key(ActionDown);
  EXPECT_EQ(FocusedNode(), B) << "past the end of a branch, on to the next node above it";
  Key(ActionDown);
  EXPECT_EQ(FocusedNode(), B) << "nothing after the last node";
}

TEST_F(TreeNodeTest, ADisabledChildStaysHiddenAndIsPassedOver) {
  CTreeNodeContainer *A = Node(nullptr);
  CTreeNodeContainer *Kids[3] = {Node(A), Node(A), Node(A)};
  // The child is disabled while its parent is still collapsed, so the expansion below has to
  // respect the exclusion and not simply show all children.
  Kids[1]->SetState(WidgetDisabled);
  EXPECT_TRUE(Kids[1]->Excluded);
  Focus(A);
  Key(ActionRight);
  EXPECT_FALSE(Kids[1]->GetElement()->GetVisible());
  Key(ActionDown);
  Key(ActionDown);
  EXPECT_EQ(FocusedNode(), Kids[2]);
  Key(ActionUp);
  EXPECT_EQ(FocusedNode(), Kids[0]);
}

TEST_F(TreeNodeTest, ClicksToggleAtTheLeftAndReportTheButtonAtTheRight) {
  CTreeNodeContainer *N = Node(nullptr);
  ASSERT_EQ(N->GetInner()->GetWidth(), 300);
  // The rows test both sides of each limit: X = 20 still toggles and 21 does not, 290 and 300 hit
  // the button and 277 misses it. Y = 0 lies above the button. A command of 0 or of all ones is
  // never reported.
  struct {
    INT32 X, Y;
    UINT64 Command;
    bool Toggles;
    size_t Reports;
  } Clicks[] = {
      {20, 10, 42, true, 0},   {21, 10, 42, false, 0},  {290, 10, 42, false, 1}, {300, 22, 42, false, 1},
      {277, 10, 42, false, 0}, {290, 0, 42, false, 0},  {290, 10, 0, false, 0},  {290, 10, ~0ULL, false, 0},
  };
  for (const auto &C : Clicks) {
    Reporting(N, C.Command);
    CallbackLog::Reports().clear();
    // Expanded carries over from row to row, so the check looks for a change and not for a fixed
    // value.
    BOOLEAN Before = N->Expanded;
    Press(C.X, 100 + C.Y);
    Release(C.X, 100 + C.Y);
    EXPECT_EQ(N->Expanded != Before, C.Toggles) << C.X << "," << C.Y;
    ASSERT_EQ(CallbackLog::Reports().size(), C.Reports) << C.X << "," << C.Y << " command " << C.Command;
    if (C.Reports != 0) {
      EXPECT_EQ(CallbackLog::Reports()[0].Kind, UINT32(WidgetEventActivate));
      EXPECT_EQ(CallbackLog::Reports()[0].Command, C.Command);
    }
  }
  // Enter reports too, but not from a node whose element cannot take the focus.
  Reporting(N);
  CallbackLog::Reports().clear();
  N->HandleAction(ActionEnter);
  N->GetElement()->SetFocusable(FALSE);
  N->HandleAction(ActionEnter);
  EXPECT_EQ(CallbackLog::Reports().size(), 1u);
}

TEST_F(TreeNodeTest, AFocusedNodeBelowTheViewIsScrolledUpToItsBottom) {
  std::vector<CTreeNodeContainer *> Nodes;
  for (int I = 0; I < 12; I++) Nodes.push_back(Node(nullptr));
  // Node 9 sits at 207-230, 7 pixels below the 200-pixel view.
  Focus(Nodes[9]);
  // The content moves up by 30, just enough to show the whole node.
  EXPECT_EQ(List->Content->GetY(), 200 - 230);
  EXPECT_EQ(Nodes[9]->GetElement()->GetAbsoluteY() + 23, 100 + 200);
  // The content stands at -30, so node 0 is partly above the view and has to be brought back down.
  Focus(Nodes[0]);
  EXPECT_EQ(Nodes[0]->GetElement()->GetAbsoluteY(), 100) << "a node above the view comes to its top";
  Focus(Nodes[3]);
  EXPECT_EQ(Nodes[0]->GetElement()->GetAbsoluteY(), 100) << "a node in view leaves the list alone";
}

TEST_F(TreeNodeTest, PageDownAndUpFocusNodeByNodeUntilTheListMovedAPage) {
  std::vector<CTreeNodeContainer *> Nodes;
  for (int I = 0; I < 30; I++) Nodes.push_back(Node(nullptr));
  Focus(Nodes[0]);
  Key(ActionPageDown);
  // One view of 200 later: the focused node's bottom meets the view's bottom.
  EXPECT_LE(List->Content->GetY(), -200);
  // Node 16 ends at 391 and moves the list only to -191, short of a page. Node 17 ends at 414 and
  // moves it to -214, where the walk stops.
  EXPECT_EQ(FocusedNode(), Nodes[17]);
  Key(ActionPageUp);
  // The limit works out to -23: coming back from -214, the list has to end no more than one node
  // from its top.
  EXPECT_GE(List->Content->GetY(), 0 - 200 + 200 - 23);
  EXPECT_EQ(FocusedNode()->GetElement()->GetAbsoluteY(), 100);
}

TEST_F(TreeNodeTest, TitleComesFromTheDataAndAFailedTextKeepsTheOldOne) {
  CTreeNodeContainer *N = Node(nullptr);
  N->SetValueType(ValueString);
  CHAR16 *Text = (CHAR16 *)ToolkitAllocateZero(16);
  // Ten bytes are the four characters and their terminator.
  memcpy(Text, u"Boot", 10);
  N->SetData(Text);
  ASSERT_NE(N->Title->Text, nullptr);
  EXPECT_EQ(std::u16string(N->Title->Text), u"Boot");
  // No text can be made from this value type, so the new data must leave the title as it was.
  N->SetValueType(9999);
  N->SetData(ToolkitAllocateZero(4));
  EXPECT_EQ(std::u16string(N->Title->Text), u"Boot");
}

TEST_F(TreeNodeTest, ASizeChangeReordersTheParentKeepingItsTitle) {
  CTreeNodeContainer *A = Node(nullptr);
  CTreeNodeContainer *Kids[2] = {Node(A), Node(A)};
  CElement *Area = A->ChildrenArea;
  // A reorder may only relink the elements, so the number of live ones has to be the same
  // afterwards.
  UINT64 Live = gElements.Live;
  Kids[1]->OnEvent(EventChildSizeChanged);
  EXPECT_EQ(Area->GetFirstChild(), A->Title->GetElement()) << "the title stays in the area";
  EXPECT_EQ(Area->GetFirstChild()->GetNextSibling(), Kids[0]->GetElement());
  EXPECT_EQ(Area->GetLastChild(), Kids[1]->GetElement());
  EXPECT_EQ(gElements.Live, Live);
  // A child that leaves is forgotten, so a reorder cannot link it back.
  Area->RemoveChild(Kids[0]->GetElement());
  Kids[1]->OnEvent(EventChildSizeChanged);
  // Only the remaining child is counted: the title is in the same area but is not one of the
  // layout's children.
  EXPECT_EQ(A->Layout->ChildCount, 1);
  EXPECT_EQ(Area->GetFirstChild()->GetNextSibling(), Kids[1]->GetElement());
  EXPECT_EQ(Area->GetLastChild(), Kids[1]->GetElement());
}

TEST_F(TreeNodeTest, FocusGainedBelowIsRememberedAndPassedUp) {
  CTreeNodeContainer *A = Node(nullptr);
  CTreeNodeContainer *Kids[2] = {Node(A), Node(A)};
  A->Expand();
  Focus(Kids[1]);
  // The index counts the child nodes alone, without the title in front of them.
  EXPECT_EQ(A->Layout->FocusedChildIndex, 1);
  EXPECT_EQ(A->GetElement()->GetRememberedFocus(), Kids[1]->GetElement());
  // Each level remembers its own direct child on the way to the focus, so the list holds A and not
  // the node inside it.
  EXPECT_EQ(List->GetElement()->GetRememberedFocus(), A->GetElement());
}

TEST_F(TreeNodeTest, CollapseAndExpandAllReachEveryNode) {
  CTreeNodeContainer *A = Node(nullptr);
  CTreeNodeContainer *Kid = Node(A);
  CTreeNodeContainer *B = Node(nullptr);
  CTreeNodeContainer *Other = Node(B);
  List->GetElement()->BroadcastEvent(EventExpandAll);
  EXPECT_TRUE(A->Expanded && B->Expanded);
  EXPECT_TRUE(Kid->GetElement()->GetVisible() && Other->GetElement()->GetVisible());
  // The test itself gives no node the focus, so A has it from the broadcast.
  EXPECT_TRUE(A->Focused) << "the first node of the list takes the focus";
  List->GetElement()->BroadcastEvent(EventCollapseAll);
  EXPECT_FALSE(A->Expanded || B->Expanded);
  EXPECT_FALSE(Kid->GetElement()->GetVisible());
}

}  // namespace
