// A setup page of widgets at 1024 x 768: a page container of 60 text-image
// rows. One row's value change, from the action that reaches it through its
// report to the Blt of what changed, against a full-frame compose and Blt;
// and that full compose against a memcpy of the frame. The ratios printed
// at the end are what to watch.
#include <cstring>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "ToolkitBenchSupport.h"
#include "toolkit/widgets/PageContainer.h"
#include "toolkit/widgets/TextImageControl.h"
#include "toolkit/widgets/WidgetValues.h"

namespace {

constexpr int kW = bench::kScreenW, kH = bench::kScreenH, kRows = 60, kColumns = 3, kRowH = 36, kRowW = 320;

VOID *PoolText(const char16_t *Text) {
  size_t Bytes = (std::char_traits<char16_t>::length(Text) + 1) * 2;
  VOID *Copy = ToolkitAllocate(Bytes);
  std::memcpy(Copy, Text, Bytes);
  return Copy;
}

// The front end's part of a value change: the row reports its selection and
// gets its new value, as a node refresh would give it.
CTextImageControl *gChanged = nullptr;
UINTN EFIAPI TakeNewValue(UINT64, WIDGET_EVENT *Event, VOID *) {
  static bool Odd = false;
  if (Event->Kind == WidgetEventActivate && gChanged != nullptr) {
    Odd = !Odd;
    gChanged->SetData(PoolText(Odd ? u"Value: Enabled" : u"Value: Disabled"));
    gChanged->UpdateStateColors();
  }
  return 0;
}

struct Fixture : bench::ToolkitScreen {
  CPageContainer *Page = nullptr;
  CTextImageControl *Rows[kRows] = {};

  Fixture() {
    Page = CPageContainer::Create(App->GetElement());
    CElement *P = Page->GetElement();
    P->SetWidth(kW);
    P->SetHeight(kH);
    P->SetBackgroundColor(0xFF1E2A38);
    for (int I = 0; I < kRows; I++) {
      CTextImageControl *R = CTextImageControl::Create(Page->GetChildHost());
      CElement *E = R->GetElement();
      E->SetX(16 + (I % kColumns) * (kRowW + 16));
      E->SetY(24 + (I / kColumns) * kRowH);
      E->SetWidth(kRowW);
      E->SetHeight(kRowH - 4);
      R->BackgroundColours[RowNormal] = 0xFF2A3A4C;
      R->TextColours[RowNormal] = 0xFFE0E8F0;
      R->SetValueType(ValueString);
      R->SetData(PoolText(u"Value: Disabled"));
      R->SetCommandId(100 + (UINT64)I);
      R->SetCallback(TakeNewValue);
      R->UpdateStateColors();
      Rows[I] = R;
    }
    gChanged = Rows[kRows / 2];
    Draw();
  }
  ~Fixture() { gChanged = nullptr; }
};
std::unique_ptr<Fixture> gFixture;
Fixture &F() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_RowValueChange(benchmark::State &State) {
  Fixture &Fx = F();
  CRenderManager *Render = GetRenderManager();
  for (auto _ : State) {
    Fx.Rows[kRows / 2]->HandleAction(ActionEnter);
    Render->RenderPass();
    Render->ComposePass();
  }
}

void BM_FullCompose(benchmark::State &State) {
  F();
  bench::ComposeFullFrame(State);
}

void BM_BaselineFrameMemcpy(benchmark::State &State) { bench::CopyFrame(State, 0xFF1E2A38); }

BENCHMARK(BM_RowValueChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullCompose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineFrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"row value change", "BM_RowValueChange", "BM_FullCompose"},
                               {"full compose + Blt", "BM_FullCompose", "BM_BaselineFrameMemcpy"}},
                              [] { gFixture.reset(); });
}
