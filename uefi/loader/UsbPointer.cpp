// The firmware pointer protocol over a USB HID pointer.
#include "UsbPointer.h"

#include "Console.h"
#include "HidReport.h"
#include "Runtime.h"
#include "efi/protocols/FirmwarePointer.h"
#include "efi/protocols/UsbIo.h"

namespace {

#define HID_CLASS 0x03
#define HID_GET_DESCRIPTOR_REQUEST 0x06
#define HID_REQUEST_TO_INTERFACE_IN 0x81
#define HID_SET_IDLE_REQUEST 0x0A
#define HID_CLASS_TO_INTERFACE_OUT 0x21
#define REPORT_DESCRIPTOR_MAX 1024
#define USB_TIMEOUT_MS 1000
#define ENDPOINT_IN 0x80
#define ENDPOINT_TYPE_MASK 0x03
#define ENDPOINT_INTERRUPT 0x03

// What arrived and was not yet taken: moves, button changes and wheel steps.
struct POINTER_INPUT {
  enum { Move, Button, Wheel } What;
  INT32 X, Y;     // Move, in the device's logical units
  UINT8 Which;    // Button: 0 primary, 1 secondary, 2 middle
  BOOLEAN Down;
  INT32 Steps;    // Wheel, positive up
};
#define INPUT_QUEUE 64

struct UsbPointerState {
  POINTER_DEVICE_PROTOCOL Protocol;
  EFI_HANDLE Handle;
  EFI_USB_IO_PROTOCOL *UsbIo;
  UINT8 Endpoint;
  HID_POINTER_LAYOUT Layout;
  // The device's last report.
  HID_POINTER_REPORT Last;
  BOOLEAN HaveLast;
  POINTER_INPUT Queue[INPUT_QUEUE];
  UINT32 Head, Count;
  // The pointer the protocol reports.
  INT32 LogicalX, LogicalY;  // the last move taken
  INT32 X, Y;
  INT32 MinX, MinY, MaxX, MaxY;
  BOOLEAN Held[HID_POINTER_BUTTONS];
  INT32 WheelShown;
  BOOLEAN Enabled;
  UINTN Mode;
  UINTN CursorVisibility;
};
UsbPointerState gPointer;

EFI_GUID gUsbIoGuid = EFI_USB_IO_PROTOCOL_GUID;
EFI_GUID gPointerGuid = POINTER_DEVICE_PROTOCOL_GUID;

EFI_BOOT_SERVICES *Bs() { return gUefiRuntime.BootServices; }

VOID Push(const POINTER_INPUT &In) {
  UsbPointerState &P = gPointer;
  // A full queue keeps what it has: the oldest input is what the user did first.
  if (P.Count == INPUT_QUEUE) return;
  P.Queue[(P.Head + P.Count) % INPUT_QUEUE] = In;
  P.Count++;
}

// The bus calls this at TPL_CALLBACK with each report.
EFI_STATUS EFIAPI OnReport(VOID *Data, UINTN DataLength, VOID *, UINT32 Status) {
  UsbPointerState &P = gPointer;
  HID_POINTER_REPORT R;
  if (Status != EFI_USB_NOERROR || !HidReadPointerReport(&P.Layout, (const UINT8 *)Data, DataLength, &R))
    return EFI_SUCCESS;
  if (!P.HaveLast || R.X != P.Last.X || R.Y != P.Last.Y) Push({POINTER_INPUT::Move, R.X, R.Y, 0, FALSE, 0});
  for (UINT8 B = 0; B < HID_POINTER_BUTTONS; B++)
    if (R.Buttons[B] != (P.HaveLast && P.Last.Buttons[B]))
      Push({POINTER_INPUT::Button, 0, 0, B, R.Buttons[B], 0});
  if (R.Wheel != 0) Push({POINTER_INPUT::Wheel, 0, 0, 0, FALSE, R.Wheel});
  P.Last = R;
  P.HaveLast = TRUE;
  return EFI_SUCCESS;
}

VOID PlaceLogical() {
  UsbPointerState &P = gPointer;
  if (P.Layout.X.Relative) {
    P.X += P.LogicalX;
    P.Y += P.LogicalY;
  } else {
    P.X = HidScaleAbsolute(&P.Layout.X, P.LogicalX, P.MinX, P.MaxX);
    P.Y = HidScaleAbsolute(&P.Layout.Y, P.LogicalY, P.MinY, P.MaxY);
  }
  if (P.X < P.MinX) P.X = P.MinX;
  if (P.X >= P.MaxX) P.X = P.MaxX - 1;
  if (P.Y < P.MinY) P.Y = P.MinY;
  if (P.Y >= P.MaxY) P.Y = P.MaxY - 1;
}

// Takes moves up to and including one button change or wheel step; the
// wheel step taken (0 for none).
INT32 StepOne() {
  UsbPointerState &P = gPointer;
  EFI_TPL Old = Bs()->RaiseTPL(TPL_NOTIFY);
  INT32 Step = 0;
  while (P.Count > 0) {
    POINTER_INPUT &In = P.Queue[P.Head];
    if (In.What == POINTER_INPUT::Move) {
      P.LogicalX = In.X;
      P.LogicalY = In.Y;
      PlaceLogical();
    } else if (In.What == POINTER_INPUT::Button) {
      P.Held[In.Which] = In.Down;
    } else {
      Step = In.Steps > 0 ? 1 : -1;
      In.Steps -= Step;
      if (In.Steps != 0) break;
    }
    P.Head = (P.Head + 1) % INPUT_QUEUE;
    P.Count--;
    if (In.What != POINTER_INPUT::Move) break;
  }
  Bs()->RestoreTPL(Old);
  return Step;
}

EFI_STATUS EFIAPI Refresh(POINTER_DEVICE_PROTOCOL *) {
  UsbPointerState &P = gPointer;
  if (P.WheelShown != 0) {
    P.WheelShown = 0;  // a wheel reading lasts one refresh
    return EFI_SUCCESS;
  }
  if (!P.Enabled) {
    // A disabled pointer still moves; its buttons and wheel are lost.
    while (P.Count > 0) StepOne();
    for (BOOLEAN &H : P.Held) H = FALSE;
    return EFI_SUCCESS;
  }
  P.WheelShown = StepOne();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetBounds(POINTER_DEVICE_PROTOCOL *, INT32 MinX, INT32 MinY, INT32 MaxX, INT32 MaxY) {
  UsbPointerState &P = gPointer;
  if (MaxX <= MinX || MaxY <= MinY) return EFI_INVALID_PARAMETER;
  P.MinX = MinX, P.MinY = MinY, P.MaxX = MaxX, P.MaxY = MaxY;
  PlaceLogical();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Enable(POINTER_DEVICE_PROTOCOL *) {
  gPointer.Enabled = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Disable(POINTER_DEVICE_PROTOCOL *) {
  gPointer.Enabled = FALSE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPosition(POINTER_DEVICE_PROTOCOL *, INT32 *X, INT32 *Y, INT32 *Z) {
  if (X == NULL || Y == NULL) return EFI_INVALID_PARAMETER;
  *X = gPointer.X;
  *Y = gPointer.Y;
  if (Z != NULL) *Z = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetPosition(POINTER_DEVICE_PROTOCOL *, INT32 X, INT32 Y) {
  UsbPointerState &P = gPointer;
  P.X = X < P.MinX ? P.MinX : X >= P.MaxX ? P.MaxX - 1 : X;
  P.Y = Y < P.MinY ? P.MinY : Y >= P.MaxY ? P.MaxY - 1 : Y;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetMode(POINTER_DEVICE_PROTOCOL *, UINTN Mode) {
  gPointer.Mode = Mode;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetButtons(POINTER_DEVICE_PROTOCOL *, UINT32 *Code) {
  UsbPointerState &P = gPointer;
  if (Code == NULL) return EFI_INVALID_PARAMETER;
  *Code = !P.Enabled          ? POINTER_BUTTON_NONE
          : P.WheelShown > 0  ? POINTER_BUTTON_WHEEL_UP
          : P.WheelShown < 0  ? POINTER_BUTTON_WHEEL_DOWN
          : P.Held[0]         ? POINTER_BUTTON_PRIMARY
          : P.Held[1]         ? POINTER_BUTTON_SECONDARY
          : P.Held[2]         ? POINTER_BUTTON_TERTIARY
                              : POINTER_BUTTON_NONE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ResetMode(POINTER_DEVICE_PROTOCOL *This) { return SetMode(This, 0); }

EFI_STATUS EFIAPI SetCursorVisible(POINTER_DEVICE_PROTOCOL *, UINTN Visibility) {
  gPointer.CursorVisibility = Visibility;
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI IsButtonHeld(POINTER_DEVICE_PROTOCOL *) {
  const UsbPointerState &P = gPointer;
  return P.Enabled && (P.Held[0] || P.Held[1] || P.Held[2]);
}

EFI_STATUS EFIAPI Nothing(POINTER_DEVICE_PROTOCOL *) { return EFI_SUCCESS; }

VOID FillProtocol(POINTER_DEVICE_PROTOCOL &D) {
  D.Revision = POINTER_DEVICE_REVISION;
  D.Refresh = Refresh;
  D.SetBounds = SetBounds;
  D.Enable = Enable;
  D.Disable = Disable;
  D.Reserved5 = Nothing;
  D.GetPosition = GetPosition;
  D.SetPosition = SetPosition;
  D.SetMode = SetMode;
  D.GetButtonState = GetButtons;
  D.Reserved10 = D.Reserved11 = Nothing;
  D.ResetMode = ResetMode;
  D.Reserved13 = D.Reserved14 = D.Reserved15 = Nothing;
  D.SetCursorVisible = SetCursorVisible;
  D.Reserved17 = D.Reserved18 = Nothing;
  D.IsButtonHeld = IsButtonHeld;
  D.Turn = Nothing;
}

// The interrupt IN endpoint of an interface; 0 when it has none.
UINT8 InterruptInEndpoint(EFI_USB_IO_PROTOCOL *UsbIo, UINT8 Count, UINT16 *MaxPacket, UINT8 *Interval) {
  for (UINT8 I = 0; I < Count; I++) {
    EFI_USB_ENDPOINT_DESCRIPTOR E;
    if (EFI_ERROR(UsbIo->UsbGetEndpointDescriptor(UsbIo, I, &E))) continue;
    if ((E.EndpointAddress & ENDPOINT_IN) == 0 || (E.Attributes & ENDPOINT_TYPE_MASK) != ENDPOINT_INTERRUPT) continue;
    *MaxPacket = E.MaxPacketSize;
    *Interval = E.Interval;
    return E.EndpointAddress;
  }
  return 0;
}

// The pointer layout of an interface's report descriptor. The device may
// still be settling from the controller's reset when asked first, so a
// failed read is asked again a few times before its status is returned.
#define REPORT_DESCRIPTOR_TRIES 4
#define REPORT_DESCRIPTOR_RETRY_US 50000
EFI_STATUS ReadLayout(EFI_USB_IO_PROTOCOL *UsbIo, UINT8 Interface, HID_POINTER_LAYOUT *Layout) {
  UINT8 *Descriptor = NULL;
  EFI_STATUS Status = Bs()->AllocatePool(EfiBootServicesData, REPORT_DESCRIPTOR_MAX, (VOID **)&Descriptor);
  if (EFI_ERROR(Status)) return Status;
  for (UINT32 Try = 0; Try < REPORT_DESCRIPTOR_TRIES; Try++) {
    if (Try > 0) Bs()->Stall(REPORT_DESCRIPTOR_RETRY_US);
    // What the device does not send stays zero, which reads as items that change nothing.
    Bs()->SetMem(Descriptor, REPORT_DESCRIPTOR_MAX, 0);
    EFI_USB_DEVICE_REQUEST Request = {HID_REQUEST_TO_INTERFACE_IN, HID_GET_DESCRIPTOR_REQUEST,
                                      USB_DESC_TYPE_HID_REPORT << 8, Interface, REPORT_DESCRIPTOR_MAX};
    UINT32 Result = 0;
    Status = UsbIo->UsbControlTransfer(UsbIo, &Request, EfiUsbDataIn, USB_TIMEOUT_MS, Descriptor,
                                       REPORT_DESCRIPTOR_MAX, &Result);
    if (!EFI_ERROR(Status)) break;
    LoaderPrint("USB HID interface %d: report descriptor read %d failed (%r, USB status 0x%x)\n", (int)Interface,
                (int)Try + 1, Status, (unsigned)Result);
  }
  if (!EFI_ERROR(Status)) Status = HidParsePointerLayout(Descriptor, REPORT_DESCRIPTOR_MAX, Layout);
  else Status = EFI_DEVICE_ERROR;
  Bs()->FreePool(Descriptor);
  return Status;
}

// A HID interface whose descriptor cannot be read is taken for the common
// tablet when it looks like one: not a boot keyboard, and an interrupt
// endpoint wide enough for the tablet's report.
#define HID_PROTOCOL_KEYBOARD 1
BOOLEAN MayBeTablet(const EFI_USB_INTERFACE_DESCRIPTOR &I, UINT16 MaxPacket) {
  return I.InterfaceProtocol != HID_PROTOCOL_KEYBOARD && MaxPacket >= HID_STANDARD_TABLET_REPORT_SIZE;
}

BOOLEAN TryInterface(EFI_USB_IO_PROTOCOL *UsbIo) {
  UsbPointerState &P = gPointer;
  EFI_USB_INTERFACE_DESCRIPTOR I;
  if (UsbIo->UsbGetInterfaceDescriptor == NULL || EFI_ERROR(UsbIo->UsbGetInterfaceDescriptor(UsbIo, &I)) ||
      I.InterfaceClass != HID_CLASS)
    return FALSE;
  UINT16 MaxPacket = 0;
  UINT8 Interval = 0;
  UINT8 Endpoint = InterruptInEndpoint(UsbIo, I.NumEndpoints, &MaxPacket, &Interval);
  HID_POINTER_LAYOUT Layout;
  EFI_STATUS Status = Endpoint != 0 ? ReadLayout(UsbIo, I.InterfaceNumber, &Layout) : EFI_NOT_FOUND;
  if (Status == EFI_DEVICE_ERROR && MayBeTablet(I, MaxPacket)) {
    LoaderPrint("USB HID interface %d: its report descriptor cannot be read; the standard tablet report is assumed\n",
                (int)I.InterfaceNumber);
    HidStandardTabletLayout(&Layout);
    Status = EFI_SUCCESS;
  }
  if (EFI_ERROR(Status)) {
    LoaderPrint("USB HID interface %d: no pointer report (%r)\n", (int)I.InterfaceNumber, Status);
    return FALSE;
  }
  // Reports only when something changed.
  EFI_USB_DEVICE_REQUEST Idle = {HID_CLASS_TO_INTERFACE_OUT, HID_SET_IDLE_REQUEST, 0, I.InterfaceNumber, 0};
  UINT32 Result = 0;
  UsbIo->UsbControlTransfer(UsbIo, &Idle, EfiUsbNoData, USB_TIMEOUT_MS, NULL, 0, &Result);
  P.UsbIo = UsbIo;
  P.Endpoint = Endpoint;
  P.Layout = Layout;
  Status = UsbIo->UsbAsyncInterruptTransfer(UsbIo, Endpoint, TRUE, Interval != 0 ? Interval : 8,
                                            MaxPacket != 0 ? MaxPacket : 8, OnReport, NULL);
  if (EFI_ERROR(Status)) {
    LoaderPrint("USB HID pointer: its reports cannot be read (%r)\n", Status);
    P.UsbIo = NULL;
    return FALSE;
  }
  LoaderPrint("USB HID pointer: interface %d, endpoint 0x%x, %a X and Y\n", (int)I.InterfaceNumber, (int)Endpoint,
              Layout.X.Relative ? "relative" : "absolute");
  return TRUE;
}

}  // namespace

EFI_STATUS UsbPointerStart(VOID) {
  UsbPointerState &P = gPointer;
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  EFI_STATUS Status = Bs()->LocateHandleBuffer(ByProtocol, &gUsbIoGuid, NULL, &Count, &Handles);
  if (EFI_ERROR(Status)) return EFI_NOT_FOUND;
  BOOLEAN Found = FALSE;
  for (UINTN I = 0; I < Count && !Found; I++) {
    EFI_USB_IO_PROTOCOL *UsbIo = NULL;
    if (!EFI_ERROR(Bs()->HandleProtocol(Handles[I], &gUsbIoGuid, (VOID **)&UsbIo)) && UsbIo != NULL)
      Found = TryInterface(UsbIo);
  }
  Bs()->FreePool(Handles);
  if (!Found) return EFI_NOT_FOUND;
  FillProtocol(P.Protocol);
  P.Enabled = TRUE;
  P.CursorVisibility = POINTER_CURSOR_SHOWN;
  P.MinX = P.MinY = 0;
  P.MaxX = 1024;
  P.MaxY = 768;
  P.X = P.MaxX / 2;
  P.Y = P.MaxY / 2;
  P.Handle = NULL;
  Status = Bs()->InstallMultipleProtocolInterfaces(&P.Handle, &gPointerGuid, &P.Protocol, NULL);
  if (EFI_ERROR(Status)) UsbPointerStop();
  return Status;
}

EFI_STATUS UsbPointerStop(VOID) {
  UsbPointerState &P = gPointer;
  if (P.UsbIo != NULL) {
    P.UsbIo->UsbAsyncInterruptTransfer(P.UsbIo, P.Endpoint, FALSE, 0, 0, NULL, NULL);
    P.UsbIo = NULL;
  }
  if (P.Handle == NULL) return EFI_SUCCESS;
  EFI_STATUS Status = Bs()->UninstallMultipleProtocolInterfaces(P.Handle, &gPointerGuid, &P.Protocol, NULL);
  if (!EFI_ERROR(Status)) P.Handle = NULL;
  return Status;
}
