// The mouse pointer integration: while the graphical setup runs, the
// firmware cursor protocol draws its window through a Graphics Output of the
// toolkit's making, so the window becomes the image of a cursor widget in
// the element tree instead of pixels that the next compose would overwrite.
// The protocol reads the pointer through a filtered copy of the firmware
// pointer protocol that reports positions only over its window.
#pragma once
#include "efi/protocols/CursorDraw.h"
#include "efi/protocols/FirmwarePointer.h"
#include "efi/protocols/GraphicsOutput.h"
#include "toolkit/ToolkitRuntime.h"

class CMouseCursor;
class CElement;

struct MouseIntegrationState {
  CURSOR_DRAW_PROTOCOL *CursorProtocol;
  EFI_GRAPHICS_OUTPUT_PROTOCOL VirtualOutput;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *RealOutput;
  POINTER_DEVICE_PROTOCOL FilteredPointer;
  POINTER_DEVICE_PROTOCOL *RealPointer;
  CMouseCursor *CursorWidget;
  CElement *CursorElement;
  BOOLEAN CursorShown;
  // Set by the widget code; HideFirmwareCursor clears it.
  BOOLEAN CursorRaised;
  BOOLEAN ShutdownRegistered;
  // The front end refreshes its page when a partial window redraw found no
  // image to merge into; NULL does nothing.
  VOID (*RefreshPage)(VOID);
};
extern MouseIntegrationState gMouseIntegration;

// Locates and hooks the cursor protocol once, then makes sure the cursor
// widget exists. The location's error, or EFI_NOT_FOUND when the widget cannot
// be made (the protocol is then let go).
EFI_STATUS SetUpCursorIntegration(VOID);
// Shows the software cursor in front when the protocol's window is off, else
// switches the window off and sends the cursor behind. SetUpCursorIntegration's error.
EFI_STATUS ToggleMousePointer(VOID);
VOID ShowSoftwareCursor(VOID);
VOID HideFirmwareCursor(VOID);
// TRUE when (X, Y) lies strictly inside the protocol's window and the widget
// does not capture the pointer; the protocol then reads the filtered pointer.
BOOLEAN CheckPointUnderCursor(INT32 X, INT32 Y);
// Lets the protocol go (disable, stop, output removed) and forgets the widget.
VOID ShutDownCursorIntegration(VOID);
// An element that dies is forgotten as the cursor element.
VOID MouseIntegrationForgetElement(CElement *Element);
