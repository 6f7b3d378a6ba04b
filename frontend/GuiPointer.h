// The pointer object the GUI manager polls every turn: the firmware pointer
// device's position and button code as a PointerState, reported only when
// they changed. Over the cursor image a reading has no buttons, so a click
// there is the cursor's and not the page's.
#pragma once
#include "efi/protocols/FirmwarePointer.h"
#include "toolkit/GuiInterfaces.h"

class GuiPointerObject : public CPointerObject, public ToolkitObject {
 public:
  // Reads the device: 0 with a reading, EFI_NOT_READY when nothing changed,
  // a failure status (all bits set) without a device.
  EFI_STATUS GetMousePointerState(PointerState *State) override;

  UINT32 LastButtonCode = POINTER_BUTTON_NONE;
  INT32 LastX = 0, LastY = 0;
  UINT32 ScreenWidth = 0, ScreenHeight = 0;

  ~GuiPointerObject() override {}
};
