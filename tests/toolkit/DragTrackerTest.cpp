// The move and resize trackers and the kinetic scroller: positions follow
// the pointer within their clamps, the speed is measured from the moves, and
// a release with speed glides on with constant deceleration.
#include <cmath>

#include "ToolkitFixture.h"
#include "core/Clock.h"
#include "toolkit/widgets/DragTracker.h"

namespace {

void AdvanceMs(uint64_t Ms) { host::AdvanceTime(Ms * 10000); }

class DragTrackerTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    App = BuildScreen();
    Gui = GetGuiManager();
    Parent = CElement::Create(App->GetElement());
    Parent->SetX(100);
    Parent->SetY(50);
    Parent->SetWidth(800);
    Parent->SetHeight(600);
    Target = CElement::Create(Parent);
    Target->SetWidth(100);
    Target->SetHeight(912);
  }
  void PointerAt(INT32 X, INT32 Y) {
    Gui->PointerX = X;
    Gui->PointerY = Y;
  }
  // Moves of (Dx, Dy) every StepMs, Count times, starting at the pointer.
  void Glide(DragTracker &T, INT32 Dx, INT32 Dy, UINT32 StepMs, int Count) {
    for (int I = 0; I < Count; I++) {
      AdvanceMs(StepMs);
      Gui->PointerX += Dx;
      Gui->PointerY += Dy;
      T.OnMove(Gui->PointerX, Gui->PointerY);
    }
  }
  CApplicationView *App = nullptr;
  CGuiManager *Gui = nullptr;
  CElement *Parent = nullptr, *Target = nullptr;
};

TEST_F(DragTrackerTest, ADragMovesTheTargetByThePointerWithinItsClampsAndAxis) {
  struct Case {
    const char *Name;
    UINT32 Mode;
    INT32 MinX, MinY, MaxX, MaxY;
    INT32 ToX, ToY;  // pointer after the press at (300, 300)
    INT32 X, Y;      // the target's position afterwards (it starts at 10, 20)
  } Cases[] = {
      {"both axes", DragBoth, -1, -1, -1, -1, 330, 280, 40, 0},
      {"horizontal only", DragHorizontal, -1, -1, -1, -1, 330, 280, 40, 20},
      {"vertical only", DragVertical, -1, -1, -1, -1, 330, 280, 10, 0},
      {"min X 0 keeps it from the left edge", DragBoth, 0, -1, -1, -1, 100, 300, 0, 20},
      {"without max X it leaves on the right", DragBoth, 0, -1, -1, -1, 2000, 300, 1710, 20},
      {"max clamps", DragBoth, -1, -1, 50, 30, 400, 400, 50, 30},
  };
  for (const Case &C : Cases) {
    Target->SetX(10);
    Target->SetY(20);
    DragTracker T;
    T.Target = Target;
    T.Mode = C.Mode;
    T.MinX = C.MinX, T.MinY = C.MinY, T.MaxX = C.MaxX, T.MaxY = C.MaxY;
    PointerAt(300, 300);
    T.OnPress();
    EXPECT_TRUE(T.Dragging) << C.Name;
    EXPECT_EQ(Gui->PointerListeners[T.ListenerIndex], &T) << C.Name;
    T.OnMove(C.ToX, C.ToY);
    EXPECT_EQ(Target->GetX(), C.X) << C.Name;
    EXPECT_EQ(Target->GetY(), C.Y) << C.Name;
    UINT32 Slot = T.ListenerIndex;
    T.OnRelease();
    EXPECT_FALSE(T.Dragging) << C.Name;
    EXPECT_EQ(Gui->PointerListeners[Slot], nullptr) << C.Name;
  }
}

TEST_F(DragTrackerTest, TheScrollBarModeMovesAgainstThePointerByTheTargetHeight) {
  Target->SetY(0);
  DragTracker T;
  T.Target = Target;
  T.Mode = DragVertical;
  T.ScrollBarMode = TRUE;
  PointerAt(300, 300);
  T.OnPress();
  T.OnMove(300, 345);  // 45 down on a 912-pixel target: 90 up
  EXPECT_EQ(Target->GetY(), -90);
  T.OnRelease();
}

TEST_F(DragTrackerTest, SpeedIsTheMeanOfFiveSamplesAndSmallDragsHaveNone) {
  DragTracker T;
  T.Target = Target;
  PointerAt(300, 300);
  T.OnPress();
  Glide(T, 7, 0, 10, 8);  // 700 pixels per second
  T.OnRelease();
  EXPECT_NEAR(T.VelocityX, 700.0, 0.5);
  EXPECT_NEAR(T.VelocityY, 0.0, 0.5);
  // Eight pixels on both axes in many moves: no speed.
  PointerAt(300, 300);
  T.OnPress();
  Glide(T, 1, 1, 10, 8);
  T.OnRelease();
  EXPECT_EQ(T.VelocityX, 0.0);
  EXPECT_EQ(T.VelocityY, 0.0);
  // Fewer than five samples: no speed either.
  PointerAt(300, 300);
  T.OnPress();
  Glide(T, 20, 0, 10, 4);
  T.OnRelease();
  EXPECT_EQ(T.VelocityX, 0.0);
  // Two moves in the same instant do not divide by zero.
  PointerAt(300, 300);
  T.OnPress();
  for (int I = 0; I < 6; I++) T.OnMove(300 + 3 * I, 300);
  T.OnRelease();
  EXPECT_TRUE(std::isfinite(T.VelocityX));
}

TEST_F(DragTrackerTest, WithEveryListenerSlotTakenADragHearsNoMove) {
  DragTracker Others[GUI_LISTENER_SLOTS];
  for (auto &O : Others) Gui->AddPointerListener(&O);
  DragTracker T;
  T.Target = Target;
  T.OnPress();
  EXPECT_EQ(T.ListenerIndex, GUI_NO_SLOT);
  EXPECT_TRUE(T.Dragging);
  T.OnRelease();
  for (auto &O : Others) EXPECT_NE(Gui->PointerListeners[&O - Others], nullptr);
  for (auto &O : Others) Gui->RemovePointerListener(&O);
}

TEST_F(DragTrackerTest, TheResizeTrackerSizesByThePointerWithinItsLimits) {
  SimpleDragTracker R;
  R.Target = Target;
  R.MinWidth = 50;
  R.MaxHeight = 950;
  Target->SetWidth(100);
  Target->SetHeight(900);
  PointerAt(200, 200);
  R.OnPress();
  R.OnMove(230, 300);
  EXPECT_EQ(Target->GetWidth(), 130);
  EXPECT_EQ(Target->GetHeight(), 950);
  R.OnMove(100, 150);
  EXPECT_EQ(Target->GetWidth(), 50);
  EXPECT_EQ(Target->GetHeight(), 850);
  R.Mode = DragHorizontal;
  R.OnMove(210, 150);
  EXPECT_EQ(Target->GetWidth(), 110);
  EXPECT_EQ(Target->GetHeight(), 850);
  UINT32 Slot = R.ListenerIndex;
  R.OnRelease();
  EXPECT_EQ(Gui->PointerListeners[Slot], nullptr);
  R.OnMove(400, 400);  // no longer active
  EXPECT_EQ(Target->GetWidth(), 110);
}

class KineticTest : public DragTrackerTest {
 protected:
  // Presses, glides at Dx per 10 ms for eight moves, releases, then runs the
  // fling to its end; the target's X where the fling started and ended.
  std::pair<INT32, INT32> Fling(KineticScroller &K, INT32 Dx, INT32 Dy) {
    PointerAt(300, 300);
    K.OnPress();
    Glide(K.Tracker, Dx, Dy, 10, 8);
    K.OnRelease();
    INT32 Start = K.Mode == DragVertical ? Target->GetY() : Target->GetX();
    for (int I = 0; I < 200 && K.Fling.Running; I++) {
      AdvanceMs(10);
      GetAnimationManager()->StepAnimations();
    }
    return {Start, K.Mode == DragVertical ? Target->GetY() : Target->GetX()};
  }
};

TEST_F(KineticTest, AReleaseAt700PixelsPerSecondGlides175PixelsInHalfASecond) {
  KineticScroller K(DragHorizontal);
  K.Bind(Target);
  Target->SetX(0);
  auto [Start, End] = Fling(K, 7, 0);
  EXPECT_EQ(K.Fling.Duration, 500u);
  EXPECT_EQ(K.EndX - K.StartX, 175);
  EXPECT_EQ(End - Start, 175);
  EXPECT_EQ(K.Fling.Easing, EaseOutQuad);
}

TEST_F(KineticTest, AVerticalGlideNeedsOnlyVerticalSpeed) {
  KineticScroller K(DragVertical);
  K.Bind(Target);
  Target->SetY(0);
  auto [Start, End] = Fling(K, 0, -14);  // 1400 px/s up: one second, 700 pixels
  EXPECT_EQ(K.Fling.Duration, 1000u);
  EXPECT_EQ(End - Start, -700);
  // No speed on the scroller's axis: no glide.
  KineticScroller H(DragHorizontal);
  H.Bind(Target);
  Fling(H, 0, -14);
  EXPECT_FALSE(H.Fling.Running);
  EXPECT_EQ(H.Fling.TableIndex, -1);
}

TEST_F(KineticTest, SnappingRoundsTheEndToTheStepAndClampsHoldTheGlide) {
  struct {
    INT32 Start, Step, Expected;
  } Cases[] = {{74, 100, 200}, {75, 100, 300}, {0, 0, 175}};  // unsnapped ends 249, 250 and 175
  for (auto &C : Cases) {
    KineticScroller K(DragHorizontal);
    K.Bind(Target);
    K.SnapStepX = C.Step;
    Target->SetX(C.Start);
    PointerAt(300, 300);
    K.OnPress();
    Glide(K.Tracker, 7, 0, 10, 8);
    Target->SetX(C.Start);  // the drag moved it; the glide starts from here
    K.OnRelease();
    EXPECT_EQ(K.EndX, C.Expected) << C.Start << " step " << C.Step;
  }
  KineticScroller K(DragHorizontal);
  K.Bind(Target);
  K.MaxX = 60;
  Target->SetX(0);
  auto [Start, End] = Fling(K, 7, 0);
  EXPECT_EQ(End, 60);
  // A new press stops a running fling at once.
  Target->SetX(0);
  PointerAt(300, 300);
  K.OnPress();
  Glide(K.Tracker, 7, 0, 10, 8);
  K.OnRelease();
  ASSERT_TRUE(K.Fling.Running);
  K.OnPress();
  EXPECT_FALSE(K.Fling.Running);
  K.OnRelease();
}

}  // namespace
