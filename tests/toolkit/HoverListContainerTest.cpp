// The hover panel: it opens only from its top right corner and closes only
// when the pointer leaves it to the left, sliding each way; its buttons are
// in the focus chain only while it is open, and Up and Down step among them.
#include "ListTestWidgets.h"
#include "WidgetFixture.h"
#include "toolkit/widgets/HoverListContainer.h"

namespace {

// The panel's place on the screen: its parent sits at (200, 100).
constexpr INT32 kParentX = 200, kParentY = 100, kX = 300, kY = 40, kW = 200, kH = 240;

class HoverListTest : public ScreenWidgetFixture {
 protected:
  void SetUp() override {
    ScreenWidgetFixture::SetUp();
    Parent = CElement::Create(Owner->GetElement());
    Place(Parent, kParentX, kParentY, 700, 500);
    Panel = CHoverListContainer::Create(Parent);
    Place(Panel->GetElement(), kX, kY, kW, kH);
    for (int I = 0; I < 3; I++) {
      CActionLogWidget *B = CActionLogWidget::Create(Panel->GetChildHost());
      B->GetElement()->SetWidth(180);
      B->GetElement()->SetHeight(40);
      Chain(B);
      Buttons.push_back(B);
    }
    AttributeList A;
    A.U32(340, 0).U32(346, 8).U32(347, 6);
    Panel->ApplyAttributes(A.Head());
  }
  // A pointer move to a point of the panel's home area.
  void PointAt(INT32 X, INT32 Y) { MovePointer(kParentX + kX + X, kParentY + kY + Y); }
  void FinishSlide() { Animate(800); }
  bool Enabled(int I) const {
    FocusNode *N = GetInputDispatcher()->FindNode(Buttons[size_t(I)]->GetElement());
    return N != nullptr && N->Enabled;
  }
  CElement *Parent = nullptr;
  CHoverListContainer *Panel = nullptr;
  std::vector<CActionLogWidget *> Buttons;
};

TEST_F(HoverListTest, TheButtonsStackAndTheContentWaitsHidden) {
  EXPECT_EQ(Buttons[0]->GetElement()->GetY(), 8);
  EXPECT_EQ(Buttons[1]->GetElement()->GetY(), 8 + 46);
  EXPECT_EQ(Buttons[2]->GetElement()->GetY(), 8 + 92);
  EXPECT_FALSE(Panel->Content->GetVisible());
  EXPECT_TRUE(Panel->GetElement()->GetVisible());
  EXPECT_TRUE(Panel->GetElement()->GetUserFlag());
  EXPECT_EQ(Panel->Content->GetWidth(), kW);
  EXPECT_EQ(Panel->Content->GetHeight(), kH);
  // Orientation 1 lays them out sideways.
  AttributeList A;
  A.U32(340, 1).U32(346, 8).U32(347, 6);
  Panel->ApplyAttributes(A.Head());
  EXPECT_EQ(Buttons[1]->GetElement()->GetX(), 8 + 186);
}

TEST_F(HoverListTest, OnlyTheTopRightCornerOpensIt) {
  struct {
    INT32 X, Y;
    bool Opens;
  } Cases[] = {{kW - 20, 0, true}, {kW - 1, 20, true},          {kW - 21, 5, false},
               {kW - 5, 21, false}, {10, kH - 10, false}, {kW - 10, kH - 10, false}};
  for (const auto &C : Cases) {
    Panel->Open = FALSE;
    MovePointer(0, 0);
    PointAt(C.X, C.Y);
    EXPECT_EQ(bool(Panel->Open), C.Opens) << C.X << "," << C.Y;
    if (Panel->Open) FinishSlide();
  }
}

TEST_F(HoverListTest, ItSlidesInFromTheRightAndOutToTheRightAgain) {
  PointAt(kW - 5, 5);
  ASSERT_TRUE(Panel->Open);
  EXPECT_TRUE(Panel->Sliding);
  EXPECT_EQ(Panel->HomeX, kX);
  EXPECT_EQ(Panel->SlideStartX, kX + kW);
  EXPECT_EQ(Panel->SlideEndX, kX);
  Animate(350);
  INT32 Midway = Panel->GetElement()->GetX();
  EXPECT_GT(Midway, kX);
  EXPECT_LT(Midway, kX + kW);
  EXPECT_TRUE(Panel->Content->GetVisible());
  // A touch during the slide starts nothing.
  PointAt(kW - 5, 5);
  FinishSlide();
  EXPECT_EQ(Panel->GetElement()->GetX(), kX);
  EXPECT_FALSE(Panel->Sliding);
  // Leaving to the left closes it; at the end it is hidden at home.
  MovePointer(kParentX + kX - 30, kParentY + kY + 100);
  EXPECT_FALSE(Panel->Open);
  EXPECT_EQ(Panel->SlideEndX, kX + kW);
  FinishSlide();
  EXPECT_FALSE(Panel->GetElement()->GetVisible());
  EXPECT_FALSE(Panel->Content->GetVisible());
  EXPECT_EQ(Panel->GetElement()->GetX(), kX);
}

TEST_F(HoverListTest, LeavingUpwardsOrToTheRightKeepsItOpen) {
  PointAt(kW - 5, 5);
  FinishSlide();
  // Over the panel beside its buttons, so that the leave is the panel's.
  PointAt(kW - 10, 200);
  for (auto [X, Y] : {std::pair{kParentX + kX + 50, kParentY + kY - 30}, {kParentX + kX + kW + 30, kParentY + kY + 50},
                      {kParentX + kX + 5, kParentY + kY + kH + 30}}) {
    MovePointer(X, Y);
    EXPECT_TRUE(Panel->Open) << X << "," << Y;
    PointAt(kW - 10, 200);
  }
  // The home is where the panel sits on the screen, not in its parent: a
  // pointer at screen x 250 is right of the panel's left edge at 500.
  MovePointer(kX - 50 + kParentX, kParentY + kY + 60);
  EXPECT_FALSE(Panel->Open);
}

TEST_F(HoverListTest, ButtonsJoinTheFocusChainWhileOpenAndUpDownStepWithoutWrap) {
  PointAt(kW - 5, 5);
  FinishSlide();
  for (int I = 0; I < 3; I++) EXPECT_TRUE(Enabled(I)) << I;
  Focus(Buttons[0]);
  EXPECT_EQ(Panel->GetElement()->GetRememberedFocus(), Buttons[0]->GetElement());
  Key(ActionDown);
  EXPECT_EQ(Focused(), Buttons[1]->GetElement());
  Key(ActionDown);
  Key(ActionDown);
  EXPECT_EQ(Focused(), Buttons[2]->GetElement()) << "no wrap at the end";
  Key(ActionUp);
  EXPECT_EQ(Focused(), Buttons[1]->GetElement());
  EXPECT_FALSE(Panel->HandleAction(ActionLeft));
  PointAt(kW - 10, 200);
  MovePointer(kParentX + kX - 30, kParentY + kY + 100);
  for (int I = 0; I < 3; I++) EXPECT_FALSE(Enabled(I)) << I;
}

TEST_F(HoverListTest, APanelGoneMidSlideLeavesNoAnimationBehind) {
  PointAt(kW - 5, 5);
  ASSERT_TRUE(Panel->Slide.Running);
  INT32 Slot = Panel->Slide.TableIndex;
  ASSERT_GE(Slot, 0);
  Parent->RemoveChild(Panel->GetElement());
  EXPECT_EQ(GetAnimationManager()->Slots[Slot], nullptr);
  Animate(800);
}

}  // namespace
