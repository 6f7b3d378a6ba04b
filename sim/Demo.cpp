#include "Demo.h"

#include "DemoScene.h"
#include "console/Display.h"
#include "core/Images.h"
#include "core/Machine.h"
#include "core/Trace.h"
#include "toolkit/ToolkitRuntime.h"

namespace sim {
namespace {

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
  const char *Why = nullptr;
  if (!demo::SetSceneMode(Gop, host::Current().BootServices(), &Why)) {
    *Error = Why;
    return false;
  }
  ToolkitSession Session;
  EFI_STATUS Status = ToolkitInitialize(host::FirmwareImageHandle(), host::Current().SystemTable());
  if (EFI_ERROR(Status)) {
    *Error = "the toolkit did not start";
    return false;
  }
  Session.Started = true;
  Session.Scene = demo::CreateScene();
  if (!demo::BuildScene(Session.Scene, Gop, &Why)) {
    *Error = Why;
    return false;
  }
  demo::DrawScene(Session.Scene);
  host::TraceLine("machine", "toolkit demo scene built; ESC ends it");
  demo::RunScene(Session.Scene);
  host::TraceLine("machine", "toolkit demo ended by ESC");
  return true;
}

}  // namespace sim
