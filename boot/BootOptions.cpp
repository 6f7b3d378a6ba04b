// Boot and driver option lists and the orders built from them.
#include "BootOptions.h"

#include "SetupGuids.h"
#include "efi/Guids.h"
#include "efi/protocols/BlockIo.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Print.h"
#include "engine/core/Support.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "boot/LegacyOrder.h"

BootOptionsState gBootOptions;

namespace {

EFI_GUID gGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;
EFI_GUID gBootFlowGuid = BOOT_FLOW_VARIABLE_GUID;
EFI_GUID gBootManagerGuid = BOOT_MANAGER_VARIABLE_GUID;
EFI_GUID gDriverManagerGuid = DRIVER_MANAGER_VARIABLE_GUID;
EFI_GUID gBootNowCountGuid = BOOT_NOW_COUNT_VARIABLE_GUID;
EFI_GUID gBlockIoGuid = EFI_BLOCK_IO_PROTOCOL_GUID;


CHAR16 Lower(CHAR16 C) { return (C >= u'A' && C <= u'Z') ? (CHAR16)(C + 32) : C; }

INTN HexDigit(CHAR16 C) {
  C = Lower(C);
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

// Points the engine's view of a list at its records.
VOID Show(BOOT_OPTION_LIST *List, BOOT_OPTION_RECORDS &Records) {
  List->Records = Records.Data();
  List->Count = (UINT32)Records.Count();
}

VOID FreeList(BOOT_OPTION_LIST *List, BOOT_OPTION_RECORDS &Records) {
  for (BOOT_OPTION_RECORD &R : Records) FreeBootOptionRecord(&R);
  Records.Free();
  Show(List, Records);
}

}  // namespace

CHAR16 *EFIAPI GetStorageSizeSuffix(const EFI_DEVICE_PATH_PROTOCOL *Path, UINTN PathSize) {
  const UINT8 *P = (const UINT8 *)Path;
  for (UINTN Off = 0; Off + 4 <= PathSize;) {
    const EFI_DEVICE_PATH_PROTOCOL *Node = (const EFI_DEVICE_PATH_PROTOCOL *)(P + Off);
    if (Node->Type == END_DEVICE_PATH_TYPE) break;
    BOOLEAN Storage = (Node->Type == MESSAGING_DEVICE_PATH &&
                       (Node->SubType == MSG_ATAPI_DP || Node->SubType == MSG_USB_DP || Node->SubType == MSG_SATA_DP ||
                        Node->SubType == MSG_NVME_NAMESPACE_DP)) ||
                      (Node->Type == BBS_DEVICE_PATH && Node->SubType == 9);
    if (Storage) {
      EFI_DEVICE_PATH_PROTOCOL *Remaining = (EFI_DEVICE_PATH_PROTOCOL *)Path;
      EFI_HANDLE Handle = NULL;
      EFI_BLOCK_IO_PROTOCOL *BlockIo = NULL;
      if (!EFI_ERROR(Bs()->LocateDevicePath(&gBlockIoGuid, &Remaining, &Handle)) &&
          !EFI_ERROR(Bs()->HandleProtocol(Handle, &gBlockIoGuid, (VOID **)&BlockIo)) && BlockIo != NULL &&
          BlockIo->Media != NULL) {
        if (BlockIo->Media->LogicalPartition) {
          // The disk's node is the one before the partition node that the search stopped at.
          EFI_DEVICE_PATH_PROTOCOL *Disk = (EFI_DEVICE_PATH_PROTOCOL *)Path;
          EFI_HANDLE DiskHandle = NULL;
          EFI_BLOCK_IO_PROTOCOL *DiskIo = NULL;
          UINTN Prefix = (UINTN)((UINT8 *)Remaining - P);
          PoolPtr<UINT8> Copy((UINT8 *)AllocateZeroPool(Prefix + 4));
          if (Copy && Prefix >= 4) {
            // Cut at the last node of the consumed part: that node is the partition.
            UINTN Last = 0;
            for (UINTN O = 0; O < Prefix;) {
              UINTN L = DevicePathNodeLength((const EFI_DEVICE_PATH_PROTOCOL *)(P + O));
              if (L < 4) break;
              Last = O;
              O += L;
            }
            CopyMem(Copy.Get(), P, Last);
            EFI_DEVICE_PATH_PROTOCOL *End = (EFI_DEVICE_PATH_PROTOCOL *)(Copy.Get() + Last);
            End->Type = END_DEVICE_PATH_TYPE;
            End->SubType = END_ENTIRE_DEVICE_PATH_SUBTYPE;
            End->Length[0] = 4;
            Disk = (EFI_DEVICE_PATH_PROTOCOL *)Copy.Get();
            if (!EFI_ERROR(Bs()->LocateDevicePath(&gBlockIoGuid, &Disk, &DiskHandle)) &&
                !EFI_ERROR(Bs()->HandleProtocol(DiskHandle, &gBlockIoGuid, (VOID **)&DiskIo)) && DiskIo != NULL &&
                DiskIo->Media != NULL)
              BlockIo = DiskIo;
          }
        }
        EFI_BLOCK_IO_MEDIA *Media = BlockIo->Media;
        if (Media->MediaPresent && Media->BlockSize != 0xFFFF) {
          UINT64 Mb = ((UINT64)Media->BlockSize * (Media->LastBlock + 1)) >> 20;
          CHAR16 *Text = (CHAR16 *)AllocateZeroPool(32 * sizeof(CHAR16));
          if (Text != NULL) PrintToBuffer(Text, 32, u" (%dMB) ", (UINT32)Mb);
          return Text;
        }
      }
    }
    UINTN L = DevicePathNodeLength(Node);
    if (L < 4) break;
    Off += L;
  }
  return NULL;
}

namespace {

// Fills Record from a checked load option; boot options on storage get the size suffix.
EFI_STATUS FillRecord(BOOT_OPTION_RECORD *R, UINT16 Number, const LOAD_OPTION_VIEW &V, BOOLEAN IsBoot) {
  R->OptionNumber = Number;
  R->Attributes = V.Attributes;
  R->FilePathListLength = V.FilePathListLength;
  R->FilePathList = (EFI_DEVICE_PATH_PROTOCOL *)AllocateCopyPool(V.FilePathListLength, V.FilePathList);
  if (V.OptionalDataSize != 0) {
    R->OptionalData = (UINT8 *)AllocateCopyPool(V.OptionalDataSize, V.OptionalData);
    R->OptionalDataSize = (UINT32)V.OptionalDataSize;
  }
  PoolPtr<CHAR16> Suffix(IsBoot ? GetStorageSizeSuffix(R->FilePathList, V.FilePathListLength) : NULL);
  UINTN Chars = V.DescriptionChars;
  if (Suffix) {
    while (Chars > 0 && V.Description[Chars - 1] == u' ') Chars--;
  }
  UINTN Total = Chars + StrLen(Suffix) + 1;
  R->Description = (CHAR16 *)AllocateZeroPool(Total * sizeof(CHAR16));
  if (R->Description == NULL || R->FilePathList == NULL || (V.OptionalDataSize != 0 && R->OptionalData == NULL))
    return EFI_OUT_OF_RESOURCES;
  CopyMem(R->Description, V.Description, Chars * sizeof(CHAR16));
  if (Suffix) AppendString(R->Description, Suffix);
  return EFI_SUCCESS;
}

// Reads the option variable Name and appends its record; unreadable or
// malformed variables are skipped.
EFI_STATUS AddOption(const CHAR16 *Name, UINT16 Number, BOOLEAN IsBoot) {
  UINTN Size = 0;
  PoolPtr<UINT8> Data((UINT8 *)GetVariableAlloc(Name, &gGlobalVariable, NULL, &Size));
  if (!Data) return EFI_SUCCESS;
  LOAD_OPTION_VIEW View;
  if (EFI_ERROR(ParseLoadOption(Data, Size, &View))) {
    DebugLog(DEBUG_WARN, "BootOptions: malformed load option skipped\n");
    return EFI_SUCCESS;
  }
  BOOT_OPTION_LIST *List = IsBoot ? &gBootOptions.Boot : &gBootOptions.Driver;
  BOOT_OPTION_RECORDS &Records = IsBoot ? gBootOptions.BootRecords : gBootOptions.DriverRecords;
  BOOT_OPTION_RECORD *R = NULL;
  if (EFI_ERROR(Records.AppendZeroed(&R))) return EFI_UNSUPPORTED;
  Show(List, Records);
  return FillRecord(R, Number, View, IsBoot);
}

UINT16 ComputeMarker(const BOOT_OPTION_LIST *List) {
  UINT16 Marker = 0xFFFF;
  for (UINT32 I = 0; I < List->Count;) {
    if (List->Records[I].OptionNumber == Marker) {
      Marker--;
      I = 0;
    } else {
      I++;
    }
  }
  return Marker;
}

// The records in storage of their own number; kept as they are when the
// pool has no room for the copy.
VOID TrimList(BOOT_OPTION_LIST *List, BOOT_OPTION_RECORDS &Records) {
  LOG_IF_FAILED(Records.ShrinkToFit());
  Show(List, Records);
}

typedef EFI_STATUS (*NAME_VISITOR)(const CHAR16 *Name, UINTN Chars, BOOLEAN KeysOnly);

// Walks every variable name, growing the name buffer as asked.
EFI_STATUS WalkVariableNames(NAME_VISITOR Visit, BOOLEAN KeysOnly) {
  UINTN Capacity = 80;
  PoolPtr<CHAR16> Name((CHAR16 *)AllocateZeroPool(Capacity));
  if (!Name) return EFI_OUT_OF_RESOURCES;
  EFI_GUID Vendor = {};
  for (;;) {
    UINTN Size = Capacity;
    EFI_STATUS Status = Rt()->GetNextVariableName(&Size, Name, &Vendor);
    if (Status == EFI_BUFFER_TOO_SMALL) {
      CHAR16 *Bigger = (CHAR16 *)ReallocateBuffer(Name.Get(), Capacity, Size + sizeof(CHAR16));
      if (Bigger == NULL) return EFI_OUT_OF_RESOURCES;
      Name.Release();
      Name.Reset(Bigger);
      Capacity = Size + sizeof(CHAR16);
      continue;
    }
    if (EFI_ERROR(Status)) return EFI_SUCCESS;  // EFI_NOT_FOUND ends the walk
    Status = Visit(Name, StrLen(Name), KeysOnly);
    if (EFI_ERROR(Status)) return Status;
  }
}

// The collation protocol that matches the names of one enumeration.
EFI_UNICODE_COLLATION_PROTOCOL *gCollation;

// Name against Pattern without regard to case, through the collation
// protocol when there is one; then the number of its four hex digits.
BOOLEAN MatchName(const CHAR16 *Name, const CHAR16 *Prefix, const CHAR16 *Pattern, UINT16 *Number) {
  if (gCollation != NULL && !gCollation->MetaiMatch(gCollation, (CHAR16 *)Name, (CHAR16 *)Pattern)) return FALSE;
  return MatchOptionName(Name, Prefix, Number);
}

EFI_STATUS VisitName(const CHAR16 *Name, UINTN Chars, BOOLEAN KeysOnly) {
  UINT16 Number = 0;
  if (!KeysOnly && Chars == 8 && MatchName(Name, u"boot", u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", &Number))
    return AddOption(Name, Number, TRUE);
  if (!KeysOnly && Chars == 10 && MatchName(Name, u"driver", u"Driver[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", &Number))
    return AddOption(Name, Number, FALSE);
  if (Chars == 7 && MatchName(Name, u"key", u"Key[0-9a-f][0-9a-f][0-9a-f][0-9a-f]", &Number))
    AddBootOptionHotKey(Name);
  return EFI_SUCCESS;
}


// The first number of BootOrder (the one-option mode); FALSE without one.
BOOLEAN FirstBootOrderEntry(UINT16 *Number) {
  UINT64 Size = 0;
  PoolPtr<UINT16> Order((UINT16 *)ReadSetupVariableCached(VAR_INDEX_BOOT_ORDER, &Size));
  UINTN NvSize = 0;
  if (!Order) {
    Order.Reset((UINT16 *)GetVariableAlloc(u"BootOrder", &gGlobalVariable, NULL, &NvSize));
    Size = NvSize;
  }
  if (!Order || Size < 2) return FALSE;
  *Number = Order[0];
  return TRUE;
}

// Writes the normalised order of List: active in Stored order, active
// missing, then inactive; hidden boot options go back while they are hidden.
EFI_STATUS WriteOrder(const BOOT_OPTION_LIST *List, const CHAR16 *Name, BOOLEAN IsBoot) {
  UINTN StoredSize = 0;
  PoolPtr<UINT16> Stored((UINT16 *)GetVariableAlloc(Name, &gGlobalVariable, NULL, &StoredSize));
  UINTN StoredCount = Stored ? StoredSize / 2 : 0;
  UINT32 Count = List->Count;
  PoolPtr<UINT16> Order((UINT16 *)AllocateZeroPool((Count + 1) * sizeof(UINT16)));
  PoolPtr<UINT8> Used((UINT8 *)AllocateZeroPool(Count + 1));
  if (!Order || !Used) return EFI_OUT_OF_RESOURCES;
  UINT32 N = 0;
  for (UINTN S = 0; S < StoredCount; S++) {
    for (UINT32 I = 0; I < Count; I++) {
      const BOOT_OPTION_RECORD &R = List->Records[I];
      if (!Used[I] && R.OptionNumber == Stored[S] && (R.Attributes & BOOT_OPTION_ACTIVE)) {
        Used[I] = 1;
        Order[N++] = R.OptionNumber;
        break;
      }
    }
  }
  for (UINT32 Pass = 0; Pass < 2; Pass++) {
    for (UINT32 I = 0; I < Count; I++) {
      BOOLEAN Active = (List->Records[I].Attributes & BOOT_OPTION_ACTIVE) != 0;
      if (Used[I] || Active != (Pass == 0)) continue;
      Used[I] = 1;
      Order[N++] = List->Records[I].OptionNumber;
    }
  }
  if (IsBoot) MoveHiddenOptionsBack(Order, N);
  return Rt()->SetVariable((CHAR16 *)Name, &gGlobalVariable,
                           EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                           (UINTN)N * 2, Order);
}

}  // namespace

EFI_STATUS EFIAPI ParseLoadOption(const UINT8 *Data, UINTN Size, LOAD_OPTION_VIEW *View) {
  if (Data == NULL || View == NULL) return EFI_INVALID_PARAMETER;
  ZeroMem(View, sizeof(*View));
  if (Size < 6) return EFI_VOLUME_CORRUPTED;
  CopyMem(&View->Attributes, Data, 4);
  CopyMem(&View->FilePathListLength, Data + 4, 2);
  UINTN Off = 6;
  UINTN Chars = 0;
  for (;; Chars++) {
    if (Off + Chars * 2 + 2 > Size) return EFI_VOLUME_CORRUPTED;
    if (Data[Off + Chars * 2] == 0 && Data[Off + Chars * 2 + 1] == 0) break;
  }
  // The description may sit at an odd address inside the variable; records copy it out.
  View->Description = (const CHAR16 *)(Data + Off);
  View->DescriptionChars = Chars;
  Off += (Chars + 1) * 2;
  UINTN ListLength = View->FilePathListLength;
  if (ListLength < 4 || ListLength > Size - Off) return EFI_VOLUME_CORRUPTED;
  const UINT8 *List = Data + Off;
  BOOLEAN Ended = FALSE;
  for (UINTN N = 0; N < ListLength;) {
    if (ListLength - N < 4) return EFI_VOLUME_CORRUPTED;
    UINT16 Length = (UINT16)(List[N + 2] | (List[N + 3] << 8));
    if (Length < 4 || Length > ListLength - N) return EFI_VOLUME_CORRUPTED;
    Ended = List[N] == END_DEVICE_PATH_TYPE && List[N + 1] == END_ENTIRE_DEVICE_PATH_SUBTYPE;
    N += Length;
    if (Ended && N != ListLength) Ended = FALSE;  // data after the end node belongs to another instance list
  }
  if (!Ended) return EFI_VOLUME_CORRUPTED;
  View->FilePathList = (const EFI_DEVICE_PATH_PROTOCOL *)List;
  Off += ListLength;
  if (Off < Size) {
    View->OptionalData = Data + Off;
    View->OptionalDataSize = Size - Off;
  }
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI MatchOptionName(const CHAR16 *Name, const CHAR16 *Prefix, UINT16 *Number) {
  if (Name == NULL || Prefix == NULL) return FALSE;
  UINTN P = StrLen(Prefix);
  if (StrLen(Name) != P + 4) return FALSE;
  for (UINTN I = 0; I < P; I++)
    if (Lower(Name[I]) != Lower(Prefix[I])) return FALSE;
  UINT16 Value = 0;
  for (UINTN I = P; I < P + 4; I++) {
    INTN D = HexDigit(Name[I]);
    if (D < 0) return FALSE;
    Value = (UINT16)((Value << 4) | (UINT16)D);
  }
  if (Number != NULL) *Number = Value;
  return TRUE;
}

const BOOT_OPTION_LIST *EFIAPI BuiltBootOptionList(VOID) { return gBootOptions.Built ? &gBootOptions.Boot : NULL; }
const BOOT_OPTION_LIST *EFIAPI BuiltDriverOptionList(VOID) {
  return gBootOptions.Built ? &gBootOptions.Driver : NULL;
}

VOID EFIAPI FreeBootOptionRecord(BOOT_OPTION_RECORD *Record) {
  FreePool(Record->Description);
  FreePool(Record->FilePathList);
  FreePool(Record->OptionalData);
  FreePool(Record->LegacyDevices);
  ZeroMem(Record, sizeof(*Record));
}

VOID EFIAPI FreeBootOptions(VOID) {
  FreeList(&gBootOptions.Boot, gBootOptions.BootRecords);
  FreeList(&gBootOptions.Driver, gBootOptions.DriverRecords);
  gBootOptions.HotKeys.Free();
  gBootOptions = BootOptionsState{};
  // The current legacy group was one of the records.
  ResetLegacyOrderState();
}

EFI_STATUS EFIAPI EnumerateBootOptions(VOID) {
  UINT8 Hide = gBootOptions.HideHiddenBootOptions;
  FreeBootOptions();
  gBootOptions.HideHiddenBootOptions = Hide;
  EFI_STATUS Located = LocateUnicodeCollation(&gCollation);
  if (EFI_ERROR(Located)) {
    gCollation = NULL;
    gBootOptions.Built = TRUE;
    return Located;
  }
  gBootOptions.Boot.DisabledMarker = 0xFFFF;
  gBootOptions.Driver.DisabledMarker = 0xFFFF;
  UINTN Size = 0;
  PoolPtr<UINT32> Flow((UINT32 *)GetVariableAlloc(u"BootFlow", &gBootFlowGuid, NULL, &Size));
  BOOLEAN OneOption = Flow && Size >= 4 && *Flow == 7;
  EFI_STATUS Status = EFI_SUCCESS;
  if (OneOption) {
    UINT16 Number = 0;
    if (FirstBootOrderEntry(&Number)) {
      CHAR16 Name[9];
      PrintToBuffer(Name, 9, u"Boot%04X", (UINT32)Number);
      Status = AddOption(Name, Number, TRUE);
    }
  } else {
    Status = WalkVariableNames(VisitName, FALSE);
  }
  gBootOptions.Boot.DisabledMarker = ComputeMarker(&gBootOptions.Boot);
  gBootOptions.Driver.DisabledMarker = ComputeMarker(&gBootOptions.Driver);
  TrimList(&gBootOptions.Boot, gBootOptions.BootRecords);
  TrimList(&gBootOptions.Driver, gBootOptions.DriverRecords);
  LOG_IF_FAILED(gBootOptions.HotKeys.ShrinkToFit());
  gBootOptions.Built = TRUE;
  gCollation = NULL;
  if (EFI_ERROR(Status)) return Status;
  if (!OneOption) {
    NormalizeBootOrder();
    NormalizeDriverOrder();
  }
  return EFI_SUCCESS;
}

BOOT_OPTION_RECORD *EFIAPI FindBootOption(UINT16 Number) { return FindOptionRecord(&gBootOptions.Boot, Number); }
BOOT_OPTION_RECORD *EFIAPI FindDriverOption(UINT16 Number) { return FindOptionRecord(&gBootOptions.Driver, Number); }

BOOLEAN EFIAPI IsLegacyBootOption(const BOOT_OPTION_RECORD *Record) {
  return Record != NULL && Record->FilePathList != NULL && Record->FilePathListLength >= 4 &&
         (Record->FilePathList->Type & 0x7F) == BBS_DEVICE_PATH && Record->FilePathList->SubType == BBS_BBS_DP;
}

const CHAR16 *EFIAPI GetBootOptionName(const BOOT_OPTION_RECORD *Record) {
  if (Record == NULL) return NULL;
  if (IsLegacyBootOption(Record)) return GetLegacyGroupName(Record);
  return Record->Description;
}

UINT16 EFIAPI GetBootListEntryCount(VOID) {
  UINT32 Count = 0;
  for (UINT32 I = 0; I < gBootOptions.Boot.Count; I++) {
    const BOOT_OPTION_RECORD *R = &gBootOptions.Boot.Records[I];
    Count += IsLegacyBootOption(R) ? R->LegacyDeviceCount : 1;
  }
  return (UINT16)Count;
}

BOOT_OPTION_RECORD *EFIAPI GetBootListEntryRecord(UINT16 N, UINT16 *DeviceIndex) {
  UINT32 At = 0;
  for (UINT32 I = 0; I < gBootOptions.Boot.Count; I++) {
    BOOT_OPTION_RECORD *R = &gBootOptions.Boot.Records[I];
    UINT32 Entries = IsLegacyBootOption(R) ? R->LegacyDeviceCount : 1;
    if (N < At + Entries) {
      if (DeviceIndex != NULL) *DeviceIndex = (UINT16)(N - At);
      return R;
    }
    At += Entries;
  }
  return NULL;
}

namespace {

enum ENTRY_LOOKUP { EntryFound, EntryPastEnd, EntryNoOrder };

// The record and legacy device of boot-list entry N, in list order or in
// the order of the cached boot order (from its disabled marker on, the
// options it leaves out follow in list order; a number without a record
// ends the walk).
ENTRY_LOOKUP FindBootListEntry(UINT16 N, BOOLEAN InBootOrder, BOOT_OPTION_RECORD **Record, UINT16 *Device) {
  *Device = 0;
  if (!InBootOrder) {
    *Record = GetBootListEntryRecord(N, Device);
    return *Record != NULL ? EntryFound : EntryPastEnd;
  }
  UINT64 Size = 0;
  PoolPtr<UINT8> Cached((UINT8 *)ReadSetupVariableCached(VAR_INDEX_BOOT_ORDER, &Size));
  if (!Cached) return EntryNoOrder;
  UINT32 Options = gBootOptions.Boot.Count;
  UINT64 CachedCount = Size / 2;
  PoolPtr<UINT16> Order((UINT16 *)AllocateZeroPool((UINTN)(CachedCount + Options + 1) * sizeof(UINT16)));
  if (!Order) return EntryNoOrder;
  CopyMem(Order, Cached, (UINTN)CachedCount * 2);
  UINT64 Length = CachedCount;
  for (UINT64 I = 0; I < CachedCount; I++) {
    if (Order[I] != gBootOptions.Boot.DisabledMarker) continue;
    Length = I;
    for (UINT32 R = 0; R < Options; R++) {
      BOOLEAN Listed = FALSE;
      UINT16 Number = gBootOptions.Boot.Records[R].OptionNumber;
      for (UINT64 C = 0; C < CachedCount && !Listed; C++) Listed = ReadUint16(Cached.Get() + 2 * C) == Number;
      if (!Listed) Order.Get()[Length++] = Number;
    }
    if (Length < CachedCount) Length = CachedCount;
    break;
  }
  UINT32 At = 0;
  for (UINT64 I = 0; I < Length && I < Options; I++) {
    BOOT_OPTION_RECORD *C = FindBootOption(Order[I]);
    if (C == NULL) break;
    UINT32 Entries = IsLegacyBootOption(C) ? C->LegacyDeviceCount : 1;
    if (N < At + Entries) {
      *Record = C;
      *Device = (UINT16)(N - At);
      return EntryFound;
    }
    At += Entries;
  }
  return EntryPastEnd;
}

BOOLEAN HiddenAndHiding(const BOOT_OPTION_RECORD *R) {
  return gBootOptions.HideHiddenBootOptions && (R->Attributes & BOOT_OPTION_HIDDEN) != 0;
}

}  // namespace

const CHAR16 *EFIAPI GetBootListEntryName(UINT16 N, UINTN Ignored, BOOLEAN InBootOrder) {
  (VOID) Ignored;
  UINT16 Device = 0;
  BOOT_OPTION_RECORD *R = NULL;
  if (FindBootListEntry(N, InBootOrder, &R, &Device) != EntryFound || HiddenAndHiding(R)) return NULL;
  if (IsLegacyBootOption(R)) return R->LegacyDevices != NULL ? R->LegacyDevices[Device].Name : NULL;
  return R->Description;
}

BOOLEAN EFIAPI IsBootListEntryDisabled(UINT16 N, UINTN Ignored, BOOLEAN InBootOrder, BOOLEAN FromCache) {
  (VOID) Ignored;
  UINT16 Device = 0;
  BOOT_OPTION_RECORD *R = NULL;
  ENTRY_LOOKUP Found = FindBootListEntry(N, InBootOrder, &R, &Device);
  if (Found != EntryFound) return Found == EntryNoOrder;
  if (IsLegacyBootOption(R)) return IsLegacyDeviceDisabled(R, Device, FromCache);
  return IsBootOptionDisabled(R, FromCache);
}

VOID EFIAPI MoveHiddenOptionsBack(UINT16 *Order, UINTN Count) {
  if (!gBootOptions.HideHiddenBootOptions || Order == NULL) return;
  for (UINTN I = 0; I < Count; I++) {
    const BOOT_OPTION_RECORD *R = FindBootOption(Order[I]);
    if (R == NULL || !HiddenAndHiding(R)) continue;
    for (UINTN J = I + 1; J < Count; J++) {
      const BOOT_OPTION_RECORD *Shown = FindBootOption(Order[J]);
      if (Shown != NULL && HiddenAndHiding(Shown)) continue;
      UINT16 Swap = Order[I];
      Order[I] = Order[J];
      Order[J] = Swap;
      break;
    }
  }
}

BOOLEAN EFIAPI IsBootOptionDisabled(const BOOT_OPTION_RECORD *Record, BOOLEAN FromCache) {
  if (Record == NULL) return TRUE;
  if (!FromCache) return (Record->Attributes & BOOT_OPTION_ACTIVE) == 0;
  UINT64 Size = 0;
  PoolPtr<UINT16> Order((UINT16 *)ReadSetupVariableCached(VAR_INDEX_BOOT_ORDER, &Size));
  if (!Order) return TRUE;
  for (UINT64 I = 0; I < Size / 2 && I < gBootOptions.Boot.Count; I++)
    if (Order[I] == Record->OptionNumber) return FALSE;
  return TRUE;
}

EFI_STATUS EFIAPI TakeOptionRecord(BOOLEAN Driver, UINT16 Number, BOOT_OPTION_RECORD *Record) {
  BOOT_OPTION_LIST *List = Driver ? &gBootOptions.Driver : &gBootOptions.Boot;
  BOOT_OPTION_RECORDS &Records = Driver ? gBootOptions.DriverRecords : gBootOptions.BootRecords;
  BOOT_OPTION_RECORD *Current = CurrentLegacyGroup();
  UINT16 CurrentNumber = Current != NULL ? Current->OptionNumber : 0;
  UINTN Count = Records.Count();
  for (UINTN I = 0; I < Count; I++) {
    if (Records[I].OptionNumber != Number) continue;
    *Record = Records[I];
    for (UINTN J = I; J + 1 < Count; J++) Records[J] = Records[J + 1];
    LOG_IF_FAILED(Records.RemoveLast());
    Show(List, Records);
    if (!Driver && Current != NULL)
      SetCurrentLegacyGroup(CurrentNumber == Number ? NULL : FindBootOption(CurrentNumber));
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI NormalizeBootOrder(VOID) {
  EFI_STATUS Status = WriteOrder(&gBootOptions.Boot, u"BootOrder", TRUE);
  EFI_STATUS Legacy = BuildLegacyGroups();
  if (EFI_ERROR(Legacy) && Legacy != EFI_NOT_FOUND) DebugLog(DEBUG_INFO, "Legacy groups: %r\n", Legacy);
  ReloadCachedVariable(VAR_INDEX_BOOT_ORDER);
  ReloadCachedVariable(VAR_INDEX_LEGACY_DEV_ORDER);
  UINT16 Count = (UINT16)gBootOptions.Boot.Count;
  LOG_IF_FAILED(
      Rt()->SetVariable((CHAR16 *)u"BootManager", &gBootManagerGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 2, &Count));
  UINT16 Entries = GetBootListEntryCount();
  LOG_IF_FAILED(
      Rt()->SetVariable((CHAR16 *)u"BootNowCount", &gBootNowCountGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 2, &Entries));
  return Status;
}

EFI_STATUS EFIAPI NormalizeDriverOrder(VOID) {
  EFI_STATUS Status = WriteOrder(&gBootOptions.Driver, u"DriverOrder", FALSE);
  UINT16 Count = (UINT16)gBootOptions.Driver.Count;
  LOG_IF_FAILED(
      Rt()->SetVariable((CHAR16 *)u"DriverManager", &gDriverManagerGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 2, &Count));
  ReloadCachedVariable(VAR_INDEX_DRIVER_ORDER);
  return Status;
}

EFI_STATUS EFIAPI AddBootOptionHotKey(const CHAR16 *Name) {
  // The list grows before the key is read.
  if (EFI_ERROR(gBootOptions.HotKeys.Reserve(gBootOptions.HotKeys.Count() + 1))) return EFI_OUT_OF_RESOURCES;
  UINTN Size = 0;
  PoolPtr<UINT8> Key((UINT8 *)GetVariableAlloc(Name, &gGlobalVariable, NULL, &Size));
  if (!Key || Size < 10) return EFI_NOT_FOUND;
  UINT32 KeyData, Crc;
  UINT16 Option;
  CopyMem(&KeyData, Key.Get(), 4);
  CopyMem(&Crc, Key.Get() + 4, 4);
  CopyMem(&Option, Key.Get() + 8, 2);
  UINT32 Keys = KeyData >> 30;
  // The keys follow BootOption directly, as the load-option key layout has them.
  if (Size < 10 + (UINTN)Keys * 4) return EFI_NOT_FOUND;
  CHAR16 BootName[9];
  PrintToBuffer(BootName, 9, u"Boot%04X", (UINT32)Option);
  UINTN BootSize = 0;
  PoolPtr<UINT8> Boot((UINT8 *)GetVariableAlloc(BootName, &gGlobalVariable, NULL, &BootSize));
  UINT32 Actual = 0;
  if (!Boot || EFI_ERROR(Bs()->CalculateCrc32(Boot.Get(), BootSize, &Actual)) || Actual != Crc) return EFI_NOT_FOUND;
  BOOT_OPTION_HOT_KEY *H = NULL;
  if (EFI_ERROR(gBootOptions.HotKeys.AppendZeroed(&H))) return EFI_OUT_OF_RESOURCES;  // the room is there
  H->ShiftState = 0x80000000U;
  static const UINT32 ShiftBits[6] = {0x3, 0xC, 0x30, 0xC0, 0x100, 0x200};
  for (UINT32 B = 0; B < 6; B++)
    if (KeyData & (1U << (8 + B))) H->ShiftState |= ShiftBits[B];
  for (UINT32 K = 0; K < Keys; K++) {
    UINT16 Scan, Char;
    CopyMem(&Scan, Key.Get() + 10 + K * 4, 2);
    CopyMem(&Char, Key.Get() + 12 + K * 4, 2);
    H->ScanCode |= Scan;
    H->UnicodeChar |= Char;
  }
  H->BootOption = Option;
  H->BootOptionCrc = Crc;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LoadBootOptionHotKeys(VOID) {
  gBootOptions.HotKeys.Clear();
  UINT32 Attributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  UINTN Size = 0;
  UINT32 Value = 0;
  PoolPtr<UINT8> Support((UINT8 *)GetVariableAlloc(u"BootOptionSupport", &gGlobalVariable, &Attributes, &Size));
  if (Support && Size >= 4) {
    CopyMem(&Value, Support.Get(), 4);
  } else {
    Attributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  }
  Value |= 1;
  LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"BootOptionSupport", &gGlobalVariable, Attributes, 4, &Value));
  EFI_STATUS Status = WalkVariableNames(VisitName, TRUE);
  LOG_IF_FAILED(gBootOptions.HotKeys.ShrinkToFit());
  return Status;
}
