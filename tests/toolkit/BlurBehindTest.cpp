// The box blur and blur-behind: the backdrop is blurred once from the scene
// behind the element and kept while nothing behind changes, so the blur
// never takes in its own output.
#include "ToolkitFixture.h"

namespace {

class BoxBlurTest : public ToolkitFixture {};

class BlurBehindTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    App = BuildScreen();
    Layer = App->GetElement();
    Left = CColourView::Create(Layer, 0xFFFF0000, 0, 0, 512, 768);
    Right = CColourView::Create(Layer, 0xFF00FF00, 512, 0, 512, 768);
    RenderAndCompose();
  }
  // The back buffer as it is now, blurred the way blur-behind does.
  std::vector<uint32_t> BlurredCopy() {
    CGfxBitmap *B = GetRenderManager()->ScreenBitmap;
    const uint32_t *P = (const uint32_t *)B->GetPixels();
    std::vector<uint32_t> Copy(P, P + size_t(B->Width()) * B->Height());
    EXPECT_TRUE(BoxBlur(Copy.data(), B->Width(), B->Height()));
    return Copy;
  }
  CApplicationView *App = nullptr;
  CElement *Layer = nullptr;
  CColourView *Left = nullptr, *Right = nullptr;
};

TEST_F(BoxBlurTest, UniformStaysUniformAndTheResultIsOpaque) {
  std::vector<uint32_t> P(30 * 7, 0x00123456);
  ASSERT_TRUE(BoxBlur(P.data(), 30, 7));
  for (uint32_t V : P) EXPECT_EQ(V, 0xFF123456u);
}

TEST_F(BoxBlurTest, AStepBecomesARampOverTwentyOnePixels) {
  const int W = 60, H = 3;
  std::vector<uint32_t> P(W * H);
  for (int Y = 0; Y < H; Y++)
    for (int X = 0; X < W; X++) P[Y * W + X] = X < 30 ? 0 : 0x00D2D2D2;  // 210
  ASSERT_TRUE(BoxBlur(P.data(), W, H));
  // At x = 30 the window holds 10 dark and 11 light pixels: 11 * 210 / 21.
  EXPECT_EQ(P[W + 30] & 0xFF, 110u);
  EXPECT_EQ(P[W + 29] & 0xFF, 100u);
  EXPECT_EQ(P[W + 19] & 0xFF, 0u);
  EXPECT_EQ(P[W + 40] & 0xFF, 210u);
  // Clamped edges: a one-pixel image keeps its value.
  uint32_t One = 0x00405060;
  ASSERT_TRUE(BoxBlur(&One, 1, 1));
  EXPECT_EQ(One, 0xFF405060u);
}

TEST_F(BlurBehindTest, TheBackdropIsBlurredOnceAndKeptWhileNothingBehindChanges) {
  std::vector<uint32_t> Expected = BlurredCopy();
  CElement *Popup = CElement::Create(Layer);
  Popup->SetX(300);
  Popup->SetY(300);
  Popup->SetWidth(400);
  Popup->SetHeight(100);
  Popup->SetBlurBehind(TRUE);
  CColourView *Badge = CColourView::Create(Popup, 0xFFFFFFFF, 10, 10, 20, 20);
  Popup->MarkDirtyRect();
  RenderAndCompose();
  CRenderManager *Render = GetRenderManager();
  EXPECT_EQ(Render->BackdropBlurs, 1u);
  const int Probe[][2] = {{512, 100}, {505, 700}, {520, 50}, {100, 100}};
  for (auto &P : Probe) EXPECT_EQ(Back(P[0], P[1]), Expected[P[1] * 1024 + P[0]]) << P[0] << "," << P[1];
  EXPECT_EQ(Back(315, 315), 0xFFFFFFFFu);
  // Changes in front of the blurred backdrop reuse it: no new blur, and the
  // blurred edge between the halves stays as it was, frame after frame.
  for (int Frame = 0; Frame < 5; Frame++) {
    Badge->SetColour(Frame % 2 ? 0xFF000000 : 0xFFFFFF00);
    Badge->GetElement()->SetX(10 + Frame * 30);
    RenderAndCompose();
    EXPECT_EQ(Render->BackdropBlurs, 1u);
    for (auto &P : Probe) EXPECT_EQ(Back(P[0], P[1]), Expected[P[1] * 1024 + P[0]]) << "frame " << Frame;
  }
  for (auto &P : Probe) EXPECT_EQ(Screen(P[0], P[1]), Expected[P[1] * 1024 + P[0]] & 0xFFFFFF);
  // A change behind makes the backdrop anew from the changed scene, once.
  Popup->SetVisible(FALSE);
  Left->SetColour(0xFF0000FF);
  RenderAndCompose();
  std::vector<uint32_t> Changed = BlurredCopy();
  Popup->SetVisible(TRUE);
  RenderAndCompose();
  EXPECT_EQ(Render->BackdropBlurs, 2u);
  for (auto &P : Probe) EXPECT_EQ(Back(P[0], P[1]), Changed[P[1] * 1024 + P[0]]);
  Right->SetColour(0xFFFFFFFF);
  RenderAndCompose();
  EXPECT_EQ(Render->BackdropBlurs, 3u);
}

TEST_F(BlurBehindTest, TwoBlurringElementsRecomposeTheWholeScreenEachTime) {
  CElement *First = CElement::Create(Layer);
  CElement *Second = CElement::Create(Layer);
  for (CElement *E : {First, Second}) {
    E->SetWidth(100);
    E->SetHeight(100);
    E->SetBlurBehind(TRUE);
  }
  Second->SetX(600);
  First->MarkDirtyRect();
  RenderAndCompose();
  EXPECT_EQ(GetRenderManager()->BackdropBlurs, 2u);
  uint32_t Edge = Back(512, 300);
  Left->GetElement()->MarkDirtyRect();
  RenderAndCompose();
  EXPECT_EQ(Back(512, 300), Edge);  // drawn afresh, not blurred again on top
  EXPECT_EQ(gElements.BlurBehindCount, 2u);
  Layer->RemoveChild(Second);
  EXPECT_EQ(gElements.BlurBehindCount, 1u);
}

}  // namespace
