// The legacy device order: the rebuild with BootOrder, the order built from
// a defaults image, the group names and disabled tests, and the current
// group the setup page edits.
#include "boot/LegacyOrder.h"

#include "SetupGuids.h"
#include "boot/BootOptions.h"
#include "boot/Launch.h"
#include "efi/Guids.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/VariableStore.h"

LegacyOrderState gLegacyOrder;

namespace {

EFI_GUID gLegacyOrderGuid = LEGACY_DEV_ORDER_GUID;
EFI_GUID gDisabledDevsGuid = BOOT_MANAGER_VARIABLE_GUID;
EFI_GUID gGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;
EFI_GUID gBootOrderChanged = BOOT_ORDER_CHANGED_SIGNAL_GUID;
EFI_GUID gDevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

const UINT32 kOrderAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// The BBS device type of a legacy option (its first node is a BBS node).
UINT16 OptionBbsType(const BOOT_OPTION_RECORD *Record) {
  if (Record->FilePathListLength < 6 || DevicePathNodeLength(Record->FilePathList) < 6) return 0;
  return ReadUint16((const UINT8 *)Record->FilePathList + 4);
}

BOOLEAN EntryDisabled(UINT16 Entry) { return Entry >= LEGACY_ENTRY_DISABLED_FIRST; }

// A variable with its size, freed with the holder.
struct StoredVariable {
  PoolPtr<UINT8> Data;
  UINTN Size = 0;
  UINT32 Attributes = 0;
  BOOLEAN Read(const CHAR16 *Name, const EFI_GUID *Guid) {
    Data.Reset((UINT8 *)GetVariableAlloc(Name, Guid, &Attributes, &Size));
    return Data && Size != 0;
  }
};

// Whether the device of BBS entry Index is listed in DisabledDevs; a device
// without a handle or a device path counts as listed.
BOOLEAN ListedAsDisabled(UINT16 Index, const StoredVariable &Disabled) {
  EFI_HANDLE Handle = NULL;
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  if (EFI_ERROR(BbsDeviceHandle(Index, &Handle)) ||
      EFI_ERROR(Bs()->HandleProtocol(Handle, &gDevicePathGuid, (VOID **)&Path)) || Path == NULL)
    return TRUE;
  UINTN PathSize = GetDevicePathSize(Path);
  if (PathSize == 0 || !Disabled.Data) return FALSE;
  // DisabledDevs: whole device paths one after the other.
  for (UINTN At = 0; At < Disabled.Size;) {
    UINTN Length =
        GetDevicePathSizeBounded((const EFI_DEVICE_PATH_PROTOCOL *)(Disabled.Data.Get() + At), Disabled.Size - At);
    if (Length == 0) return FALSE;
    if (Length == PathSize && CompareMem(Disabled.Data.Get() + At, Path, PathSize) == 0) return TRUE;
    At += Length;
  }
  return FALSE;
}

// Whether a stored group fits the option's device: an option of a single
// device path always does; otherwise its second path is the device's, or
// names its type.
BOOLEAN LegacyGroupMatches(const BOOT_OPTION_RECORD *Record, UINT32 GroupType, EFI_HANDLE Device) {
  UINTN First = GetDevicePathSizeBounded(Record->FilePathList, Record->FilePathListLength);
  if (First == 0 || First >= Record->FilePathListLength) return TRUE;
  const EFI_DEVICE_PATH_PROTOCOL *Second =
      (const EFI_DEVICE_PATH_PROTOCOL *)((const UINT8 *)Record->FilePathList + First);
  UINTN SecondSize = GetDevicePathSizeBounded(Second, Record->FilePathListLength - First);
  EFI_DEVICE_PATH_PROTOCOL *Path = NULL;
  if (Device == NULL || EFI_ERROR(Bs()->HandleProtocol(Device, &gDevicePathGuid, (VOID **)&Path)) || Path == NULL)
    return TRUE;
  UINTN PathSize = GetDevicePathSize(Path);
  if (SecondSize != 0 && SecondSize == PathSize && CompareMem(Second, Path, PathSize) == 0) return TRUE;
  return Path->Type == GroupType || Path->Type == OptionBbsType(Record);
}

// Re-enables the entries the user did not disable, and moves the disabled
// entries behind the enabled ones.
VOID TidyGroupEntries(UINT8 *Entries, UINT64 Count, UINT32 Type, const StoredVariable &Disabled) {
  for (UINT64 E = 0; E < Count; E++) {
    UINT16 Entry = ReadUint16(Entries + 2 * E);
    if (EntryDisabled(Entry) && (Type == BBS_EMBED_NETWORK || !ListedAsDisabled((UINT16)(Entry & 0xFF), Disabled)))
      WriteUint16(Entries + 2 * E, (UINT16)(Entry & 0xFF));
  }
  for (UINT64 E = 0; E < Count; E++) {
    if (!EntryDisabled(ReadUint16(Entries + 2 * E))) continue;
    UINT64 Next = E + 1;
    while (Next < Count && EntryDisabled(ReadUint16(Entries + 2 * Next))) Next++;
    if (Next == Count) break;
    UINT16 Swap = ReadUint16(Entries + 2 * E);
    WriteUint16(Entries + 2 * E, ReadUint16(Entries + 2 * Next));
    WriteUint16(Entries + 2 * Next, Swap);
  }
}

// The record's device list from its group's entries; FALSE when the pool is out.
BOOLEAN FillLegacyDevices(BOOT_OPTION_RECORD *Record, const UINT8 *Entries, UINT64 Count, const BBS_TABLE *Table,
                          UINT16 TableCount) {
  FreePool(Record->LegacyDevices);
  Record->LegacyDevices = NULL;
  Record->LegacyDeviceCount = 0;
  if (Count == 0) return TRUE;
  Record->LegacyDevices = (LEGACY_DEVICE_ENTRY *)AllocateZeroPool((UINTN)Count * sizeof(LEGACY_DEVICE_ENTRY));
  if (Record->LegacyDevices == NULL) return FALSE;
  for (UINT64 E = 0; E < Count; E++) {
    LEGACY_DEVICE_ENTRY *Device = &Record->LegacyDevices[E];
    Device->BbsIndex = (UINT16)(ReadUint16(Entries + 2 * E) & 0xFF);
    if (Device->BbsIndex < TableCount) GetLegacyDeviceName(&Table[Device->BbsIndex], Device->Name);
  }
  Record->LegacyDeviceCount = (UINT16)Count;
  return TRUE;
}

// The cached legacy order (engine variable 8) and the sound group of Record
// in it; FALSE when either is missing or damaged.
struct CachedGroup {
  PoolPtr<UINT8> Order;
  UINT64 Size = 0;
  UINT64 Entries = 0;  // byte offset of the first entry
  UINT64 Count = 0;
  BOOLEAN Read(const BOOT_OPTION_RECORD *Record) {
    Order.Reset((UINT8 *)ReadSetupVariableCached(VAR_INDEX_LEGACY_DEV_ORDER, &Size));
    if (!Order || Record == NULL) return FALSE;
    UINT64 RecordSize = LegacyGroupRecordSize(Order, Size, Record->LegacyGroupOffset);
    if (RecordSize == 0) return FALSE;
    Entries = Record->LegacyGroupOffset + LEGACY_GROUP_HEAD;
    Count = LegacyGroupEntryCount(RecordSize);
    return TRUE;
  }
  UINT16 Entry(UINT64 E) const { return ReadUint16(Order.Get() + Entries + 2 * E); }
};

UINT16 DisabledMarker() {
  const BOOT_OPTION_LIST *Boot = BuiltBootOptionList();
  return Boot != NULL ? Boot->DisabledMarker : 0xFFFF;
}

}  // namespace

EFI_STATUS EFIAPI GetBbsTable(BBS_TABLE **Table, UINT16 *Count) {
  EFI_LEGACY_BIOS_PROTOCOL *LegacyBios = NULL;
  EFI_STATUS Status = LocateLegacyBios(&LegacyBios);
  if (EFI_ERROR(Status)) return Status;
  UINT16 HddCount = 0;
  HDD_INFO *HddInfo = NULL;
  *Table = NULL;
  *Count = 0;
  Status = LegacyBios->GetBbsInfo(LegacyBios, &HddCount, &HddInfo, Count, Table);
  if (EFI_ERROR(Status)) return Status;
  return *Table != NULL && *Count != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI BbsDeviceHandle(UINT16 BbsIndex, EFI_HANDLE *Handle) {
  if (Handle == NULL) return EFI_INVALID_PARAMETER;
  *Handle = NULL;
  BBS_TABLE *Table = NULL;
  UINT16 Count = 0;
  EFI_STATUS Status = GetBbsTable(&Table, &Count);
  if (EFI_ERROR(Status)) return Status == EFI_NOT_FOUND ? EFI_NOT_FOUND : EFI_UNSUPPORTED;
  if (BbsIndex >= Count) return EFI_NOT_FOUND;
  UINT64 Value = (UINT64)Table[BbsIndex].IBV1 | ((UINT64)Table[BbsIndex].IBV2 << 32);
  *Handle = (EFI_HANDLE)(UINTN)Value;
  return *Handle != NULL ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI BuildLegacyGroups(VOID) {
  // 1.
  BBS_TABLE *Table = NULL;
  UINT16 TableCount = 0;
  EFI_STATUS Status = GetBbsTable(&Table, &TableCount);
  if (EFI_ERROR(Status)) return Status;
  StoredVariable Old, OldBoot, Disabled;
  UINT16 Groups = 0;
  if (Old.Read(u"LegacyDevOrder", &gLegacyOrderGuid) && OldBoot.Read(u"BootOrder", &gGlobalVariable)) {
    // A damaged record anywhere abandons the rebuild before any option takes a group.
    for (UINT64 At = 0, Size = 0; At < Old.Size; At += Size) {
      Size = LegacyGroupRecordSize(Old.Data, Old.Size, At);
      if (Size == 0) {
        DebugLog(DEBUG_WARN, "LegacyDevOrder: damaged group at %d, not rebuilt\n", (UINT32)At);
        return EFI_VOLUME_CORRUPTED;
      }
    }
    Disabled.Read(u"DisabledDevs", &gDisabledDevsGuid);
    PoolPtr<UINT8> NewOrder((UINT8 *)AllocateZeroPool(Old.Size));
    PoolPtr<UINT16> NewBoot((UINT16 *)AllocateZeroPool(OldBoot.Size));
    if (!NewOrder || !NewBoot) return EFI_OUT_OF_RESOURCES;
    UINT64 Filled = 0;
    UINTN BootCount = 0;
    // 2.
    for (UINTN B = 0; B < OldBoot.Size / 2; B++) {
      UINT16 Number = ReadUint16(OldBoot.Data.Get() + 2 * B);
      BOOT_OPTION_RECORD *Record = FindBootOption(Number);
      if (Record == NULL) continue;
      if (!IsLegacyBootOption(Record)) {
        NewBoot.Get()[BootCount++] = Number;
        continue;
      }
      for (UINT64 At = 0; At < Old.Size;) {
        UINT64 RecordSize = LegacyGroupRecordSize(Old.Data, Old.Size, At);
        UINT8 *Group = Old.Data.Get() + At;
        UINT64 Count = LegacyGroupEntryCount(RecordSize);
        UINT32 Type = ReadUint32(Group);
        EFI_HANDLE Device = NULL;
        if (Count != 0 && Type == OptionBbsType(Record))
          LOG_IF_FAILED(BbsDeviceHandle((UINT16)(ReadUint16(Group + LEGACY_GROUP_HEAD) & 0xFF), &Device));
        if (Count == 0 || Type != OptionBbsType(Record) || !LegacyGroupMatches(Record, Type, Device)) {
          At += RecordSize;
          continue;
        }
        NewBoot.Get()[BootCount++] = Number;
        UINT8 *Copy = NewOrder.Get() + Filled;
        CopyMem(Copy, Group, (UINTN)RecordSize);
        Record->LegacyGroupOffset = Filled;
        Filled += RecordSize;
        Groups++;
        TidyGroupEntries(Copy + LEGACY_GROUP_HEAD, Count, Type, Disabled);
        if (!FillLegacyDevices(Record, Copy + LEGACY_GROUP_HEAD, Count, Table, TableCount)) return EFI_OUT_OF_RESOURCES;
        WriteUint32(Group, 0xFF);  // no later option takes it
        break;
      }
    }
    // 3.
    LOG_IF_FAILED(
        Rt()->SetVariable((CHAR16 *)u"LegacyDevOrder", &gLegacyOrderGuid, Old.Attributes, (UINTN)Filled, NewOrder));
    LOG_IF_FAILED(
        Rt()->SetVariable((CHAR16 *)u"BootOrder", &gGlobalVariable, kOrderAttributes, BootCount * 2, NewBoot));
  }
  // 4.
  UINT16 Zero = 0;
  LOG_IF_FAILED(
      Rt()->SetVariable((CHAR16 *)u"LegacyDev", &gLegacyOrderGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 2, &Groups));
  LOG_IF_FAILED(
      Rt()->SetVariable((CHAR16 *)u"LegacyGroup", &gLegacyOrderGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 2, &Zero));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BuildLegacyDevOrderFromBootOrder(VOID **Order, UINT64 *OrderSize, const VOID *Source,
                                                   UINT64 SourceSize) {
  if (Order == NULL || OrderSize == NULL || Source == NULL || SourceSize == 0) return EFI_INVALID_PARAMETER;
  BBS_TABLE *Table = NULL;
  UINT16 TableCount = 0;
  EFI_STATUS Status = GetBbsTable(&Table, &TableCount);
  if (EFI_ERROR(Status)) return Status;
  StoredVariable Boot;
  Boot.Read(u"BootOrder", &gGlobalVariable);
  PoolPtr<UINT8> Result((UINT8 *)AllocateZeroPool((UINTN)SourceSize));
  if (!Result) return EFI_OUT_OF_RESOURCES;
  const UINT8 *From = (const UINT8 *)Source;
  UINT64 Filled = 0;
  for (UINTN B = 0; B < Boot.Size / 2; B++) {
    BOOT_OPTION_RECORD *Record = FindBootOption(ReadUint16(Boot.Data.Get() + 2 * B));
    if (Record == NULL) break;
    if (!IsLegacyBootOption(Record) || Record->LegacyDeviceCount == 0 || Record->LegacyDevices == NULL) continue;
    for (UINT64 At = 0; At < SourceSize;) {
      UINT64 RecordSize = LegacyGroupRecordSize(From, SourceSize, At);
      if (RecordSize == 0) return EFI_VOLUME_CORRUPTED;
      UINT64 Count = LegacyGroupEntryCount(RecordSize);
      BOOLEAN Match = Count != 0 && ReadUint32(From + At) == OptionBbsType(Record);
      BOOLEAN HasFirst = FALSE;
      for (UINT64 E = 0; Match && E < Count && !HasFirst; E++)
        HasFirst = ReadUint16(From + At + LEGACY_GROUP_HEAD + 2 * E) == Record->LegacyDevices[0].BbsIndex;
      if (HasFirst && Filled + RecordSize <= SourceSize) {
        CopyMem(Result.Get() + Filled, From + At, (UINTN)RecordSize);
        Record->LegacyGroupOffset = Filled;
        Filled += RecordSize;
        break;
      }
      At += RecordSize;
    }
  }
  StoredVariable Stored;
  if (Stored.Read(u"LegacyDevOrder", &gLegacyOrderGuid) &&
      (Stored.Size > SourceSize || CompareMem(Stored.Data, Result, Stored.Size) != 0))
    SignalGuidEvent(&gBootOrderChanged);
  FreePool(*Order);
  *Order = Result.Release();
  *OrderSize = SourceSize;
  return EFI_SUCCESS;
}

const CHAR16 *EFIAPI GetLegacyGroupName(const BOOT_OPTION_RECORD *Record) {
  CachedGroup Group;
  if (!Group.Read(Record)) return NULL;
  if (Group.Count == 0 || Record->LegacyDevices == NULL) return Record->Description;
  UINT16 First = Group.Entry(0);
  if (First == DisabledMarker()) return u"Disabled in BBS Order";
  for (UINT16 D = 0; D < Record->LegacyDeviceCount; D++)
    if (Record->LegacyDevices[D].BbsIndex == First) return Record->LegacyDevices[D].Name;
  return Record->Description;
}

BOOLEAN EFIAPI IsLegacyDeviceDisabled(const BOOT_OPTION_RECORD *Record, UINT16 Device, BOOLEAN FromCache) {
  CachedGroup Group;
  if (Record == NULL || !Group.Read(Record)) return TRUE;
  if (FromCache) {
    if (IsBootOptionDisabled(Record, TRUE)) return TRUE;
    if (Record->LegacyDevices == NULL || Device >= Record->LegacyDeviceCount) return TRUE;
    for (UINT64 E = 0; E < Group.Count; E++)
      if (Group.Entry(E) == Record->LegacyDevices[Device].BbsIndex) return FALSE;
    return TRUE;
  }
  if ((Record->Attributes & BOOT_OPTION_ACTIVE) == 0) return TRUE;
  return Device >= Group.Count || Group.Entry(Device) == DisabledMarker();
}

BOOT_OPTION_RECORD *EFIAPI CurrentLegacyGroup(VOID) { return gLegacyOrder.CurrentLegacyGroup; }

VOID EFIAPI SetCurrentLegacyGroup(BOOT_OPTION_RECORD *Record) { gLegacyOrder.CurrentLegacyGroup = Record; }

BOOT_OPTION_RECORD *EFIAPI GetLegacyBootGroup(UINT16 N) {
  const BOOT_OPTION_LIST *List = BuiltBootOptionList();
  UINT16 Seen = 0;
  for (UINT32 I = 0; List != NULL && I < List->Count; I++) {
    BOOT_OPTION_RECORD *Record = &List->Records[I];
    if (!IsLegacyBootOption(Record)) continue;
    if (gBootOptions.HideHiddenBootOptions && (Record->Attributes & BOOT_OPTION_HIDDEN) != 0) continue;
    if (Seen++ == N) return Record;
  }
  return NULL;
}

UINT16 EFIAPI LegacyGroupBbsType(const BOOT_OPTION_RECORD *Record) {
  return Record != NULL && Record->FilePathList != NULL ? OptionBbsType(Record) : 0;
}

UINT16 EFIAPI SelectLegacyBootGroup(UINT16 N) {
  BOOT_OPTION_RECORD *Record = GetLegacyBootGroup(N);
  if (Record != NULL) gLegacyOrder.CurrentLegacyGroup = Record;
  return gLegacyOrder.CurrentLegacyGroup != NULL ? gLegacyOrder.CurrentLegacyGroup->LegacyDeviceCount : 0;
}

VOID EFIAPI ResetLegacyOrderState(VOID) { gLegacyOrder = LegacyOrderState{}; }
