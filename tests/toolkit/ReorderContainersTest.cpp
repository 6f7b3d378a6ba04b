// The reorderable containers: a dragged item changes place with each
// neighbour whose midpoint it passes, the drop reports the new order of ids,
// moves across the axis are held, and moves past the edges are clamped.
#include "WidgetFixture.h"
#include "toolkit/UpdateList.h"
#include "toolkit/widgets/ReorderContainers.h"
#include "toolkit/widgets/TextImageControl.h"

namespace {

struct OrderLog {
  static std::vector<UINT16> &Last() {
    static std::vector<UINT16> L;
    return L;
  }
  static UINTN EFIAPI Record(UINT64, WIDGET_EVENT *Event, VOID *Extra) {
    if (Event->Kind == WIDGET_EVENT_ORDER && Extra != nullptr) {
      const UINT16 *Ids = (const UINT16 *)Extra;
      Last().assign(Ids, Ids + 3);
    }
    return 0;
  }
};

class ReorderContainersTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
    OrderLog::Last().clear();
  }
  // A vertical list of three 200 x 40 items with the ids 1, 2, 3.
  CScrollContainer *List(UINT32 Orientation = 0) {
    CScrollContainer *S = CScrollContainer::Create(Owner->GetElement());
    S->SetCallback(OrderLog::Record);
    S->SetCommandId(9);
    AttributeList A;
    A.U32(303, 600).U32(304, 400).U32(340, Orientation);
    S->ApplyAttributes(A.Head());
    for (int I = 0; I < 3; I++) {
      CTextImageControl *Item = CTextImageControl::Create(S->GetChildHost());
      Item->GetElement()->SetWidth(200);
      Item->GetElement()->SetHeight(40);
      Items.push_back(Item->GetElement());
    }
    S->Content->DoLayout();
    ReorderIdRecord *R = (ReorderIdRecord *)ToolkitAllocateZero(sizeof(ReorderIdRecord));
    static UINT16 kIds[3] = {1, 2, 3};
    *R = {REORDER_LIST_RECORD, 3, kIds};
    S->SetData(R);
    return S;
  }
  static void Updates() { GetUpdateList()->ProcessUpdateList(); }
  // A press on an item starts its drag; the release ends it and reaches
  // the container. In between the test moves the item as the drag would.
  static void Press(CElement *Item) {
    Updates();
    Item->OnPointerDown(0, 0, 1, Item);
    Updates();
  }
  static void Release(CElement *Item) {
    Item->OnPointerUp(0, 0, 0, Item);
    Updates();
  }
  static void DragTo(CElement *Item, INT32 X, INT32 Y) {
    Item->SetX(X);
    Item->SetY(Y);
    Updates();
  }
  std::vector<CElement *> Items;
};

TEST_F(ReorderContainersTest, ADragPastTwoNeighboursMovesEachOnePlace) {
  CScrollContainer *S = List();
  ASSERT_EQ(Items[1]->GetY(), 40);
  ASSERT_EQ(Items[2]->GetY(), 80);
  Press(Items[0]);
  DragTo(Items[0], 0, 45);
  EXPECT_EQ(Items[1]->GetY(), 0) << "the second item took the first's place";
  DragTo(Items[0], 0, 85);
  EXPECT_EQ(Items[2]->GetY(), 40) << "then the third moved up one place";
  EXPECT_EQ(Items[1]->GetY(), 0);
  Release(Items[0]);
  EXPECT_EQ(Items[0]->GetY(), 80);
  EXPECT_EQ(OrderLog::Last(), (std::vector<UINT16>{2, 3, 1}));
  EXPECT_EQ(S->Content->GetFirstChild(), Items[1]) << "the children are linked in the new order";
  EXPECT_EQ(S->Content->GetLastChild(), Items[0]);
}

TEST_F(ReorderContainersTest, ADropShortOfAMidpointGoesHomeAndStillReports) {
  CScrollContainer *S = List();
  Press(Items[1]);
  DragTo(Items[1], 0, 55);
  EXPECT_EQ(Items[2]->GetY(), 80);
  Release(Items[1]);
  EXPECT_EQ(Items[1]->GetY(), 40);
  EXPECT_EQ(OrderLog::Last(), (std::vector<UINT16>{1, 2, 3}));
}

TEST_F(ReorderContainersTest, AVerticalListHoldsItsItemsAcrossItsAxis) {
  CScrollContainer *S = List();
  Press(Items[2]);
  DragTo(Items[2], 30, 80);
  EXPECT_EQ(Items[2]->GetX(), 0);
  // Above the start the item is held at the start.
  DragTo(Items[2], 0, -50);
  EXPECT_GE(Items[2]->GetY(), 0);
  Release(Items[2]);
}

TEST_F(ReorderContainersTest, AHorizontalListOrdersByX) {
  CScrollContainer *S = List(1);
  ASSERT_EQ(Items[1]->GetX(), 200);
  Press(Items[2]);
  DragTo(Items[2], 250, 0);
  DragTo(Items[2], 250, 30);
  EXPECT_EQ(Items[2]->GetY(), 0) << "held across the axis";
  Release(Items[2]);
  EXPECT_EQ(OrderLog::Last(), (std::vector<UINT16>{1, 3, 2}));
}

TEST_F(ReorderContainersTest, AnEleventhChildIsRefused) {
  CScrollContainer *S = CScrollContainer::Create(Owner->GetElement());
  for (int I = 0; I < REORDER_MAX_CHILDREN + 1; I++) CTextImageControl::Create(S->GetChildHost());
  EXPECT_EQ(S->Layout->ChildCount, (UINT32)REORDER_MAX_CHILDREN);
  EXPECT_FALSE(S->Content->GetLastChild()->GetVisible());
}

TEST_F(ReorderContainersTest, AFlowChildStaysInsideTheArea) {
  CFlowContainer *F = CFlowContainer::Create(Owner->GetElement());
  AttributeList A;
  A.U32(303, 300).U32(304, 200).U32(342, 10).U32(343, 5);
  std::vector<CElement *> Kids;
  for (int I = 0; I < 4; I++) {
    CTextImageControl *C = CTextImageControl::Create(F->GetChildHost());
    C->GetElement()->SetWidth(100);
    C->GetElement()->SetHeight(30);
    Kids.push_back(C->GetElement());
  }
  F->ApplyAttributes(A.Head());
  EXPECT_EQ(Kids[1]->GetX(), 110);
  EXPECT_EQ(Kids[2]->GetY(), 35) << "a full row wraps";
  // The last child of its row dragged past the right edge stops at it.
  Press(Kids[1]);
  DragTo(Kids[1], 400, 10);
  EXPECT_EQ(Kids[1]->GetX(), 300 - 10 - 100);
  DragTo(Kids[1], 190, 500);
  EXPECT_EQ(Kids[1]->GetY(), 200 - 5 - 30);
  Release(Kids[1]);
  EXPECT_EQ(Kids[1]->GetX(), 110) << "nothing passed: back home";
  EXPECT_EQ(Kids[1]->GetY(), 5);
  // Passing the first child's midpoint swaps the two.
  Press(Kids[1]);
  DragTo(Kids[1], 40, 5);
  Release(Kids[1]);
  EXPECT_EQ(Kids[1]->GetX(), 10);
  EXPECT_EQ(Kids[0]->GetX(), 110);
}

}  // namespace
