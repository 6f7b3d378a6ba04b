// The list box container: its flow of rows and the height it follows, its
// highlight bar, the navigation it leaves to its owner or does itself, and
// the focus it reports.
#include "WidgetFixture.h"
#include "toolkit/widgets/ListBoxContainer.h"

namespace {

// Puts a list box with three 60 x 20 focusable items under Owner. What the box passes up is read
// from Owner->Events, and what it reports to its callback from CallbackLog.
class ListBoxContainerTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    BuildWidgetScreen();
    // Image 900 is a single pixel of a known colour, so a test can tell that this image is the one
    // shown.
    ASSERT_TRUE(host::AddImageByIdImage(kToolkitPackage, {900, false, 0, 0, SolidBmp(1, 1, 0xFF0A0B0C)}));
  }
  // Applies the attributes before adding the items, so the rows are laid out with the margins and
  // gaps under test.
  CListBoxContainer *Box(const AttributeList &L) {
    CListBoxContainer *B = CListBoxContainer::Create(Owner->GetElement());
    B->SetCallback(CallbackLog::Record);
    B->SetCommandId(41);
    B->ApplyAttributes(L.Head());
    for (int I = 0; I < 3; I++) {
      Items[I] = CWidget::Create(B->GetChildHost());
      CElement *E = Items[I]->GetElement();
      E->SetWidth(60);
      E->SetHeight(20);
      // Sent once the item has its size, because the flow places items by their width and height.
      B->GetChildHost()->NotifyChildAdded(E);
      Items[I]->SetFocusable(TRUE);
      Items[I]->RequestFocus();
    }
    return B;
  }
  // Empties both logs after moving the focus, so a test sees only what its own events cause.
  void Focus(int I) {
    GetGuiManager()->SetFocusElement(Items[I]->GetElement());
    Owner->Events.clear();
    CallbackLog::Reports().clear();
  }
  // Gives the index of the item that is the dispatcher's current element, or -1 when none of the
  // three is.
  int Focused() {
    for (int I = 0; I < 3; I++)
      if (Items[I]->GetElement() == GetInputDispatcher()->GetCurrentElement()) return I;
    return -1;
  }
  // Refilled by each call of Box, so these are the items of the latest box.
  CWidget *Items[3] = {};
};

TEST_F(ListBoxContainerTest, TheRowsFlowAndTheBoxFollowsTheirHeight) {
  AttributeList L;
  L.U32(303, 200).U32(304, 10).Byte(330, 1).U32(344, 10).U32(345, 4).U32(342, 2).U32(343, 3);
  CListBoxContainer *B = Box(L);
  EXPECT_EQ(B->Flow->LeftMargin, 2);
  EXPECT_EQ(B->Flow->VerticalGap, 4);
  EXPECT_EQ(Items[0]->GetElement()->GetX(), 2);
  // The left margin 2, a width of 60 and a gap of 10 make 72. The third item would run from 142 to
  // 202, past the width of 200, and therefore wraps.
  EXPECT_EQ(Items[1]->GetElement()->GetX(), 72);
  EXPECT_EQ(Items[2]->GetElement()->GetY(), 3 + 20 + 4) << "the third wraps to the next row";
  // The item positions are checked before this call; the heights that follow the content are
  // checked after it.
  GetUpdateList()->ProcessUpdateList();
  // Two rows of 20 with a gap of 4 make 44, and 6 is added around them. The bar takes 44 of the 50
  // and starts at 3, leaving 3 below it.
  EXPECT_EQ(B->Flow->ContentHeight, 44 + 6);
  EXPECT_EQ(B->GetInner()->GetHeight(), 50);
  EXPECT_EQ(B->GetChildHost()->GetHeight(), 50);
  EXPECT_EQ(B->Bar->GetHeight(), 44);
  EXPECT_EQ(B->Bar->GetWidth(), 200);
  EXPECT_EQ(B->Bar->GetY(), 3);
  // A row hidden: the box shrinks at the next layout.
  Items[2]->SetState(WidgetHidden);
  GetUpdateList()->ProcessUpdateList();
  // One row is left: 20 + 6.
  EXPECT_EQ(B->GetInner()->GetHeight(), 26);
}

// The bar is 6 shorter than the inside of the box, so a height of 6 leaves 0 and a height of 7
// leaves 1.
TEST_F(ListBoxContainerTest, ABoxSixPixelsTallInsideHasNoBar) {
  AttributeList L;
  L.U32(303, 100).U32(304, 6);
  CListBoxContainer *B = Box(L);
  EXPECT_EQ(B->GetInner()->GetHeight(), 6);
  EXPECT_EQ(B->Bar->GetHeight(), 0);
  B->GetElement()->SetHeight(7);
  EXPECT_EQ(B->Bar->GetHeight(), 1);
}

TEST_F(ListBoxContainerTest, NavigationIsTheOwnersInModeZeroAndTheBoxsOtherwise) {
  // Each case gives the mode, the item focused at first, the event, the item focused afterwards
  // and whether Owner receives the event. In mode 1 the focus wraps round, from 0 to 2 and from 2
  // to 0. Mode 2 moves it for 36870 but passes 36877 and 36872 up; an event passed up leaves the
  // focus alone.
  struct {
    UINT32 Mode;
    int From;
    UINT32 Event;
    int To;
    bool PassedUp;
  } Cases[] = {
      {0, 0, 36870, 0, true}, {0, 0, 36871, 0, true}, {0, 0, 36877, 0, true},
      {1, 0, 36870, 2, false}, {1, 2, 36871, 0, false}, {1, 1, 36877, 2, false},
      {2, 1, 36870, 0, false}, {2, 1, 36877, 1, true}, {2, 0, 36872, 0, true},
  };
  for (const auto &C : Cases) {
    // Every round builds a new box, so the chains that earlier items joined are dropped first.
    GetGuiManager()->ClearFocusChains();
    AttributeList L;
    L.U32(303, 400).U32(304, 30).U32(407, C.Mode);
    CListBoxContainer *B = Box(L);
    Focus(C.From);
    B->GetElement()->PostEvent(C.Event);
    EXPECT_EQ(Focused(), C.To) << C.Mode << " " << C.Event;
    // Searches the log instead of comparing it whole, so other events reaching Owner do not
    // matter.
    bool Up = std::find(Owner->Events.begin(), Owner->Events.end(), C.Event) != Owner->Events.end();
    EXPECT_EQ(Up, C.PassedUp) << C.Mode << " " << C.Event;
    EXPECT_FALSE(B->HandleAction(ActionLeft)) << "the box handles no action";
    // Takes the box away so that the next round's box does not share Owner with it.
    Owner->GetElement()->RemoveChild(B->GetElement());
  }
}

TEST_F(ListBoxContainerTest, FocusAndHoverLightTheBar) {
  AttributeList L;
  // 336 sets the bar's colour for focus and 337 the one for hover.
  L.U32(303, 300).U32(304, 30).U32(336, 0xFF112233).U32(337, 0xFF445566);
  CListBoxContainer *B = Box(L);
  Focus(0);
  B->GetElement()->PostEvent(EventFocusGained);
  EXPECT_EQ(CallbackLog::Kinds(), std::vector<UINT32>{WidgetEventBoxFocus});
  EXPECT_FALSE(CallbackLog::Reports()[0].HasExtra);
  EXPECT_TRUE(B->BoxFocused);
  EXPECT_EQ(B->Bar->GetBackgroundColor(), 0xFF112233u);
  // Gaining focus is told twice: to the callback as a report without an extra value, and to Owner
  // as event 65537.
  EXPECT_EQ(Owner->Events, std::vector<UINT32>{65537});
  B->GetElement()->PostEvent(EventPointerLeft);
  EXPECT_EQ(B->Bar->GetBackgroundColor(), 0xFF112233u) << "a focused box stays lit";
  B->GetElement()->PostEvent(EventFocusLost);
  // The log still holds the report of the gain, so the loss is the last entry; unlike the gain it
  // carries an extra value.
  EXPECT_EQ(CallbackLog::Reports().back().Extra, 3u);
  EXPECT_FALSE(B->BoxFocused);
  EXPECT_EQ(B->Bar->GetBackgroundColor(), 0u);
  B->GetElement()->PostEvent(EventPointerEntered);
  EXPECT_EQ(B->Bar->GetBackgroundColor(), 0xFF445566u) << "hover lights an unfocused box";
  B->GetElement()->PostEvent(EventPointerLeft);
  EXPECT_EQ(B->Bar->GetBackgroundColor(), 0u);
}

TEST_F(ListBoxContainerTest, AFocusedContentLightsTheBoxInstead) {
  AttributeList L;
  // A focus colour is given as well, to show that the bar stays unlit once attribute 373 names an
  // image.
  L.U32(303, 300).U32(304, 30).U32(336, 0xFF112233).U16(373, 900);
  CListBoxContainer *B = Box(L);
  CElement *E = B->GetElement();
  // Switched off first, so that finding it on afterwards can only come from the focus event.
  E->SetDrawImage(FALSE);
  E->PostEvent(EventFocusGained);
  EXPECT_TRUE(E->GetDrawImage());
  EXPECT_EQ(ImageColour(E), 0xFF0A0B0Cu);
  EXPECT_EQ(B->Bar->GetBackgroundColor(), 0u);
  E->PostEvent(EventFocusLost);
  EXPECT_FALSE(E->GetDrawImage());
  E->PostEvent(EventPointerEntered);
  EXPECT_TRUE(E->GetDrawImage());
  E->PostEvent(EventPointerLeft);
  EXPECT_FALSE(E->GetDrawImage());
}

TEST_F(ListBoxContainerTest, AChildSizeChangeLaysTheParentOutAndGoesUp) {
  CListBoxContainer *Outer = CListBoxContainer::Create(Owner->GetElement());
  AttributeList Wide;
  Wide.U32(303, 300).U32(304, 100);
  Outer->ApplyAttributes(Wide.Head());
  CListBoxContainer *Inner = CListBoxContainer::Create(Outer->GetChildHost());
  Inner->GetElement()->SetWidth(100);
  Inner->GetElement()->SetHeight(20);
  CElement *Sibling = CElement::Create(Outer->GetChildHost());
  Sibling->SetWidth(100);
  Sibling->SetHeight(20);
  Outer->GetChildHost()->NotifyChildAdded(Inner->GetElement());
  Outer->GetChildHost()->NotifyChildAdded(Sibling);
  // Both children are 100 wide and fit in the width of 300, so the sibling stands right after
  // Inner.
  EXPECT_EQ(Sibling->GetX(), 100);
  // Moved by hand, the sibling is put back by the layout the event asks for.
  Sibling->SetNoParentRelayout(TRUE);
  // The flag keeps this move from laying the parent out by itself; otherwise the check below could
  // pass without the event.
  Sibling->SetX(250);
  Sibling->SetNoParentRelayout(FALSE);
  Owner->Events.clear();
  Inner->GetElement()->PostEvent(EventChildSizeChanged);
  EXPECT_EQ(Sibling->GetX(), 100);
  EXPECT_EQ(Owner->Events, std::vector<UINT32>{3});
  // 36865 is dropped; other events go up.
  Owner->Events.clear();
  Outer->GetElement()->PostEvent(36865);
  Outer->GetElement()->PostEvent(36880);
  EXPECT_EQ(Owner->Events, std::vector<UINT32>{36880});
}

}  // namespace
