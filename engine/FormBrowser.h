// The system's Form Browser 2 protocol: SendForm runs setup on the formsets
// of the HII handles a driver passes; BrowserCallback lets a driver's form
// callback read or change the browser's copy of its variable store. Start-up
// replaces any form browser installed before the system's own.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/FormBrowser2.h"

struct FormBrowserState {
  BOOLEAN SetupActive;          // setup is running: a SendForm now is refused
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

extern EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2Protocol;

// Uninstalls the Form Browser 2 of the first handle that carries one, and
// remembers it. EFI_NOT_FOUND when there is none, else the uninstall's status.
EFI_STATUS EFIAPI RemoveEarlierFormBrowser(VOID);
// Installs the remembered browser again, on its own handle when that still
// exists, else on a new one. EFI_NOT_FOUND when none was removed.
EFI_STATUS EFIAPI RestoreEarlierFormBrowser(VOID);

// SendForm refuses a call while setup runs (EFI_UNSUPPORTED, after telling
// the user) and a call without handles (EFI_INVALID_PARAMETER); EFI_NOT_FOUND
// when none of the handles has forms.
EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount,
                           EFI_GUID *FormSetGuid, EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions,
                           EFI_BROWSER_ACTION_REQUEST *ActionRequest);
// EFI_UNSUPPORTED outside a form callback; EFI_INVALID_PARAMETER for a
// missing size or a size without results.
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize,
                                  EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID *VariableGuid,
                                  const CHAR16 *VariableName);
