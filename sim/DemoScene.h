// The demo's scene on the toolkit (see Demo.h). Its views and listeners
// derive from toolkit classes, which are built without run-time type
// information, so DemoScene.cpp is built without it too; this header keeps
// the rest of the simulator away from those classes. The scene is
// freestanding code: the driver built for real firmware draws it as well
// (uefi/DriverDemo.cpp).
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/GraphicsOutput.h"

namespace sim::demo {

// The firmware-volume file whose raw section holds the image page 3 shows by key.
constexpr EFI_GUID kDemoFvImage = {0x7E3C9A51, 0x64B2, 0x4F0D, {0x8C, 0x1E, 0x95, 0x27, 0xD4, 0x6A, 0x03, 0xB8}};

struct Scene;

// An empty scene; the caller frees it with FreeScene whatever happens next.
Scene *CreateScene();

// Sets the display to the scene's 1024 x 768 mode. False with a message
// when the display has no such mode or refuses it.
bool SetSceneMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, EFI_BOOT_SERVICES *Bs, const char **Error);

// Builds the scene on the toolkit's application view over Gop (the toolkit
// initialised, the display in its 1024 x 768 mode) and hooks it to the GUI
// manager. False with a message on failure; what was built of the tree then
// goes with ToolkitShutdown.
bool BuildScene(Scene *S, EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop, const char **Error);

// Renders and composes the whole scene once, as its first frame.
void DrawScene(Scene *S);

// Runs the GUI manager's main loop until ESC ends it.
void RunScene(Scene *S);

// Frees what the scene owns beyond the toolkit's tree (listeners, the
// pointer image) and takes its image loader back. Call after ToolkitShutdown,
// which releases the tree and forgets the listeners. Null is ignored.
void FreeScene(Scene *S);

}  // namespace sim::demo
