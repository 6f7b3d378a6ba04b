// The POST screen's Graphics Output: resolution, mode, screen save and fills.
#include "textui/GraphicsScreen.h"

#include "engine/core/DriverLib.h"
#include "textui/Bgrt.h"
#include "textui/Console.h"
#include "textui/PostMessage.h"
#include "textui/ScreenBuffer.h"

namespace {

UINTN Difference(UINTN A, UINTN B) { return A > B ? A - B : B - A; }

// The text screen's Graphics Output when it has a mode to draw in.
EFI_GRAPHICS_OUTPUT_PROTOCOL *UsableGop() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  return Gop != NULL && Gop->Mode != NULL && Gop->Mode->Info != NULL ? Gop : NULL;
}

}  // namespace

EFI_STATUS EFIAPI GetGraphicsResolution(UINTN *Width, UINTN *Height) {
  if (Width == NULL || Height == NULL) return EFI_INVALID_PARAMETER;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = UsableGop();
  *Width = Gop != NULL ? Gop->Mode->Info->HorizontalResolution : 0;
  *Height = Gop != NULL ? Gop->Mode->Info->VerticalResolution : 0;
  return Gop != NULL ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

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

EFI_GRAPHICS_OUTPUT_BLT_PIXEL *EFIAPI CaptureGraphicsScreen(UINTN *Width, UINTN *Height) {
  LocateGraphicsOutput();
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = UsableGop();
  if (gTextScreen.QuietBoot == 0 || Gop == NULL || Width == NULL || Height == NULL) return NULL;
  GetGraphicsResolution(Width, Height);
  UINTN Bytes = 0;
  if (__builtin_mul_overflow(*Width, *Height, &Bytes) ||
      __builtin_mul_overflow(Bytes, sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL), &Bytes) || Bytes == 0)
    return NULL;
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Screen((EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)AllocatePool(Bytes));
  if (!Screen || EFI_ERROR(Gop->Blt(Gop, Screen, EfiBltVideoToBltBuffer, 0, 0, 0, 0, *Width, *Height, 0))) return NULL;
  return Screen.Release();
}

VOID EFIAPI RestoreGraphicsScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINTN Width, UINTN Height) {
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Screen(Buffer);
  TextScreenState &S = gTextScreen;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = UsableGop();
  if (Screen) {
    if (S.ConsoleControl != NULL) S.ConsoleControl->SetMode(S.ConsoleControl, EfiConsoleControlScreenGraphics);
    if (Gop != NULL && Width != 0 && Height != 0 &&
        (Width != Gop->Mode->Info->HorizontalResolution || Height != Gop->Mode->Info->VerticalResolution))
      SetClosestGraphicsMode(&Width, &Height);
    if (Gop != NULL) Gop->Blt(Gop, Screen, EfiBltBufferToVideo, 0, 0, 0, 0, Width, Height, 0);
  }
  // Without the logo the text POST screen is what belongs on the console.
  if (St() != NULL && St()->ConOut != NULL && (S.QuietBoot == 0 || Gop == NULL)) {
    if (S.Shadow != NULL) {
      ZeroMem(S.Shadow->Attribute, sizeof S.Shadow->Attribute);
      ZeroMem(S.Shadow->Cell, sizeof S.Shadow->Cell);
    }
    ClearGraphicsScreen();
    ClearBgrtDisplayedStatus();
    RedrawPostScreen();
  }
}

VOID EFIAPI FillScreenRect(UINTN X, UINTN Y, UINTN Width, UINTN Height, EFI_GRAPHICS_OUTPUT_BLT_PIXEL Pixel) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = gTextScreen.GraphicsOutput;
  if (gTextScreen.QuietBoot == 0 || Gop == NULL) return;
  Gop->Blt(Gop, &Pixel, EfiBltVideoFill, 0, 0, X, Y, Width, Height, 0);
}
