// The setup-variable protocol: the setup variables, their tables and a few of
// the setup's popups for the board's other drivers while setup runs.
#include "boot/SetupVariables.h"

#include "PostServicesProtocol.h"
#include "SetupGuids.h"
#include "SetupTypes.h"
#include "engine/blob/SetupData.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/store/SaveActions.h"
#include "engine/strings/HiiStrings.h"

SetupVariableLinks gSetupVariableLinks;
constinit SetupVariableProtocolState gSetupVariableProtocol = {};

namespace {

#define MESSAGE_BOX_FAILED 255
#define MESSAGE_POPUP_OK 1

CHAR16 kProfileTitle[] = u"Unable to launch VEXO User Profile";
CHAR16 kProfileText[] = u"Please ensure that USB flash drive with corresponding \nfiles is plugged in, and try again.";

// A string of the handle's package in the best language; NULL when none.
CHAR16 *FetchString(EFI_HII_HANDLE Handle, EFI_STRING_ID Id) {
  UINTN Size = 0;
  if (GetHiiString(Handle, Id, &Size, NULL) != EFI_BUFFER_TOO_SMALL || Size == 0) return NULL;
  PoolPtr<CHAR16> Text((CHAR16 *)AllocateZeroPool(Size));
  if (!Text || EFI_ERROR(GetHiiString(Handle, Id, &Size, Text))) return NULL;
  return Text.Release();
}

POST_SERVICES_PROTOCOL *PostServices(VOID) {
  if (gSetupVariableProtocol.PostServices == NULL) {
    EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
    if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, &gSetupVariableProtocol.PostServices)))
      gSetupVariableProtocol.PostServices = NULL;
  }
  return (POST_SERVICES_PROTOCOL *)gSetupVariableProtocol.PostServices;
}

// Name equals the record's zero-terminated name, terminator included.
BOOLEAN SameName(const VARIABLE_INFO *Info, const CHAR16 *Name) {
  for (UINTN I = 0; I < VARIABLE_NAME_CHARS; I++) {
    if (Info->Name[I] != Name[I]) return FALSE;
    if (Name[I] == 0) return TRUE;
  }
  return FALSE;  // a record without a terminator names nothing
}

UINTN EFIAPI Reserved6(VOID *Argument) { return ReturnZero(Argument); }

// The cache's entries without the protected ones.
EFI_STATUS ShareEntries(SetupVariableProtocolState &S) {
  const SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  UINT32 Count = Cache.Entries != NULL ? Cache.Count : 0;
  if (Count > S.SharedCapacity) {
    SETUP_VARIABLE_ENTRY *Entries = (SETUP_VARIABLE_ENTRY *)AllocateZeroPool(Count * sizeof *Entries);
    if (Entries == NULL) return EFI_OUT_OF_RESOURCES;
    FreePool(S.Shared.Entries);
    S.Shared.Entries = Entries;
    S.SharedCapacity = Count;
  }
  S.Shared.Count = Count;
  for (UINT32 I = 0; I < Count; I++)
    S.Shared.Entries[I] = IsProtectedSetupVariable(I) ? SETUP_VARIABLE_ENTRY{NULL, 0} : Cache.Entries[I];
  return EFI_SUCCESS;
}

// The variable list as a new table: the offsets, then the records in order.
EFI_STATUS ShareVariableList(SetupVariableProtocolState &S) {
  UINT32 Count = GetVariableCount();
  // The records start on a boundary their 64-bit member can be read at.
  const UINTN Align = alignof(VARIABLE_INFO);
  UINTN Head = (OffsetTableSize(Count) + Align - 1) & ~(Align - 1);
  UINTN Size = Head + (UINTN)Count * sizeof(VARIABLE_INFO);
  if (Size > S.SharedListCapacity) {
    SETUP_OFFSET_TABLE *List = (SETUP_OFFSET_TABLE *)AllocateZeroPool(Size);
    if (List == NULL) return EFI_OUT_OF_RESOURCES;
    FreePool(S.SharedList);
    S.SharedList = List;
    S.SharedListCapacity = Size;
  }
  S.SharedList->Count = Count;
  UINT32 *Offsets = (UINT32 *)(S.SharedList + 1);
  for (UINT32 I = 0; I < Count; I++) {
    Offsets[I] = (UINT32)(Head + I * sizeof(VARIABLE_INFO));
    VARIABLE_INFO *Copy = (VARIABLE_INFO *)((UINT8 *)S.SharedList + Offsets[I]);
    const VARIABLE_INFO *Info = GetVariableInfo(I);
    if (Info != NULL) CopyMem(Copy, Info, sizeof *Copy);
    else ZeroMem(Copy, sizeof *Copy);
  }
  return EFI_SUCCESS;
}

}  // namespace

SETUP_VARIABLE_PROTOCOL gSetupVariableProtocolInstance = {
    GetSetupVariableTables, ProtocolWriteSetupVariable, ProtocolReadSetupVariable, ShowHiiMessageBox,
    FindSetupVariableByName, GetGuiInputFlags,          Reserved6,                 SetupVarShowEditBox,
    LaunchUserProfilePage,  SetupVarLoadDefaults,
};

VOID EFIAPI ResetSetupVariableProtocolState(VOID) { gSetupVariableProtocol = {}; }

VOID EFIAPI FreeSetupVariableProtocolState(VOID) {
  FreePool(gSetupVariableProtocol.Shared.Entries);
  FreePool(gSetupVariableProtocol.SharedList);
  ResetSetupVariableProtocolState();
}

BOOLEAN EFIAPI IsProtectedSetupVariable(UINT32 Index) {
  return Index == VAR_INDEX_PASSWORD || Index == VAR_INDEX_DRIVE_SECURITY;
}

VOID EFIAPI InstallSetupVariableProtocol(VOID) {
  EFI_GUID Guid = SETUP_VARIABLE_PROTOCOL_GUID;
  EFI_HANDLE Handle = gDriverLib.ImageHandle;
  EFI_STATUS Status =
      Bs()->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &gSetupVariableProtocolInstance);
  // Every setup entry installs it again; only the first installation stands.
  DebugLog(DEBUG_INFO, "SetupVariableProtocol installed: %r\n", Status);
  EFI_GUID Installed = SETUP_VARIABLE_PROTOCOL_INSTALLED_SIGNAL_GUID;
  SignalGuidEvent(&Installed);
}

EFI_STATUS EFIAPI GetSetupVariableTables(SETUP_VARIABLE_TABLES *Tables) {
  if (Tables == NULL) return EFI_INVALID_PARAMETER;
  SetupVariableProtocolState &S = gSetupVariableProtocol;
  EFI_STATUS Status = ShareEntries(S);
  if (!EFI_ERROR(Status)) Status = ShareVariableList(S);
  if (EFI_ERROR(Status)) return Status;
  Tables->Cache = &S.Shared;
  Tables->VariableList = S.SharedList;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ProtocolWriteSetupVariable(UINT32 Index, VOID *Buffer, UINT64 Size) {
  if (IsProtectedSetupVariable(Index)) {
    DebugLog(DEBUG_WARN, "SetupVariableProtocol: write of variable %d refused\n", (INT32)Index);
    return EFI_ACCESS_DENIED;
  }
  return WriteSetupVariable(Index, Buffer, Size);
}

VOID *EFIAPI ProtocolReadSetupVariable(UINT32 Index, UINT64 *Size) {
  if (IsProtectedSetupVariable(Index)) {
    DebugLog(DEBUG_WARN, "SetupVariableProtocol: read of variable %d refused\n", (INT32)Index);
    if (Size != NULL) *Size = 0;
    return NULL;
  }
  return ReadSetupVariable(Index, Size);
}

UINT8 EFIAPI ShowHiiMessageBox(const SETUP_VARIABLE_MESSAGE *Message, UINT8 BoxType) {
  if (Message == NULL) return MESSAGE_BOX_FAILED;
  POST_SERVICES_PROTOCOL *Post = PostServices();
  if (Post == NULL) return MESSAGE_BOX_FAILED;
  PoolPtr<CHAR16> Title(FetchString(Message->HiiHandle, Message->TitleId));
  PoolPtr<CHAR16> Text(FetchString(Message->HiiHandle, Message->MessageId));
  if (!Title || !Text) return MESSAGE_BOX_FAILED;
  UINT8 Choice = 0;
  if (EFI_ERROR(Post->PostShowMessageBox(Title, Text, BoxType, &Choice))) return MESSAGE_BOX_FAILED;
  return Choice;
}

EFI_STATUS EFIAPI FindSetupVariableByName(const CHAR16 *Name, const EFI_GUID *VendorGuid, VOID **Buffer,
                                          UINT64 *Size) {
  if (Name == NULL || VendorGuid == NULL || Buffer == NULL || Size == NULL) return EFI_INVALID_PARAMETER;
  const SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  UINT32 Count = GetVariableCount();
  for (UINT32 I = 0; I < Count; I++) {
    const VARIABLE_INFO *Info = GetVariableInfo(I);
    if (Info == NULL || CompareMem(&Info->VendorGuid, VendorGuid, sizeof(EFI_GUID)) != 0 || !SameName(Info, Name))
      continue;
    if (IsProtectedSetupVariable(I)) {
      DebugLog(DEBUG_WARN, "SetupVariableProtocol: variable %d is not handed out\n", (INT32)I);
      return EFI_ACCESS_DENIED;
    }
    if (Cache.Entries == NULL || I >= Cache.Count) return EFI_NOT_FOUND;
    *Buffer = Cache.Entries[I].Buffer;
    *Size = Cache.Entries[I].Size;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

UINT64 EFIAPI GetGuiInputFlags(VOID) { return gSetupVariableLinks.GuiInputFlags(); }

VOID *EFIAPI SetupVarShowEditBox(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Text,
                                 UINTN TextSize) {
  gSetupVariableLinks.RunEditBoxPopup(HiiHandle, TitleId, PromptId, Text, TextSize);
  return NULL;
}

EFI_STATUS EFIAPI LaunchUserProfilePage(USER_PROFILE_CALLBACK Callback) {
  const SetupVariableLinks &L = gSetupVariableLinks;
  // 1.
  if (EFI_ERROR(L.RefreshVolumeList()) || L.UsbVolumeCount() == 0) {
    L.FreeVolumeList();
    L.ShowMessagePopup(kProfileTitle, kProfileText, MESSAGE_POPUP_OK, NULL);
    return EFI_LOAD_ERROR;
  }
  // 2-4.
  L.RunUserProfilePage(Callback);
  return EFI_SUCCESS;
}

VOID EFIAPI SetupVarLoadDefaults(VOID) { LoadDefaults(&gVariableStore.StdDefaults, NULL); }
