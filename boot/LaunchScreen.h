// The screen a launched image finds: the text geometry of a launch, and the
// graphics mode of the last image drawn on the POST screen put back when the
// image would otherwise start in another one.
#pragma once
#include "efi/Efi.h"
#include "textui/GraphicsScreen.h"
#include "textui/PostImage.h"

// The text geometry every non-one-shot launch sets.
#define LAUNCH_TEXT_COLUMNS 100
#define LAUNCH_TEXT_ROWS 31

// Before an image starts: when both recorded sizes are non-zero and differ
// from the current mode's resolution, the nearest mode is set again.
VOID EFIAPI RestoreLastImageDrawMode(VOID);

// The text geometry becomes 100 x 31 (the console mode is not changed here).
VOID EFIAPI SetLaunchTextGeometry(VOID);
