// The board's hook handlers that the boot code carries: the hook table of the
// driver lists them (driver/HookTable.cpp), and the boot code names them as
// the defaults of the ids it invokes.
#pragma once
#include "HookIds.h"
#include "efi/Efi.h"

// The boot logo and the setup prompt (LogoHook's first handler and default).
VOID EFIAPI ShowBootLogoAndPrompt(VOID);
// The POST hot keys (PostKeyPollHook's first handler and default).
VOID EFIAPI PollPostHotKeys(VOID *Event, VOID *Context);
// The key, pointer and colour maps of the POST side (KeyToActionHook,
// PointerToActionHook and TextColorsHook's first handlers and defaults).
UINT32 EFIAPI MapKeyToAction(UI_KEY_RECORD *Key);
UINT32 EFIAPI MapClickToAction(VOID *EventRecord);
EFI_STATUS EFIAPI GetTextUiColors(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7,
                                  UINT8 *C8, UINT8 *C9, UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14,
                                  UINT8 *C15);
// The load-defaults action (LoadDefaultsActionHook's handler and default):
// the defaults copy loaded into the cache after the box, when one is given.
VOID EFIAPI LoadDefaultsHook(VOID *DefaultsCopy, VOID *Box);
