// The user defaults: a snapshot of the cache kept in variable 3, and its
// restore. The snapshot never carries the passwords or the drive-security
// state, and a restore never changes them, whatever an older snapshot holds.
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/SaveActions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"

namespace {

#define SNAPSHOT_NAME_BYTES 80

BOOLEAN LeftOutOfSnapshot(UINT32 Index) {
  switch (Index) {
    case VAR_INDEX_USER_DEFAULTS:
    case 4:
    case VAR_INDEX_PASSWORD:
    case VAR_INDEX_DRIVE_SECURITY:
    case VAR_INDEX_BOOT_ORDER:
    case VAR_INDEX_LEGACY_DEV_ORDER:
    case 11:
    case 12:
      return TRUE;
    default:
      return FALSE;
  }
}

// True when the record's GUID and name are those of a snapshot entry.
BOOLEAN SameVariable(const VARIABLE_INFO *Info, const EFI_GUID *Guid, const CHAR16 *Name) {
  VariableName Own(Info);
  return SameGuid(&Info->VendorGuid, Guid) && CompareStringN(Own.Text, Name, VARIABLE_NAME_CHARS + 1) == 0;
}

// A snapshot entry for a variable that must never be restored: by its index,
// or by the GUID and name of the password or drive-security variable.
BOOLEAN IsProtected(UINT32 Index, const EFI_GUID *Guid, const CHAR16 *Name) {
  if (Index == VAR_INDEX_PASSWORD || Index == VAR_INDEX_DRIVE_SECURITY || Index == VAR_INDEX_USER_DEFAULTS) return TRUE;
  const UINT32 Protected[] = {VAR_INDEX_PASSWORD, VAR_INDEX_DRIVE_SECURITY, VAR_INDEX_USER_DEFAULTS};
  for (UINT32 P : Protected) {
    VARIABLE_INFO *Info = GetVariableInfo(P);
    if (Info != NULL && SameVariable(Info, Guid, Name)) return TRUE;
  }
  return FALSE;
}

BOOLEAN IncludedInSnapshot(UINT32 Index, const SETUP_VARIABLE_ENTRY &Entry) {
  return !LeftOutOfSnapshot(Index) && Entry.Buffer != NULL && Entry.Size != 0 && Entry.Size <= 0xFFFF &&
         GetVariableInfo(Index) != NULL;
}

// Restores one entry's data; an entry that matches no variable is skipped.
VOID RestoreEntry(UINT32 Index, const EFI_GUID *Guid, const CHAR16 *Name, const UINT8 *Data, UINT16 Size) {
  SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  if (Index < Cache.Count) {
    SETUP_VARIABLE_ENTRY &Entry = Cache.Entries[Index];
    VARIABLE_INFO *Info = GetVariableInfo(Index);
    if (Info != NULL && Entry.Buffer != NULL && Entry.Size == Size && SameVariable(Info, Guid, Name)) {
      CopyMem(Entry.Buffer, Data, Size);
      return;
    }
  }
  // The variable moved: the first one of that GUID, name and declared size.
  for (UINT32 I = 0; I < Cache.Count; I++) {
    VARIABLE_INFO *Info = GetVariableInfo(I);
    if (Info == NULL || Info->Size != Size || !SameVariable(Info, Guid, Name) || IsProtected(I, Guid, Name)) continue;
    SETUP_VARIABLE_ENTRY &Entry = Cache.Entries[I];
    if (Entry.Buffer != NULL) CopyMem(Entry.Buffer, Data, (UINTN)(Entry.Size < Size ? Entry.Size : Size));
    return;
  }
}

}  // namespace

EFI_STATUS EFIAPI SaveUserDefaults(VOID) {
  SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  if (Cache.Entries == NULL || VAR_INDEX_USER_DEFAULTS >= Cache.Count) return EFI_NOT_READY;
  UINTN Total = sizeof(UINT32);
  UINT32 Count = 0;
  for (UINT32 I = 0; I < Cache.Count; I++)
    if (IncludedInSnapshot(I, Cache.Entries[I])) {
      Total += USER_DEFAULTS_ENTRY_HEAD + (UINTN)Cache.Entries[I].Size;
      Count++;
    }
  UINT8 *Snapshot = (UINT8 *)AllocateZeroPool(Total);
  if (Snapshot == NULL) return EFI_OUT_OF_RESOURCES;
  WriteUint32(Snapshot, Count);
  UINT8 *At = Snapshot + sizeof(UINT32);
  for (UINT32 I = 0; I < Cache.Count; I++) {
    const SETUP_VARIABLE_ENTRY &Entry = Cache.Entries[I];
    if (!IncludedInSnapshot(I, Entry)) continue;
    VARIABLE_INFO *Info = GetVariableInfo(I);
    WriteUint32(At, I);
    WriteUint16(At + 4, (UINT16)Entry.Size);
    CopyMem(At + 6, &Info->VendorGuid, sizeof(EFI_GUID));
    // The name stays terminated inside its 80 bytes.
    VariableName Name(Info);
    Name.Text[VARIABLE_NAME_CHARS - 1] = 0;
    CopyMem(At + 22, Name.Text, StrSize(Name.Text));
    CopyMem(At + USER_DEFAULTS_ENTRY_HEAD, Entry.Buffer, (UINTN)Entry.Size);
    At += USER_DEFAULTS_ENTRY_HEAD + (UINTN)Entry.Size;
  }
  SETUP_VARIABLE_ENTRY &Own = Cache.Entries[VAR_INDEX_USER_DEFAULTS];
  FreePool(Own.Buffer);
  Own.Buffer = Snapshot;
  Own.Size = Total;
  return WriteSetupVariable(VAR_INDEX_USER_DEFAULTS, Snapshot, Total);
}

VOID EFIAPI RestoreUserDefaults(VOID) {
  SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  if (Cache.Entries == NULL || VAR_INDEX_USER_DEFAULTS >= Cache.Count) return;
  const SETUP_VARIABLE_ENTRY &Own = Cache.Entries[VAR_INDEX_USER_DEFAULTS];
  if (Own.Buffer == NULL || Own.Size < sizeof(UINT32)) return;
  const UINT8 *Snapshot = (const UINT8 *)Own.Buffer;
  UINT64 Size = Own.Size;
  UINT32 Count = ReadUint32(Snapshot);
  UINT64 At = sizeof(UINT32);
  // Every entry must lie whole inside the snapshot; the first that does not
  // ends the restore.
  for (UINT32 K = 0; K < Count && At + USER_DEFAULTS_ENTRY_HEAD <= Size; K++) {
    const UINT8 *Head = Snapshot + At;
    UINT32 Index = ReadUint32(Head);
    UINT16 DataSize = ReadUint16(Head + 4);
    if (At + USER_DEFAULTS_ENTRY_HEAD + DataSize > Size) break;
    EFI_GUID Guid;
    CopyMem(&Guid, Head + 6, sizeof Guid);
    CHAR16 Name[SNAPSHOT_NAME_BYTES / 2 + 1];
    CopyMem(Name, Head + 22, SNAPSHOT_NAME_BYTES);
    Name[SNAPSHOT_NAME_BYTES / 2] = 0;
    if (!IsProtected(Index, &Guid, Name)) RestoreEntry(Index, &Guid, Name, Head + USER_DEFAULTS_ENTRY_HEAD, DataSize);
    At += USER_DEFAULTS_ENTRY_HEAD + DataSize;
  }
  InvokeHook(HOOK_AFTER_RESTORE_USER_DEFAULTS, HookNoOperation);
  gSaveActions.SetupResetRequired = TRUE;
}
