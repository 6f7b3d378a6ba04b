// Saving every setup variable: the common save with its phase signals, and
// the save paths of the boot, driver and legacy orders.
#include "engine/store/SaveActions.h"

#include "efi/Guids.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/core/Print.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"

SaveActionsState gSaveActions;

namespace {

const EFI_GUID kBeforeSave = BEFORE_SAVE_SIGNAL_GUID;
const EFI_GUID kAfterSave = AFTER_SAVE_SIGNAL_GUID;
const EFI_GUID kBootOrderChanged = BOOT_ORDER_CHANGED_SIGNAL_GUID;
const EFI_GUID kGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;
const EFI_GUID kLegacyDevOrderGuid = LEGACY_DEV_ORDER_GUID;
const EFI_GUID kDisabledDevsGuid = BOOT_MANAGER_VARIABLE_GUID;
const UINT32 kOrderAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                EFI_VARIABLE_RUNTIME_ACCESS;

// Keeps the first failure of a run of writes.
struct FirstFailure {
  EFI_STATUS Status = EFI_SUCCESS;
  VOID Note(EFI_STATUS S) {
    if (EFI_ERROR(S) && !EFI_ERROR(Status)) Status = S;
  }
};

// Rewrites the load option's attributes (its first 32-bit field) in Boot####
// or Driver####; an option variable that cannot be read is left alone.
EFI_STATUS RewriteOptionAttributes(const CHAR16 *Prefix, const BOOT_OPTION_RECORD *Option) {
  CHAR16 Name[16];
  PrintToBuffer(Name, 16, u"%s%04X", Prefix, (UINT32)Option->OptionNumber);
  UINTN Size = 0;
  PoolPtr<UINT8> Data((UINT8 *)GetVariableAlloc(Name, &kGlobalVariable, NULL, &Size));
  if (!Data || Size < sizeof(UINT32)) return EFI_SUCCESS;
  if (ReadUint32(Data) == Option->Attributes) return EFI_SUCCESS;
  WriteUint32(Data, Option->Attributes);
  return Rt()->SetVariable(Name, (EFI_GUID *)&kGlobalVariable, kOrderAttributes, Size, Data);
}

// Deletes the option variables of the options deleted from the list.
EFI_STATUS DeleteOptionVariables(const CHAR16 *Prefix, const BOOT_OPTION_LIST *Deleted) {
  FirstFailure Failure;
  for (UINT32 I = 0; Deleted != NULL && Deleted->Records != NULL && I < Deleted->Count; I++) {
    CHAR16 Name[16];
    PrintToBuffer(Name, 16, u"%s%04X", Prefix, (UINT32)Deleted->Records[I].OptionNumber);
    EFI_STATUS Status = Rt()->SetVariable(Name, (EFI_GUID *)&kGlobalVariable, 0, 0, NULL);
    if (Status != EFI_NOT_FOUND) Failure.Note(Status);  // deleted by an earlier save
  }
  return Failure.Status;
}

// Saves a boot or driver order: the active bits of the listed options follow
// the cached order, each disabled position takes the next inactive option,
// and the order variable holds one entry per listed option.
EFI_STATUS SaveOptionOrder(UINT32 Index, const BOOT_OPTION_LIST *List, const CHAR16 *Prefix, const CHAR16 *OrderName,
                           BOOLEAN SignalChange) {
  // An option list that was never built must not wipe the stored order.
  if (List == NULL || (List->Count != 0 && List->Records == NULL)) return EFI_SUCCESS;
  const BOOT_OPTION_LIST *Boot = gStoreExternals.BootOptionList();
  UINT16 Marker = Boot != NULL ? Boot->DisabledMarker : List->DisabledMarker;
  SETUP_VARIABLE_ENTRY *Entry = &gVariableStore.SetupVariableCache.Entries[Index];
  UINT32 Count = List->Count;
  if (Count != 0 && (Entry->Buffer == NULL || Entry->Size == 0)) return EFI_SUCCESS;  // nothing edited to save

  // A cached order shorter than the list counts its missing entries as disabled.
  PoolPtr<UINT16> Order((UINT16 *)AllocatePool((UINTN)Count * 2 + 2));
  if (!Order) return EFI_OUT_OF_RESOURCES;
  for (UINT32 I = 0; I < Count; I++)
    Order.Get()[I] = (UINT64)I * 2 + 2 <= Entry->Size ? ReadUint16((UINT8 *)Entry->Buffer + I * 2) : Marker;

  for (UINT32 I = 0; I < Count; I++)
    if ((List->Records[I].Attributes & BOOT_OPTION_HIDDEN) == 0) List->Records[I].Attributes &= ~BOOT_OPTION_ACTIVE;
  for (UINT32 I = 0; I < Count; I++) {
    BOOT_OPTION_RECORD *Option = FindOptionRecord(List, Order.Get()[I]);
    if (Option != NULL) Option->Attributes |= BOOT_OPTION_ACTIVE;
  }
  FirstFailure Failure;
  for (UINT32 I = 0; I < Count; I++) Failure.Note(RewriteOptionAttributes(Prefix, &List->Records[I]));

  // Disabled positions take the options that are neither active nor hidden.
  UINT32 Next = 0;
  for (UINT32 I = 0; I < Count; I++) {
    if (Order.Get()[I] != Marker) continue;
    while (Next < Count && (List->Records[Next].Attributes & (BOOT_OPTION_ACTIVE | BOOT_OPTION_HIDDEN)) != 0) Next++;
    if (Next == Count) break;
    Order.Get()[I] = List->Records[Next++].OptionNumber;
  }

  UINTN StoredSize = 0;
  PoolPtr<VOID> Stored(GetVariableAlloc(OrderName, &kGlobalVariable, NULL, &StoredSize));
  BOOLEAN Changed = StoredSize != (UINTN)Count * 2 || (Count != 0 && CompareMem(Stored, Order, (UINTN)Count * 2) != 0);
  EFI_STATUS Status = Rt()->SetVariable((CHAR16 *)OrderName, (EFI_GUID *)&kGlobalVariable, kOrderAttributes,
                                        (UINTN)Count * 2, Order);
  if (Status == EFI_NOT_FOUND && Count == 0) Status = EFI_SUCCESS;  // deleting an order that was never there
  Failure.Note(Status);
  // Listeners hear of a new order only once it is stored.
  if (SignalChange && Changed && !EFI_ERROR(Status)) SignalGuidEvent(&kBootOrderChanged);
  return Failure.Status;
}

BOOLEAN IsLegacyOption(const BOOT_OPTION_RECORD *Option) {
  const EFI_DEVICE_PATH_PROTOCOL *Path = Option->FilePathList;
  return Path != NULL && Option->FilePathListLength >= sizeof(EFI_DEVICE_PATH_PROTOCOL) &&
         (Path->Type & 0x7F) == BBS_DEVICE_PATH && Path->SubType == BBS_BBS_DP;
}

// A growing run of device paths.
struct PathList {
  PoolPtr<UINT8> Bytes;
  UINTN Size = 0;
  BOOLEAN Append(const EFI_DEVICE_PATH_PROTOCOL *Path) {
    UINTN Length = GetDevicePathSize(Path);
    if (Length == 0) return FALSE;
    UINT8 *Grown = (UINT8 *)ReallocateBuffer(Bytes.Get(), Size, Size + Length);
    if (Grown == NULL) return FALSE;
    Bytes.Release();
    Bytes.Reset(Grown);
    CopyMem(Grown + Size, Path, Length);
    Size += Length;
    return TRUE;
  }
};

// Marks the devices of Option's group that its record leaves out as disabled
// in the new order (index | 0xFF00) and collects their device paths.
VOID MarkMissingDevices(const BOOT_OPTION_RECORD *Option, UINT8 *Record, UINTN RecordSize, UINT16 Marker,
                        PathList *Disabled) {
  UINTN Entries = (RecordSize - 6) / 2;
  for (UINT16 D = 0; D < Option->LegacyDeviceCount && Option->LegacyDevices != NULL; D++) {
    UINT16 Bbs = Option->LegacyDevices[D].BbsIndex;
    BOOLEAN Listed = FALSE;
    for (UINTN E = 0; E < Entries && !Listed; E++) Listed = ReadUint16(Record + 6 + 2 * E) == Bbs;
    if (Listed) continue;
    for (UINTN E = 0; E < Entries; E++) {
      if (ReadUint16(Record + 6 + 2 * E) != Marker) continue;
      EFI_HANDLE Handle = NULL;
      EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
      EFI_GUID PathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
      if (!EFI_ERROR(gStoreExternals.BbsDeviceHandle(Bbs, &Handle)) &&
          !EFI_ERROR(Bs()->HandleProtocol(Handle, &PathGuid, (VOID **)&Path)))
        Disabled->Append(Path);
      WriteUint16(Record + 6 + 2 * E, (UINT16)((Bbs & 0xFF) | 0xFF00));
      break;
    }
  }
}

}  // namespace

EFI_STATUS EFIAPI SaveLegacyDevOrder(SETUP_VARIABLE_ENTRY *Entry) {
  const BOOT_OPTION_LIST *Boot = gStoreExternals.BootOptionList();
  // Without a boot list or a cached order there is nothing to rebuild from.
  if (Entry == NULL || Entry->Buffer == NULL || Entry->Size == 0 || Boot == NULL) return EFI_SUCCESS;
  // 1.
  UINTN OrderSize = 0;
  PoolPtr<UINT8> BootOrder((UINT8 *)GetVariableAlloc(u"BootOrder", &kGlobalVariable, NULL, &OrderSize));
  if (!BootOrder || OrderSize < 2) return EFI_SUCCESS;
  // 2.
  UINT64 Size = Entry->Size;
  const UINT8 *Cached = (const UINT8 *)Entry->Buffer;
  PoolPtr<UINT8> NewOrder((UINT8 *)AllocateZeroPool((UINTN)Size));
  PoolPtr<UINT8> NewCache((UINT8 *)AllocateZeroPool((UINTN)Size));
  if (!NewOrder || !NewCache) return EFI_OUT_OF_RESOURCES;
  PathList Disabled;
  // 3. The groups in BootOrder's order.
  UINT64 Filled = 0;
  for (UINTN At = 0; At + 2 <= OrderSize; At += 2) {
    BOOT_OPTION_RECORD *Option = FindOptionRecord(Boot, ReadUint16(BootOrder.Get() + At));
    if (Option == NULL) break;
    if (!IsLegacyOption(Option)) continue;
    UINT64 Group = Option->LegacyGroupOffset;
    if (Group + 6 > Size) break;
    UINT16 Length = ReadUint16(Cached + Group + 4);
    if (Length == 0 || Length >= Size || Group + 4 + Length > Size || Filled + 4 + Length > Size) break;
    UINTN RecordSize = (UINTN)Length + 4;
    CopyMem(NewOrder.Get() + Filled, Cached + Group, RecordSize);
    CopyMem(NewCache.Get() + Filled, Cached + Group, RecordSize);
    if (RecordSize >= 6) MarkMissingDevices(Option, NewOrder.Get() + Filled, RecordSize, Boot->DisabledMarker, &Disabled);
    Option->LegacyGroupOffset = Filled;
    Filled += RecordSize;
  }
  // 4.
  FreePool(Entry->Buffer);
  Entry->Buffer = NewCache.Release();
  // 5.
  UINT32 Attributes = 0;
  UINTN StoredSize = 0;
  PoolPtr<VOID> Stored(GetVariableAlloc(u"LegacyDevOrder", &kLegacyDevOrderGuid, &Attributes, &StoredSize));
  if (!Stored) Attributes = kOrderAttributes;
  BOOLEAN Changed = Stored && (StoredSize != Size || CompareMem(Stored, NewOrder, (UINTN)Size) != 0);
  // 6.
  FirstFailure Failure;
  EFI_STATUS Status = Rt()->SetVariable((CHAR16 *)u"LegacyDevOrder", (EFI_GUID *)&kLegacyDevOrderGuid, Attributes,
                                        (UINTN)Size, NewOrder);
  Failure.Note(Status);
  if (Changed && !EFI_ERROR(Status)) SignalGuidEvent(&kBootOrderChanged);
  Status = Rt()->SetVariable((CHAR16 *)u"DisabledDevs", (EFI_GUID *)&kDisabledDevsGuid,
                             EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, Disabled.Size,
                             Disabled.Bytes.Get());
  if (Status == EFI_NOT_FOUND && Disabled.Size == 0) Status = EFI_SUCCESS;
  Failure.Note(Status);
  return Failure.Status;
}

namespace {

// The save itself, in this order: before-save signal, the reset flag, every
// variable by index, the after-save hook and signal. A failed write does not
// stop the others, but the save then reports it and does not claim to have
// saved.
EFI_STATUS CommonSave(VOID) {
  SignalGuidEvent(&kBeforeSave);
  if (gSaveActions.SetupResetRequired) {
    UINT32 Index = 0;
    UINT16 One = 1;
    if (FindResetFlagVariable(&Index) != NULL) LOG_IF_FAILED(SetVariableValue(Index, 0, sizeof One, &One));
  }
  FirstFailure Failure;
  SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  for (UINT32 I = 0; I < Cache.Count && Cache.Entries != NULL; I++) {
    EFI_STATUS Status = EFI_SUCCESS;
    if (I == VAR_INDEX_BOOT_ORDER) {
      Status = SaveOptionOrder(I, gStoreExternals.BootOptionList(), u"Boot", u"BootOrder", TRUE);
      if (!EFI_ERROR(Status)) Status = DeleteOptionVariables(u"Boot", gStoreExternals.DeletedBootOptionList());
    } else if (I == VAR_INDEX_DRIVER_ORDER) {
      Status = SaveOptionOrder(I, gStoreExternals.DriverOptionList(), u"Driver", u"DriverOrder", FALSE);
      if (!EFI_ERROR(Status)) Status = DeleteOptionVariables(u"Driver", gStoreExternals.DeletedDriverOptionList());
    } else if (I == VAR_INDEX_LEGACY_DEV_ORDER) {
      Status = SaveLegacyDevOrder(&Cache.Entries[I]);
    } else if (Cache.Entries[I].Buffer != NULL && Cache.Entries[I].Size != 0) {
      Status = WriteSetupVariable(I, Cache.Entries[I].Buffer, Cache.Entries[I].Size);
    }
    if (EFI_ERROR(Status)) DebugLog(DEBUG_ERROR, "Saving setup variable %d: %r\n", (int)I, Status);
    Failure.Note(Status);
  }
  gSaveActions.LastSaveStatus = Failure.Status;
  if (EFI_ERROR(Failure.Status)) return Failure.Status;
  InvokeHook(HOOK_AFTER_SAVE, HookNoOperation);
  SignalGuidEvent(&kAfterSave);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI SaveAllVariables(VOID) {
  if (gStoreExternals.NoSubmitRefuses()) {
    gSaveActions.LastSaveStatus = EFI_ABORTED;
    return EFI_ABORTED;
  }
  return CommonSave();
}

BOOLEAN EFIAPI SaveChanges(const CONFIRM_BOX *Box) {
  if (Box != NULL && gStoreExternals.ShowConfirmBox(Box->TitleId, Box->TextId) != CONFIRM_BOX_YES) return FALSE;
  return !EFI_ERROR(SaveAllVariables()) ? TRUE : FALSE;
}

BOOLEAN EFIAPI SaveChangesAndExit(VOID) {
  if (!SaveChanges(&ConfirmSaveAndReset)) return FALSE;
  gSaveActions.SetupExitRequested = TRUE;
  gSaveActions.SetupResetRequired = TRUE;
  return TRUE;
}
