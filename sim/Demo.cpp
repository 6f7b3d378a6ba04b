#include "Demo.h"

#include "DemoScene.h"
#include "console/Display.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Trace.h"
#include "toolkit/ToolkitRuntime.h"

namespace sim {
namespace {

// Finds the Graphics Output mode of Width x Height and sets it.
bool SetDisplayMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, uint32_t Width, uint32_t Height, std::string *Error) {
  EFI_BOOT_SERVICES *Bs = host::Current().BootServices();
  for (UINT32 Mode = 0; Gop->Mode != nullptr && Mode < Gop->Mode->MaxMode; Mode++) {
    UINTN Size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = nullptr;
    if (EFI_ERROR(Gop->QueryMode(Gop, Mode, &Size, &Info)) || Info == nullptr) continue;
    bool Match = Size >= sizeof *Info && Info->HorizontalResolution == Width && Info->VerticalResolution == Height;
    Bs->FreePool(Info);
    if (!Match) continue;
    EFI_STATUS Status = Gop->SetMode(Gop, Mode);
    if (!EFI_ERROR(Status)) return true;
    *Error = "the display refused mode " + std::to_string(Mode) + " (" + std::to_string(Width) + "x" +
             std::to_string(Height) + ")";
    return false;
  }
  *Error = "the display has no " + std::to_string(Width) + "x" + std::to_string(Height) + " mode";
  return false;
}

// Shuts the toolkit down and frees the scene however the demo ends: by ESC,
// a failure, or the machine's BootEnded unwinding through the main loop
// (the machine is still alive then, so the toolkit can give its pool back).
struct ToolkitSession {
  demo::Scene *Scene = nullptr;
  bool Started = false;
  ~ToolkitSession() {
    if (Started) ToolkitShutdown();
    demo::FreeScene(Scene);
  }
};

}  // namespace

bool RunToolkitDemo(std::string *Error) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = host::DisplayGop();
  if (Gop == nullptr) {
    *Error = "the demo needs a display";
    return false;
  }
  if (!SetDisplayMode(Gop, demo::kScreenWidth, demo::kScreenHeight, Error)) return false;
  ToolkitSession Session;
  EFI_STATUS Status = ToolkitInitialize(host::FirmwareImageHandle(), host::Current().SystemTable());
  if (EFI_ERROR(Status)) {
    *Error = "the toolkit did not start";
    return false;
  }
  Session.Started = true;
  Session.Scene = demo::CreateScene();
  if (!demo::BuildScene(Session.Scene, Gop, Error)) return false;
  host::TraceLine("machine", "toolkit demo scene built; ESC ends it");
  demo::RunScene(Session.Scene);
  host::TraceLine("machine", "toolkit demo ended by ESC");
  return true;
}

}  // namespace sim
