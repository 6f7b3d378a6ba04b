// The BBS boot priorities set right before a legacy boot, from the stored
// legacy order: the Legacy BIOS boots the device of the lowest priority.
#include "SetupGuids.h"
#include "boot/BootOptions.h"
#include "boot/LegacyOrder.h"
#include "efi/Guids.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/store/StoreBytes.h"

namespace {

EFI_GUID gLegacyOrderGuid = LEGACY_DEV_ORDER_GUID;
EFI_GUID gGlobalVariable = EFI_GLOBAL_VARIABLE_GUID;

struct BbsPriorities {
  BBS_TABLE *Table = NULL;
  UINT16 Count = 0;
  PoolPtr<UINT8> Order;  // the stored LegacyDevOrder
  UINTN OrderSize = 0;

  EFI_STATUS Open() {
    EFI_STATUS Status = GetBbsTable(&Table, &Count);
    if (EFI_ERROR(Status)) return Status;
    Order.Reset((UINT8 *)GetVariableAlloc(u"LegacyDevOrder", &gLegacyOrderGuid, NULL, &OrderSize));
    return EFI_SUCCESS;
  }

  VOID Set(UINT16 Index, UINT16 Priority) {
    if (Index < Count) Table[Index].BootPriority = Priority;
  }

  // Every entry the order may rank becomes unprioritised.
  VOID Reset() {
    for (UINT16 I = 0; I < Count; I++) {
      UINT16 P = Table[I].BootPriority;
      if (P != BBS_DO_NOT_BOOT_FROM && P != BBS_LOWEST_PRIORITY && P != BBS_IGNORE_ENTRY)
        Table[I].BootPriority = BBS_UNPRIORITIZED_ENTRY;
    }
  }

  // The stored group of Record: its entries and their count; FALSE when it
  // does not read soundly.
  BOOLEAN Group(const BOOT_OPTION_RECORD *Record, const UINT8 **Entries, UINT64 *EntryCount) const {
    UINT64 Size = LegacyGroupRecordSize(Order, OrderSize, Record->LegacyGroupOffset);
    if (Size == 0) return FALSE;
    *Entries = Order.Get() + Record->LegacyGroupOffset + LEGACY_GROUP_HEAD;
    *EntryCount = LegacyGroupEntryCount(Size);
    return TRUE;
  }

  // The devices of Record missing from its stored group are not booted;
  // the enabled entries whose priority Takes says get one in turn from Next.
  UINT16 Number(const BOOT_OPTION_RECORD *Record, UINT16 Next, BOOLEAN (*Takes)(UINT16 Priority)) {
    const UINT8 *Entries = NULL;
    UINT64 EntryCount = 0;
    if (!IsLegacyBootOption(Record) || !Group(Record, &Entries, &EntryCount)) return Next;
    for (UINT16 D = 0; Record->LegacyDevices != NULL && D < Record->LegacyDeviceCount; D++) {
      BOOLEAN Listed = FALSE;
      for (UINT64 E = 0; E < EntryCount && !Listed; E++)
        Listed = ReadUint16(Entries + 2 * E) == Record->LegacyDevices[D].BbsIndex;
      if (!Listed) Set(Record->LegacyDevices[D].BbsIndex, BBS_DO_NOT_BOOT_FROM);
    }
    for (UINT64 E = 0; E < EntryCount; E++) {
      UINT16 Entry = ReadUint16(Entries + 2 * E);
      if (Entry >= LEGACY_ENTRY_DISABLED_FIRST || Entry >= Count || !Takes(Table[Entry].BootPriority)) continue;
      Table[Entry].BootPriority = Next++;
    }
    return Next;
  }
};

BOOLEAN NotYetRanked(UINT16 Priority) { return Priority != 0 && Priority != BBS_DO_NOT_BOOT_FROM; }
BOOLEAN Unprioritised(UINT16 Priority) { return Priority == BBS_UNPRIORITIZED_ENTRY; }

}  // namespace

EFI_STATUS EFIAPI PrepareLegacyBootPriorities(const BOOT_OPTION_RECORD *Record, const UINT16 *Order, UINTN Count) {
  BbsPriorities P;
  EFI_STATUS Status = P.Open();
  if (EFI_ERROR(Status)) return Status;
  P.Reset();
  if (Order == NULL) {
    if (Record != NULL) P.Number(Record, 0, NotYetRanked);
    return EFI_SUCCESS;
  }
  // As many entries as BootOrder has, but never past the order given.
  UINTN StoredSize = 0;
  PoolPtr<VOID> Stored(GetVariableAlloc(u"BootOrder", &gGlobalVariable, NULL, &StoredSize));
  UINTN Entries = StoredSize / 2 < Count ? StoredSize / 2 : Count;
  UINT16 Next = 0;
  for (UINTN I = 0; I < Entries; I++) {
    const BOOT_OPTION_RECORD *Option = FindBootOption(Order[I]);
    if (Option != NULL) Next = P.Number(Option, Next, NotYetRanked);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MoveLegacyDeviceFirst(const BOOT_OPTION_RECORD *Record, UINT16 Device) {
  if (Record == NULL || Record->LegacyDevices == NULL || Device >= Record->LegacyDeviceCount)
    return EFI_INVALID_PARAMETER;
  BbsPriorities P;
  EFI_STATUS Status = P.Open();
  if (EFI_ERROR(Status)) return Status;
  P.Reset();
  P.Set(Record->LegacyDevices[Device].BbsIndex, 0);
  UINTN StoredSize = 0;
  PoolPtr<UINT8> Stored((UINT8 *)GetVariableAlloc(u"BootOrder", &gGlobalVariable, NULL, &StoredSize));
  UINT16 Next = 1;
  for (UINTN I = 0; Stored && I < StoredSize / 2; I++) {
    const BOOT_OPTION_RECORD *Option = FindBootOption(ReadUint16(Stored.Get() + 2 * I));
    if (Option != NULL) Next = P.Number(Option, Next, Unprioritised);
  }
  return EFI_SUCCESS;
}
