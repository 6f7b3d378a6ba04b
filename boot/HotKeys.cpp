// The POST key-poll hook at its least behaviour: the setup keys, the
// boot-menu key and the Key#### hot keys. Runs from the POST timers at
// TPL_CALLBACK and from the handshake's wait; it only sets requests.
#include "boot/HotKeys.h"

#include "boot/BootFlow.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/PostServices.h"
#include "efi/protocols/KeyCodeInput.h"
#include "boot/BoardHooks.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"

constinit HotKeyState gHotKeys = {FALSE};

namespace {

// A record that only reports a toggle-state change carries no key.
BOOLEAN IsStateOnly(const KEY_CODE_RECORD &Key) {
  return (Key.ToggleState & KEY_CODE_STATE_ONLY) != 0 && Key.ScanCode == 0 && Key.UnicodeChar == 0;
}

// One key; FALSE when none was read (a failed read or a state-only record).
BOOLEAN ReadKey(KEY_CODE_INPUT_PROTOCOL *Input, KEY_CODE_RECORD *Key) {
  ZeroMem(Key, sizeof(*Key));
  if (EFI_ERROR(Input->ReadKey(Input, Key))) return FALSE;
  return !IsStateOnly(*Key);
}

BOOLEAN IsPlain(const KEY_CODE_RECORD &Key) { return MatchKeyShiftState(Key.ShiftState, 0); }

BOOLEAN IsSetupKey(const KEY_CODE_RECORD &Key) {
  if (!IsPlain(Key)) return FALSE;
  if (Key.UnicodeChar == 0 && (Key.ScanCode == HOT_KEY_SCAN_DELETE || Key.ScanCode == HOT_KEY_SCAN_F2)) return TRUE;
  return Key.UnicodeChar == HOT_KEY_CHAR_DOT && Key.ScanCode == 0;
}

VOID EnterBootMenu(VOID) {
  if (!gHotKeys.BootMenuMessageShown) {
    gHotKeys.BootMenuMessageShown = TRUE;
    PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, STR_ENTERING_BOOT_MENU, NULL));
    if (Text) PostPrintLine(Text);
  }
  gHandshake.CurrentBootFlow = BOOT_FLOW_BOOT_MENU;
}

// The first Key#### record the key matches, in list order; NULL when none.
const BOOT_OPTION_HOT_KEY *FindHotKey(const KEY_CODE_RECORD &Key) {
  for (const BOOT_OPTION_HOT_KEY &H : gBootOptions.HotKeys) {
    if (H.ScanCode == Key.ScanCode && H.UnicodeChar == Key.UnicodeChar && MatchKeyShiftState(Key.ShiftState, H.ShiftState))
      return &H;
  }
  return NULL;
}

VOID Evaluate(const KEY_CODE_RECORD &Key) {
  if (IsSetupKey(Key)) {
    gHandshake.EnterSetupRequest = 1;
    return;
  }
  if (IsPlain(Key) && Key.ScanCode == HOT_KEY_SCAN_F8 && Key.UnicodeChar == 0) {
    EnterBootMenu();
    return;
  }
  const BOOT_OPTION_HOT_KEY *H = FindHotKey(Key);
  if (H != NULL) {
    gHandshake.CurrentBootFlow = BOOT_FLOW_HOT_KEY_OPTION;
    gBootFlow.HotKeyBootOption = H->BootOption;
  }
  // Anything else, Tab on the boot logo among them, is not acted on yet.
}

}  // namespace

VOID EFIAPI ResetHotKeyState(VOID) { gHotKeys.BootMenuMessageShown = FALSE; }

BOOLEAN EFIAPI MatchKeyShiftState(UINT32 KeyState, UINT32 Pattern) {
  KeyState &= ~EFI_SHIFT_STATE_VALID;
  Pattern &= ~EFI_SHIFT_STATE_VALID;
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

EFI_STATUS EFIAPI PollHotKeysOnce(VOID) {
  if (St() == NULL || Bs() == NULL) return EFI_NOT_READY;
  EFI_GUID Guid = KEY_CODE_INPUT_PROTOCOL_GUID;
  KEY_CODE_INPUT_PROTOCOL *Input = NULL;
  EFI_STATUS Status = Bs()->HandleProtocol(St()->ConsoleInHandle, &Guid, (VOID **)&Input);
  if (EFI_ERROR(Status)) return Status;
  if (Input == NULL) return EFI_NOT_FOUND;
  if (St()->ConIn == NULL || gHandshake.EnterSetupRequest || gHandshake.CurrentBootFlow != 0) return EFI_SUCCESS;
  KEY_CODE_RECORD Key;
  while (ReadKey(Input, &Key)) {
    // Only the first key of a turn counts: the rest of the queue is dropped.
    KEY_CODE_RECORD Dropped;
    while (ReadKey(Input, &Dropped)) {
    }
    Evaluate(Key);
  }
  return EFI_SUCCESS;
}

// A stand-in of the board's POST hooks: the hook's default and first handler.
VOID EFIAPI PollPostHotKeys(VOID *Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  PollHotKeysOnce();
}
