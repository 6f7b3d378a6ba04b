// The setup variable store: the cache and its NVRAM read copies, the read and
// write paths of one variable, and the byte copy behind every question value.
#include "engine/store/VariableStore.h"

#include "LegacyDevOrder.h"

#include "engine/config/ConfigStrings.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"

VariableStoreState gVariableStore;
StoreExternals gStoreExternals;

namespace {

// A value larger than this is no setup variable; refusing it keeps a bad
// offset or width from turning into a huge allocation.
const UINT64 kMaxVariableBytes = 0x1000000;

SETUP_VARIABLE_ENTRY *EntryOf(SETUP_VARIABLE_ARRAY *Array, UINT32 Index) {
  if (Array == NULL || Array->Entries == NULL || Index >= Array->Count) return NULL;
  return &Array->Entries[Index];
}

// What InitVariableCache does to the special orders, so that the cache holds
// disabled entries as the boot list's marker.
VOID FilterOptionOrder(SETUP_VARIABLE_ENTRY *Entry, const BOOT_OPTION_LIST *List) {
  if (List == NULL || Entry->Buffer == NULL) return;
  UINT8 *Bytes = (UINT8 *)Entry->Buffer;
  for (UINT64 At = 0; At + 2 <= Entry->Size; At += 2) {
    BOOT_OPTION_RECORD *Option = FindOptionRecord(List, ReadUint16(Bytes + At));
    if (Option != NULL && (Option->Attributes & (BOOT_OPTION_ACTIVE | BOOT_OPTION_HIDDEN)) == 0)
      WriteUint16(Bytes + At, List->DisabledMarker);
  }
}

VOID FilterLegacyOrder(SETUP_VARIABLE_ENTRY *Entry) {
  const BOOT_OPTION_LIST *Boot = gStoreExternals.BootOptionList();
  if (Boot == NULL || Entry->Buffer == NULL) return;
  UINT8 *Bytes = (UINT8 *)Entry->Buffer;
  UINT64 Size = Entry->Size;
  for (UINT64 At = 0; At < Size;) {
    UINT64 Record = LegacyGroupRecordSize(Bytes, Size, At);
    if (Record == 0) break;
    for (UINT64 E = 0; E < LegacyGroupEntryCount(Record); E++) {
      UINT8 *Entry16 = Bytes + At + LEGACY_GROUP_HEAD + 2 * E;
      if ((ReadUint16(Entry16) & LEGACY_ENTRY_DISABLED) != 0) WriteUint16(Entry16, Boot->DisabledMarker);
    }
    At += Record;
  }
}

}  // namespace

VOID EFIAPI FilterCachedOrder(UINT32 Index, SETUP_VARIABLE_ENTRY *Entry) {
  if (Entry == NULL) return;
  if (Index == VAR_INDEX_BOOT_ORDER) FilterOptionOrder(Entry, gStoreExternals.BootOptionList());
  if (Index == VAR_INDEX_DRIVER_ORDER) FilterOptionOrder(Entry, gStoreExternals.DriverOptionList());
  if (Index == VAR_INDEX_LEGACY_DEV_ORDER) FilterLegacyOrder(Entry);
}

VOID EFIAPI FreeVariableArray(SETUP_VARIABLE_ARRAY *Array) {
  if (Array == NULL) return;
  if (Array->Entries != NULL)
    for (UINT32 I = 0; I < Array->Count; I++) FreePool(Array->Entries[I].Buffer);
  FreePool(Array->Entries);
  Array->Entries = NULL;
  Array->Count = 0;
}

VOID EFIAPI FreeVariableReadCopies(VOID) { FreeVariableArray(&gVariableStore.ReadCopies); }

VOID EFIAPI FreeVariableCache(VOID) {
  FreeVariableArray(&gVariableStore.SetupVariableCache);
  FreeVariableArray(&gVariableStore.StdDefaults);
  FreeVariableArray(&gVariableStore.MfgDefaults);
}

BOOLEAN EFIAPI IsDirectNvramVariable(UINT32 Index, const VARIABLE_INFO *Info) {
  if (Info != NULL && (Info->Flags & VARIABLE_FLAG_PLAIN_NVRAM) != 0) return TRUE;
  return (Index >= 1 && Index <= 15) || (Index >= 22 && Index <= 25) || (Index >= 47 && Index <= 54);
}

VOID *EFIAPI ReadSetupVariable(UINT32 Index, UINT64 *Size) {
  UINT64 Local = 0;
  UINT64 &Out = Size != NULL ? *Size : Local;
  Out = 0;
  VARIABLE_INFO *Info = GetVariableInfo(Index);
  if (Info == NULL) return NULL;

  if ((Info->Flags & VARIABLE_FLAG_CACHE_ONLY) != 0) {
    SETUP_VARIABLE_ENTRY *Entry = EntryOf(&gVariableStore.SetupVariableCache, Index);
    if (Entry == NULL || Entry->Size == 0 || Entry->Size > kMaxVariableBytes) return NULL;
    VOID *Copy = AllocateZeroPool((UINTN)Entry->Size);
    if (Copy == NULL) return NULL;
    if (Entry->Buffer != NULL) CopyMem(Copy, Entry->Buffer, (UINTN)Entry->Size);
    Out = Entry->Size;
    return Copy;
  }

  if (IsDirectNvramVariable(Index, Info)) {
    if (Info->Attributes == 0) Info->Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                                  EFI_VARIABLE_RUNTIME_ACCESS;
    VariableName Name(Info);
    UINT32 Attributes = Info->Attributes;
    UINTN Read = 0;
    VOID *Data = GetVariableAlloc(Name.Text, &Info->VendorGuid, &Attributes, &Read);
    // Only a variable that exists reports attributes worth keeping.
    if (Data != NULL && Attributes != 0) Info->Attributes = Attributes;
    Out = Read;
    return Data;
  }

  VOID *Data = NULL;
  UINT64 Width = Info->Size;
  if (Width == 0 || EFI_ERROR(ReadNameValueVariable(Info, &Data, 0, &Width))) return NULL;
  Out = Width;
  return Data;
}

EFI_STATUS EFIAPI WriteSetupVariable(UINT32 Index, const VOID *Data, UINT64 Size) {
  VARIABLE_INFO *Info = GetVariableInfo(Index);
  if (Data == NULL || Info == NULL || Size > kMaxVariableBytes) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = EFI_SUCCESS;
  if ((Info->Flags & VARIABLE_FLAG_NEVER_WRITTEN) == 0) {
    if (IsDirectNvramVariable(Index, Info)) {
      if (Rt() == NULL) return EFI_NOT_READY;
      VariableName Name(Info);
      UINT32 Attributes = Info->Attributes != 0 ? Info->Attributes
                                                : EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS |
                                                      EFI_VARIABLE_RUNTIME_ACCESS;
      Status = Rt()->SetVariable(Name.Text, &Info->VendorGuid, Attributes, (UINTN)Size, (VOID *)Data);
    } else {
      Status = WriteNameValueVariable(Info, Data, Size);
    }
    if (EFI_ERROR(Status)) return Status;
  }
  ReloadCachedVariable(Index);
  return Status;
}

EFI_STATUS EFIAPI AllocateVariableCache(SETUP_VARIABLE_ARRAY *Cache) {
  if (Cache == NULL) return EFI_INVALID_PARAMETER;
  UINT32 Count = GetVariableCount();
  SETUP_VARIABLE_ARRAY &Copies = gVariableStore.ReadCopies;
  BOOLEAN Keep = Copies.Entries != NULL && Copies.Count == Count && gStoreExternals.PostState() > 4;
  if (!Keep) {
    FreeVariableReadCopies();
    Copies.Entries = (SETUP_VARIABLE_ENTRY *)AllocateZeroPool((UINTN)Count * sizeof(SETUP_VARIABLE_ENTRY));
    if (Copies.Entries == NULL) return EFI_OUT_OF_RESOURCES;
    Copies.Count = Count;
    for (UINT32 I = 0; I < Count; I++) {
      UINT64 Size = 0;
      VOID *Data = ReadSetupVariable(I, &Size);
      if (Data == NULL && Size != 0) Data = AllocateZeroPool((UINTN)Size);
      Copies.Entries[I].Buffer = Data;
      Copies.Entries[I].Size = Data != NULL ? Size : 0;
    }
  }

  Cache->Entries = (SETUP_VARIABLE_ENTRY *)AllocateZeroPool((UINTN)Count * sizeof(SETUP_VARIABLE_ENTRY));
  if (Cache->Entries == NULL) {
    Cache->Count = 0;
    return EFI_OUT_OF_RESOURCES;
  }
  Cache->Count = Count;
  for (UINT32 I = 0; I < Count; I++) {
    SETUP_VARIABLE_ENTRY &Copy = Copies.Entries[I];
    if (Copy.Size == 0 || Copy.Buffer == NULL) continue;
    VOID *Buffer = AllocatePool((UINTN)Copy.Size);
    if (Buffer == NULL) return EFI_OUT_OF_RESOURCES;
    if (I == VAR_INDEX_DYNAMIC_PAGE_COUNT) {
      // The page count changes under the copies' feet; its first two bytes
      // always come from NVRAM.
      UINT64 FreshSize = 0;
      PoolPtr<VOID> Fresh(ReadSetupVariable(I, &FreshSize));
      UINT64 Keep2 = FreshSize < Copy.Size ? FreshSize : Copy.Size;
      if (Fresh) CopyMem(Copy.Buffer, Fresh, (UINTN)(Keep2 < 2 ? Keep2 : 2));
    }
    CopyMem(Buffer, Copy.Buffer, (UINTN)Copy.Size);
    Cache->Entries[I].Buffer = Buffer;
    Cache->Entries[I].Size = Copy.Size;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI InitVariableCache(const SETUP_VARIABLE_ARRAY *Fallback) {
  SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  if (Cache.Entries != NULL) {
    FreeVariableReadCopies();
    FreeVariableArray(&Cache);
  }
  // Without variables there is no cache to build; callers must not go on.
  if (GetVariableCount() == 0) return EFI_NOT_READY;
  EFI_STATUS Status = AllocateVariableCache(&Cache);
  if (EFI_ERROR(Status)) return Status;

  EFI_STATUS Remembered = EFI_SUCCESS;
  for (UINT32 I = 0; I < Cache.Count; I++) {
    SETUP_VARIABLE_ENTRY *Entry = &Cache.Entries[I];
    const SETUP_VARIABLE_ENTRY *Backup =
        (Fallback != NULL && Fallback->Entries != NULL && I < Fallback->Count) ? &Fallback->Entries[I] : NULL;
    if (Entry->Buffer == NULL && Backup != NULL && Backup->Size != 0 && Backup->Size <= kMaxVariableBytes) {
      VOID *Copy = AllocateZeroPool((UINTN)Backup->Size);
      if (Copy == NULL) {
        Remembered = EFI_OUT_OF_RESOURCES;
        continue;
      }
      if (Backup->Buffer != NULL) CopyMem(Copy, Backup->Buffer, (UINTN)Backup->Size);
      Entry->Buffer = Copy;
      Entry->Size = Backup->Size;
    }
    if (Entry->Buffer == NULL) continue;
    FilterCachedOrder(I, Entry);
  }
  return Remembered;
}

EFI_STATUS EFIAPI CopyVariableBytes(UINT8 Direction, SETUP_VARIABLE_ARRAY *Array, UINT32 Index, UINT64 Offset,
                                    UINT64 Width, VOID *Buffer) {
  SETUP_VARIABLE_ENTRY *Entry = EntryOf(Array, Index);
  if (Entry == NULL || Buffer == NULL || Width == 0) return EFI_INVALID_PARAMETER;
  if (Width > kMaxVariableBytes || Offset > kMaxVariableBytes - Width) return EFI_INVALID_PARAMETER;
  UINT64 End = Offset + Width;
  BOOLEAN Write = Direction == VARIABLE_COPY_WRITE;

  if (Write && Entry->Buffer == NULL) {
    VOID *Fresh = AllocateZeroPool((UINTN)End);
    if (Fresh == NULL) return EFI_OUT_OF_RESOURCES;
    Entry->Buffer = Fresh;
    Entry->Size = End;
  }
  if (Entry->Size == 0) {
    UINT64 Size = 0;
    VOID *Read = ReadSetupVariable(Index, &Size);
    if (Read == NULL || (Size == 0 && !Write)) {
      FreePool(Read);
      return EFI_INVALID_PARAMETER;
    }
    FreePool(Entry->Buffer);
    Entry->Buffer = Read;
    Entry->Size = Size;
  }
  if (Write && End > Entry->Size) {
    VOID *Grown = ReallocateBuffer(Entry->Buffer, (UINTN)Entry->Size, (UINTN)End);
    if (Grown == NULL) return EFI_INVALID_PARAMETER;
    Entry->Buffer = Grown;
    Entry->Size = End;
  }

  if (Write) {
    CopyMem((UINT8 *)Entry->Buffer + Offset, Buffer, (UINTN)Width);
    return EFI_SUCCESS;
  }
  ZeroMem(Buffer, (UINTN)Width);
  if (Offset >= Entry->Size || Entry->Buffer == NULL) return EFI_SUCCESS;
  UINT64 Left = Entry->Size - Offset;
  CopyMem(Buffer, (UINT8 *)Entry->Buffer + Offset, (UINTN)(Width < Left ? Width : Left));
  return EFI_SUCCESS;
}

VOID EFIAPI ReloadCachedVariable(UINT32 Index) {
  if (gVariableStore.SetupVariableCache.Entries == NULL && EFI_ERROR(InitVariableCache(NULL))) return;
  SETUP_VARIABLE_ENTRY *Entry = EntryOf(&gVariableStore.SetupVariableCache, Index);
  if (Entry == NULL) return;
  UINT64 Size = 0;
  VOID *Data = ReadSetupVariable(Index, &Size);
  if (Data == NULL) return;
  FreePool(Entry->Buffer);
  Entry->Buffer = Data;
  Entry->Size = Size;
  FilterCachedOrder(Index, Entry);
}

EFI_STATUS EFIAPI ReplaceCachedVariable(UINT32 Index, VOID *Buffer, UINT64 Size) {
  SETUP_VARIABLE_ENTRY *Entry = EntryOf(&gVariableStore.SetupVariableCache, Index);
  if (Entry == NULL) {
    FreePool(Buffer);
    return EFI_NOT_FOUND;
  }
  FreePool(Entry->Buffer);
  Entry->Buffer = Buffer;
  Entry->Size = Buffer != NULL ? Size : 0;
  return EFI_SUCCESS;
}

VOID *EFIAPI GetCachedVariableCopy(UINT32 Index, UINT64 *Size) {
  SETUP_VARIABLE_ENTRY *Entry = EntryOf(&gVariableStore.SetupVariableCache, Index);
  if (Entry == NULL || Size == NULL) return NULL;
  if (*Size == 0 || *Size > Entry->Size) *Size = Entry->Size;
  if (*Size == 0 || *Size > kMaxVariableBytes) {
    *Size = 0;
    return NULL;
  }
  VOID *Copy = AllocateZeroPool((UINTN)*Size);
  if (Copy == NULL) {
    *Size = 0;
    return NULL;
  }
  if (Entry->Buffer == NULL)
    *Size = 0;
  else
    CopyMem(Copy, Entry->Buffer, (UINTN)*Size);
  return Copy;
}

VOID *EFIAPI ReadSetupVariableCached(UINT32 Index, UINT64 *Size) {
  UINT64 Local = 0;
  UINT64 &Out = Size != NULL ? *Size : Local;
  if (Index < GetVariableCount()) {
    Out = 0;
    VOID *Copy = GetCachedVariableCopy(Index, &Out);
    if (Copy != NULL) return Copy;
  }
  return ReadSetupVariable(Index, &Out);
}

VARIABLE_INFO *EFIAPI FindResetFlagVariable(UINT32 *Index) {
  for (UINT32 I = 0; I < GetVariableCount(); I++) {
    VARIABLE_INFO *Info = GetVariableInfo(I);
    if (Info != NULL && Info->VarStoreId == VARSTORE_ID_RESET_FLAG) {
      if (Index != NULL) *Index = I;
      return Info;
    }
  }
  return NULL;
}

BOOT_OPTION_RECORD *EFIAPI FindOptionRecord(const BOOT_OPTION_LIST *List, UINT16 OptionNumber) {
  if (List == NULL || List->Records == NULL) return NULL;
  for (UINT32 I = 0; I < List->Count; I++)
    if (List->Records[I].OptionNumber == OptionNumber) return &List->Records[I];
  return NULL;
}
