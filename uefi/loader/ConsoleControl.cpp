#include "ConsoleControl.h"

#include "Runtime.h"
#include "efi/protocols/ConsoleControl.h"
#include "efi/protocols/GraphicsOutput.h"

namespace {

struct ConsoleControlState {
  EFI_CONSOLE_CONTROL_PROTOCOL Protocol;
  EFI_CONSOLE_CONTROL_SCREEN_MODE Mode;
  EFI_HANDLE Handle;
};
ConsoleControlState gControl;

EFI_GUID gConsoleControlGuid = EFI_CONSOLE_CONTROL_PROTOCOL_GUID;

EFI_STATUS EFIAPI GetMode(EFI_CONSOLE_CONTROL_PROTOCOL *This, EFI_CONSOLE_CONTROL_SCREEN_MODE *Mode,
                          BOOLEAN *GopUgaExists, BOOLEAN *StdInLocked) {
  if (This != &gControl.Protocol || Mode == NULL) return EFI_INVALID_PARAMETER;
  *Mode = gControl.Mode;
  if (GopUgaExists != NULL) {
    EFI_GUID Gop = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
    VOID *Interface = NULL;
    *GopUgaExists = !EFI_ERROR(gUefiRuntime.BootServices->LocateProtocol(&Gop, NULL, &Interface)) ? TRUE : FALSE;
  }
  if (StdInLocked != NULL) *StdInLocked = FALSE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetMode(EFI_CONSOLE_CONTROL_PROTOCOL *This, EFI_CONSOLE_CONTROL_SCREEN_MODE Mode) {
  if (This != &gControl.Protocol || Mode >= EfiConsoleControlScreenMaxValue) return EFI_INVALID_PARAMETER;
  gControl.Mode = Mode;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LockStdIn(EFI_CONSOLE_CONTROL_PROTOCOL *This, CHAR16 *) {
  return This != &gControl.Protocol ? EFI_INVALID_PARAMETER : EFI_UNSUPPORTED;
}

}  // namespace

EFI_STATUS ConsoleControlStart(VOID) {
  EFI_BOOT_SERVICES *Bs = gUefiRuntime.BootServices;
  VOID *Existing = NULL;
  if (!EFI_ERROR(Bs->LocateProtocol(&gConsoleControlGuid, NULL, &Existing))) return EFI_ALREADY_STARTED;
  gControl.Protocol.GetMode = GetMode;
  gControl.Protocol.SetMode = SetMode;
  gControl.Protocol.LockStdIn = LockStdIn;
  gControl.Mode = EfiConsoleControlScreenText;
  gControl.Handle = NULL;
  return Bs->InstallMultipleProtocolInterfaces(&gControl.Handle, &gConsoleControlGuid, &gControl.Protocol, NULL);
}

EFI_STATUS ConsoleControlStop(VOID) {
  if (gControl.Handle == NULL) return EFI_SUCCESS;
  EFI_STATUS Status = gUefiRuntime.BootServices->UninstallMultipleProtocolInterfaces(
      gControl.Handle, &gConsoleControlGuid, &gControl.Protocol, NULL);
  if (!EFI_ERROR(Status)) gControl.Handle = NULL;
  return Status;
}
