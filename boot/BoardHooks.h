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
