// The board's handlers on setup data (when setup data is loaded, saved,
// discarded or reset to defaults) and the secure-boot key state they publish.
#pragma once
#include "efi/Efi.h"

struct BoardSetupDataState {
  // CsmPolicyHook to the next save: the CSM byte of Setup at entry (1 when
  // Setup could not be read) and whether ForceCsmEnable existed.
  UINT8 CsmAtEntry;
  BOOLEAN ForceCsmEnable;
  EFI_EVENT CsmFixupEvent;  // registered for the before-save signal; NULL once run
  VOID *CsmFixupRegistration;
  VOID *Hash;  // the firmware's hashing protocol, located once it is there
};
extern BoardSetupDataState gBoardSetupData;
VOID EFIAPI ResetBoardSetupDataState(VOID);
VOID EFIAPI FreeBoardSetupDataState(VOID);

// SetupDataLoadedHook: the secure-boot pages become top-level pages, and the
// board's marked pages dynamic top-level pages of a known formset.
VOID EFIAPI ApplyBoardItemTables(VOID);
// SetupDataLoadedLateHook: remembers the CSM state of setup entry and
// registers CsmBootOrderFixup for the next save.
VOID EFIAPI CsmPolicyHook(VOID);
// Before the save, once: the CSM byte of the cached Setup made consistent
// with its override and secure boot; the default orders deleted when this
// save switches CSM on.
VOID EFIAPI CsmBootOrderFixup(EFI_EVENT Event, VOID *Context);
// AfterSaveHook: SetUpdateCountVar + 1.
VOID EFIAPI IncrementUpdateCount(VOID);
// LoadDefaultsActionHook: the defaults copy (a SETUP_VARIABLE_ARRAY) and the
// confirmation box (a CONFIRM_BOX, NULL for none) to the engine's LoadDefaults.
VOID EFIAPI LoadDefaultsHook(VOID *DefaultsCopy, VOID *Box);
// AfterLoadDefaultsHook: the TPM information record's bytes and the PCR banks
// into Setup.
VOID EFIAPI ApplyPcrBitmap(VOID);

// The key variables in the order of SecureVarPresent's bytes.
#define SECURE_KEY_VARIABLE_COUNT 6
// States of SecureVarPresent's bytes.
#define SECURE_VAR_ABSENT 0
#define SECURE_VAR_PRESENT 1
#define SECURE_VAR_DEFAULT 2
#define SECURE_VAR_STARTS_WITH_DEFAULT 3
#define SECURE_VAR_MARKED_CERTIFICATE 4
#define SIGNATURE_DATA_MAX 0x20000U

// Checks a variable's signature lists: every list inside the buffer, of one
// of the nine known types, 45 to 0x20000 bytes with no extra header and
// signatures that fit. *Count (when given) receives the signatures counted.
// EFI_SECURITY_VIOLATION for a NULL or empty buffer, one of more than
// 0x20000 bytes, or a list that breaks a rule; else EFI_SUCCESS. Bytes after
// the last whole list that are too few for another list's header end the walk.
EFI_STATUS EFIAPI ValidateSignatureLists(const VOID *Buffer, UINTN Size, UINTN *Count);
// AfterLoadDefaultsHook and AfterDiscardHook: the state of each key
// variable into SecureVarPresent, then the secure-boot state published to the
// form browser. A corrupt key variable stops it before anything is written.
VOID EFIAPI UpdateSecureVarPresent(VOID);
// SecureVarPresent and the secure-boot mode variables into the form
// browser's copies of their stores.
VOID EFIAPI PublishSecureBootState(VOID);
