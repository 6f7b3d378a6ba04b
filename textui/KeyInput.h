// Keys from the firmware's key-code keyboard protocol on the console-input
// handle, read the one way every reader of this driver reads them: the first
// key waiting counts and the rest of the queue is dropped; and the match of a
// key's shift state against a hot key's pattern.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/KeyCodeInput.h"

// The key-code protocol of the system table's console-input handle; the
// lookup's failure when it is absent.
EFI_STATUS EFIAPI LocateKeyCodeInput(KEY_CODE_INPUT_PROTOCOL **Input);

// Reads one key and then drops every further record until a read fails or
// a record carries no key. EFI_NOT_READY for a record that only reports a
// state (toggle bit 6 with scan code and character 0); a failed first read's
// status; else EFI_SUCCESS with *Key filled.
EFI_STATUS EFIAPI ReadFirstKey(KEY_CODE_INPUT_PROTOCOL *Input, KEY_CODE_RECORD *Key);

// Whether a key's shift state (UEFI KeyShiftState form) matches Pattern:
// bit 31 is ignored; a pattern naming both keys of a left/right pair accepts
// either of them.
BOOLEAN EFIAPI MatchKeyShiftState(UINT32 KeyState, UINT32 Pattern);
