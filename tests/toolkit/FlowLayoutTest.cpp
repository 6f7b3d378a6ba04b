// The flow layout: first-fit placement from the top left and from the bottom
// right, fixed children as obstacles, the content height, the item list and
// its order, and passes that end whatever the gaps.
#include "ToolkitFixture.h"
#include "core/Pool.h"
#include "toolkit/widgets/FlowLayout.h"

namespace {

// Checks where a flow layout puts the children of a 100 x 100 container and what it records about
// them. Tests set gaps, margin or mode on Flow where they need to, call Attach, then add sized
// children through Child, whose notification runs the pass, so positions and ContentHeight can be
// read at once. After Attach only the container's reference keeps Flow alive, so Flow is usable
// just as long as Container is.
class FlowLayoutTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    Container = CElement::Create(nullptr);
    Container->SetWidth(100);
    Container->SetHeight(100);
    Flow = CFlowLayout::Create();
    ASSERT_NE(Flow, nullptr);
  }
  void TearDown() override {
    Container->Release();
    ToolkitFixture::TearDown();
  }
  // Attaches the layout as its owners do: the element takes a reference and
  // the creator drops its own.
  void Attach() {
    // The container has to take its reference first; with the release ahead of it, the creator's
    // reference would be the last and the layout would be gone.
    Container->SetLayout(Flow);
    Flow->Release();
  }
  CElement *Child(INT32 W, INT32 H) {
    CElement *C = CElement::Create(Container);
    C->SetWidth(W);
    C->SetHeight(H);
    // Comes last so that the pass sees the final size. A child that is created without this call,
    // like Stray further down, is not in the item list.
    Container->NotifyChildAdded(C);
    return C;
  }
  CElement *Container = nullptr;
  CFlowLayout *Flow = nullptr;
};

TEST_F(FlowLayoutTest, ChildrenFillRowsFromTheTopLeft) {
  Flow->SetHorizontalGap(5);
  Flow->SetVerticalGap(5);
  Attach();
  // A ends at 40, so B starts at 40 + 5 = 45 and ends at 85. C would reach 90 + 40 = 130 in a
  // width of 100 and starts a new row.
  CElement *A = Child(40, 20), *B = Child(40, 30), *C = Child(40, 10);
  EXPECT_EQ(A->GetX(), 0);
  EXPECT_EQ(A->GetY(), 0);
  EXPECT_EQ(B->GetX(), 45);
  EXPECT_EQ(B->GetY(), 0);
  EXPECT_EQ(C->GetX(), 0);
  EXPECT_EQ(C->GetY(), 5 + 30) << "below the last child it ran into";
  // C starts at 35 and is 10 high; no gap is added below the last row.
  EXPECT_EQ(Flow->ContentHeight, 45);
}

TEST_F(FlowLayoutTest, AFixedChildIsAnObstacleThatStays) {
  Flow->SetHorizontalGap(4);
  CElement *Fixed = CElement::Create(Container);
  Fixed->SetNoParentRelayout(TRUE);
  Fixed->SetWidth(50);
  Fixed->SetHeight(20);
  Attach();
  CElement *A = Child(30, 10);
  // The fixed child covers 0 to 50, and the gap of 4 is kept beside an obstacle too.
  EXPECT_EQ(A->GetX(), 54);
  EXPECT_EQ(A->GetY(), 0);
  EXPECT_EQ(Fixed->GetX(), 0);
}

TEST_F(FlowLayoutTest, TheContentHeightCountsEveryVisibleChild) {
  Flow->SetTopMargin(8);
  Flow->SetVerticalGap(0);
  Attach();
  EXPECT_EQ(Flow->ContentHeight, 0) << "no children: covered height 0 after the first pass";
  CElement *A = Child(100, 20), *B = Child(100, 10), *C = Child(100, 20);
  EXPECT_EQ(A->GetY(), 8);
  EXPECT_EQ(C->GetY(), 38);
  // The children cover 20 + 10 + 20 = 50, and the top margin of 8 counts twice.
  EXPECT_EQ(Flow->ContentHeight, 50 + 16);
  // A hidden child in the middle hides nothing after it.
  B->SetVisible(FALSE);
  Container->DoLayout();
  EXPECT_EQ(Flow->ContentHeight, 50 + 16);
  C->SetVisible(FALSE);
  Container->DoLayout();
  EXPECT_EQ(Flow->ContentHeight, 20 + 16);
  A->SetVisible(FALSE);
  Container->DoLayout();
  // With nothing visible the margins drop out as well: 0, not 16.
  EXPECT_EQ(Flow->ContentHeight, 0);
}

TEST_F(FlowLayoutTest, FromTheBottomRightRowsGoUpAndStayInside) {
  Flow->Mode = FlowFromBottomRight;
  Flow->SetVerticalGap(4);
  Container->SetWidth(200);
  Attach();
  CElement *A = Child(30, 20);
  EXPECT_EQ(A->GetX(), 160);
  EXPECT_EQ(A->GetY(), 80);
  // Placed from the last child: a new last child takes the corner.
  std::vector<CElement *> Kids = {A};
  for (int I = 0; I < 8; I++) Kids.push_back(Child(60, 20));
  for (CElement *K : Kids) {
    EXPECT_GE(K->GetX(), 0);
    EXPECT_GE(K->GetY(), 0);
    EXPECT_LE(K->GetX() + K->GetWidth(), 200);
    EXPECT_LE(K->GetY() + K->GetHeight(), 100);
  }
  CElement *Last = Kids.back();
  EXPECT_EQ(Last->GetX(), 200 - 60 - 10);
  EXPECT_EQ(Last->GetY(), 80);
  EXPECT_EQ(Kids[Kids.size() - 2]->GetX(), 130 - 60 - 15);
  EXPECT_EQ(Kids[Kids.size() - 3]->GetX(), 130) << "the third of a row starts a row above";
  EXPECT_EQ(Kids[Kids.size() - 3]->GetY(), 80 - 4 - 20);
  // The 60-wide children stand two to a row with tops at 80, 56, 32 and 8. A is placed last and
  // still fits left of the one at 55 in the top row: 55 - 15 - 30 = 10.
  EXPECT_EQ(A->GetX(), 10);
}

TEST_F(FlowLayoutTest, NegativeGapsStillEndThePass) {
  // Width plus gap is 40 - 100 = -60 and height plus gap 20 - 100 = -80, so a pass that counted on
  // its position growing would never end. Returning at all is the result here.
  Flow->SetHorizontalGap(-100);
  Flow->SetVerticalGap(-100);
  Attach();
  for (int I = 0; I < 5; I++) Child(40, 20);
  SUCCEED();
}

TEST_F(FlowLayoutTest, TheItemListKeepsRemovedChildrenAndGrows) {
  Attach();
  CElement *A = Child(10, 10), *B = Child(10, 10);
  EXPECT_EQ(B->GetX(), 10);
  Container->RemoveChild(A);
  // A keeps its entry although it has left the container, and the pass gives it no room.
  EXPECT_EQ(Flow->Items.Count(), 2u);
  EXPECT_EQ(B->GetX(), 0) << "removing re-runs the pass";
  // Fixed children join the list too, and keep the passes short.
  for (int I = 0; I < 250; I++) {
    CElement *F = CElement::Create(Container);
    F->SetNoParentRelayout(TRUE);
    Container->NotifyChildAdded(F);
  }
  EXPECT_EQ(Flow->Items.Count(), 252u);
  EXPECT_EQ(Flow->Items.Capacity(), 400u);
}

TEST_F(FlowLayoutTest, ApplyItemOrderRelinksTheChildrenInListOrder) {
  Attach();
  CElement *A = Child(30, 10), *B = Child(30, 10), *C = Child(30, 10);
  // The children now run B, C, A, while the list still holds A, B, C.
  Container->MoveChildToEnd(A);
  EXPECT_EQ(Container->GetFirstChild(), B);
  CElement *Stray = CElement::Create(Container);  // never added to the list
  Stray->SetWidth(30);
  Stray->SetHeight(10);
  Container->RemoveChild(C);
  Flow->ApplyItemOrder(Container);
  EXPECT_EQ(Container->GetFirstChild(), A);
  EXPECT_EQ(A->GetNextSibling(), B);
  EXPECT_EQ(B->GetNextSibling(), Stray) << "a child the list does not hold follows";
  EXPECT_EQ(Container->GetLastChild(), Stray);
  EXPECT_EQ(Stray->GetPrevSibling(), B);
  EXPECT_EQ(A->GetX(), 0);
  EXPECT_EQ(B->GetX(), 30);
  EXPECT_EQ(Stray->GetX(), 60);
}

TEST_F(FlowLayoutTest, APassWithoutMemoryKeepsTheLastHeight) {
  Attach();
  Child(50, 30);
  EXPECT_EQ(Flow->ContentHeight, 30);
  // The next allocation fails, so the pass started below cannot get its working memory and must
  // leave the height of 30 alone.
  host::PoolFailNthAllocation(1);
  Flow->LayoutChildren(Container);
  host::PoolClearFailures();
  EXPECT_EQ(Flow->ContentHeight, 30);
}

}  // namespace
