// The Form Browser 2 protocol: SendForm runs setup on the formsets of a
// driver's handles, and BrowserCallback gives a driver's callback the
// browser's copy of one of its stores. Setup itself comes from above the
// engine (gFormBrowserLinks.RunSetup).
#include "engine/browser/FormBrowser.h"

#include "PostServicesProtocol.h"
#include "efi/Hii.h"
#include "efi/protocols/HiiDatabase.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/ConfigStrings.h"
#include "engine/core/DebugLog.h"
#include "engine/store/Defaults.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/forms/PackageChanges.h"
#include "engine/config/PageValues.h"
#include "engine/forms/Questions.h"
#include "engine/store/SaveActions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"
#include "engine/store/VariableStore.h"

FormBrowserState gFormBrowser;
FormBrowserLinks gFormBrowserLinks;

EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2Protocol = {SendForm, BrowserCallback};

namespace {

// The box type of a message box with one Ok button.
// Longest configuration a driver may hand in, in characters.
#define MAX_RESULTS_CHARS 0x100000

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

// What setup needs before it starts: the variable cache, a pass through
// TPL_HIGH_LEVEL so that pending notifications run, the version line and no
// keys typed before.
VOID PrepareSetupEntry() {
  if (gVariableStore.SetupVariableCache.Entries == NULL) {
    FreeVariableReadCopies();
    InitVariableCache(NULL);
  }
  Bs()->RaiseTPL(TPL_HIGH_LEVEL);
  Bs()->RestoreTPL(TPL_APPLICATION);
  gFormBrowserLinks.FormatVersionString();
  if (St()->ConIn != NULL) St()->ConIn->Reset(St()->ConIn, FALSE);
}

EFI_STATUS RunSetupOnAccepted() {
  FormBrowserLinks &L = gFormBrowserLinks;
  UINT8 EnterSetup = L.EnterSetupRequest();
  L.StopPostKeyPoll();
  EFI_STATUS Status = L.RunSetup();
  L.SetEnterSetupRequest(EnterSetup);
  return Status;
}

// Changes that drivers made to their packages while setup ran belong to that
// run: none is applied after it.
VOID DropPackageChanges() {
  if (!gPackageChanges.PackageChangesPending) return;
  FreePackageChangeQueue();
  gPackageChanges.PackageChangesPending = FALSE;
}

// ---- BrowserCallback ----

BOOLEAN NamesEqual(const VARIABLE_INFO *Info, const CHAR16 *Name) {
  VariableName Own(Info);
  for (UINTN I = 0; I <= VARIABLE_NAME_CHARS; I++) {
    if (Own.Text[I] != Name[I]) return FALSE;
    if (Name[I] == 0) return TRUE;
  }
  return FALSE;
}

// The store a callback names: by GUID and name (the one of the current
// formset winning among equal names), else the current formset's variable.
EFI_STATUS ChooseVariable(const EFI_GUID *Guid, const CHAR16 *Name, UINT32 *Index) {
  if (Guid == NULL) {
    *Index = gPageValues.CurrentVariableIndex;
    return EFI_SUCCESS;
  }
  if (Name == NULL) return EFI_NOT_FOUND;
  BOOLEAN Found = FALSE;
  for (UINT32 I = 0; I < GetVariableCount(); I++) {
    VARIABLE_INFO *Info = GetVariableInfo(I);
    if (Info == NULL || !SameGuid(&Info->VendorGuid, Guid)) continue;
    if ((Info->Flags & (VARIABLE_FLAG_PLAIN_NVRAM | VARIABLE_FLAG_NAME_VALUE)) != 0 || !NamesEqual(Info, Name)) continue;
    *Index = I;
    Found = TRUE;
    if (gPageValues.CurrentFormsetHandle != NULL &&
        (EFI_HII_HANDLE)(UINTN)Info->HiiHandle == gPageValues.CurrentFormsetHandle)
      break;
  }
  return Found ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// The text after the header of a configuration ("GUID=...&NAME=...&PATH=...&").
const CHAR16 *AfterHeader(const CHAR16 *Config) {
  const CHAR16 *Path = FindSubString(Config, u"&PATH=");
  if (Path == NULL) return NULL;
  for (const CHAR16 *At = Path + 6; *At != 0; At++)
    if (*At == '&') return At + 1;
  return NULL;
}

EFI_STATUS RetrieveStore(const VARIABLE_INFO *Info, const UINT8 *Copy, UINT64 CopySize, UINTN *ResultsDataSize,
                         EFI_STRING ResultsData) {
  LocateHiiProtocols();
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing = gHiiStrings.HiiConfigRouting;
  if (Routing == NULL) return EFI_NOT_READY;
  CHAR16 *HeaderText = NULL;
  UINTN Size = 0;
  EFI_STATUS Status = GetConfigHeader(Info, &HeaderText, &Size);
  if (EFI_ERROR(Status)) return Status;
  Status = AppendOffsetWidth(&HeaderText, &Size, 0, CopySize);
  PoolPtr<CHAR16> Request(HeaderText);
  if (EFI_ERROR(Status)) return Status;
  EFI_STRING Config = NULL;
  EFI_STRING Progress = NULL;
  Status = Routing->BlockToConfig(Routing, Request, Copy, (UINTN)CopySize, &Config, &Progress);
  PoolPtr<CHAR16> Owned(Config);
  if (EFI_ERROR(Status)) return Status;
  const CHAR16 *Body = AfterHeader(Config);
  if (Body == NULL) return EFI_DEVICE_ERROR;
  UINTN Needed = StrSize(Body);
  UINTN Room = *ResultsDataSize;
  *ResultsDataSize = Needed;
  if (Room < Needed) return EFI_BUFFER_TOO_SMALL;
  CopyMem(ResultsData, Body, Needed);
  return EFI_SUCCESS;
}

// The hexadecimal number after Key ("OFFSET=") at the start of Text or after
// one of its '&', before Limit: EFI_NOT_FOUND without the field,
// EFI_INVALID_PARAMETER for a field that is no 64-bit number.
EFI_STATUS FieldNumber(const CHAR16 *Text, const CHAR16 *Limit, const CHAR16 *Key, UINTN KeyChars, UINT64 *Value) {
  for (const CHAR16 *At = Text; At < Limit && *At != 0; At++) {
    if ((At != Text && At[-1] != '&') || CompareStringN(At, Key, KeyChars) != 0) continue;
    const CHAR16 *Digits = At + KeyChars;
    UINTN Count = HexDigitRun(Digits);
    if (Count == 0 || Count > 16) return EFI_INVALID_PARAMETER;
    DecodeHexNumber(Digits, Count, Value, sizeof *Value);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// Decodes every OFFSET/WIDTH/VALUE block of a configuration into the copy.
// Each block goes to its offset and is cut to the copy's end; a block that
// begins past the end, or a malformed field, is refused.
EFI_STATUS DecodeBlocks(const CHAR16 *Text, UINT8 *Copy, UINT64 CopySize) {
  UINTN Blocks = 0;
  for (const CHAR16 *Block = Text; Block != NULL && *Block != 0;) {
    const CHAR16 *Value = FindSubString(Block, u"VALUE=");
    if (Value == NULL) break;
    const CHAR16 *Next = FindSubString(Value, u"&OFFSET=");
    UINT64 Offset = 0;
    UINT64 Width = 0;
    EFI_STATUS HasWidth = FieldNumber(Block, Value, u"WIDTH=", 6, &Width);
    EFI_STATUS HasOffset = FieldNumber(Block, Value, u"OFFSET=", 7, &Offset);
    if (HasWidth == EFI_INVALID_PARAMETER || HasOffset == EFI_INVALID_PARAMETER) return EFI_INVALID_PARAMETER;
    const CHAR16 *Digits = Value + 6;
    UINTN Count = HexDigitRun(Digits);
    if (HasWidth == EFI_NOT_FOUND) Width = (Count + 1) / 2;
    if (Offset >= CopySize) return EFI_INVALID_PARAMETER;
    UINT64 Bytes = Width < CopySize - Offset ? Width : CopySize - Offset;
    DecodeHexNumber(Digits, Count, Copy + Offset, (UINTN)Bytes);
    Blocks++;
    Block = Next != NULL ? Next + 1 : NULL;
  }
  return Blocks != 0 ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

// The legacy order may only change while its group's boot option exists.
BOOLEAN LegacyGroupStillExists() {
  BOOT_OPTION_RECORD *Group = gStoreExternals.CurrentLegacyGroup();
  return Group != NULL && FindOptionRecord(gStoreExternals.BootOptionList(), Group->OptionNumber) != NULL;
}

EFI_STATUS StoreBlocks(UINT32 Index, UINT8 *Copy, UINT64 CopySize, UINTN ResultsDataSize,
                       const CHAR16 *ResultsData) {
  if (ResultsData == NULL || ResultsDataSize < sizeof(CHAR16)) return EFI_INVALID_PARAMETER;
  // The driver's text, terminated within the size it gave.
  UINTN Chars = ResultsDataSize / sizeof(CHAR16);
  if (Chars > MAX_RESULTS_CHARS) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> Text((CHAR16 *)AllocateZeroPool((Chars + 1) * sizeof(CHAR16)));
  if (!Text) return EFI_OUT_OF_RESOURCES;
  for (UINTN I = 0; I < Chars && ResultsData[I] != 0; I++) Text.Get()[I] = ResultsData[I];
  EFI_STATUS Status = DecodeBlocks(Text, Copy, CopySize);
  if (EFI_ERROR(Status)) return Status;
  if (Index == VAR_INDEX_LEGACY_DEV_ORDER && !LegacyGroupStillExists()) return EFI_NOT_FOUND;
  return SetVariableValue(Index, 0, CopySize, Copy);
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
  if (gFormBrowserLinks.SetupActive()) {
    ShowNestedRefusal();
    return EFI_UNSUPPORTED;
  }
  // 2. Something to show.
  if (Handles == NULL || HandleCount == 0) return EFI_INVALID_PARAMETER;
  // 3. The console, and the handles whose package lists hold forms.
  gFormBrowserLinks.StartConsole();
  EFI_STATUS Status = EFI_NOT_FOUND;
  LocateHiiProtocols();
  gFormBrowser.FormSetGuid = FormSetGuid;
  gFormBrowser.AcceptedCount = 0;
  gFormBrowser.Accepted = HandleCount <= ((UINTN)-1) / sizeof(EFI_HII_HANDLE)
                              ? (EFI_HII_HANDLE *)AllocateZeroPool(HandleCount * sizeof(EFI_HII_HANDLE))
                              : NULL;
  if (gFormBrowser.Accepted == NULL) {
    Status = EFI_OUT_OF_RESOURCES;
  } else {
    for (UINTN I = 0; I < HandleCount; I++)
      if (HandleHasForms(Handles[I])) gFormBrowser.Accepted[gFormBrowser.AcceptedCount++] = Handles[I];
    DebugLog(DEBUG_INFO, "SendForm: %d of %d handles have forms\n", (INT32)gFormBrowser.AcceptedCount,
             (INT32)HandleCount);
    // 4-5. Setup on them.
    if (gFormBrowser.AcceptedCount != 0) {
      PrepareSetupEntry();
      Status = RunSetupOnAccepted();
    }
  }
  FreePoolAndClear(&gFormBrowser.Accepted);
  gFormBrowser.AcceptedCount = 0;
  gFormBrowser.FormSetGuid = NULL;
  // 6. Nothing of this run is kept for the next.
  DropPackageChanges();
  FreeVariableReadCopies();
  return Status;
}

EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize,
                                  EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID *VariableGuid,
                                  const CHAR16 *VariableName) {
  (VOID) This;
  // 1. Only from inside a form callback: the engine raises LoadingDefaults
  // around every callback it makes.
  if (!gFormBrowser.FormCallbackActive && !gSaveActions.LoadingDefaults && !gVariableStore.ConfigCallbackActive)
    return EFI_UNSUPPORTED;
  // 2. A size, and results unless the size is 0.
  if (ResultsDataSize == NULL || (*ResultsDataSize != 0 && ResultsData == NULL)) return EFI_INVALID_PARAMETER;
  // 3. The store.
  UINT32 Index = 0;
  EFI_STATUS Status = ChooseVariable(VariableGuid, VariableName, &Index);
  if (EFI_ERROR(Status)) return Status;
  VARIABLE_INFO *Info = GetVariableInfo(Index);
  if (Info == NULL) return EFI_SUCCESS;
  if ((Info->Flags & VARIABLE_FLAG_PLAIN_NVRAM) != 0) return EFI_INVALID_PARAMETER;
  if ((Info->Flags & VARIABLE_FLAG_NAME_VALUE) != 0) return EFI_UNSUPPORTED;
  // 4. The browser's copy.
  UINT64 CopySize = 0;
  PoolPtr<UINT8> Copy((UINT8 *)GetCachedVariableCopy(Index, &CopySize));
  if (!Copy || CopySize == 0) return EFI_NOT_FOUND;
  // 5-6.
  if (RetrieveData) return RetrieveStore(Info, Copy, CopySize, ResultsDataSize, ResultsData);
  return StoreBlocks(Index, Copy, CopySize, *ResultsDataSize, ResultsData);
}

EFI_STATUS EFIAPI ScriptedValueChange(CONTROL_INFO *Control, const VOID *Value, UINT64 Width) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode == NULL || Value == NULL || Width == 0) return EFI_INVALID_PARAMETER;
  SaveCallbackOldValue(Control);
  EFI_STATUS Status = SetVariableValue(Control->VariableIndex, IfrGetVarOffset(Opcode), Width, Value);
  if (EFI_ERROR(Status)) return Status;
  return gStoreExternals.InvokeConfigAccessCallback(Control, EFI_BROWSER_ACTION_CHANGING);
}

VOID EFIAPI ResetFormBrowserState(VOID) {
  FreePoolAndClear(&gFormBrowser.Accepted);
  gFormBrowser = FormBrowserState{};
}
