#include "console/Pointer.h"

#include <memory>

#include "console/Display.h"
#include "core/Machine.h"
#include "core/Strings.h"
#include "core/Trace.h"

namespace host {
namespace {

struct PointerState {
  PointerConfig Config;
  Machine *Owner = nullptr;
  EFI_HANDLE Handle = nullptr;
  EFI_SIMPLE_POINTER_PROTOCOL Simple{};
  EFI_SIMPLE_POINTER_MODE SimpleMode{};
  POINTER_DEVICE_PROTOCOL Device{};
  PointerDeviceInfo Info;
  // The wheel step the pointer device shows in its current reading.
  int32_t WheelShown = 0;
  // Simple Pointer's view: where it last reported and what since.
  int32_t SimpleX = 0, SimpleY = 0;
  int32_t SimpleZ = 0;
  bool SimpleLeft = false, SimpleRight = false;
};

std::unique_ptr<PointerState> gPtr;

EFI_BOOT_SERVICES &Bs() { return *Current().BootServices(); }

PointerState *Live() {
  if (!gPtr || gPtr->Owner != &Current() || gPtr->Handle == nullptr) return nullptr;
  EFI_GUID Guid = EFI_SIMPLE_POINTER_PROTOCOL_GUID;
  VOID *Interface = nullptr;
  if (EFI_ERROR(Bs().HandleProtocol(gPtr->Handle, &Guid, &Interface)) || Interface != &gPtr->Simple) return nullptr;
  return gPtr.get();
}

// Bounds in force: SetBounds, else the display's mode, else the configuration.
void RefreshBounds(PointerState &P) {
  if (P.Info.BoundsSet) return;
  FrameView F = CurrentFrame();
  uint32_t W = F.Pixels != nullptr ? F.Width : P.Config.Width;
  uint32_t H = F.Pixels != nullptr ? F.Height : P.Config.Height;
  P.Info.MinX = P.Info.MinY = 0;
  P.Info.MaxX = (int32_t)(W > 0 ? W : 1);
  P.Info.MaxY = (int32_t)(H > 0 ? H : 1);
}

int32_t Clamp(int32_t V, int32_t Min, int32_t Max) { return V < Min ? Min : V >= Max ? Max - 1 : V; }

void MoveTo(PointerState &P, int32_t X, int32_t Y) {
  RefreshBounds(P);
  P.Info.X = Clamp(X, P.Info.MinX, P.Info.MaxX);
  P.Info.Y = Clamp(Y, P.Info.MinY, P.Info.MaxY);
}

// Takes moves up to and including one button change or wheel step. Returns
// the wheel step taken (0 for none).
int32_t StepOne(PointerState &P) {
  std::deque<PointerInput> &Q = ArrivedPointerInput();
  while (!Q.empty()) {
    PointerInput &In = Q.front();
    if (In.What == PointerInput::Move) {
      MoveTo(P, In.X, In.Y);
      Q.pop_front();
      continue;
    }
    if (In.What == PointerInput::Button) {
      P.Info.Held[(int)In.Which % 3] = In.Down;
      Q.pop_front();
      return 0;
    }
    int32_t Step = In.Steps > 0 ? 1 : -1;
    In.Steps -= Step;
    if (In.Steps == 0) Q.pop_front();
    P.SimpleZ += Step;
    return Step;
  }
  return 0;
}

uint32_t ButtonCode(const PointerState &P) {
  if (!P.Info.Enabled) return POINTER_BUTTON_NONE;
  if (P.WheelShown > 0) return POINTER_BUTTON_WHEEL_UP;
  if (P.WheelShown < 0) return POINTER_BUTTON_WHEEL_DOWN;
  if (P.Info.Held[(int)PointerButton::Primary]) return POINTER_BUTTON_PRIMARY;
  if (P.Info.Held[(int)PointerButton::Secondary]) return POINTER_BUTTON_SECONDARY;
  if (P.Info.Held[(int)PointerButton::Tertiary]) return POINTER_BUTTON_TERTIARY;
  return POINTER_BUTTON_NONE;
}

// A wait event: CheckEvent and WaitForEvent ask here.
VOID EFIAPI WaitNotify(EFI_EVENT Event, VOID *) {
  if (!ArrivedPointerInput().empty()) Bs().SignalEvent(Event);
}

EFI_STATUS EFIAPI SimpleReset(EFI_SIMPLE_POINTER_PROTOCOL *This, BOOLEAN) {
  if (!gPtr || This != &gPtr->Simple) return EFI_INVALID_PARAMETER;
  ArrivedPointerInput().clear();
  gPtr->SimpleX = gPtr->Info.X;
  gPtr->SimpleY = gPtr->Info.Y;
  gPtr->SimpleZ = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SimpleGetState(EFI_SIMPLE_POINTER_PROTOCOL *This, EFI_SIMPLE_POINTER_STATE *State) {
  if (!gPtr || This != &gPtr->Simple || State == nullptr) return EFI_INVALID_PARAMETER;
  RunInputPollHook();
  PointerState &P = *gPtr;
  StepOne(P);
  bool Left = P.Info.Held[(int)PointerButton::Primary], Right = P.Info.Held[(int)PointerButton::Secondary];
  if (P.Info.X == P.SimpleX && P.Info.Y == P.SimpleY && P.SimpleZ == 0 && Left == P.SimpleLeft &&
      Right == P.SimpleRight)
    return EFI_NOT_READY;
  *State = {P.Info.X - P.SimpleX, P.Info.Y - P.SimpleY, P.SimpleZ, Left, Right};
  P.SimpleX = P.Info.X;
  P.SimpleY = P.Info.Y;
  P.SimpleZ = 0;
  P.SimpleLeft = Left;
  P.SimpleRight = Right;
  return EFI_SUCCESS;
}

// The pointer device is also called through copies of its record (the
// toolkit hands a filtered copy to the cursor protocol), so This is not
// checked: there is one mouse.
EFI_STATUS EFIAPI DevRefresh(POINTER_DEVICE_PROTOCOL *) {
  if (!gPtr) return EFI_NOT_READY;
  RunInputPollHook();
  PointerState &P = *gPtr;
  if (!P.Info.Enabled) {
    // A disabled mouse still moves, but its buttons and wheel are lost.
    while (!ArrivedPointerInput().empty()) StepOne(P);
    P.WheelShown = 0;
    return EFI_SUCCESS;
  }
  if (P.WheelShown != 0) {
    P.WheelShown = 0;  // the wheel reading ends before the next input counts
    return EFI_SUCCESS;
  }
  P.WheelShown = StepOne(P);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevSetBounds(POINTER_DEVICE_PROTOCOL *, INT32 MinX, INT32 MinY, INT32 MaxX, INT32 MaxY) {
  if (!gPtr || MaxX <= MinX || MaxY <= MinY) return EFI_INVALID_PARAMETER;
  PointerState &P = *gPtr;
  P.Info.BoundsSet = true;
  P.Info.MinX = MinX;
  P.Info.MinY = MinY;
  P.Info.MaxX = MaxX;
  P.Info.MaxY = MaxY;
  MoveTo(P, P.Info.X, P.Info.Y);
  TraceLine("pointer", "bounds %d,%d-%d,%d", MinX, MinY, MaxX, MaxY);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevEnable(POINTER_DEVICE_PROTOCOL *) {
  if (!gPtr) return EFI_NOT_READY;
  gPtr->Info.Enabled = true;
  TraceLine("pointer", "enabled");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevDisable(POINTER_DEVICE_PROTOCOL *) {
  if (!gPtr) return EFI_NOT_READY;
  gPtr->Info.Enabled = false;
  TraceLine("pointer", "disabled");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevGetPosition(POINTER_DEVICE_PROTOCOL *, INT32 *X, INT32 *Y, INT32 *Z) {
  if (!gPtr || X == nullptr || Y == nullptr) return EFI_INVALID_PARAMETER;
  *X = gPtr->Info.X;
  *Y = gPtr->Info.Y;
  if (Z != nullptr) *Z = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevSetPosition(POINTER_DEVICE_PROTOCOL *, INT32 X, INT32 Y) {
  if (!gPtr) return EFI_NOT_READY;
  MoveTo(*gPtr, X, Y);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevSetMode(POINTER_DEVICE_PROTOCOL *, UINTN Mode) {
  if (!gPtr) return EFI_NOT_READY;
  gPtr->Info.Mode = Mode;
  TraceLine("pointer", "mode %llu", (unsigned long long)Mode);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevGetButtons(POINTER_DEVICE_PROTOCOL *, UINT32 *Code) {
  if (!gPtr || Code == nullptr) return EFI_INVALID_PARAMETER;
  *Code = ButtonCode(*gPtr);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevResetMode(POINTER_DEVICE_PROTOCOL *This) { return DevSetMode(This, 0); }

EFI_STATUS EFIAPI DevSetCursorVisible(POINTER_DEVICE_PROTOCOL *, UINTN Visibility) {
  if (!gPtr) return EFI_NOT_READY;
  gPtr->Info.CursorVisibility = Visibility;
  TraceLine("pointer", "cursor %s", Visibility == POINTER_CURSOR_HIDDEN ? "hidden" : "shown");
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI DevIsButtonHeld(POINTER_DEVICE_PROTOCOL *) {
  if (!gPtr || !gPtr->Info.Enabled) return FALSE;
  return gPtr->Info.Held[0] || gPtr->Info.Held[1] || gPtr->Info.Held[2];
}

EFI_STATUS EFIAPI DevTurn(POINTER_DEVICE_PROTOCOL *) {
  if (gPtr) gPtr->Info.Turns++;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DevNothing(POINTER_DEVICE_PROTOCOL *) { return EFI_SUCCESS; }

void FillDevice(POINTER_DEVICE_PROTOCOL &D) {
  D.Revision = POINTER_DEVICE_REVISION;
  D.Refresh = DevRefresh;
  D.SetBounds = DevSetBounds;
  D.Enable = DevEnable;
  D.Disable = DevDisable;
  D.Reserved5 = DevNothing;
  D.GetPosition = DevGetPosition;
  D.SetPosition = DevSetPosition;
  D.SetMode = DevSetMode;
  D.GetButtonState = DevGetButtons;
  D.Reserved10 = D.Reserved11 = DevNothing;
  D.ResetMode = DevResetMode;
  D.Reserved13 = D.Reserved14 = D.Reserved15 = DevNothing;
  D.SetCursorVisible = DevSetCursorVisible;
  D.Reserved17 = D.Reserved18 = DevNothing;
  D.IsButtonHeld = DevIsButtonHeld;
  D.Turn = DevTurn;
}

}  // namespace

EFI_HANDLE InstallPointer(const PointerConfig &Config) {
  if (Live() != nullptr) return nullptr;
  auto P = std::make_unique<PointerState>();
  P->Config = Config;
  P->Owner = &Current();
  P->SimpleMode = {Config.ResolutionX, Config.ResolutionY, Config.ResolutionZ, TRUE, TRUE};
  EFI_EVENT Wait = nullptr;
  if (EFI_ERROR(Bs().CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotify, nullptr, &Wait))) return nullptr;
  P->Simple = {SimpleReset, SimpleGetState, Wait, &P->SimpleMode};
  FillDevice(P->Device);
  RefreshBounds(*P);
  MoveTo(*P, (P->Info.MinX + P->Info.MaxX) / 2, (P->Info.MinY + P->Info.MaxY) / 2);
  P->SimpleX = P->Info.X;
  P->SimpleY = P->Info.Y;
  gPtr = std::move(P);

  RegisterGuidName(EFI_SIMPLE_POINTER_PROTOCOL_GUID, "SimplePointer");
  RegisterGuidName(POINTER_DEVICE_PROTOCOL_GUID, "PointerDevice");
  EFI_GUID SimpleGuid = EFI_SIMPLE_POINTER_PROTOCOL_GUID;
  EFI_GUID DeviceGuid = POINTER_DEVICE_PROTOCOL_GUID;
  EFI_STATUS Status = Bs().InstallMultipleProtocolInterfaces(&gPtr->Handle, &SimpleGuid, &gPtr->Simple, &DeviceGuid,
                                                             &gPtr->Device, nullptr);
  if (EFI_ERROR(Status)) {
    Bs().CloseEvent(gPtr->Simple.WaitForInput);
    gPtr.reset();
    return nullptr;
  }
  return gPtr->Handle;
}

EFI_HANDLE PointerHandle() { return Live() ? gPtr->Handle : nullptr; }
EFI_SIMPLE_POINTER_PROTOCOL *PointerSimple() { return Live() ? &gPtr->Simple : nullptr; }
POINTER_DEVICE_PROTOCOL *PointerDevice() { return Live() ? &gPtr->Device : nullptr; }

PointerDeviceInfo PointerInfo() {
  PointerState *P = Live();
  if (P == nullptr) return {};
  RefreshBounds(*P);
  return P->Info;
}

void PushMouseMove(int32_t X, int32_t Y, uint64_t At100ns) {
  PointerInput In;
  In.What = PointerInput::Move;
  In.X = X;
  In.Y = Y;
  PushPointerInput(In, At100ns);
}

void PushButton(PointerButton Which, bool Down, uint64_t At100ns) {
  PointerInput In;
  In.What = PointerInput::Button;
  In.Which = Which;
  In.Down = Down;
  PushPointerInput(In, At100ns);
}

void PushWheel(int32_t Steps, uint64_t At100ns) {
  if (Steps == 0) return;
  PointerInput In;
  In.What = PointerInput::Wheel;
  In.Steps = Steps;
  PushPointerInput(In, At100ns);
}

}  // namespace host
