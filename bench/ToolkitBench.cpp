// The toolkit's hot paths against the least the same work could cost:
// a full-screen 1024 x 768 compose and Blt against a memcpy of the frame,
// for the scene with its translucent panels and for its opaque page alone,
// one small widget's invalidate-render-compose-Blt against a copy of its
// pixels, and a hit test among 1,000 elements against a plain loop over
// their rectangles. The ratios printed at the end are what to watch.
#include <cstring>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "ToolkitBenchSupport.h"
#include "toolkit/Element.h"

namespace {

// A view that fills its element with one colour.
class CFillView : public CView {
 public:
  static CFillView *Create(CElement *Parent, UINT32 Colour, INT32 X, INT32 Y, INT32 W, INT32 H) {
    CFillView *View = new CFillView();
    EFI_STATUS Status = View != nullptr ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES;
    if (!EFI_ERROR(Status)) {
      View->Colour = Colour;
      CElement *E = View->GetElement();
      E->SetX(X);
      E->SetY(Y);
      E->SetWidth(W);
      E->SetHeight(H);
      E->SetHasContent(TRUE);
      E->Invalidate();
    }
    return Finish(View, Status);
  }
  VOID Paint(CGfxCanvas *Canvas) override {
    CGfxPaint P;
    P.SetColor(Colour);
    Canvas->DrawPaint(P);
  }
  UINT32 Colour = 0;
};

constexpr int kW = bench::kScreenW, kH = bench::kScreenH;

// The machine, the screen and a page-like scene: an opaque background,
// twenty panels of which half are translucent, and a small widget.
struct Fixture : bench::ToolkitScreen {
  CFillView *Widget = nullptr;
  CElement *Grid = nullptr;
  std::vector<CElement *> Translucent;

  Fixture() {
    CElement *Layer = App->GetElement();
    CFillView::Create(Layer, 0xFF202830, 0, 0, kW, kH);
    for (int I = 0; I < 20; I++) {
      CFillView *Panel =
          CFillView::Create(Layer, I % 2 ? 0x80FFFFFF : 0xFF3060A0, 20 + (I % 5) * 200, 40 + (I / 5) * 180, 180, 160);
      if (I % 2) Translucent.push_back(Panel->GetElement());
    }
    Widget = CFillView::Create(Layer, 0xFFFF8000, 500, 700, 40, 20);
    // 1,000 elements in a grid of 40 x 25 for hit testing, under one holder.
    Grid = CElement::Create(Layer);
    Grid->SetWidth(kW);
    Grid->SetHeight(kH);
    for (int I = 0; I < 1000; I++) {
      CElement *E = CElement::Create(Grid);
      E->SetX((I % 40) * 25);
      E->SetY((I / 40) * 30);
      E->SetWidth(24);
      E->SetHeight(29);
      E->SetAcceptsInput(TRUE);
    }
    Draw();
  }
};
std::unique_ptr<Fixture> gFixture;
Fixture &F() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_FullCompose(benchmark::State &State) {
  F();
  bench::ComposeFullFrame(State);
}

// The same page without its translucent panels: every pixel opaque.
void BM_OpaquePageCompose(benchmark::State &State) {
  Fixture &Fx = F();
  for (CElement *E : Fx.Translucent) E->SetVisible(FALSE);
  bench::ComposeFullFrame(State);
  for (CElement *E : Fx.Translucent) E->SetVisible(TRUE);
  GetRenderManager()->RenderPass();
}

void BM_BaselineFrameMemcpy(benchmark::State &State) { bench::CopyFrame(State, 0xFF202830); }

void BM_SmallWidgetUpdate(benchmark::State &State) {
  Fixture &Fx = F();
  CRenderManager *Render = GetRenderManager();
  UINT32 Colours[2] = {0xFFFF8000, 0xFF0080FF};
  int I = 0;
  for (auto _ : State) {
    Fx.Widget->Colour = Colours[I++ & 1];
    Fx.Widget->GetElement()->Invalidate();
    Render->RenderPass();
    Render->ComposePass();
  }
}

// The widget's pixels copied row by row into a screen-sized buffer.
void BM_BaselineWidgetCopy(benchmark::State &State) {
  std::vector<uint32_t> Source(40 * 20, 0xFFFF8000), Screen(size_t(kW) * kH);
  for (auto _ : State) {
    for (int Row = 0; Row < 20; Row++) std::memcpy(&Screen[size_t(700 + Row) * kW + 500], &Source[Row * 40], 40 * 4);
    benchmark::ClobberMemory();
  }
}

void BM_HitTest1000(benchmark::State &State) {
  Fixture &Fx = F();
  int I = 0;
  for (auto _ : State) {
    INT32 X = (I * 37) % 1000, Y = (I * 53) % 750;
    I++;
    benchmark::DoNotOptimize(Fx.Grid->HitTest(X, Y, TRUE));
  }
}

void BM_BaselineRectLoop1000(benchmark::State &State) {
  struct R {
    int L, T, Rt, B;
  };
  std::vector<R> Rects;
  for (int I = 0; I < 1000; I++) Rects.push_back({(I % 40) * 25, (I / 40) * 30, (I % 40) * 25 + 24, (I / 40) * 30 + 29});
  int I = 0;
  for (auto _ : State) {
    int X = (I * 37) % 1000, Y = (I * 53) % 750;
    I++;
    const R *Found = nullptr;
    for (size_t K = Rects.size(); K-- > 0;)
      if (X >= Rects[K].L && X < Rects[K].Rt && Y >= Rects[K].T && Y < Rects[K].B) {
        Found = &Rects[K];
        break;
      }
    benchmark::DoNotOptimize(Found);
  }
}

BENCHMARK(BM_FullCompose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpaquePageCompose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineFrameMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallWidgetUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineWidgetCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTest1000);
BENCHMARK(BM_BaselineRectLoop1000);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"full compose + Blt", "BM_FullCompose", "BM_BaselineFrameMemcpy"},
                               {"opaque page + Blt", "BM_OpaquePageCompose", "BM_BaselineFrameMemcpy"},
                               {"small widget update", "BM_SmallWidgetUpdate", "BM_BaselineWidgetCopy"},
                               {"hit test of 1,000", "BM_HitTest1000", "BM_BaselineRectLoop1000"}},
                              [] { gFixture.reset(); });
}
