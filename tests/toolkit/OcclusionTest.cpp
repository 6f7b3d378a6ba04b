// The compose pass's shortcuts: opaque caches, occlusion by opaque
// elements, no clearing under them, and empty subtrees left out. Whatever
// they skip, the back buffer must hold exactly the pixels of a plain pass
// that clears every dirty rectangle and draws every element.
#include <cstring>
#include <random>

#include "ToolkitFixture.h"

namespace {

const CGfxRect kScreen = CGfxRect::MakeWH(1024, 768);

// An element without content.
CElement *Holder(CElement *Parent, INT32 X, INT32 Y, INT32 W, INT32 H) {
  CElement *E = CElement::Create(Parent);
  E->SetX(X);
  E->SetY(Y);
  E->SetWidth(W);
  E->SetHeight(H);
  return E;
}

class OcclusionTest : public ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    App = BuildScreen();
    Layer = App->GetElement();
    Render = GetRenderManager();
  }
  std::vector<uint32_t> BackBuffer() const {
    const uint32_t *P = (const uint32_t *)Render->ScreenBitmap->GetPixels();
    return std::vector<uint32_t>(P, P + 1024 * 768);
  }
  void SetBackBuffer(const std::vector<uint32_t> &Pixels) {
    std::memcpy(Render->ScreenBitmap->GetPixels(), Pixels.data(), Pixels.size() * 4);
  }
  void Compose(bool Plain, const std::vector<CGfxRect> &Areas) {
    Render->PlainCompose = Plain;
    for (const CGfxRect &A : Areas) Render->AddDirtyArea(A);
    Render->ComposePass();
    Render->PlainCompose = FALSE;
  }
  // From the same back buffer, a planned pass over Areas gives the pixels of
  // a plain one; the plain pass's pixels are returned.
  std::vector<uint32_t> ExpectSameAsPlain(const std::vector<uint32_t> &Start, const std::vector<CGfxRect> &Areas) {
    SetBackBuffer(Start);
    Compose(true, Areas);
    std::vector<uint32_t> Plain = BackBuffer();
    SetBackBuffer(Start);
    Compose(false, Areas);
    std::vector<uint32_t> Planned = BackBuffer();
    for (size_t I = 0; I < Plain.size(); I++)
      if (Planned[I] != Plain[I]) {
        ADD_FAILURE() << "pixel (" << I % 1024 << ", " << I / 1024 << ") is " << std::hex << Planned[I]
                      << ", a plain pass gives " << Plain[I];
        break;
      }
    return Plain;
  }
  CColourView *Panel(CElement *Parent, UINT32 Colour, INT32 X, INT32 Y, INT32 W, INT32 H) {
    return CColourView::Create(Parent, Colour, X, Y, W, H);
  }
  CApplicationView *App = nullptr;
  CElement *Layer = nullptr;
  CRenderManager *Render = nullptr;
};

// Every kind of element that may or may not hide what lies below it, each
// over and under opaque neighbours, in scenes drawn from a seed.
void BuildScene(CElement *Layer, std::mt19937 &Rng, int Count);

TEST_F(OcclusionTest, PlannedPassesGiveThePixelsOfPlainOnes) {
  for (unsigned Seed = 1; Seed <= 12; Seed++) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 Rng(Seed);
    CElement *Scene = Holder(Layer, 0, 0, 1024, 768);
    BuildScene(Scene, Rng, 40);
    Render->RenderPass();
    // A whole screen over a back buffer of garbage: every pixel is redrawn
    // or cleared.
    std::vector<uint32_t> Garbage(1024 * 768, 0x5A3C7E11);
    std::vector<uint32_t> Frame = ExpectSameAsPlain(Garbage, {kScreen});
    // Then a few separate areas over the finished frame.
    std::vector<CGfxRect> Areas;
    for (int I = 0; I < 5; I++) {
      float X = (float)(Rng() % 1000), Y = (float)(Rng() % 740);
      Areas.push_back(CGfxRect::MakeXYWH(X, Y, (float)(Rng() % 300 + 1), (float)(Rng() % 200 + 1)));
    }
    ExpectSameAsPlain(Frame, Areas);
    Layer->RemoveChild(Scene);
    Render->RenderPass();
    Compose(true, {kScreen});
  }
}

void BuildScene(CElement *Layer, std::mt19937 &Rng, int Count) {
  auto Pick = [&](int N) { return (INT32)(Rng() % (unsigned)N); };
  CColourView::Create(Layer, 0xFF203040, 0, 0, 1024, 768);
  for (int I = 0; I < Count; I++) {
    INT32 X = Pick(1100) - 40, Y = Pick(820) - 30, W = Pick(400) + 1, H = Pick(300) + 1;
    UINT32 Opaque = 0xFF000000u | (Rng() & 0xFFFFFF), Clear = 0x80000000u | (Rng() & 0x7F7F7F);
    switch (Pick(10)) {
      case 0:  // translucent content
        CColourView::Create(Layer, Clear, X, Y, W, H);
        break;
      case 1:  // opaque content at a lower alpha
        CColourView::Create(Layer, Opaque, X, Y, W, H)->GetElement()->SetAlpha((UINT8)(Pick(254) + 1));
        break;
      case 2: {  // turned
        CElement *E = CColourView::Create(Layer, Opaque, X, Y, W, H)->GetElement();
        E->SetPivotX(W / 2);
        E->SetPivotY(H / 2);
        E->SetRotation(Pick(350) + 5);
        CColourView::Create(E, Opaque ^ 0xFFFFFF, 5, 5, W / 2 + 1, H / 2 + 1);
        break;
      }
      case 3: {  // a clipping parent: its opaque child covers only what the clip
                 // keeps
        CElement *Clip = Holder(Layer, X, Y, W, H);
        Clip->SetClipChildren(TRUE);
        CColourView::Create(Clip, Opaque, -20, -10, W + 40, H / 2 + 20);
        break;
      }
      case 4: {  // a composite of an opaque and a translucent child
        CElement *Group = Holder(Layer, X, Y, W, H);
        Group->SetComposite(TRUE);
        if (Pick(2)) Group->SetAlpha(200);
        CColourView::Create(Group, Opaque, 0, 0, W, H);
        CColourView::Create(Group, Clear, W / 4, H / 4, W / 2 + 1, H / 2 + 1);
        break;
      }
      case 5: {  // a colour matrix that makes opaque content translucent
        CElement *E = CColourView::Create(Layer, Opaque, X, Y, W, H)->GetElement();
        const float HalfAlpha[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0};
        E->SetColorMatrix(HalfAlpha);
        E->SetUseColorMatrix(TRUE);
        break;
      }
      case 6:  // hidden: covers nothing
        CColourView::Create(Layer, Opaque, X, Y, W, H)->GetElement()->SetVisible(FALSE);
        break;
      case 7: {  // under a translucent parent
        CElement *Parent = Holder(Layer, X, Y, W, H);
        Parent->SetAlpha(128);
        CColourView::Create(Parent, Opaque, 3, 3, W, H);
        break;
      }
      case 8: {  // marked opaque by its flag while its content is translucent
        CColourView *V = CColourView::Create(Layer, Clear, X, Y, W, H);
        V->GetElement()->SetOpaque(TRUE);
        break;
      }
      default:  // plain opaque, with a translucent child
        CColourView::Create(CColourView::Create(Layer, Opaque, X, Y, W, H)->GetElement(), Clear, W / 3, H / 3,
                            W / 2 + 1, H / 2 + 1);
        break;
    }
  }
}

// A scene of upright panels only, so the pass is drawn band by band and each
// band copied to the screen as it is done: the screen must then show the
// back buffer inside the dirty areas, each pixel copied once, and nothing
// may be copied outside them.
TEST_F(OcclusionTest, PlannedPassesCopyEachDirtyPixelToTheScreenOnce) {
  const uint32_t kMark = 0x00123456;
  for (unsigned Seed = 1; Seed <= 4; Seed++) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 Rng(Seed);
    CElement *Scene = Holder(Layer, 0, 0, 1024, 768);
    Panel(Scene, 0xFF203040, 0, 0, 1024, 768);
    for (int I = 0; I < 30; I++) {
      INT32 X = (INT32)(Rng() % 1100) - 40, Y = (INT32)(Rng() % 820) - 30;
      CColourView *V = Panel(Scene, Rng() % 2 ? 0xFF000000u | (Rng() & 0xFFFFFF) : 0x80000000u | (Rng() & 0x7F7F7F), X,
                             Y, (INT32)(Rng() % 400) + 1, (INT32)(Rng() % 300) + 1);
      if (Rng() % 4 == 0) V->GetElement()->SetAlpha((UINT8)(Rng() % 254 + 1));
    }
    RenderAndCompose();
    std::vector<CGfxRect> Areas = {CGfxRect::MakeXYWH((float)(Rng() % 900), 0, 100, 768)};
    for (int I = 0; I < 4; I++)
      Areas.push_back(CGfxRect::MakeXYWH((float)(Rng() % 1000), (float)(Rng() % 740), (float)(Rng() % 300 + 1),
                                         (float)(Rng() % 200 + 1)));
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL Fill = {0x56, 0x34, 0x12, 0};
    ASSERT_EQ(Gop->Blt(Gop, &Fill, EfiBltVideoFill, 0, 0, 0, 0, 1024, 768, 0), EFI_SUCCESS);
    ClearBlts();
    // The areas as merged into the dirty list.
    for (const CGfxRect &A : Areas) Render->AddDirtyArea(A);
    std::vector<CGfxRect> Dirty(Render->DirtyRects, Render->DirtyRects + Render->DirtyCount);
    Render->ComposePass();
    std::vector<int> Copies(1024 * 768, 0);
    for (const BltCall &C : BltCalls())
      for (UINTN Y = C.Y; Y < C.Y + C.Height; Y++)
        for (UINTN X = C.X; X < C.X + C.Width; X++) Copies[Y * 1024 + X]++;
    for (uint32_t Y = 0; Y < 768; Y++)
      for (uint32_t X = 0; X < 1024; X++) {
        bool Inside = false;
        for (const CGfxRect &D : Dirty) Inside = Inside || (X >= D.Left && X < D.Right && Y >= D.Top && Y < D.Bottom);
        uint32_t Want = Inside ? Back((int32_t)X, (int32_t)Y) & 0x00FFFFFFu : kMark;
        if (Screen(X, Y) != Want || Copies[Y * 1024 + X] != (Inside ? 1 : 0)) {
          ADD_FAILURE() << "pixel (" << X << ", " << Y << ") is " << std::hex << Screen(X, Y) << ", not " << Want
                        << std::dec << ", copied " << Copies[Y * 1024 + X] << " times";
          Y = 768;
          break;
        }
      }
    Layer->RemoveChild(Scene);
    RenderAndCompose();
  }
}

TEST_F(OcclusionTest, AnOpaquePageIsDrawnOnceAndNothingUnderItIsCleared) {
  Render->CursorElement->SetVisible(FALSE);  // counted apart from the page otherwise
  Panel(Layer, 0xFF1E2A38, 0, 0, 1024, 768);
  for (int I = 0; I < 30; I++) Panel(Layer, 0xFF2A3A4C, 16 + (I % 3) * 336, 24 + (I / 3) * 36, 320, 32);
  RenderAndCompose();
  Render->ClearedPixels = Render->PlannedPixels = 0;
  Compose(false, {kScreen});
  EXPECT_EQ(Render->ClearedPixels, 0u);
  EXPECT_EQ(Render->PlannedPixels, 1024u * 768u);
  EXPECT_EQ(Back(20, 30), 0xFF2A3A4Cu);
  EXPECT_EQ(Back(5, 5), 0xFF1E2A38u);
  // A translucent panel on top is drawn over what it covers; a plain pass
  // clears and draws everything.
  Panel(Layer, 0x80404040, 100, 100, 50, 40);
  RenderAndCompose();
  Render->ClearedPixels = Render->PlannedPixels = 0;
  Compose(false, {kScreen});
  EXPECT_EQ(Render->ClearedPixels, 0u);
  EXPECT_EQ(Render->PlannedPixels, 1024u * 768u + 50u * 40u);
  Compose(true, {kScreen});
  EXPECT_EQ(Render->ClearedPixels, 1024u * 768u);
}

TEST_F(OcclusionTest, WhatNoOpaqueElementCoversIsClearedToTheBackground) {
  Panel(Layer, 0xFF00FF00, 0, 0, 100, 100);
  CColourView *Moving = Panel(Layer, 0x80FF0000, 200, 200, 50, 50);
  RenderAndCompose();
  Moving->GetElement()->SetX(300);
  Render->ClearedPixels = 0;
  RenderAndCompose();
  EXPECT_EQ(Back(210, 210), RENDER_BACKGROUND);
  EXPECT_EQ(Back(310, 210), 0x80800000u | RENDER_BACKGROUND);
  EXPECT_EQ(Render->ClearedPixels, 100u * 50u);
}

TEST_F(OcclusionTest, CachesAreMarkedOpaqueExactlyWhileTheirContentIs) {
  CColourView *V = Panel(Layer, 0xFF102030, 10, 10, 40, 30);
  RenderAndCompose();
  const ElementCache *Cache = V->GetElement()->GetCache();
  ASSERT_NE(Cache, nullptr);
  EXPECT_TRUE(Cache->Bitmap->IsOpaque());
  V->SetColour(0xFE102030);
  RenderAndCompose();
  EXPECT_FALSE(V->GetElement()->GetCache()->Bitmap->IsOpaque());
  V->SetColour(0xFF102030);
  RenderAndCompose();
  EXPECT_TRUE(V->GetElement()->GetCache()->Bitmap->IsOpaque());
  // Pixels written straight into the cache may be anything.
  V->GetElement()->GetPixels()[0] = 0;
  EXPECT_FALSE(V->GetElement()->GetCache()->Bitmap->IsOpaque());
  // The Opaque flag's mark stays, whatever the content.
  CColourView *Flagged = CColourView::Create(Layer, 0x40000000, 100, 10, 10, 10);
  Flagged->GetElement()->SetOpaque(TRUE);
  RenderAndCompose();
  EXPECT_TRUE(Flagged->GetElement()->GetCache()->Bitmap->IsOpaque());
  Flagged->GetElement()->GetPixels();
  EXPECT_TRUE(Flagged->GetElement()->GetCache()->Bitmap->IsOpaque());
}

// A translucent cache of one colour is blended without reading it: the mark
// must go as soon as its pixels may differ.
TEST_F(OcclusionTest, TranslucentCachesOfOneColourAreMarkedWhileTheyAre) {
  Panel(Layer, 0xFF000080, 0, 0, 1024, 768);
  CColourView *V = Panel(Layer, 0x80FF0000, 10, 10, 40, 30);
  RenderAndCompose();
  const CGfxBitmap *Bitmap = V->GetElement()->GetCache()->Bitmap;
  EXPECT_TRUE(Bitmap->IsOneColour());
  EXPECT_FALSE(Bitmap->IsOpaque());
  UINT32 Blended = Back(20, 20);
  // Pixels written straight into the cache are drawn as written.
  V->GetElement()->GetPixels()[0] = 0xFF00FF00;
  EXPECT_FALSE(Bitmap->IsOneColour());
  Render->AddDirtyRect(V->GetElement());
  Render->ComposePass();
  EXPECT_EQ(Back(10, 10), 0xFF00FF00u);
  EXPECT_EQ(Back(20, 20), Blended);
  V->SetColour(0x40FFFFFF);
  RenderAndCompose();
  EXPECT_TRUE(V->GetElement()->GetCache()->Bitmap->IsOneColour());
  EXPECT_EQ(Back(10, 10), Back(49, 39));
}

TEST_F(OcclusionTest, ContentThatAppearsInASkippedEmptySubtreeIsDrawn) {
  Panel(Layer, 0xFF000080, 0, 0, 1024, 768);
  CElement *Empty = Holder(Layer, 0, 0, 1024, 768);
  CElement *Deep = Holder(Empty, 10, 10, 500, 500);
  for (int I = 0; I < 50; I++) Holder(Deep, I * 4, 0, 4, 4);
  CElement *Lonely = Holder(Layer, 600, 0, 100, 100);
  for (bool Plain : {false, true}) {
    SCOPED_TRACE(Plain ? "plain" : "planned");
    Render->PlainCompose = Plain;
    RenderAndCompose();
    // Content made below the subtree once it was found empty.
    CColourView *Late = Panel(Deep, 0xFFFF0000, 20, 20, 10, 10);
    RenderAndCompose();
    EXPECT_EQ(Screen(35, 35), 0xFF0000u);
    // A subtree with content moved under an element found empty.
    CColourView *Moved = Panel(Layer, 0xFF00FF00, 0, 0, 10, 10);
    RenderAndCompose();
    Moved->GetElement()->AddRef();
    Layer->RemoveChild(Moved->GetElement());
    Lonely->AppendChild(Moved->GetElement());
    Moved->GetElement()->Release();
    Moved->GetElement()->Invalidate();
    Render->AddDirtyArea(kScreen);
    RenderAndCompose();
    EXPECT_EQ(Screen(605, 5), 0x00FF00u);
    EXPECT_EQ(Screen(5, 5), 0x000080u);
    Deep->RemoveChild(Late->GetElement());
    Lonely->RemoveChild(Moved->GetElement());
    Render->AddDirtyArea(kScreen);
    RenderAndCompose();
    EXPECT_EQ(Screen(35, 35), 0x000080u);
  }
  Render->PlainCompose = FALSE;
}

}  // namespace
