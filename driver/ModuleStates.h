// The registry of the modules' states: every module of the driver keeps its
// state in one global record, and this list knows how to put each back to how
// the image loads it. Start-up forgets them all when it runs on a new system,
// a failed image entry frees them, and the tests' fixtures call the list
// instead of resetting modules one by one.
#pragma once
#include "efi/Efi.h"

struct MODULE_STATE_ENTRY {
  const CHAR8 *Name;  // of the state's global record
  // Back to the load-time state without freeing or closing anything: what the
  // state held belonged to a system that is gone. NULL: kept by the library
  // constructor, which runs before start-up.
  VOID(EFIAPI *Forget)(VOID);
  // Frees and closes what the state holds, then back to the load-time state.
  VOID(EFIAPI *Free)(VOID);
};
extern const MODULE_STATE_ENTRY kModuleStates[];
extern const UINTN kModuleStateCount;

// Every Forget, in list order.
VOID EFIAPI ForgetModuleStates(VOID);
// Every Free, in list order; the library's tables go last.
VOID EFIAPI FreeModuleStates(VOID);
