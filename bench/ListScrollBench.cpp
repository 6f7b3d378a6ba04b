// Scrolling a 1,000-row vertical list by one row, from the Down key to the
// Blt (the focus move, the scroll animation run to its end, the update
// step, the render and compose passes), against a full-screen compose and
// Blt of the same scene. The ratio printed at the end is what to watch.
#include <memory>

#include "BenchRatio.h"
#include "console/Display.h"
#include "core/Clock.h"
#include "core/Machine.h"
#include "toolkit/Animation.h"
#include "toolkit/FrameBuffer.h"
#include "toolkit/GuiManager.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/RenderManager.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/UpdateList.h"
#include "toolkit/View.h"
#include "toolkit/widgets/VerticalListContainer.h"

namespace {

constexpr int kW = 1024, kH = 768, kRows = 1000, kRowHeight = 30;

// A row: a widget that fills itself, brighter while it has the focus.
class CRow : public CWidget {
 public:
  static CRow *Create(CElement *Parent, UINT32 Index) {
    CRow *Row = new CRow();
    EFI_STATUS Status = Row != nullptr ? Row->Construct(Parent) : EFI_OUT_OF_RESOURCES;
    if (!EFI_ERROR(Status)) {
      Row->Index = Index;
      Row->Element->SetWidth(600);
      Row->Element->SetHeight(kRowHeight);
      Row->Element->SetHasContent(TRUE);
      Row->SetFocusable(TRUE);
      Row->SetState(WidgetNormal);
    }
    return Finish(Row, Status);
  }
  VOID Paint(CGfxCanvas *Canvas) override {
    CGfxPaint P;
    P.SetColor(Focused ? 0xFFE0A030 : Index % 2 ? 0xFF34485E : 0xFF2A3A4C);
    Canvas->DrawPaint(P);
  }
  VOID OnFocus() override {
    CWidget::OnFocus();
    Element->Invalidate();
  }
  VOID OnBlur() override {
    CWidget::OnBlur();
    Element->Invalidate();
  }
  UINT32 Index = 0;
};

struct Fixture {
  std::unique_ptr<host::Machine> M;
  CVerticalListContainer *List = nullptr;
  CRow *First = nullptr;

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    host::DisplayConfig Display;
    Display.InitialMode = 2;
    host::InstallDisplay(Display);
    ToolkitInitialize(nullptr, M->SystemTable());
    GetFrameBuffer()->SetGraphicsOutput(host::DisplayGop());
    CApplicationView *App = GetApplicationView();
    App->BuildScreen(kW, kH);
    GetPointerDispatcher();
    List = CVerticalListContainer::Create(App->GetElement());
    CElement *E = List->GetElement();
    E->SetX(100);
    E->SetY(80);
    E->SetWidth(620);
    E->SetHeight(600);
    for (int I = 0; I < kRows; I++) {
      CRow *Row = CRow::Create(List->GetChildHost(), I);
      Row->RequestFocus();
      if (I == 0) First = Row;
    }
    Home();
  }
  // Back to the first row, outside the timing.
  void Home() {
    GetGuiManager()->SetFocusElement(First->GetElement());
    List->Content->SetY(0);
    Frame();
  }
  // The rest of a main-loop turn: the animation to its end, updates, passes.
  static void Frame() {
    host::AdvanceTime(200 * 10000);
    GetAnimationManager()->StepAnimations();
    GetUpdateList()->ProcessUpdateList();
    CRenderManager *Render = GetRenderManager();
    Render->RenderPass();
    Render->ComposePass();
  }
  ~Fixture() {
    ToolkitShutdown();
    host::UninstallDisplay();
    M.reset();
  }
};
std::unique_ptr<Fixture> gFixture;
Fixture &F() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_ListScrollOneRow(benchmark::State &State) {
  Fixture &Fx = F();
  // Twenty rows down, so that every Down scrolls the list by one row.
  for (int I = 0; I < 20; I++) GetInputDispatcher()->DispatchKey(ActionDown), Fx.Frame();
  int Row = 20;
  for (auto _ : State) {
    if (Row == kRows - 1) {
      State.PauseTiming();
      Fx.Home();
      for (Row = 0; Row < 20; Row++) GetInputDispatcher()->DispatchKey(ActionDown), Fx.Frame();
      State.ResumeTiming();
    }
    GetInputDispatcher()->DispatchKey(ActionDown);
    Fx.Frame();
    Row++;
  }
}

void BM_BaselineFullCompose(benchmark::State &State) {
  F();
  CRenderManager *Render = GetRenderManager();
  for (auto _ : State) {
    Render->AddDirtyArea(CGfxRect::MakeWH(kW, kH));
    Render->ComposePass();
  }
}

BENCHMARK(BM_ListScrollOneRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineFullCompose)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"1,000-row list, one row down", "BM_ListScrollOneRow", "BM_BaselineFullCompose"}},
                              [] { gFixture.reset(); });
}
