// The text geometry of a launch and the graphics mode of the last image draw.
#include "boot/LaunchScreen.h"

#include "efi/protocols/GraphicsOutput.h"
#include "engine/core/DriverLib.h"
#include "textui/ScreenBuffer.h"

VOID EFIAPI RestoreLastImageDrawMode(VOID) {
  UINTN Width = gPostImage.LastDrawWidth, Height = gPostImage.LastDrawHeight;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  if (Width == 0 || Height == 0 || Gop == NULL || Gop->Mode == NULL || Gop->Mode->Info == NULL) return;
  if (Gop->Mode->Info->HorizontalResolution == Width && Gop->Mode->Info->VerticalResolution == Height) return;
  SetClosestGraphicsMode(&Width, &Height);
}

VOID EFIAPI SetLaunchTextGeometry(VOID) {
  gTextScreen.ScreenColumns = LAUNCH_TEXT_COLUMNS;
  gTextScreen.ScreenRows = LAUNCH_TEXT_ROWS;
}
