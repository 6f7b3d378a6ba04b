// The vertical list: its layout, the keys that move the focus through its
// items and keep the focused one in view, paging, and the focus memory it
// keeps through nested lists.
#include "WidgetFixture.h"
#include "toolkit/widgets/VerticalListContainer.h"

namespace {

class VerticalListTest : public ScreenWidgetFixture {
 protected:
  // A list of Height pixels at (100, 100) with Count items of ItemHeight,
  // each in the focus chain.
  CVerticalListContainer *MakeList(INT32 Height, INT32 Count, INT32 ItemHeight, UINT32 Gap = 0) {
    CVerticalListContainer *L = CVerticalListContainer::Create(App->GetElement());
    Place(L->GetElement(), 100, 100, 300, Height);
    AttributeList A;
    A.U32(347, Gap);
    L->ApplyAttributes(A.Head());
    for (INT32 I = 0; I < Count; I++) {
      CWidget *Item = CWidget::Create(L->GetChildHost());
      Item->GetElement()->SetWidth(280);
      Item->GetElement()->SetHeight(ItemHeight);
      Chain(Item);
      Items.push_back(Item);
    }
    Updates();
    return L;
  }
  INT32 FocusedIndex() const {
    for (size_t I = 0; I < Items.size(); I++)
      if (Items[I]->GetElement() == Focused()) return INT32(I);
    // No item of the test has the focus.
    return -1;
  }
  std::vector<CWidget *> Items;
};

TEST_F(VerticalListTest, ChildrenStackFromTheStartMarginSkippingHiddenAndPinnedOnes) {
  CVerticalListContainer *L = CVerticalListContainer::Create(App->GetElement());
  Place(L->GetElement(), 0, 0, 200, 300);
  AttributeList A;
  A.U32(346, 5).U32(347, 2);
  L->ApplyAttributes(A.Head());
  struct {
    INT32 Height;
    bool Visible, Pinned;
  } Rows[] = {{30, true, false}, {20, false, false}, {40, true, false}, {25, true, true}, {10, true, false}};
  std::vector<CElement *> E;
  for (auto &R : Rows) {
    CWidget *W = CWidget::Create(L->GetChildHost());
    W->GetElement()->SetNoParentRelayout(R.Pinned);
    W->GetElement()->SetVisible(R.Visible);
    // The odd starting place shows which children the layout moves: one it skips still reads 999.
    W->GetElement()->SetY(999);
    W->GetElement()->SetHeight(R.Height);
    E.push_back(W->GetElement());
  }
  EXPECT_EQ(E[0]->GetY(), 5);
  EXPECT_EQ(E[1]->GetY(), 999) << "an invisible child keeps its place";
  // Item 0 ends at 35 and a gap of 2 follows. The hidden row adds neither height nor gap, and the
  // pinned one is skipped in the same way: 37 + 40 + 2 = 79.
  EXPECT_EQ(E[2]->GetY(), 37);
  EXPECT_EQ(E[3]->GetY(), 999) << "a child that does not relayout its parent is left alone";
  EXPECT_EQ(E[4]->GetY(), 79);
  // The content's height follows its visible children, the pinned one too.
  EXPECT_EQ(L->Content->GetHeight(), 999 + 25);
  EXPECT_EQ(L->Content->GetWidth(), 200);
}

TEST_F(VerticalListTest, UpAndDownMoveTheFocusAndKeepTheItemInView) {
  CVerticalListContainer *L = MakeList(100, 10, 30, 4);
  Focus(Items[0]);
  EXPECT_EQ(L->GetElement()->GetRememberedFocus(), Items[0]->GetElement());
  Key(ActionDown);
  Key(ActionDown);
  EXPECT_EQ(FocusedIndex(), 2);
  // These keys scroll by animation, so the position is read only after it has run.
  Animate(200);
  EXPECT_EQ(L->Content->GetY(), 0) << "item 2 (68-98) lies inside the list";
  Key(ActionDown);
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 3);
  EXPECT_EQ(L->Content->GetY(), -36) << "item 3 (102-132) ends at the list's bottom less the margin";
  // Ten presses are more than the six items left, so the extra ones test the end of the list.
  for (int I = 0; I < 10; I++) Key(ActionDown);
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 9) << "Down on the last item stays on it";
  // Item 9 spans 306 to 336, which gives -240.
  EXPECT_EQ(L->Content->GetY(), 100 - 4 - 336);
  Key(ActionUp);
  EXPECT_EQ(FocusedIndex(), 8) << "Up moves the focus once";
  for (int I = 0; I < 10; I++) Key(ActionUp);
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_EQ(L->Content->GetY(), 4) << "item 0's top at the list's top plus the margin";
}

// An Up that a list handles does not reach the containers around it.
TEST_F(VerticalListTest, UpIsHandledByTheList) {
  CVerticalListContainer *L = MakeList(100, 5, 30);
  Focus(Items[3]);
  EXPECT_TRUE(L->HandleAction(ActionUp));
  EXPECT_EQ(FocusedIndex(), 2);
}

TEST_F(VerticalListTest, HomeAndEndGoToTheEndsAndTouchEndLeavesTheFocus) {
  CVerticalListContainer *L = MakeList(100, 10, 30);
  Focus(Items[4]);
  Key(ActionEnd);
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 9);
  // The items are 300 high in a view of 100, so -200 is as far as the list can go.
  EXPECT_EQ(L->Content->GetY(), -200);
  Key(ActionHome);
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_EQ(L->Content->GetY(), 0);
  L->HandleAction(ActionTouchEnd);
  EXPECT_EQ(FocusedIndex(), 0) << "the focus stays";
  EXPECT_FALSE(Items[9]->Focused) << "the last item gained and lost it";
  EXPECT_EQ(gWidgets.LastFocusedElement, L->GetElement());
}

TEST_F(VerticalListTest, PageDownStepsToTheItemAcrossTheBottomAndPageUpBack) {
  CVerticalListContainer *L = MakeList(100, 17, 30);  // 510 high
  Focus(Items[0]);
  struct {
    UINT32 Action;
    INT32 Y;
    INT32 Focused;
  } Steps[] = {
      {ActionPageUp, 0, 0},      // at the top: nothing
      {ActionPageDown, -90, 4},  // item 3 at 90 crossed the bottom; focus: the first item strictly inside
      {ActionPageDown, -180, 7},
      {ActionPageDown, -270, 10},
      {ActionPageDown, -360, 13},
      {ActionPageDown, -410, 14},  // the rest: the content's end meets the list's bottom
      {ActionPageDown, -410, 14},
      {ActionPageUp, -320, 11},  // item 13 (390-420) crossed the top: it ends at the bottom
      {ActionPageUp, -230, 8},
  };
  for (const auto &S : Steps) {
    L->HandleAction(S.Action);
    // Paging moves the content at once, so there is no Animate call before the position is read.
    EXPECT_EQ(L->Content->GetY(), S.Y) << S.Action;
    EXPECT_EQ(FocusedIndex(), S.Focused) << S.Action;
  }
}

TEST_F(VerticalListTest, AListShorterThanItsContentsDoesNotPage) {
  // Three items take 90 of the 200 pixels, so there is nothing to page through and both keys leave
  // position and focus alone.
  CVerticalListContainer *L = MakeList(200, 3, 30);
  Focus(Items[1]);
  L->HandleAction(ActionPageDown);
  L->HandleAction(ActionPageUp);
  EXPECT_EQ(L->Content->GetY(), 0);
  EXPECT_EQ(FocusedIndex(), 1);
}

TEST_F(VerticalListTest, FocusGainedThroughNestedListsIsRememberedAtEachLevel) {
  CVerticalListContainer *Outer = CVerticalListContainer::Create(App->GetElement());
  Place(Outer->GetElement(), 0, 0, 400, 400);
  CVerticalListContainer *InnerList = CVerticalListContainer::Create(Outer->GetChildHost());
  Place(InnerList->GetElement(), 0, 0, 380, 200);
  CWidget *Item = CWidget::Create(InnerList->GetChildHost());
  Chain(Item);
  Focus(Item);
  EXPECT_EQ(InnerList->GetElement()->GetRememberedFocus(), Item->GetElement());
  // Each list remembers its direct child on the path, so the outer one holds the inner list and
  // not the item. The outermost list is the last element noted.
  EXPECT_EQ(Outer->GetElement()->GetRememberedFocus(), InnerList->GetElement());
  EXPECT_EQ(gWidgets.LastFocusedElement, Outer->GetElement());
}

TEST_F(VerticalListTest, ScrollIntoViewBringsTheTrailIntoTheViewportAtOnce) {
  CVerticalListContainer *L = MakeList(100, 10, 30, 5);
  // The global is set by hand in place of a real focus change, so the scrolling is tested on its
  // own.
  gWidgets.LastFocusedElement = Items[6]->GetElement();  // 210-240
  L->OnEvent(EventScrollIntoView);
  // This is -145, which puts the item's bottom 5 pixels above the view's bottom.
  EXPECT_EQ(L->Content->GetY(), 100 - 5 - 240);
  gWidgets.LastFocusedElement = Items[1]->GetElement();  // 35-65
  L->OnEvent(EventScrollIntoView);
  EXPECT_EQ(L->Content->GetY(), 5 - 35);
  // With the content at -30, item 2 shows at 40 to 70.
  gWidgets.LastFocusedElement = Items[2]->GetElement();  // inside: nothing moves
  L->OnEvent(EventScrollIntoView);
  EXPECT_EQ(L->Content->GetY(), 5 - 35);
}

TEST_F(VerticalListTest, DraggingTheContentScrollsItWithinItsLimits) {
  CVerticalListContainer *L = MakeList(100, 10, 30);
  Press(200, 180);
  EXPECT_TRUE(L->Viewport->Scroller.Tracker.Dragging) << "a press on an item starts the list's scroller";
  MovePointer(200, 130);
  EXPECT_EQ(L->Content->GetY(), -50);
  // The pointer goes 480 pixels up in all, far beyond the 200 the content can move, and leaves the
  // list on the way.
  for (INT32 Y = 120; Y >= -300; Y -= 10) MovePointer(200, Y);
  Release(200, -300);
  EXPECT_EQ(L->Content->GetY(), -200) << "held at the last item";
}

}  // namespace
