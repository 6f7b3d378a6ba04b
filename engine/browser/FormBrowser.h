// The system's Form Browser 2 protocol: SendForm runs setup on the formsets
// of the HII handles a driver passes; BrowserCallback lets a driver's form
// callback read or change the browser's copy of its variable store. Start-up
// replaces any form browser installed before the system's own.
#pragma once
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/protocols/FormBrowser2.h"

struct FormBrowserState {
  BOOLEAN FormCallbackActive;   // the engine is inside a driver's form callback
  const EFI_GUID *FormSetGuid;  // SendForm's request, during the call only
  EFI_HII_HANDLE *Accepted;     // the handles that have forms, during the call only
  UINTN AcceptedCount;

  // The form browser start-up removed, kept so that it can be put back when
  // start-up fails after removing it.
  EFI_HANDLE EarlierHandle;
  EFI_FORM_BROWSER2_PROTOCOL *EarlierBrowser;
};
extern FormBrowserState gFormBrowser;

// What SendForm takes from the modules above the engine: the handshake's
// flags, the POST console and its key-poll timer, and setup itself. Set by
// the driver's wiring; tests put fakes here.
struct FormBrowserLinks {
  // Setup runs: a nested SendForm is refused.
  UINT8(EFIAPI *SetupActive)(VOID);
  // The handshake's request to enter setup, kept across a run of setup.
  UINT8(EFIAPI *EnterSetupRequest)(VOID);
  VOID(EFIAPI *SetEnterSetupRequest)(UINT8 Request);
  // Starts the console once, as the arrival of its protocols would have.
  VOID(EFIAPI *StartConsole)(VOID);
  // Closes the POST key-poll timer (nothing when there is none).
  VOID(EFIAPI *StopPostKeyPoll)(VOID);
  // Setup on the accepted handles; its status becomes SendForm's.
  EFI_STATUS(EFIAPI *RunSetup)(VOID);
  // Fills the version and title lines before setup runs.
  VOID(EFIAPI *FormatVersionString)(VOID);
};
extern FormBrowserLinks gFormBrowserLinks;

extern EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2Protocol;

// Uninstalls the Form Browser 2 of the first handle that carries one, and
// remembers it. EFI_NOT_FOUND when there is none, else the uninstall's status.
EFI_STATUS EFIAPI RemoveEarlierFormBrowser(VOID);
// Installs the remembered browser again, on its own handle when that still
// exists, else on a new one. EFI_NOT_FOUND when none was removed.
EFI_STATUS EFIAPI RestoreEarlierFormBrowser(VOID);

// SendForm refuses a call while setup runs (EFI_UNSUPPORTED, after telling
// the user) and a call without handles (EFI_INVALID_PARAMETER); EFI_NOT_FOUND
// when none of the handles has forms; otherwise setup's status.
EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount,
                           EFI_GUID *FormSetGuid, EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions,
                           EFI_BROWSER_ACTION_REQUEST *ActionRequest);

// Reads (RetrieveData) or changes the browser's copy of a variable store as
// a configuration without header: "OFFSET=0&WIDTH=<size>&VALUE=<hex>". The
// store is named by GUID and name, else it is the one of the callback that
// runs. EFI_UNSUPPORTED outside a form callback and for name/value stores;
// EFI_INVALID_PARAMETER for a missing size, a size without results, a plain
// NVRAM variable or a block outside the store; EFI_NOT_FOUND for an unknown
// store; EFI_BUFFER_TOO_SMALL with the size needed in *ResultsDataSize.
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize,
                                  EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID *VariableGuid,
                                  const CHAR16 *VariableName);

// A user's value change as the screens make it: the old value kept for the
// callback, the new one written into the cache, then the control's callback
// (CHANGING, then CHANGED). Width bytes at the question's offset.
EFI_STATUS EFIAPI ScriptedValueChange(CONTROL_INFO *Control, const VOID *Value, UINT64 Width);

// Puts the module's state back to how the driver is loaded (tests).
VOID EFIAPI ResetFormBrowserState(VOID);
