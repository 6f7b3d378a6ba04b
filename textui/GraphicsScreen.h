// The graphics side of the POST screen's Graphics Output: the resolution,
// the nearest mode, the whole screen saved and put back, and rectangle fills
// over the boot logo.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/GraphicsOutput.h"

// The current mode's resolution; 0 x 0 and EFI_UNSUPPORTED without the text
// screen's Graphics Output.
EFI_STATUS EFIAPI GetGraphicsResolution(UINTN *Width, UINTN *Height);

// Sets the mode of the text screen's Graphics Output nearest to Width x
// Height: the smallest sum of the width and height differences over the
// modes that QueryMode describes, a tie going to the higher mode number, mode
// 0 when none is described; set even when it is the current mode. The values
// are not changed. EFI_UNSUPPORTED without Graphics Output, else the status
// of SetMode.
EFI_STATUS EFIAPI SetClosestGraphicsMode(UINTN *Width, UINTN *Height);

// The whole screen in a new pool buffer the caller owns, with its size;
// NULL while the boot logo is not up (QuietBoot 0), without Graphics Output,
// or when the buffer cannot be allocated or read.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL *EFIAPI CaptureGraphicsScreen(UINTN *Width, UINTN *Height);
// Puts a captured screen back (in its own mode when the mode changed since)
// and frees it; Buffer may be NULL. When the logo is not up, the text POST
// screen is then drawn afresh.
VOID EFIAPI RestoreGraphicsScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINTN Width, UINTN Height);

// Fills a rectangle with one colour while the boot logo is up.
VOID EFIAPI FillScreenRect(UINTN X, UINTN Y, UINTN Width, UINTN Height, EFI_GRAPHICS_OUTPUT_BLT_PIXEL Pixel);
