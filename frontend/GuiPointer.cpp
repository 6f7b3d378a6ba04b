// The GUI manager's pointer object over the firmware pointer device.
#include "frontend/GuiPointer.h"

#include "toolkit/MouseIntegration.h"

EFI_STATUS GuiPointerObject::GetMousePointerState(PointerState *State) {
  POINTER_DEVICE_PROTOCOL *D = Device;
  // 1.
  if (D == NULL || State == NULL || D->Refresh == NULL || D->GetPosition == NULL || D->GetButtonState == NULL)
    return (EFI_STATUS)~(UINTN)0;
  // 2.
  D->Refresh(D);
  INT32 X = 0, Y = 0, Z = 0;
  D->GetPosition(D, &X, &Y, &Z);
  ToolkitZeroMem(State, sizeof *State);
  // 3. Over the cursor image: the position alone.
  if (CheckPointUnderCursor(X, Y)) {
    State->X = X;
    State->Y = Y;
    LastX = X;
    LastY = Y;
    LastButtonCode = POINTER_BUTTON_NONE;
    return EFI_SUCCESS;
  }
  // 4.
  UINT32 Code = POINTER_BUTTON_NONE;
  D->GetButtonState(D, &Code);
  if (X == LastX && Y == LastY && Code == LastButtonCode) return EFI_NOT_READY;
  LastX = X;
  LastY = Y;
  LastButtonCode = Code;
  State->X = X;
  State->Y = Y;
  State->Primary = Code == POINTER_BUTTON_PRIMARY;
  State->Secondary = Code == POINTER_BUTTON_SECONDARY;
  State->Tertiary = Code == POINTER_BUTTON_TERTIARY;
  State->WheelUp = Code == POINTER_BUTTON_WHEEL_UP;
  State->WheelDown = Code == POINTER_BUTTON_WHEEL_DOWN;
  return EFI_SUCCESS;
}
