#include "textui/KeyInput.h"

#include "engine/core/DriverLib.h"

namespace {

#define SHIFT_STATE_VALID 0x80000000U

// A record that only reports a toggle-state change carries no key.
BOOLEAN IsStateOnly(const KEY_CODE_RECORD &Key) {
  return (Key.ToggleState & KEY_CODE_STATE_ONLY) != 0 && Key.ScanCode == 0 && Key.UnicodeChar == 0;
}

EFI_STATUS ReadOne(KEY_CODE_INPUT_PROTOCOL *Input, KEY_CODE_RECORD *Key) {
  ZeroMem(Key, sizeof(*Key));
  EFI_STATUS Status = Input->ReadKey(Input, Key);
  if (EFI_ERROR(Status)) return Status;
  return IsStateOnly(*Key) ? EFI_NOT_READY : EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI LocateKeyCodeInput(KEY_CODE_INPUT_PROTOCOL **Input) {
  if (Input == NULL) return EFI_INVALID_PARAMETER;
  *Input = NULL;
  if (St() == NULL || Bs() == NULL) return EFI_NOT_READY;
  EFI_GUID Guid = KEY_CODE_INPUT_PROTOCOL_GUID;
  EFI_STATUS Status = Bs()->HandleProtocol(St()->ConsoleInHandle, &Guid, (VOID **)Input);
  if (EFI_ERROR(Status)) return Status;
  return *Input != NULL ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI ReadFirstKey(KEY_CODE_INPUT_PROTOCOL *Input, KEY_CODE_RECORD *Key) {
  if (Input == NULL || Key == NULL) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = ReadOne(Input, Key);
  if (EFI_ERROR(Status)) return Status;
  KEY_CODE_RECORD Dropped;
  while (!EFI_ERROR(ReadOne(Input, &Dropped))) {
  }
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI MatchKeyShiftState(UINT32 KeyState, UINT32 Pattern) {
  KeyState &= ~SHIFT_STATE_VALID;
  Pattern &= ~SHIFT_STATE_VALID;
  if (KeyState == Pattern) return TRUE;
  // Shift, control, alt and logo: bits 0-1, 2-3, 4-5, 6-7.
  for (UINT32 Pair = 0x3; Pair <= 0xC0; Pair <<= 2) {
    if ((Pattern & Pair) != Pair) continue;
    if ((KeyState & Pair) == 0) return FALSE;
    KeyState &= ~Pair;
    Pattern &= ~Pair;
  }
  return KeyState == Pattern;
}
