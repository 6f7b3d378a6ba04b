#include "KeyCode.h"

#include "Runtime.h"
#include "efi/protocols/KeyCodeInput.h"

namespace {

struct KeyCodeState {
  KEY_CODE_INPUT_PROTOCOL Protocol;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *Input;
  EFI_HANDLE Handle;
};
KeyCodeState gKeyCode;

EFI_GUID gKeyCodeGuid = KEY_CODE_INPUT_PROTOCOL_GUID;

EFI_STATUS EFIAPI Reset(KEY_CODE_INPUT_PROTOCOL *This, BOOLEAN ExtendedVerification) {
  if (This != &gKeyCode.Protocol) return EFI_INVALID_PARAMETER;
  return gKeyCode.Input->Reset(gKeyCode.Input, ExtendedVerification);
}

EFI_STATUS EFIAPI ReadKey(KEY_CODE_INPUT_PROTOCOL *This, KEY_CODE_RECORD *Record) {
  if (This != &gKeyCode.Protocol || Record == NULL) return EFI_INVALID_PARAMETER;
  EFI_KEY_DATA Key = {};
  EFI_STATUS Status = gKeyCode.Input->ReadKeyStrokeEx(gKeyCode.Input, &Key);
  if (EFI_ERROR(Status)) return Status;
  *Record = {};
  Record->ScanCode = Key.Key.ScanCode;
  Record->UnicodeChar = Key.Key.UnicodeChar;
  Record->ShiftState = Key.KeyState.KeyShiftState;
  Record->ToggleState = Key.KeyState.KeyToggleState;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetState(KEY_CODE_INPUT_PROTOCOL *This, EFI_KEY_TOGGLE_STATE *ToggleState) {
  if (This != &gKeyCode.Protocol) return EFI_INVALID_PARAMETER;
  return gKeyCode.Input->SetState(gKeyCode.Input, ToggleState);
}

}  // namespace

EFI_STATUS KeyCodeStart(VOID) {
  EFI_BOOT_SERVICES *Bs = gUefiRuntime.BootServices;
  EFI_HANDLE ConIn = gUefiRuntime.SystemTable->ConsoleInHandle;
  VOID *Existing = NULL;
  if (ConIn != NULL && !EFI_ERROR(Bs->HandleProtocol(ConIn, &gKeyCodeGuid, &Existing))) return EFI_ALREADY_STARTED;
  EFI_GUID ExGuid = EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID;
  if (ConIn == NULL) return EFI_NOT_FOUND;
  EFI_STATUS Status = Bs->HandleProtocol(ConIn, &ExGuid, (VOID **)&gKeyCode.Input);
  if (EFI_ERROR(Status)) return Status;
  gKeyCode.Protocol.Reset = Reset;
  gKeyCode.Protocol.ReadKey = ReadKey;
  gKeyCode.Protocol.WaitForKey = gKeyCode.Input->WaitForKeyEx;
  gKeyCode.Protocol.SetState = SetState;
  gKeyCode.Handle = ConIn;
  Status = Bs->InstallMultipleProtocolInterfaces(&gKeyCode.Handle, &gKeyCodeGuid, &gKeyCode.Protocol, NULL);
  if (EFI_ERROR(Status)) gKeyCode.Handle = NULL;
  return Status;
}

EFI_STATUS KeyCodeStop(VOID) {
  if (gKeyCode.Handle == NULL) return EFI_SUCCESS;
  EFI_STATUS Status = gUefiRuntime.BootServices->UninstallMultipleProtocolInterfaces(gKeyCode.Handle, &gKeyCodeGuid,
                                                                                     &gKeyCode.Protocol, NULL);
  if (!EFI_ERROR(Status)) gKeyCode.Handle = NULL;
  return Status;
}
