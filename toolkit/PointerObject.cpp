#include "toolkit/PointerObject.h"

#include "toolkit/MouseIntegration.h"

EFI_STATUS CFirmwarePointerObject::GetMousePointerState(PointerState *State) {
  POINTER_DEVICE_PROTOCOL *D = Device;
  if (State == NULL || D == NULL || D->GetPosition == NULL || D->GetButtonState == NULL) return EFI_NOT_READY;
  if (D->Refresh != NULL) D->Refresh(D);
  INT32 X = 0, Y = 0, Z = 0;
  UINT32 Code = POINTER_BUTTON_NONE;
  D->GetPosition(D, &X, &Y, &Z);
  D->GetButtonState(D, &Code);
  ToolkitZeroMem(State, sizeof *State);
  State->X = X;
  State->Y = Y;
  if (CheckPointUnderCursor(X, Y)) return EFI_SUCCESS;
  if (X == LastX && Y == LastY && Code == LastCode) return EFI_NOT_READY;
  LastX = X;
  LastY = Y;
  LastCode = Code;
  State->Primary = Code == POINTER_BUTTON_PRIMARY;
  State->Secondary = Code == POINTER_BUTTON_SECONDARY;
  State->Tertiary = Code == POINTER_BUTTON_TERTIARY;
  State->WheelUp = Code == POINTER_BUTTON_WHEEL_UP;
  State->WheelDown = Code == POINTER_BUTTON_WHEEL_DOWN;
  return EFI_SUCCESS;
}
