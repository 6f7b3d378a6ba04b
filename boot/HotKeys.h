// The POST hot keys: what the key-poll hook does with a key while POST runs.
//
// A stand-in until the board's POST hooks land: it knows the setup keys, the
// boot-menu key and the Key#### hot keys, and only sets the requests that the
// handshake reads (EnterSetupRequest, CurrentBootFlow, HotKeyBootOption).
#pragma once
#include "efi/Efi.h"
#include "textui/KeyInput.h"

// Key codes the poll acts on.
#define HOT_KEY_SCAN_DELETE 0x08
#define HOT_KEY_SCAN_F2 0x0C
#define HOT_KEY_SCAN_F8 0x12
#define HOT_KEY_CHAR_DOT 0x2E

// The HII string printed the first time the boot-menu key is pressed.
#define STR_ENTERING_BOOT_MENU 23

struct HotKeyState {
  BOOLEAN BootMenuMessageShown;  // "Entering Boot Menu..." printed once per POST
};
extern HotKeyState gHotKeys;
VOID EFIAPI ResetHotKeyState(VOID);


// One poll: reads the keys waiting on the console-in handle's key-code
// protocol, the first of each turn counting, and sets the request it asks
// for. The status of the protocol lookup when it is absent; EFI_SUCCESS at
// once without ConIn or while a request is pending.
EFI_STATUS EFIAPI PollHotKeysOnce(VOID);
