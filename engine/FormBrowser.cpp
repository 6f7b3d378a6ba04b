// The Form Browser 2 protocol. What SendForm runs is the graphical setup,
// which is not part of the driver yet: a SendForm that gets past its checks
// ends as the graphical setup does on a machine without graphics.
#include "engine/FormBrowser.h"

#include "PostServicesProtocol.h"
#include "efi/Hii.h"
#include "efi/protocols/HiiDatabase.h"
#include "engine/DebugLog.h"
#include "engine/DriverLib.h"
#include "engine/HiiStrings.h"
#include "engine/VariableStore.h"

FormBrowserState gFormBrowser;

EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2Protocol = {SendForm, BrowserCallback};

namespace {

// The box type of a message box with one Ok button.
#define MESSAGE_BOX_OK 1

VOID ShowNestedRefusal() {
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Post)) || Post == NULL) return;
  UINT8 Choice = 0;
  Post->PostShowMessageBox((CHAR16 *)u"SendForm Unsupported",
                           (CHAR16 *)u"SendForm Not suppored Nestedly or from Valid Setup Context!", MESSAGE_BOX_OK,
                           &Choice);
}

// Whether an exported package list holds a forms package. The export comes
// from the database, but its lengths are checked all the same.
BOOLEAN ListHasForms(const UINT8 *Buffer, UINTN Size) {
  if (Size < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return FALSE;
  UINTN Length = ((const EFI_HII_PACKAGE_LIST_HEADER *)Buffer)->PackageLength;
  if (Length > Size) Length = Size;
  for (UINTN Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER); Offset + sizeof(EFI_HII_PACKAGE_HEADER) <= Length;) {
    EFI_HII_PACKAGE_HEADER Header;
    CopyMem(&Header, Buffer + Offset, sizeof Header);
    if (Header.Type == EFI_HII_PACKAGE_FORMS) return TRUE;
    if (Header.Type == EFI_HII_PACKAGE_END || Header.Length < sizeof Header || Header.Length > Length - Offset)
      return FALSE;
    Offset += Header.Length;
  }
  return FALSE;
}

BOOLEAN HandleHasForms(EFI_HII_HANDLE Handle) {
  EFI_HII_DATABASE_PROTOCOL *Db = gHiiStrings.HiiDatabase;
  if (Db == NULL || Handle == NULL) return FALSE;
  UINTN Size = 0;
  if (Db->ExportPackageLists(Db, Handle, &Size, NULL) != EFI_BUFFER_TOO_SMALL || Size == 0) return FALSE;
  PoolPtr<UINT8> List((UINT8 *)AllocateZeroPool(Size));
  if (!List || EFI_ERROR(Db->ExportPackageLists(Db, Handle, &Size, (EFI_HII_PACKAGE_LIST_HEADER *)List.Get())))
    return FALSE;
  return ListHasForms(List, Size);
}

// Runs setup on the accepted formsets. The graphical setup is not part of
// the driver yet; it ends as it does without graphics.
EFI_STATUS RunSetupOnAccepted(VOID) {
  DebugLog(DEBUG_WARN, "SendForm: %d formsets accepted, no setup to show them\n", (INT32)gFormBrowser.AcceptedCount);
  return EFI_NOT_FOUND;
}

}  // namespace

EFI_STATUS EFIAPI RemoveEarlierFormBrowser(VOID) {
  EFI_GUID Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  UINTN Size = 0;
  EFI_STATUS Status = Bs()->LocateHandle(ByProtocol, &Guid, NULL, &Size, NULL);
  if (Status != EFI_BUFFER_TOO_SMALL || Size < sizeof(EFI_HANDLE)) return EFI_NOT_FOUND;
  PoolPtr<EFI_HANDLE> Handles((EFI_HANDLE *)AllocateZeroPool(Size));
  if (!Handles) return EFI_OUT_OF_RESOURCES;
  Status = Bs()->LocateHandle(ByProtocol, &Guid, NULL, &Size, Handles);
  if (EFI_ERROR(Status)) return Status;
  EFI_HANDLE First = Handles[0];
  EFI_FORM_BROWSER2_PROTOCOL *Earlier = NULL;
  Status = Bs()->HandleProtocol(First, &Guid, (VOID **)&Earlier);
  if (EFI_ERROR(Status) || Earlier == NULL) return EFI_NOT_FOUND;
  Status = Bs()->UninstallProtocolInterface(First, &Guid, Earlier);
  DebugLog(DEBUG_INFO, "Form browser installed before this one removed: %r\n", Status);
  if (EFI_ERROR(Status)) return Status;
  gFormBrowser.EarlierHandle = First;
  gFormBrowser.EarlierBrowser = Earlier;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RestoreEarlierFormBrowser(VOID) {
  if (gFormBrowser.EarlierBrowser == NULL) return EFI_NOT_FOUND;
  EFI_GUID Guid = EFI_FORM_BROWSER2_PROTOCOL_GUID;
  // The handle went away with its last protocol when the browser was all it had.
  EFI_HANDLE Handle = gFormBrowser.EarlierHandle;
  EFI_STATUS Status = Bs()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, gFormBrowser.EarlierBrowser);
  if (Status == EFI_INVALID_PARAMETER) {
    Handle = NULL;
    Status = Bs()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, gFormBrowser.EarlierBrowser);
  }
  DebugLog(EFI_ERROR(Status) ? DEBUG_ERROR : DEBUG_INFO, "Form browser installed before this one put back: %r\n",
           Status);
  if (!EFI_ERROR(Status)) {
    gFormBrowser.EarlierHandle = NULL;
    gFormBrowser.EarlierBrowser = NULL;
  }
  return Status;
}

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount,
                           EFI_GUID *FormSetGuid, EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions,
                           EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  (VOID) This;
  (VOID) FormId;
  (VOID) ScreenDimensions;
  (VOID) ActionRequest;
  // 1. No nesting.
  if (gFormBrowser.SetupActive) {
    ShowNestedRefusal();
    return EFI_UNSUPPORTED;
  }
  // 2. Something to show.
  if (Handles == NULL || HandleCount == 0) return EFI_INVALID_PARAMETER;
  // 3. The handles whose package lists hold forms.
  EFI_STATUS Status = EFI_NOT_FOUND;
  LocateHiiProtocols();
  gFormBrowser.FormSetGuid = FormSetGuid;
  gFormBrowser.Accepted = (EFI_HII_HANDLE *)AllocateZeroPool(HandleCount * sizeof(EFI_HII_HANDLE));
  gFormBrowser.AcceptedCount = 0;
  if (gFormBrowser.Accepted == NULL) {
    Status = EFI_OUT_OF_RESOURCES;
  } else {
    for (UINTN I = 0; I < HandleCount; I++)
      if (HandleHasForms(Handles[I])) gFormBrowser.Accepted[gFormBrowser.AcceptedCount++] = Handles[I];
    // 5. Setup on them.
    if (gFormBrowser.AcceptedCount != 0) Status = RunSetupOnAccepted();
  }
  FreePoolAndClear(&gFormBrowser.Accepted);
  gFormBrowser.AcceptedCount = 0;
  gFormBrowser.FormSetGuid = NULL;
  // 6. Whatever setup read from NVRAM is read again next time.
  FreeVariableReadCopies();
  return Status;
}

EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize,
                                  EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID *VariableGuid,
                                  const CHAR16 *VariableName) {
  (VOID) This;
  (VOID) RetrieveData;
  (VOID) VariableGuid;
  (VOID) VariableName;
  // 1. Only from inside a form callback.
  if (!gFormBrowser.FormCallbackActive && !gVariableStore.ConfigCallbackActive) return EFI_UNSUPPORTED;
  // 2. A size, and results unless the size is 0.
  if (ResultsDataSize == NULL || (*ResultsDataSize != 0 && ResultsData == NULL)) return EFI_INVALID_PARAMETER;
  // The browser's copies of the callers' stores come with the setup pages.
  return EFI_NOT_FOUND;
}
