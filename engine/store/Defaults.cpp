// The default value stores: both defaults copies, the overlay from the
// firmware build's NVAR stores, the default orders, and the full reload of
// setup data.
#include "engine/store/Defaults.h"

#include "LegacyDevOrder.h"
#include "efi/protocols/HiiConfigAccess.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"

DefaultsState gDefaults;

namespace {

const EFI_GUID kDefaultsStoreGuid = DEFAULTS_STORE_GUID;
const EFI_GUID kDefaultBootOrderGuid = DEFAULT_BOOT_ORDER_GUID;
const EFI_GUID kDefaultDriverOrderGuid = DEFAULT_DRIVER_ORDER_GUID;
const EFI_GUID kDefaultLegacyOrderGuid = DEFAULT_LEGACY_DEV_ORDER_GUID;
const EFI_GUID kLegacyDevOrderGuid = LEGACY_DEV_ORDER_GUID;

VOID SetEntry(SETUP_VARIABLE_ENTRY *Entry, VOID *Buffer, UINT64 Size) {
  FreePool(Entry->Buffer);
  Entry->Buffer = Buffer;
  Entry->Size = Buffer != NULL ? Size : 0;
}

VOID EmptyEntry(SETUP_VARIABLE_ARRAY *Array, UINT32 Index) {
  if (Array->Entries != NULL && Index < Array->Count) SetEntry(&Array->Entries[Index], NULL, 0);
}

EFI_STATUS AllocateCopyArray(SETUP_VARIABLE_ARRAY *Array, UINT32 Count) {
  FreeVariableArray(Array);
  Array->Entries = (SETUP_VARIABLE_ENTRY *)AllocateZeroPool((UINTN)Count * sizeof(SETUP_VARIABLE_ENTRY));
  if (Array->Entries == NULL) return EFI_OUT_OF_RESOURCES;
  Array->Count = Count;
  return EFI_SUCCESS;
}

// Overlays every variable from the store variable Name onto Copy.
VOID OverlayStore(const CHAR16 *Name, SETUP_VARIABLE_ARRAY *Copy) {
  UINTN Size = 0;
  PoolPtr<VOID> Image(GetVariableAlloc(Name, &kDefaultsStoreGuid, NULL, &Size));
  if (!Image || Size == 0) return;
  NVAR_STORE Store;
  NvarInitStore(&Store, Image, Size, 0);
  for (UINT32 I = 0; I < Copy->Count; I++) ReadDefaultFromStore(I, &Store, &Copy->Entries[I]);
}

BOOLEAN IsUsbDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN Walked = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL *Node = Path; Node != NULL && !IsDevicePathEndType(Node);
       Node = NextDevicePathNode(Node)) {
    UINTN Length = DevicePathNodeLength(Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || (Walked += Length) > MAX_DEVICE_PATH_SIZE) return FALSE;
    if (Node->Type == MESSAGING_DEVICE_PATH && (Node->SubType == 5 || Node->SubType == 15 || Node->SubType == 16))
      return TRUE;
  }
  return FALSE;
}

// Whether the first device of a legacy group sits on USB.
BOOLEAN GroupOnUsb(const UINT8 *Group) {
  if (ReadUint16(Group + 4) < 4) return FALSE;  // no device
  EFI_HANDLE Handle = NULL;
  if (EFI_ERROR(gStoreExternals.BbsDeviceHandle((UINT16)(ReadUint16(Group + 6) & 0xFF), &Handle))) return FALSE;
  EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  if (EFI_ERROR(Bs()->HandleProtocol(Handle, &PathGuid, (VOID **)&Path))) return FALSE;
  return IsUsbDevicePath(Path);
}

}  // namespace

VOID EFIAPI ReadDefaultFromStore(UINT32 Index, const NVAR_STORE *Store, SETUP_VARIABLE_ENTRY *Entry) {
  VARIABLE_INFO *Info = GetVariableInfo(Index);
  if (Info == NULL || Store == NULL || Entry == NULL) return;
  // 1.
  VariableName Name(Info);
  UINTN Size = 0;
  if (NvarGetVariable(Name.Text, &Info->VendorGuid, &Size, NULL, Store) != EFI_BUFFER_TOO_SMALL || Size == 0) return;
  PoolPtr<UINT8> Found((UINT8 *)AllocateZeroPool(Size));
  if (!Found || EFI_ERROR(NvarGetVariable(Name.Text, &Info->VendorGuid, &Size, Found, Store))) return;
  // 2. Defaults never change the passwords: the two fields always come from
  // the entry (none when the entry has none).
  if (Index == VAR_INDEX_PASSWORD) {
    UINTN Fields = Size < PASSWORD_FIELDS_SIZE ? Size : PASSWORD_FIELDS_SIZE;
    UINTN Kept = Entry->Buffer != NULL && Entry->Size < Fields ? (UINTN)Entry->Size : Fields;
    if (Entry->Buffer == NULL) Kept = 0;
    ZeroMem(Found, Fields);
    CopyMem(Found, Entry->Buffer, Kept);
  }
  // 3.
  if (Entry->Size < Size) {
    SetEntry(Entry, Found.Release(), Size);
  } else {
    CopyMem(Entry->Buffer, Found, Size);
  }
}

EFI_STATUS EFIAPI InitDefaultCopies(VOID) {
  UINT32 Count = GetVariableCount();
  if (Count == 0) return EFI_NOT_READY;
  // 1.
  SETUP_VARIABLE_ARRAY &Std = gVariableStore.StdDefaults;
  SETUP_VARIABLE_ARRAY &Mfg = gVariableStore.MfgDefaults;
  if (EFI_ERROR(AllocateCopyArray(&Std, Count)) || EFI_ERROR(AllocateCopyArray(&Mfg, Count))) {
    FreeVariableArray(&Std);
    FreeVariableArray(&Mfg);
    return EFI_OUT_OF_RESOURCES;
  }
  // 2. The current values.
  for (UINT32 I = 0; I < Count; I++) {
    UINT64 Size = 0;
    VOID *Value = ReadSetupVariable(I, &Size);
    if (Size == 0) {
      FreePool(Value);
      continue;
    }
    if (Value == NULL) Value = AllocateZeroPool((UINTN)Size);
    if (Value == NULL) continue;
    SetEntry(&Std.Entries[I], Value, Size);
    SetEntry(&Mfg.Entries[I], AllocateCopyPool((UINTN)Size, Value), Size);
  }
  // 3. The controls' built-in defaults.
  UINT32 Pages = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Pages; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0) continue;
    CopyControlDefaultsToCopies(Page, Count);
  }
  // 4. and 5. The build's stores.
  OverlayStore(u"StdDefaults", &Std);
  OverlayStore(u"MfgDefaults", &Mfg);
  return EFI_SUCCESS;
}

VOID *EFIAPI FilterDefaultLegacyDevOrder(const VOID *Order, UINT64 Size) {
  if (Order == NULL || Size == 0 || EFI_ERROR(gStoreExternals.LocateLegacyBios())) return NULL;
  UINTN CurrentSize = 0;
  PoolPtr<UINT8> Current((UINT8 *)GetVariableAlloc(u"LegacyDevOrder", &kLegacyDevOrderGuid, NULL, &CurrentSize));
  if (!Current || CurrentSize != Size) return NULL;
  const UINT8 *Defaults = (const UINT8 *)Order;
  PoolPtr<UINT8> Result((UINT8 *)AllocateZeroPool((UINTN)Size));
  PoolPtr<UINT8> Used((UINT8 *)AllocateZeroPool((UINTN)Size));
  if (!Result || !Used) return NULL;
  UINT64 Filled = 0;
  for (UINT64 At = 0; At < Size;) {
    UINTN Group = (UINTN)LegacyGroupRecordSize(Current, Size, At);
    if (Group == 0) break;
    UINT32 Type = ReadUint32(Current.Get() + At);
    for (UINT64 D = 0; D < Size;) {
      UINTN Candidate = (UINTN)LegacyGroupRecordSize(Defaults, Size, D);
      if (Candidate == 0) return NULL;  // a damaged default order gives nothing
      BOOLEAN Match = ReadUint32(Defaults + D) == Type && Used.Get()[D] == 0;
      if (Match && Type == 2) Match = GroupOnUsb(Current.Get() + At) == GroupOnUsb(Defaults + D);
      if (Match && Filled + Candidate <= Size) {
        CopyMem(Result.Get() + Filled, Defaults + D, Candidate);
        Filled += Candidate;
        Used.Get()[D] = 1;
        break;
      }
      D += Candidate;
    }
    At += Group;
  }
  // Groups that do not add up to the whole order: the default order as it is.
  if (Filled != Size) return AllocateCopyPool((UINTN)Size, Order);
  return Result.Release();
}

EFI_STATUS EFIAPI InitSetupDefaults(VOID) {
  // 1.
  EFI_STATUS Status = InitDefaultCopies();
  SETUP_VARIABLE_ARRAY *Copies[] = {&gVariableStore.StdDefaults, &gVariableStore.MfgDefaults};
  // 2. The orders have defaults of their own.
  for (SETUP_VARIABLE_ARRAY *Copy : Copies) {
    EmptyEntry(Copy, VAR_INDEX_BOOT_ORDER);
    EmptyEntry(Copy, VAR_INDEX_LEGACY_DEV_ORDER);
    EmptyEntry(Copy, VAR_INDEX_DRIVER_ORDER);
  }
  // 3.
  FreePool(gDefaults.LanguageAtLoad);
  gDefaults.LanguageAtLoad = ReadSetupVariable(VAR_INDEX_LANGUAGE, &gDefaults.LanguageAtLoadSize);
  if (gDefaults.LanguageAtLoad == NULL) gDefaults.LanguageAtLoadSize = 0;
  // 4.
  SETUP_VARIABLE_ARRAY &Std = gVariableStore.StdDefaults;
  if (Std.Entries != NULL) {
    UINTN Size = 0;
    VOID *Order = GetVariableAlloc(u"DefaultBootOrder", &kDefaultBootOrderGuid, NULL, &Size);
    if (Order != NULL && VAR_INDEX_BOOT_ORDER < Std.Count) SetEntry(&Std.Entries[VAR_INDEX_BOOT_ORDER], Order, Size);
    else FreePool(Order);
    Order = GetVariableAlloc(u"DefaultDriverOrder", &kDefaultDriverOrderGuid, NULL, &Size);
    if (Order != NULL && VAR_INDEX_DRIVER_ORDER < Std.Count)
      SetEntry(&Std.Entries[VAR_INDEX_DRIVER_ORDER], Order, Size);
    else FreePool(Order);
    PoolPtr<VOID> Legacy(GetVariableAlloc(u"DefaultLegacyDevOrder", &kDefaultLegacyOrderGuid, NULL, &Size));
    if (Legacy && VAR_INDEX_LEGACY_DEV_ORDER < Std.Count)
      SetEntry(&Std.Entries[VAR_INDEX_LEGACY_DEV_ORDER], FilterDefaultLegacyDevOrder(Legacy, Size), Size);
  }
  // 5.
  InvokeHook(HOOK_AFTER_INIT_DEFAULTS, HookNoOperation);
  return Status;
}

EFI_STATUS EFIAPI ReloadSetupData(VOID) {
  EFI_STATUS Status = gStoreExternals.ParseAllFormsets();
  if (!EFI_ERROR(Status)) {
    gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_FORM_OPEN);
    Status = InitSetupDefaults();
  }
  if (!EFI_ERROR(Status)) Status = InitVariableCache(&gVariableStore.StdDefaults);
  if (!EFI_ERROR(Status)) {
    gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_RETRIEVE);
    UINT64 Stored = 0;
    PoolPtr<VOID> Password(ReadSetupVariable(VAR_INDEX_PASSWORD, &Stored));
    if (Stored <= PASSWORD_FIELDS_SIZE) {
      // The password variable is kept at its full size.
      UINT8 Full[PASSWORD_VARIABLE_SIZE];
      ZeroMem(Full, sizeof Full);
      GetVariableValue(VAR_INDEX_PASSWORD, 0, PASSWORD_FIELDS_SIZE, Full, FALSE);
      Status = WriteSetupVariable(VAR_INDEX_PASSWORD, Full, sizeof Full);
      SETUP_VARIABLE_ARRAY *Copies[] = {&gVariableStore.StdDefaults, &gVariableStore.MfgDefaults};
      for (SETUP_VARIABLE_ARRAY *Copy : Copies) {
        if (Copy->Entries == NULL || VAR_INDEX_PASSWORD >= Copy->Count) continue;
        UINT64 Size = 0;
        VOID *Fresh = ReadSetupVariable(VAR_INDEX_PASSWORD, &Size);
        if (Fresh != NULL) SetEntry(&Copy->Entries[VAR_INDEX_PASSWORD], Fresh, Size);
      }
    }
  }
  FreeVariableReadCopies();
  return Status;
}

VOID EFIAPI FreeDefaultsState(VOID) {
  FreePool(gDefaults.LanguageAtLoad);
  gDefaults.LanguageAtLoad = NULL;
  gDefaults.LanguageAtLoadSize = 0;
}
