// The scroll viewport: its thumb, its limits as content and viewport change
// size, presses on and beside the thumb, and the events it passes on.
#include "WidgetFixture.h"
#include "toolkit/widgets/ScrollViewport.h"

namespace {

class ScrollViewportTest : public ScreenWidgetFixture {
 protected:
  CScrollViewport *Make(UINT32 Mode, INT32 Height, INT32 ContentHeight, INT32 ContentY = 0) {
    // Each viewport has an owner of its own, which logs what it passes on.
    Log = CEventLogView::Create(App->GetElement(), 300, 400);
    CScrollViewport *V = CScrollViewport::Create(Log->GetElement(), Mode);
    Place(V->GetElement(), 50, 50, 200, Height);
    Content = CElement::Create(V->GetElement());
    Place(Content, 0, ContentY, 200, ContentHeight);
    V->SetContent(Content);
    return V;
  }
  CEventLogView *Log = nullptr;
  CElement *Content = nullptr;
};

TEST_F(ScrollViewportTest, TheThumbShowsWhereTheContentIs) {
  struct {
    INT32 View, Content, Y;
    bool Shown;
    INT32 Top, Length;
  } Cases[] = {
      {200, 800, 0, true, 0, 50},      {200, 800, -600, true, 150, 50}, {200, 400, -250, true, 100, 100},
      {200, 200, 0, false, 0, 0},      {200, 100, 0, false, 0, 0},      {100, 10000, 0, true, 0, 1},
  };
  for (const auto &C : Cases) {
    CScrollViewport *V = Make(ViewportVertical, C.View, C.Content, C.Y);
    ViewportThumb T = {-1, -1};
    ASSERT_EQ(V->GetThumb(&T), C.Shown) << C.Content << " at " << C.Y;
    if (C.Shown) {
      EXPECT_EQ(T.Top, C.Top) << C.Content << " at " << C.Y;
      EXPECT_EQ(T.Length, C.Length) << C.Content << " at " << C.Y;
    }
    App->GetElement()->RemoveChild(Log->GetElement());
  }
  for (UINT32 Mode : {ViewportHorizontal, ViewportBoth}) {
    ViewportThumb T;
    EXPECT_FALSE(Make(Mode, 200, 800)->GetThumb(&T)) << Mode;
    App->GetElement()->RemoveChild(Log->GetElement());
  }
}

TEST_F(ScrollViewportTest, TheThumbIsDrawnThreePixelsWideAndFollowsTheContent) {
  CScrollViewport *V = Make(ViewportVertical, 200, 800);
  Content->SetHasContent(FALSE);
  RenderAndCompose();
  // The viewport at (50, 50), 200 wide: columns 240-242, rows 50-99.
  EXPECT_EQ(Screen(241, 60), 0xFFFFFFu);
  EXPECT_EQ(Screen(240, 99), 0xFFFFFFu);
  EXPECT_NE(Screen(239, 60), 0xFFFFFFu);
  EXPECT_NE(Screen(243, 60), 0xFFFFFFu);
  EXPECT_NE(Screen(241, 101), 0xFFFFFFu);
  Content->SetY(-600);
  Updates();
  RenderAndCompose();
  EXPECT_NE(Screen(241, 60), 0xFFFFFFu) << "the content's move repaints the thumb";
  EXPECT_EQ(Screen(241, 210), 0xFFFFFFu);
  (VOID) V;
}

TEST_F(ScrollViewportTest, TheLimitsFollowTheSizesOfContentAndViewport) {
  CScrollViewport *V = Make(ViewportVertical, 200, 800);
  EXPECT_EQ(V->Scroller.MinY, -600);
  EXPECT_EQ(V->Scroller.Tracker.MinY, -600);
  EXPECT_EQ(V->Scroller.MaxY, 0);
  Content->SetHeight(1000);
  EXPECT_EQ(V->Scroller.MinY, -600) << "not before the update step";
  Updates();
  EXPECT_EQ(V->Scroller.MinY, -800);
  EXPECT_EQ(V->Scroller.Tracker.MinY, -800);
  Content->SetWidth(500);
  Updates();
  EXPECT_EQ(V->Scroller.MinX, -300);
  V->GetElement()->SetHeight(300);
  EXPECT_EQ(V->Scroller.MinY, -700);
  EXPECT_EQ(V->Scroller.MinX, -300);
}

TEST_F(ScrollViewportTest, APressOnTheThumbGrabsItAndEveryPressStartsTheScroller) {
  CScrollViewport *V = Make(ViewportVertical, 200, 800);  // thumb rows 1-50 in columns 191-193
  struct {
    INT32 X, Y;
    bool Grabbed;
  } Presses[] = {{191, 1, true},   {193, 50, true},  {190, 10, false}, {194, 10, false},
                 {192, 51, false}, {192, 0, false},  {100, 10, false}};
  for (const auto &P : Presses) {
    V->OnPointerDown(P.X, P.Y, 0, nullptr);
    EXPECT_EQ(bool(V->ThumbGrabbed), P.Grabbed) << P.X << "," << P.Y;
    EXPECT_EQ(bool(V->Scroller.Tracker.ScrollBarMode), P.Grabbed);
    EXPECT_TRUE(V->Scroller.Tracker.Dragging);
    V->OnPointerUp(P.X, P.Y, 0, nullptr);
    EXPECT_FALSE(V->Scroller.Tracker.Dragging);
  }
  Content->SetHeight(150);
  V->OnPointerDown(192, 10, 0, nullptr);
  EXPECT_FALSE(V->ThumbGrabbed) << "no thumb, nothing to grab";
  V->OnPointerUp(192, 10, 0, nullptr);
}

TEST_F(ScrollViewportTest, NavigationAndFocusEventsGoOnAndOthersStop) {
  CScrollViewport *V = Make(ViewportVertical, 200, 800);
  const UINT32 Passed[] = {3,     36870, 36871, 36872, 36873, 36876, 36877,
                           36880, 36881, 36882, 36883, 65537, 65538};
  const UINT32 Dropped[] = {0, 2, 36874, 36875, 36878, 36879, 36884, 65539, 65540};
  for (UINT32 Code : Dropped) V->OnEvent(Code);
  EXPECT_TRUE(Log->Events.empty());
  for (UINT32 Code : Passed) V->OnEvent(Code);
  EXPECT_EQ(Log->Events, std::vector<UINT32>(std::begin(Passed), std::end(Passed)));
}

}  // namespace
