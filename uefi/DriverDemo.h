// The toolkit's demo scene in the driver built for real firmware, the scene
// `x900sim --demo` draws: the loader asks for it with the load option "demo"
// (x900loader.efi --demo), and it runs until ESC.
#pragma once
#include "efi/Efi.h"

// TRUE when the image was started with the load option "demo".
BOOLEAN DriverDemoRequested(EFI_HANDLE ImageHandle);

// Puts the display in 1024 x 768, starts the toolkit, draws the scene's
// first frame (its draw time goes to the debug log, with the line
// "X900Setup: demo scene drawn in N us; ESC ends it") and runs the toolkit's
// main loop until ESC. EFI_UNSUPPORTED without a display or its mode,
// EFI_OUT_OF_RESOURCES when the scene cannot be built.
EFI_STATUS DriverRunDemo(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
