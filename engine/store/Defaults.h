// The standard- and manufacturing-defaults copies of every setup variable,
// built whenever setup data is loaded from the current values, the controls'
// built-in defaults and the firmware build's StdDefaults and MfgDefaults
// stores; the default boot, driver and legacy orders; and the full reload of
// setup data.
#pragma once
#include "SetupGuids.h"
#include "engine/store/NvarStore.h"
#include "engine/store/VariableStore.h"

// The two password fields at the start of the password variable.
#define PASSWORD_FIELDS_SIZE 80
#define PASSWORD_VARIABLE_SIZE 81

struct DefaultsState {
  // Variable 1 as read when the defaults were built; DiscardChanges writes it back.
  VOID *LanguageAtLoad;
  UINT64 LanguageAtLoadSize;
};
extern DefaultsState gDefaults;

// Builds both copies and the default orders, then runs the after-init hook.
// EFI_NOT_READY without variables; EFI_OUT_OF_RESOURCES.
EFI_STATUS EFIAPI InitSetupDefaults(VOID);
// Builds both copies from the current values, the built-in defaults and the
// two stores.
EFI_STATUS EFIAPI InitDefaultCopies(VOID);
// Overlays one variable from a store onto a copy's entry. The password
// variable's two password fields are never taken from a store.
VOID EFIAPI ReadDefaultFromStore(UINT32 Index, const NVAR_STORE *Store, SETUP_VARIABLE_ENTRY *Entry);
// The full reload of setup data that the handshake runs when the password
// variable is short.
EFI_STATUS EFIAPI ReloadSetupData(VOID);
// The default legacy order's groups in the group order of the current
// LegacyDevOrder, in a new buffer of Size bytes; NULL when it cannot be built.
VOID *EFIAPI FilterDefaultLegacyDevOrder(const VOID *Order, UINT64 Size);
// Frees the copies' language value (the copies themselves go with the cache).
VOID EFIAPI FreeDefaultsState(VOID);
