#include "KeyCodeInput.h"

#include "Runtime.h"
#include "efi/protocols/KeyCodeInput.h"
#include "efi/protocols/SimpleTextInputEx.h"

namespace {

struct KeyCodeInputState {
  KEY_CODE_INPUT_PROTOCOL Protocol;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *TextIn;
  EFI_HANDLE Handle;
};
KeyCodeInputState gKeys;

EFI_GUID gKeyCodeInputGuid = KEY_CODE_INPUT_PROTOCOL_GUID;
EFI_GUID gTextInExGuid = EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID;

EFI_STATUS EFIAPI Reset(KEY_CODE_INPUT_PROTOCOL *This, BOOLEAN ExtendedVerification) {
  if (This != &gKeys.Protocol) return EFI_INVALID_PARAMETER;
  return gKeys.TextIn->Reset(gKeys.TextIn, ExtendedVerification);
}

EFI_STATUS EFIAPI ReadKey(KEY_CODE_INPUT_PROTOCOL *This, KEY_CODE_RECORD *Record) {
  if (This != &gKeys.Protocol || Record == NULL) return EFI_INVALID_PARAMETER;
  EFI_KEY_DATA Key;
  gUefiRuntime.BootServices->SetMem(&Key, sizeof Key, 0);
  EFI_STATUS Status = gKeys.TextIn->ReadKeyStrokeEx(gKeys.TextIn, &Key);
  if (EFI_ERROR(Status)) return Status;
  gUefiRuntime.BootServices->SetMem(Record, sizeof *Record, 0);
  Record->ScanCode = Key.Key.ScanCode;
  Record->UnicodeChar = Key.Key.UnicodeChar;
  Record->ShiftState = Key.KeyState.KeyShiftState;
  Record->ToggleState = Key.KeyState.KeyToggleState;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetState(KEY_CODE_INPUT_PROTOCOL *This, EFI_KEY_TOGGLE_STATE *ToggleState) {
  if (This != &gKeys.Protocol || ToggleState == NULL) return EFI_INVALID_PARAMETER;
  return gKeys.TextIn->SetState(gKeys.TextIn, ToggleState);
}

}  // namespace

EFI_STATUS KeyCodeInputStart(VOID) {
  EFI_BOOT_SERVICES *Bs = gUefiRuntime.BootServices;
  EFI_HANDLE In = gUefiRuntime.SystemTable->ConsoleInHandle;
  VOID *Existing = NULL;
  if (!EFI_ERROR(Bs->HandleProtocol(In, &gKeyCodeInputGuid, &Existing))) return EFI_ALREADY_STARTED;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *TextIn = NULL;
  if (EFI_ERROR(Bs->HandleProtocol(In, &gTextInExGuid, (VOID **)&TextIn)) || TextIn == NULL) return EFI_UNSUPPORTED;
  gKeys.TextIn = TextIn;
  gKeys.Protocol.Reset = Reset;
  gKeys.Protocol.ReadKey = ReadKey;
  gKeys.Protocol.WaitForKey = TextIn->WaitForKeyEx;
  gKeys.Protocol.SetState = SetState;
  gKeys.Handle = In;
  EFI_STATUS Status = Bs->InstallMultipleProtocolInterfaces(&gKeys.Handle, &gKeyCodeInputGuid, &gKeys.Protocol, NULL);
  if (EFI_ERROR(Status)) gKeys.Handle = NULL;
  return Status;
}

EFI_STATUS KeyCodeInputStop(VOID) {
  if (gKeys.Handle == NULL) return EFI_SUCCESS;
  EFI_STATUS Status = gUefiRuntime.BootServices->UninstallMultipleProtocolInterfaces(gKeys.Handle, &gKeyCodeInputGuid,
                                                                                     &gKeys.Protocol, NULL);
  if (!EFI_ERROR(Status)) gKeys.Handle = NULL;
  return Status;
}
