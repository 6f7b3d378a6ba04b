// The pointer object the GUI manager reads: the firmware pointer protocol's
// position and button code, reported only when they changed. Over the
// firmware cursor window the position is reported with no button, so a
// click there is the window's and not the page's.
#pragma once
#include "toolkit/GuiInterfaces.h"

class CFirmwarePointerObject : public CPointerObject {
 public:
  // Reads the device; EFI_NOT_READY without a device or when nothing changed.
  EFI_STATUS GetMousePointerState(PointerState *State) override;
  ~CFirmwarePointerObject() override {}

 private:
  INT32 LastX = -1, LastY = -1;
  UINT32 LastCode = 0xFFFFFFFF;
};
