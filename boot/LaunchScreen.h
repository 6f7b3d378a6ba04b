// The screen a launched image finds: the text geometry of a launch, and the
// graphics mode of the last image drawn on the POST screen put back when the
// image would otherwise start in another one.
#pragma once
#include "efi/Efi.h"

// The text geometry every non-one-shot launch sets.
#define LAUNCH_TEXT_COLUMNS 100
#define LAUNCH_TEXT_ROWS 31

// The Graphics Output resolution at the last image drawn on the POST screen
// (after any mode switch the drawing made). Both 0 until the drawing code
// records one; until then a launch changes no graphics mode.
struct LastImageDrawRecord {
  UINTN Width;
  UINTN Height;
};
extern LastImageDrawRecord gLastImageDraw;

// Called by the image drawing once it knows the screen size it drew on.
VOID EFIAPI RecordLastImageDraw(UINTN Width, UINTN Height);
// Forgets the record (a new machine, tests).
VOID EFIAPI ResetLastImageDraw(VOID);

// Sets the mode of the text screen's Graphics Output nearest to Width x
// Height: the smallest sum of the width and height differences over the
// modes that QueryMode describes, a tie going to the higher mode number, mode
// 0 when none is described; set even when it is the current mode. The values
// are not changed. EFI_UNSUPPORTED without Graphics Output, else the status
// of SetMode.
EFI_STATUS EFIAPI SetClosestGraphicsMode(UINTN *Width, UINTN *Height);

// Before an image starts: when both recorded sizes are non-zero and differ
// from the current mode's resolution, the nearest mode is set again.
VOID EFIAPI RestoreLastImageDrawMode(VOID);

// The text geometry becomes 100 x 31 (the console mode is not changed here).
VOID EFIAPI SetLaunchTextGeometry(VOID);
