// The styled view's paint (shadow, border, fill), its routing of presses to
// its trackers, the widget's selected flag, and the divider line.
#include "ToolkitFixture.h"
#include "toolkit/widgets/DividerLine.h"
#include "toolkit/widgets/StyledView.h"
#include "toolkit/widgets/Widget.h"

namespace {

class StyledViewTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    App = BuildScreen();
  }
  // The cache pixel (premultiplied ARGB) of the element after a render.
  static UINT32 Cache(CElement *E, INT32 X, INT32 Y) { return E->GetCache()->Bitmap->GetPixel(X, Y); }
  CStyledView *Make(INT32 W, INT32 H) {
    CStyledView *V = CStyledView::Create(App->GetElement());
    V->GetElement()->SetWidth(W);
    V->GetElement()->SetHeight(H);
    return V;
  }
  CApplicationView *App = nullptr;
};

TEST_F(StyledViewTest, TheDefaultFrameIsABorderUnderAHalfWhiteFill) {
  for (INT32 Radius : {5, 0}) {
    CStyledView *V = Make(100, 40);
    V->CornerRadius = Radius;
    CElement *E = V->GetElement();
    E->Invalidate();
    RenderAndCompose();
    ASSERT_NE(E->GetCache(), nullptr);
    // Inside: the fill over nothing, premultiplied.
    EXPECT_TRUE(NearColour(Cache(E, 50, 20), 0x80808080, 2)) << Radius;
    // Just outside the top edge: the dark border's outer half; on the edge
    // the fill lies over its inner half.
    UINT32 Border = Cache(E, 50, 9);
    EXPECT_GT(Border >> 24, 0x40u) << Radius;
    EXPECT_LT(Border & 0xFF, 0x30u) << Radius;
    EXPECT_NE(Cache(E, 50, 10), Cache(E, 50, 20)) << Radius;
    // Outside the inset rectangle: nothing (no shadow by default).
    EXPECT_EQ(Cache(E, 50, 5), 0u) << Radius;
    EXPECT_EQ(Cache(E, 5, 20), 0u) << Radius;
    // The corner pixel: cut off by the radius, kept by square corners.
    UINT32 Corner = Cache(E, 10, 10);
    if (Radius == 0) {
      EXPECT_GT(Corner >> 24, 0x40u);
    } else {
      EXPECT_LT(Corner >> 24, 0x40u);
    }
    App->GetElement()->RemoveChild(E);
  }
}

TEST_F(StyledViewTest, AShadowIsAnOuterBlurInTheShadowColourBeforeTheFrame) {
  CStyledView *V = Make(100, 60);
  CElement *E = V->GetElement();
  E->SetShadow(TRUE);
  E->SetFill(FALSE);
  E->SetStroke(FALSE);
  V->ShadowColour = 0xFF0000FF;
  RenderAndCompose();
  UINT32 Outside = Cache(E, 50, 6);  // 4 pixels above the rectangle, inside the radius 8
  EXPECT_GT(Outside >> 24, 0u);
  EXPECT_EQ((Outside >> 16) & 0xFF, 0u);
  EXPECT_GT(Outside & 0xFF, 0u);
  EXPECT_EQ(Cache(E, 50, 30), 0u);  // an outer blur leaves the inside empty
  EXPECT_LT(Cache(E, 50, 0) >> 24, (Outside >> 24) / 4);  // and fades out past its radius
}

TEST_F(StyledViewTest, TheInnerPartFollowsTheElementInsideItsOffsets) {
  CStyledView *V = Make(200, 100);
  EXPECT_EQ(V->GetInner()->GetX(), 30);
  EXPECT_EQ(V->GetInner()->GetWidth(), 140);
  EXPECT_EQ(V->GetInner()->GetHeight(), 40);
  EXPECT_TRUE(V->GetInner()->GetClipChildren());
  CWidget *W = CWidget::Create(App->GetElement());
  W->GetElement()->SetWidth(80);
  W->GetElement()->SetHeight(30);
  EXPECT_EQ(W->GetInner()->GetX(), 0);
  EXPECT_EQ(W->GetInner()->GetWidth(), 80);
  EXPECT_EQ(W->GetInner()->GetHeight(), 30);
  EXPECT_TRUE(W->DerivesFrom(&CStyledViewClass));
  EXPECT_TRUE(W->IsKindOf(&CWidgetClass));
  W->GetElement()->SetSelected(TRUE);
  EXPECT_TRUE(W->SyncSelectedFlag());
  EXPECT_TRUE(W->Selected);
}

TEST_F(StyledViewTest, PressesStartTheFirstEnabledTrackerElseClimbToTheParent) {
  std::vector<std::string> Log;
  CColourView *Parent = CColourView::Create(App->GetElement(), 0xFF000000, 0, 0, 500, 500);
  Parent->TakesPointer = TRUE;
  Parent->Log = &Log;
  CStyledView *V = CStyledView::Create(Parent->GetElement());
  CElement *E = V->GetElement();
  CView *Sibling = CView::Create(Parent->GetElement());
  V->OnPointerDown(1, 1, 0, E);
  EXPECT_EQ(Log.size(), 1u) << "no tracker: the press reaches the parent";
  V->OnPointerUp(1, 1, 0, E);
  Log.clear();
  V->MoveEnabled = TRUE;
  V->OnPointerDown(1, 1, 0, E);
  EXPECT_TRUE(Log.empty());
  EXPECT_TRUE(V->MoveTracker.Dragging);
  EXPECT_EQ(Parent->GetElement()->GetLastChild(), E) << "brought in front of its siblings";
  DragTracker Copy;
  EXPECT_TRUE(V->GetDragTracker(&Copy)->Dragging);
  EXPECT_EQ(Copy.Target, E);
  V->OnPointerUp(1, 1, 0, E);
  EXPECT_FALSE(V->MoveTracker.Dragging);
  EXPECT_FALSE(V->GetDragTracker(&Copy)->Dragging);
  (void)Sibling;
  // The resize tracker and the kinetic scroller end without passing the release on.
  V->MoveEnabled = FALSE;
  V->ResizeEnabled = TRUE;
  V->OnPointerDown(1, 1, 0, E);
  EXPECT_TRUE(V->ResizeTracker.Active);
  V->OnPointerUp(1, 1, 0, E);
  EXPECT_FALSE(V->ResizeTracker.Active);
  V->ResizeEnabled = FALSE;
  V->KineticEnabled = TRUE;
  V->OnPointerDown(1, 1, 0, E);
  EXPECT_TRUE(V->Kinetic.Tracker.Dragging);
  V->OnPointerUp(1, 1, 0, E);
  EXPECT_TRUE(Log.empty());
}

TEST_F(StyledViewTest, DividerStylesDrawInTheTextColour) {
  struct Case {
    UINT32 Style, Orientation;
    INT32 W, H;
    INT32 OnX, OnY, OffX, OffY;  // a pixel on the line and one off it
    BOOLEAN Fades;               // the far end of the line is fainter than the bright end
  } Cases[] = {
      {DividerEdge, DividerHorizontal, 100, 10, 50, 9, 50, 5, FALSE},
      {DividerEdge, DividerVertical, 10, 100, 9, 50, 5, 50, FALSE},
      {DividerCentre, DividerHorizontal, 100, 4, 50, 2, -1, -1, FALSE},
      {DividerFadeRight, DividerHorizontal, 100, 4, 2, 2, -1, -1, TRUE},
  };
  for (const Case &C : Cases) {
    DividerLine *L = DividerLine::Create(App->GetElement(), C.Style, C.Orientation);
    CElement *E = L->GetElement();
    E->SetWidth(C.W);
    E->SetHeight(C.H);
    E->SetTextColor(0xFF00FF00);
    RenderAndCompose();
    EXPECT_TRUE(NearColour(Cache(E, C.OnX, C.OnY), 0xFF00FF00u, 8)) << C.Style;
    if (C.OffX >= 0) {
      EXPECT_EQ(Cache(E, C.OffX, C.OffY), 0u) << C.Style;
    }
    if (C.Fades) {
      EXPECT_LT(Cache(E, C.W - 3, C.OnY) >> 24, 0x40u) << C.Style;
    }
    App->GetElement()->RemoveChild(E);
  }
  // An unknown style draws nothing.
  DividerLine *None = DividerLine::Create(App->GetElement(), 3, DividerHorizontal);
  None->GetElement()->SetWidth(20);
  None->GetElement()->SetHeight(4);
  RenderAndCompose();
  EXPECT_EQ(Cache(None->GetElement(), 10, 2), 0u);
}

}  // namespace
