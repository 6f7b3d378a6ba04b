// The console behind the text screen: the text mode, the Graphics Output
// instance for logos and clearing, and the start of the console once its
// protocols have arrived.
#pragma once
#include "efi/Efi.h"

// 500 ms in 100 ns units.
#define POST_TIMER_PERIOD 5000000ULL

// Sets the ConOut mode of ScreenColumns x ScreenRows; when that cannot be
// set, the geometry falls back to 80 x 24 in mode 0. EFI_NOT_READY without
// ConOut, else the status of the last SetMode.
EFI_STATUS EFIAPI SetTextMode(VOID);

// The size of ConOut's current mode. EFI_NOT_READY without ConOut,
// QueryMode's failure, or EFI_DEVICE_ERROR for a mode of no cells.
EFI_STATUS EFIAPI QueryCurrentTextMode(UINTN *Columns, UINTN *Rows);

// Takes the Graphics Output of the last handle that also has a device path
// (virtual consoles have none); NULL when there is none.
VOID EFIAPI LocateGraphicsOutput(VOID);
// Fills the whole graphics mode with black, when there is Graphics Output.
VOID EFIAPI ClearGraphicsScreen(VOID);

// Starts the console: language table, quiet-boot byte, text geometry, the
// POST password hook, the boot logo or the text POST screen, the
// console-ready hook and the POST timer.
VOID EFIAPI ConsoleInit(VOID);
// After the first start: the boot-option hot keys and Graphics Output again.
VOID EFIAPI OnConsoleStarted(VOID);
// The periodic 500 ms timer that polls the POST keys, signalled once at once;
// nothing when it runs already.
EFI_STATUS EFIAPI StartPostTimer(VOID);
// Closes the POST timer; nothing when it does not run.
VOID EFIAPI StopPostTimer(VOID);
