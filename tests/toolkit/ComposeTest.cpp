// Composition of a scene into the simulated frame buffer: alpha, rotation,
// clipping, composites and colour matrices, and translucent layers that are
// blended exactly once however often they are recomposed.
#include "ToolkitFixture.h"

namespace {

// Composes small scenes of coloured rectangles onto a simulated 1024 by 768 display and checks the
// resulting pixels, the recorded Blt calls and the render manager's list of dirty rectangles. A
// change to an element puts its area on that list; RenderAndCompose then recomposes the listed
// areas in the back buffer and copies them to the screen. Screen values are compared without an
// alpha byte, Back values with one. The render manager and the Blt log keep their state between
// steps, so a test empties the log or the list before the step it measures.
const uint32_t kBlue = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;

// Every pixel of the screen copied by exactly one of the Blts seen, each from
// the back buffer's rows to the same place.
::testing::AssertionResult BltsCoverTheScreenOnce() {
  // One counter per pixel, row by row. A final 0 is a gap and a 2 an overlap, and both fail.
  std::vector<int> Copies(1024 * 768, 0);
  for (const BltCall &C : BltCalls()) {
    // Delta is the source's row length in bytes, so a full-width back buffer of 4-byte pixels
    // gives 4096.
    if (C.Operation != EfiBltBufferToVideo || C.Delta != 1024u * 4)
      return ::testing::AssertionFailure() << "a Blt not from the back buffer";
    for (UINTN Y = C.Y; Y < C.Y + C.Height; Y++)
      for (UINTN X = C.X; X < C.X + C.Width; X++) Copies[Y * 1024 + X]++;
  }
  // Turns the index back into a position: 2050 is pixel (2, 2).
  for (size_t I = 0; I < Copies.size(); I++)
    if (Copies[I] != 1)
      return ::testing::AssertionFailure() << "pixel (" << I % 1024 << ", " << I / 1024 << ") copied " << Copies[I]
                                           << " times";
  return ::testing::AssertionSuccess();
}

// Each test starts with an opaque blue background already composed, so the first full-screen pass
// is spent and later Blts and dirty rectangles come from the test's own changes. Views created
// afterwards lie in front of the background.
class ComposeTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    App = BuildScreen();
    Layer = App->GetElement();
    Background = CColourView::Create(Layer, kBlue, 0, 0, 1024, 768);
    RenderAndCompose();
  }
  CApplicationView *App = nullptr;
  CElement *Layer = nullptr;
  CColourView *Background = nullptr;
};

// The first pass copies the whole screen (in bands of whole rows).
TEST_F(ComposeTest, AFullScreenComposeReachesTheDisplay) {
  EXPECT_EQ(Screen(0, 0), 0x0000FFu);
  EXPECT_EQ(Screen(1023, 767), 0x0000FFu);
  ClearBlts();
  GetRenderManager()->AddDirtyArea(CGfxRect::MakeWH(1024, 768));
  RenderAndCompose();
  // The loop below would pass on an empty log, so the log is checked first. Bands may have any
  // height but must span the full width.
  ASSERT_FALSE(BltCalls().empty());
  for (const BltCall &C : BltCalls()) EXPECT_EQ(C.Width, 1024u);
  EXPECT_TRUE(BltsCoverTheScreenOnce());
}

// Each element has its own part of the screen, so a single pass shows all the effects without one
// disturbing another.
TEST_F(ComposeTest, ASceneWithAlphaRotationClipCompositeAndColourMatrix) {
  CColourView::Create(Layer, kRed, 10, 10, 20, 20);
  CColourView *Half = CColourView::Create(Layer, kWhite, 40, 10, 20, 20);
  // 128 of 255 leaves about half of each: red and green become 128 from the white, and blue stays
  // 255 because both colours have it in full, giving 0x8080FF.
  Half->GetElement()->SetAlpha(128);
  CColourView *Turned = CColourView::Create(Layer, kGreen, 100, 100, 40, 10);
  // The pivot is the middle of the 40 by 10 bar, at (120, 105) on the screen. The quarter turn
  // therefore moves it from (100, 100)-(140, 110) to (115, 85)-(125, 125), and the samples below
  // lie in just one of the two.
  Turned->GetElement()->SetPivotX(20);
  Turned->GetElement()->SetPivotY(5);
  Turned->GetElement()->SetRotation(90);
  CElement *Clipper = CElement::Create(Layer);
  Clipper->SetX(200);
  Clipper->SetY(10);
  Clipper->SetWidth(30);
  Clipper->SetHeight(30);
  // The clipper covers (200, 10)-(230, 40) and its child starts at (220, 30), so only a 10 by 10
  // corner of the child may show.
  Clipper->SetClipChildren(TRUE);
  CColourView::Create(Clipper, kRed, 20, 20, 30, 30);
  CElement *Group = CElement::Create(Layer);
  Group->SetX(300);
  Group->SetY(10);
  Group->SetWidth(20);
  Group->SetHeight(20);
  // The group's children are drawn together first and the alpha is applied to the result. Applying
  // it to the child and again to the group would leave a quarter of the white.
  Group->SetComposite(TRUE);
  Group->SetAlpha(128);
  CColourView::Create(Group, kWhite, 0, 0, 20, 20);
  CColourView *Swapped = CColourView::Create(Layer, kRed, 400, 10, 20, 20);
  // Four rows of five, one row for each of red, green, blue and alpha. The first row takes its
  // value from blue and the third from red, so (255, 0, 0) becomes (0, 0, 255).
  const float SwapRedBlue[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  Swapped->GetElement()->SetColorMatrix(SwapRedBlue);
  // Setting the matrix and switching it on are separate steps.
  Swapped->GetElement()->SetUseColorMatrix(TRUE);
  RenderAndCompose();

  EXPECT_EQ(Screen(15, 15), 0xFF0000u);                  // opaque
  EXPECT_TRUE(NearColour(Screen(45, 15), 0x8080FF, 1));  // white at half alpha over blue
  EXPECT_EQ(Screen(120, 90), 0x00FF00u);                 // rotated a quarter turn about its middle
  EXPECT_EQ(Screen(120, 120), 0x00FF00u);
  EXPECT_EQ(Screen(102, 102), 0x0000FFu);                // where it stood unrotated
  EXPECT_EQ(Screen(137, 107), 0x0000FFu);
  EXPECT_EQ(Screen(225, 35), 0xFF0000u);                 // inside the clipping parent
  EXPECT_EQ(Screen(235, 35), 0x0000FFu);                 // cut off
  EXPECT_EQ(Screen(225, 45), 0x0000FFu);
  // The composite is drawn at its alpha once: white over blue at one half,
  // not at one quarter.
  EXPECT_TRUE(NearColour(Screen(310, 20), 0x8080FF, 1));
  EXPECT_EQ(Screen(410, 20), 0x0000FFu);                 // red through the matrix
}

TEST_F(ComposeTest, TranslucentLayersAreBlendedOnceHoweverOftenTheyAreRecomposed) {
  CColourView *A = CColourView::Create(Layer, 0x80FFFFFF, 100, 100, 100, 100);
  CColourView *B = CColourView::Create(Layer, 0x80FF0000, 150, 150, 100, 100);
  RenderAndCompose();
  // The first frame is the reference. Later frames must match it exactly, because blending over
  // the previous result would show at once: half white over 0x8080FF gives about 0xC0C0FF.
  uint32_t OnlyA = Screen(120, 120), Both = Screen(170, 170), OnlyB = Screen(230, 230);
  EXPECT_TRUE(NearColour(OnlyA, 0x8080FF, 1));
  for (int Frame = 0; Frame < 5; Frame++) {
    A->GetElement()->Invalidate();
    B->GetElement()->Invalidate();
    A->GetElement()->MarkDirtyRect();
    RenderAndCompose();
    EXPECT_EQ(Screen(120, 120), OnlyA) << "frame " << Frame;
    EXPECT_EQ(Screen(170, 170), Both) << "frame " << Frame;
    EXPECT_EQ(Screen(230, 230), OnlyB) << "frame " << Frame;
  }
}

// Where nothing opaque lies below, the back buffer is cleared before each
// recomposition, so the previous frame never shows through a translucent layer.
TEST_F(ComposeTest, ATranslucentLayerOverNothingDoesNotBuildUpFrameAfterFrame) {
  Background->GetElement()->SetVisible(FALSE);
  CColourView *A = CColourView::Create(Layer, 0x80FFFFFF, 100, 100, 100, 100);
  RenderAndCompose();
  // Half white over black is 128 in each channel. Without the clearing, the second frame would
  // already be near 0xC0C0C0.
  EXPECT_TRUE(NearColour(Screen(150, 150), 0x808080, 1));
  for (int Frame = 0; Frame < 4; Frame++) {
    A->GetElement()->Invalidate();
    RenderAndCompose();
    EXPECT_TRUE(NearColour(Screen(150, 150), 0x808080, 1)) << "frame " << Frame;
  }
  EXPECT_EQ(Screen(50, 50), 0u);
}

// The squares (10, 10)-(30, 30) and (20, 20)-(40, 40) overlap, so their dirty areas join into (10,
// 10)-(40, 40), a single copy of 30 by 30.
TEST_F(ComposeTest, TwoOverlappingInvalidationsGiveOneBltOfTheirUnion) {
  CColourView *A = CColourView::Create(Layer, kRed, 10, 10, 20, 20);
  CColourView *B = CColourView::Create(Layer, kGreen, 20, 20, 20, 20);
  RenderAndCompose();
  ClearBlts();
  A->SetColour(kWhite);
  B->SetColour(kWhite);
  RenderAndCompose();
  ASSERT_EQ(BltCalls().size(), 1u);
  const BltCall &Call = BltCalls()[0];
  EXPECT_EQ(Call.X, 10u);
  EXPECT_EQ(Call.Y, 10u);
  EXPECT_EQ(Call.Width, 30u);
  EXPECT_EQ(Call.Height, 30u);
  EXPECT_EQ(Screen(35, 35), 0xFFFFFFu);
  // This pixel lies in the union but in neither square, so it is recomposed and must come out as
  // background again.
  EXPECT_EQ(Screen(35, 12), 0x0000FFu);
}

// Merging empties an entry without removing it, so Count can exceed the number of expected
// rectangles.
struct MergeCase {
  const char *Name;
  std::vector<CGfxRect> Added;
  std::vector<CGfxRect> Expected;  // the non-empty rectangles, in list order
  int Count;                       // list entries, empty ones included
};

TEST_F(ComposeTest, DirtyRectanglesMergeUntilNoneOverlap) {
  // Rectangles are given as left, top, right, bottom, with right and bottom outside the area, so
  // edges that meet at 10 do not overlap. In the bridge case {5, 2, 25, 8} meets both others: the
  // first entry grows to {0, 0, 30, 10} and the second stays in the list as an empty one, hence
  // one live rectangle and a count of 2.
  const MergeCase Cases[] = {
      {"separate", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 10, 10}, {20, 0, 30, 10}}, 2},
      {"touching edges stay apart", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 10, 10}, {10, 0, 20, 10}}, 2},
      {"a bridge merges both into the first", {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 2, 25, 8}}, {{0, 0, 30, 10}}, 2},
      // The area meets only the second rectangle, but the union reaches the
      // first: they become one.
      {"a union that reaches an earlier one", {{0, 0, 18, 4}, {20, 0, 30, 30}, {15, 5, 25, 25}}, {{0, 0, 30, 30}}, 2},
      {"cut to the screen", {{1000, 700, 1100, 800}}, {{1000, 700, 1024, 768}}, 1},
      {"off the screen", {{-50, -50, -1, -1}}, {}, 0},
  };
  CRenderManager *Render = GetRenderManager();
  for (const MergeCase &C : Cases) {
    // The cases share one render manager, so each starts by dropping the entries of the one
    // before.
    Render->DirtyCount = 0;
    for (const CGfxRect &R : C.Added) Render->AddDirtyArea(R);
    std::vector<CGfxRect> Live;
    for (int I = 0; I < Render->DirtyCount; I++)
      if (!Render->DirtyRects[I].IsEmpty()) Live.push_back(Render->DirtyRects[I]);
    EXPECT_EQ(Render->DirtyCount, C.Count) << C.Name;
    ASSERT_EQ(Live.size(), C.Expected.size()) << C.Name;
    for (size_t I = 0; I < Live.size(); I++) {
      EXPECT_EQ(Live[I].Left, C.Expected[I].Left) << C.Name;
      EXPECT_EQ(Live[I].Top, C.Expected[I].Top) << C.Name;
      EXPECT_EQ(Live[I].Right, C.Expected[I].Right) << C.Name;
      EXPECT_EQ(Live[I].Bottom, C.Expected[I].Bottom) << C.Name;
    }
    // Checked apart from the expected values: whatever the merging gives, no two live rectangles
    // may overlap.
    for (size_t I = 0; I < Live.size(); I++)
      for (size_t J = I + 1; J < Live.size(); J++) EXPECT_FALSE(Live[I].Intersects(Live[J])) << C.Name;
  }
  // Keeps the rectangles added by hand from reaching a later pass.
  Render->DirtyCount = 0;
}

TEST_F(ComposeTest, TheFortyFirstSeparateRectangleTurnsTheListIntoTheScreen) {
  CRenderManager *Render = GetRenderManager();
  Render->DirtyCount = 0;
  // Squares 10 wide every 20 pixels leave gaps of 10, so none merge, and the last ends at 790,
  // still on the screen. The list is then full at 40 entries, and the next separate area replaces
  // all of them with one rectangle of the whole screen.
  for (int I = 0; I < 40; I++) Render->AddDirtyArea(CGfxRect::MakeXYWH((float)(I * 20), 0, 10, 10));
  EXPECT_EQ(Render->DirtyCount, 40);
  Render->AddDirtyArea(CGfxRect::MakeXYWH(0, 100, 10, 10));
  ASSERT_EQ(Render->DirtyCount, 1);
  EXPECT_EQ(Render->DirtyRects[0].Right, 1024);
  EXPECT_EQ(Render->DirtyRects[0].Bottom, 768);
  ClearBlts();
  Render->ComposePass();
  EXPECT_TRUE(BltsCoverTheScreenOnce());
}

TEST_F(ComposeTest, ARotatedElementDirtiesItsRotatedBoundsPlusOnePixel) {
  CColourView *V = CColourView::Create(Layer, kGreen, 100, 100, 40, 10);
  CElement *E = V->GetElement();
  E->SetPivotX(20);
  E->SetPivotY(5);
  // Uses up the dirty area of the new view, so the count below comes from the rotation alone.
  RenderAndCompose();
  CRenderManager *Render = GetRenderManager();
  E->SetRotation(90);
  // The old and the new bounds overlap, so they share one entry. The extra pixel shows only at top
  // and bottom, 85 - 1 and 125 + 1, because the unrotated bar is wider than the widened turned
  // one.
  ASSERT_EQ(Render->DirtyCount, 1);
  // Unrotated {100, 100, 140, 110} joined with {115, 85, 125, 125} widened by one.
  EXPECT_EQ(Render->DirtyRects[0].Left, 100);
  EXPECT_EQ(Render->DirtyRects[0].Top, 84);
  EXPECT_EQ(Render->DirtyRects[0].Right, 140);
  EXPECT_EQ(Render->DirtyRects[0].Bottom, 126);
}

TEST_F(ComposeTest, AnElementOffTheScreenAddsNothing) {
  CColourView *V = CColourView::Create(Layer, kRed, 2000, 2000, 10, 10);
  RenderAndCompose();
  // The area is cut to the screen first, and since nothing is left of it no entry is made, not
  // even an empty one.
  V->GetElement()->MarkDirtyRect();
  EXPECT_EQ(GetRenderManager()->DirtyCount, 0);
}

TEST_F(ComposeTest, NoFlushUpdatesTheBackBufferOnly) {
  CColourView *V = CColourView::Create(Layer, kRed, 10, 10, 10, 10);
  GetRenderManager()->NoFlush = TRUE;
  ClearBlts();
  RenderAndCompose();
  EXPECT_TRUE(BltCalls().empty());
  EXPECT_EQ(Back(15, 15), kRed);
  EXPECT_EQ(Screen(15, 15), 0x0000FFu);
  GetRenderManager()->NoFlush = FALSE;
  // The red frame stayed in the back buffer. The new colour makes the rectangle dirty again, which
  // gives this pass something to copy.
  V->SetColour(kGreen);
  RenderAndCompose();
  EXPECT_EQ(Screen(15, 15), 0x00FF00u);
}

TEST_F(ComposeTest, HidingAnElementClearsItFromTheScreen) {
  CColourView *V = CColourView::Create(Layer, kRed, 10, 10, 10, 10);
  CColourView *Inner = CColourView::Create(V->GetElement(), kGreen, 8, 8, 10, 10);  // reaches outside
  RenderAndCompose();
  EXPECT_EQ(Screen(25, 25), 0x00FF00u);
  // Hiding V must also dirty what its children cover. Inner spans 18 to 28 while V ends at 30 less
  // 10, at 20, so recomposing V's rectangle alone would leave green at (25, 25).
  V->GetElement()->SetVisible(FALSE);
  RenderAndCompose();
  EXPECT_EQ(Screen(15, 15), 0x0000FFu);
  EXPECT_EQ(Screen(25, 25), 0x0000FFu);
  V->GetElement()->SetVisible(TRUE);
  RenderAndCompose();
  EXPECT_EQ(Screen(15, 15), 0xFF0000u);
  EXPECT_EQ(Screen(25, 25), 0x00FF00u);
  (void)Inner;
}

// Both squares cover the same pixels, so one sample tells which is in front. At first that is the
// one created last.
TEST_F(ComposeTest, ChangingTheDrawingOrderRecomposes) {
  CColourView *A = CColourView::Create(Layer, kRed, 10, 10, 20, 20);
  CColourView::Create(Layer, kGreen, 10, 10, 20, 20);
  RenderAndCompose();
  EXPECT_EQ(Screen(15, 15), 0x00FF00u);
  A->GetElement()->BringToFront();
  RenderAndCompose();
  EXPECT_EQ(Screen(15, 15), 0xFF0000u);
  A->GetElement()->SendToBack();  // behind the background now
  RenderAndCompose();
  EXPECT_EQ(Screen(15, 15), 0x00FF00u);
}

// Recomposing a small area across a rotated element gives the pixels a
// full recomposition gives: the rotated bitmap is drawn through the
// rectangle, not cut in its own unrotated coordinates.
TEST_F(ComposeTest, APartialRecomposeOfARotatedElementMatchesAFullOne) {
  // The bar turns by 30 degrees about its middle at (400, 320), so its edges cross the recomposed
  // areas at a slant.
  CColourView *Turned = CColourView::Create(Layer, kGreen, 300, 300, 200, 40);
  Turned->GetElement()->SetPivotX(100);
  Turned->GetElement()->SetPivotY(20);
  Turned->GetElement()->SetRotation(30);
  CColourView *Mover = CColourView::Create(Layer, 0x80FF0000, 340, 250, 30, 30);
  RenderAndCompose();
  // Moving the small square dirties its old place at y 250 and its new one at y 330. The sampled
  // window, x 320 to 399 and y 240 to 379, holds both.
  Mover->GetElement()->SetY(330);
  RenderAndCompose();
  std::vector<uint32_t> Partial;
  for (int Y = 240; Y < 380; Y++)
    for (int X = 320; X < 400; X++) Partial.push_back(Screen(X, Y));
  GetRenderManager()->AddDirtyArea(CGfxRect::MakeWH(1024, 768));
  RenderAndCompose();
  size_t I = 0, Different = 0;
  for (int Y = 240; Y < 380; Y++)
    for (int X = 320; X < 400; X++) Different += Partial[I++] != Screen(X, Y);
  EXPECT_EQ(Different, 0u);
}

}  // namespace
