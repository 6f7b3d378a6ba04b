// What the toolkit's benchmark programs share: a machine with a 1024 x 768
// display and the toolkit's screen on it, and the two measurements every
// screen is held against: a full-frame compose and Blt, and a memcpy of the
// frame.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "console/Display.h"
#include "core/Machine.h"
#include "toolkit/FrameBuffer.h"
#include "toolkit/RenderManager.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/View.h"

namespace bench {

constexpr int kScreenW = 1024, kScreenH = 768;

struct ToolkitScreen {
  std::unique_ptr<host::Machine> M;
  CApplicationView *App = nullptr;

  ToolkitScreen() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    host::DisplayConfig Display;
    Display.InitialMode = 2;
    host::InstallDisplay(Display);
    ToolkitInitialize(nullptr, M->SystemTable());
    GetFrameBuffer()->SetGraphicsOutput(host::DisplayGop());
    App = GetApplicationView();
    App->BuildScreen(kScreenW, kScreenH);
  }
  // The scene's first frame, as the main loop's passes draw it.
  static void Draw() {
    CRenderManager *Render = GetRenderManager();
    Render->RenderPass();
    Render->ComposePass();
  }
  ~ToolkitScreen() {
    ToolkitShutdown();
    host::UninstallDisplay();
    M.reset();
  }
};

// The whole screen composed and copied to the display.
inline void ComposeFullFrame(benchmark::State &State) {
  CRenderManager *Render = GetRenderManager();
  for (auto _ : State) {
    Render->AddDirtyArea(CGfxRect::MakeWH(kScreenW, kScreenH));
    Render->ComposePass();
  }
  State.SetBytesProcessed(State.iterations() * int64_t(kScreenW) * kScreenH * 4);
}

// The least a frame could cost: one memcpy of its pixels.
inline void CopyFrame(benchmark::State &State, uint32_t Colour) {
  std::vector<uint32_t> Source(size_t(kScreenW) * kScreenH, Colour), Target(size_t(kScreenW) * kScreenH);
  for (auto _ : State) {
    std::memcpy(Target.data(), Source.data(), Source.size() * 4);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * int64_t(kScreenW) * kScreenH * 4);
}

}  // namespace bench
