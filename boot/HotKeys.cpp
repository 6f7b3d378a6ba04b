// The POST key-poll hook at its least behaviour: the setup keys, the
// boot-menu key and the Key#### hot keys. Runs from the POST timers at
// TPL_CALLBACK and from the handshake's wait; it only sets requests.
#include "boot/HotKeys.h"

#include "boot/BootFlow.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/PostServices.h"
#include "boot/BoardHooks.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"

constinit HotKeyState gHotKeys = {FALSE};

namespace {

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

EFI_STATUS EFIAPI PollHotKeysOnce(VOID) {
  KEY_CODE_INPUT_PROTOCOL *Input = NULL;
  EFI_STATUS Status = LocateKeyCodeInput(&Input);
  if (EFI_ERROR(Status)) return Status;
  if (St()->ConIn == NULL || gHandshake.EnterSetupRequest || gHandshake.CurrentBootFlow != 0) return EFI_SUCCESS;
  // Only the first key of a turn counts: the rest of the queue is dropped.
  KEY_CODE_RECORD Key;
  while (!EFI_ERROR(ReadFirstKey(Input, &Key))) Evaluate(Key);
  return EFI_SUCCESS;
}

// A stand-in of the board's POST hooks: the hook's default and first handler.
VOID EFIAPI PollPostHotKeys(VOID *Event, VOID *Context) {
  (VOID) Event;
  (VOID) Context;
  PollHotKeysOnce();
}
