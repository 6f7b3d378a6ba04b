// The text geometry of a launch and the graphics mode of the last image draw.
#include "boot/LaunchScreen.h"

#include "efi/protocols/GraphicsOutput.h"
#include "engine/core/DriverLib.h"
#include "textui/ScreenBuffer.h"

LastImageDrawRecord gLastImageDraw;

namespace {

UINTN Difference(UINTN A, UINTN B) { return A > B ? A - B : B - A; }

}  // namespace

VOID EFIAPI RecordLastImageDraw(UINTN Width, UINTN Height) {
  gLastImageDraw.Width = Width;
  gLastImageDraw.Height = Height;
}

VOID EFIAPI ResetLastImageDraw(VOID) { RecordLastImageDraw(0, 0); }

EFI_STATUS EFIAPI SetClosestGraphicsMode(UINTN *Width, UINTN *Height) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  if (Gop == NULL || Gop->Mode == NULL || Width == NULL || Height == NULL) return EFI_UNSUPPORTED;
  UINT32 Best = 0;
  UINTN BestDistance = 0;
  BOOLEAN Found = FALSE;
  for (UINT32 Mode = 0; Mode < Gop->Mode->MaxMode; Mode++) {
    UINTN InfoSize = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *Info = NULL;
    if (EFI_ERROR(Gop->QueryMode(Gop, Mode, &InfoSize, &Info)) || Info == NULL) continue;
    UINTN Distance = Difference(*Width, Info->HorizontalResolution) + Difference(*Height, Info->VerticalResolution);
    BOOLEAN Usable = InfoSize != 0;
    FreePool(Info);
    if (!Usable) continue;
    if (!Found || Distance <= BestDistance) {
      Best = Mode;
      BestDistance = Distance;
      Found = TRUE;
    }
  }
  return Gop->SetMode(Gop, Best);
}

VOID EFIAPI RestoreLastImageDrawMode(VOID) {
  UINTN Width = gLastImageDraw.Width, Height = gLastImageDraw.Height;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  if (Width == 0 || Height == 0 || Gop == NULL || Gop->Mode == NULL || Gop->Mode->Info == NULL) return;
  if (Gop->Mode->Info->HorizontalResolution == Width && Gop->Mode->Info->VerticalResolution == Height) return;
  SetClosestGraphicsMode(&Width, &Height);
}

VOID EFIAPI SetLaunchTextGeometry(VOID) {
  gTextScreen.ScreenColumns = LAUNCH_TEXT_COLUMNS;
  gTextScreen.ScreenRows = LAUNCH_TEXT_ROWS;
}
