// The toolkit's demo scene in the driver built for real firmware.
#include "DriverDemo.h"

#include "Hardware.h"
#include "Runtime.h"
#include "engine/core/DebugLog.h"
#include "efi/protocols/GraphicsOutput.h"
#include "efi/protocols/LoadedImage.h"
#include "sim/DemoScene.h"
#include "toolkit/Clock.h"
#include "toolkit/ToolkitRuntime.h"

namespace {

VOID *HandleInterface(EFI_BOOT_SERVICES *Bs, EFI_HANDLE Handle, EFI_GUID Guid) {
  VOID *Interface = NULL;
  if (Handle == NULL || EFI_ERROR(Bs->HandleProtocol(Handle, &Guid, &Interface))) return NULL;
  return Interface;
}

// The display the console draws on, else the first one.
EFI_GRAPHICS_OUTPUT_PROTOCOL *FindDisplay(EFI_SYSTEM_TABLE *SystemTable) {
  EFI_BOOT_SERVICES *Bs = SystemTable->BootServices;
  const EFI_GUID Guid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  VOID *Gop = HandleInterface(Bs, SystemTable->ConsoleOutHandle, Guid);
  EFI_GUID Copy = Guid;
  if (Gop == NULL && EFI_ERROR(Bs->LocateProtocol(&Copy, NULL, &Gop))) Gop = NULL;
  return (EFI_GRAPHICS_OUTPUT_PROTOCOL *)Gop;
}

// Frees the scene and stops the toolkit however the run ends.
struct DemoSession {
  sim::demo::Scene *Scene = NULL;
  BOOLEAN Started = FALSE;
  ~DemoSession() {
    if (Started) ToolkitShutdown();
    sim::demo::FreeScene(Scene);
  }
};

}  // namespace

BOOLEAN DriverDemoRequested(EFI_HANDLE ImageHandle) {
  EFI_LOADED_IMAGE_PROTOCOL *Image = (EFI_LOADED_IMAGE_PROTOCOL *)HandleInterface(
      gUefiRuntime.BootServices, ImageHandle, EFI_LOADED_IMAGE_PROTOCOL_GUID);
  if (Image == NULL || Image->LoadOptions == NULL) return FALSE;
  static const CHAR16 kOption[] = u"demo";
  const CHAR16 *Options = (const CHAR16 *)Image->LoadOptions;
  UINTN Count = Image->LoadOptionsSize / sizeof(CHAR16);
  // The option may come with or without its terminator.
  for (UINTN I = 0; I < ARRAY_SIZE(kOption) - 1; I++)
    if (I >= Count || Options[I] != kOption[I]) return FALSE;
  return Count == ARRAY_SIZE(kOption) - 1 || Options[ARRAY_SIZE(kOption) - 1] == 0;
}

EFI_STATUS DriverRunDemo(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = FindDisplay(SystemTable);
  const char *Why = "the demo needs a display";
  if (Gop == NULL || !sim::demo::SetSceneMode(Gop, SystemTable->BootServices, &Why)) {
    DebugLog(DEBUG_ERROR, "X900Setup: demo scene: %a\n", Why);
    return EFI_UNSUPPORTED;
  }
  DemoSession Session;
  EFI_STATUS Status = ToolkitInitialize(ImageHandle, SystemTable);
  if (EFI_ERROR(Status)) return Status;
  Session.Started = TRUE;
  Session.Scene = sim::demo::CreateScene();
  if (Session.Scene == NULL || !sim::demo::BuildScene(Session.Scene, Gop, &Why)) {
    DebugLog(DEBUG_ERROR, "X900Setup: demo scene: %a\n", Session.Scene == NULL ? "out of memory" : Why);
    return EFI_OUT_OF_RESOURCES;
  }
  // The clock is calibrated before the frame, so the frame's time is its own.
  ToolkitNowMs();
  UINT64 Start = AsmReadTsc();
  sim::demo::DrawScene(Session.Scene);
  UINT64 Ticks = AsmReadTsc() - Start;
  UINT64 PerSecond = gToolkitClock.TicksPerSecond;
  UINT64 Micro = PerSecond != 0 ? Ticks * 1000000 / PerSecond : 0;
  DebugLog(DEBUG_INFO, "X900Setup: demo scene drawn in %d us; ESC ends it\n", (int)Micro);
  sim::demo::RunScene(Session.Scene);
  DebugLog(DEBUG_INFO, "X900Setup: demo scene ended by ESC\n");
  return EFI_SUCCESS;
}
