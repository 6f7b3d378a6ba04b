// The standard- and manufacturing-defaults copies of every setup variable,
// built whenever setup data is loaded from the current values, the controls'
// built-in defaults and the firmware build's StdDefaults and MfgDefaults
// stores; the default boot, driver and legacy orders; and the full reload of
// setup data.
#pragma once
#include "engine/store/NvarStore.h"
#include "engine/store/VariableStore.h"

// {4599D26F-1A11-49B8-B91F-858745CFF824}: StdDefaults and MfgDefaults.
#define DEFAULTS_STORE_GUID \
  { 0x4599D26F, 0x1A11, 0x49B8, { 0xB9, 0x1F, 0x85, 0x87, 0x45, 0xCF, 0xF8, 0x24 } }
#define DEFAULT_BOOT_ORDER_GUID \
  { 0x45CF35F6, 0x0D6E, 0x4D04, { 0x85, 0x6A, 0x03, 0x70, 0xA5, 0xB1, 0x6F, 0x53 } }
#define DEFAULT_DRIVER_ORDER_GUID \
  { 0xDE788BED, 0xB6E2, 0x4290, { 0xBD, 0xCB, 0x2A, 0xBB, 0x65, 0xD6, 0x21, 0x78 } }
#define DEFAULT_LEGACY_DEV_ORDER_GUID \
  { 0x3C4EAD08, 0x45AE, 0x4315, { 0x8D, 0x15, 0xA6, 0x0E, 0xAA, 0x8C, 0xAF, 0x69 } }
#define LEGACY_DEV_ORDER_GUID \
  { 0xA56074DB, 0x65FE, 0x45F7, { 0xBD, 0x21, 0x2D, 0x2B, 0xDD, 0x8E, 0x96, 0x52 } }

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
