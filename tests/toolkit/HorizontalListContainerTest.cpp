// The horizontal list: its row of items, Left and Right with and without
// wrap, the scroll that brings a half-hidden item into view, opening items
// as they are stepped to, Home and End, and the events it passes on.
#include <algorithm>

#include "ListTestWidgets.h"
#include "WidgetFixture.h"
#include "toolkit/widgets/HorizontalListContainer.h"

namespace {

class HorizontalListTest : public ScreenWidgetFixture {
 protected:
  // A list 300 wide at (100, 50) inside the logging owner, with Count items
  // of Width, each in the focus chain.
  CHorizontalListContainer *MakeList(int Count, INT32 Width, AttributeList Extra = {}) {
    CHorizontalListContainer *L = CHorizontalListContainer::Create(Owner->GetElement());
    Place(L->GetElement(), 100, 50, 300, 40);
    Extra.U32(346, 4).U32(347, 10);
    for (int I = 0; I < Count; I++) {
      CActionLogWidget *Item = CActionLogWidget::Create(L->GetChildHost());
      Item->GetElement()->SetWidth(Width);
      Item->GetElement()->SetHeight(30);
      Chain(Item);
      Items.push_back(Item);
    }
    L->ApplyAttributes(Extra.Head());
    Updates();
    return L;
  }
  int FocusedIndex() const {
    for (size_t I = 0; I < Items.size(); I++)
      if (Items[I]->GetElement() == Focused()) return int(I);
    return -1;
  }
  void FocusItem(int I) {
    Focus(Items[size_t(I)]);
    Owner->Events.clear();
  }
  std::vector<CActionLogWidget *> Items;
};

TEST_F(HorizontalListTest, ItemsFollowOneAnotherAndTheContentSizesItself) {
  CHorizontalListContainer *L = MakeList(4, 50);
  for (int I = 0; I < 4; I++) EXPECT_EQ(Items[size_t(I)]->GetElement()->GetX(), 4 + I * 60) << I;
  EXPECT_EQ(L->Content->GetWidth(), 4 + 4 * 60 - 10);
  EXPECT_EQ(L->Content->GetHeight(), 30);
  EXPECT_EQ(L->Viewport->GetElement()->GetWidth(), 300);
  EXPECT_EQ(L->Viewport->GetElement()->GetHeight(), 40);
  EXPECT_TRUE(L->IsKindOf(&CHorizontalListContainerClass));
  EXPECT_EQ(std::u16string((const char16_t *)CHorizontalListContainerClass.Name), u"CHorizontalListContainer");
}

TEST_F(HorizontalListTest, LeftAndRightStepAndWrapUnlessTold) {
  // Up and Down step like Left and Right when offered to the list itself;
  // from an item they arrive as events, which the list passes up.
  struct {
    bool NoWrap;
    int From;
    UINT32 Action;
    int To;
    bool PostsLeft;
  } Cases[] = {
      {false, 1, ActionRight, 2, false}, {false, 1, ActionLeft, 0, false}, {false, 3, ActionRight, 0, false},
      {false, 0, ActionLeft, 3, false},  {false, 2, ActionDown, 3, false}, {false, 2, ActionUp, 1, false},
      {true, 0, ActionLeft, 0, true},    {true, 3, ActionRight, 3, false}, {true, 1, ActionRight, 2, false},
      {true, 0, ActionUp, 0, true},
  };
  for (const auto &C : Cases) {
    Items.clear();
    AttributeList A;
    A.Byte(400, C.NoWrap ? 1 : 0);
    CHorizontalListContainer *L = MakeList(4, 50, std::move(A));
    FocusItem(C.From);
    if (C.Action == ActionUp || C.Action == ActionDown) L->HandleAction(C.Action);
    else Key(C.Action);
    EXPECT_EQ(FocusedIndex(), C.To) << C.NoWrap << " " << C.From << " " << C.Action;
    bool Posted = false;
    for (UINT32 E : Owner->Events) Posted |= E == EventNavigateLeft;
    EXPECT_EQ(Posted, C.PostsLeft) << C.NoWrap << " " << C.From << " " << C.Action;
    L->GetElement()->SetVisible(FALSE);
    for (CActionLogWidget *W : Items) W->SetFocusable(FALSE);
  }
}

TEST_F(HorizontalListTest, AnItemHalfOutsideIsScrolledInAndWrappingScrollsBack) {
  // Items 120 wide: the third (x 244-364) ends past the list's right edge at 300.
  CHorizontalListContainer *L = MakeList(4, 120);
  FocusItem(1);
  Key(ActionRight);
  EXPECT_EQ(FocusedIndex(), 2);
  Animate(50);
  EXPECT_LT(L->Content->GetX(), 0) << "on its way";
  Animate(100);
  CElement *Third = Items[2]->GetElement();
  EXPECT_EQ(Third->GetAbsoluteX() + Third->GetWidth(), 100 + 300 - 10) << "its right edge at the right, less the gap";
  // A fully visible item is only focused.
  INT32 Before = L->Content->GetX();
  Key(ActionLeft);
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 1);
  EXPECT_EQ(L->Content->GetX(), Before);
  // Right to the last, then on: wraps to the first, whose left edge lines up.
  Key(ActionRight);
  Key(ActionRight);
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 3);
  Key(ActionRight);
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_EQ(Items[0]->GetElement()->GetAbsoluteX(), 100 + 10);
}

TEST_F(HorizontalListTest, ActivateOnFocusOpensEachItemSteppedTo) {
  AttributeList A;
  A.Byte(388, 1);
  CHorizontalListContainer *L = MakeList(3, 50, std::move(A));
  FocusItem(0);
  Key(ActionRight);
  EXPECT_EQ(FocusedIndex(), 1);
  EXPECT_EQ(Items[1]->Actions, std::vector<UINT32>{ActionEnter});
  EXPECT_EQ(Items[0]->Actions, std::vector<UINT32>{ActionRight}) << "only the key it passed on";
  // Home goes to the first without opening it.
  Items[0]->Actions.clear();
  L->HandleAction(ActionHome);
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_TRUE(Items[0]->Actions.empty());
}

TEST_F(HorizontalListTest, HomeAndEndGoToTheEndsAndScrollThemIn) {
  CHorizontalListContainer *L = MakeList(5, 120);
  FocusItem(0);
  EXPECT_TRUE(L->HandleAction(ActionEnd));
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 4);
  CElement *Last = Items[4]->GetElement();
  EXPECT_EQ(Last->GetAbsoluteX() + Last->GetWidth(), 100 + 300 - 10);
  EXPECT_TRUE(L->HandleAction(ActionHome));
  Animate(200);
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_EQ(Items[0]->GetElement()->GetAbsoluteX(), 100 + 10);
  EXPECT_FALSE(L->HandleAction(ActionEnter));
  EXPECT_FALSE(L->HandleAction(ActionPageDown));
}

TEST_F(HorizontalListTest, FocusIsRememberedAndOtherEventsGoUp) {
  CHorizontalListContainer *L = MakeList(3, 50);
  FocusItem(2);
  Owner->Events.clear();
  Focus(Items[1]);
  EXPECT_EQ(L->GetElement()->GetRememberedFocus(), Items[1]->GetElement());
  EXPECT_EQ(gWidgets.LastFocusedElement, L->GetElement());
  EXPECT_NE(std::find(Owner->Events.begin(), Owner->Events.end(), UINT32(EventFocusGained)), Owner->Events.end());
  Owner->Events.clear();
  L->GetElement()->PostEvent(EventScrollIntoView);
  L->GetElement()->PostEvent(EventNavigateDown);
  EXPECT_EQ(Owner->Events, (std::vector<UINT32>{EventScrollIntoView, EventNavigateDown}));
  EXPECT_EQ(FocusedIndex(), 1) << "Down as an event is not the list's";
}

}  // namespace
