// The handler patch of the graphical setup's entry: it rewrites slots of the
// date, time and numeric classes, so every existing and later object of them
// behaves the new way until the driver ends.
#include "textui/UiControls.h"

VOID EFIAPI InstallDateTimeHandlers(VOID) {
  gUiDateControlMethods.Draw = UiMethodUnsupported;
  gUiDateControlMethods.HandleAction = PatchedDateHandleAction;
  gUiTimeControlMethods.HandleAction = PatchedTimeHandleAction;
  gUiNumericMethods.HandleAction = PatchedNumericHandleAction;
  gUiNumericMethods.Draw = UiMethodUnsupported;
}
