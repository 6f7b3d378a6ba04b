// Deleting a boot or driver option from setup: the record leaves its list
// for the deleted ones, its number leaves the cached order, and the counts
// the pages show follow.
#include "boot/OptionDeletion.h"

#include "PostServicesProtocol.h"
#include "boot/BootOptions.h"
#include "engine/blob/SetupData.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/VariableStore.h"

OptionDeletionState gOptionDeletion;

namespace {

// The counts the option pages show (engine variables, UINT16 each).
#define VAR_INDEX_BOOT_OPTION_COUNT 11
#define VAR_INDEX_BOOT_ENTRY_COUNT 12
#define VAR_INDEX_DRIVER_OPTION_COUNT 22

typedef PoolArray<BOOT_OPTION_RECORD, 1> DELETED_RECORDS;

VOID ShowDeleted(BOOT_OPTION_LIST *List, DELETED_RECORDS &Records) {
  List->Records = Records.Data();
  List->Count = (UINT32)Records.Count();
}

VOID FreeDeleted(BOOT_OPTION_LIST *List, DELETED_RECORDS &Records) {
  for (BOOT_OPTION_RECORD &R : Records) FreeBootOptionRecord(&R);
  Records.Free();
  ShowDeleted(List, Records);
}

// The cached order without Number: at most Count entries.
UINT16 *OrderWithout(UINT32 Index, UINT16 Number, UINT32 Count, UINT64 *Size) {
  UINT64 CachedSize = 0;
  PoolPtr<UINT8> Cached((UINT8 *)GetCachedVariableCopy(Index, &CachedSize));
  UINT16 *Order = (UINT16 *)AllocateZeroPool(((UINTN)Count + 1) * sizeof(UINT16));
  if (Order == NULL) return NULL;
  UINT32 N = 0;
  for (UINT64 I = 0; Cached && I < CachedSize / 2 && N < Count; I++) {
    UINT16 Entry = ReadUint16(Cached.Get() + 2 * I);
    if (Entry != Number) Order[N++] = Entry;
  }
  *Size = (UINT64)N * 2;
  return Order;
}

VOID ShowDeletedMessage(POST_SERVICES_PROTOCOL *Post, const CHAR16 *Text) {
  UINT8 Choice = 0;
  LOG_IF_FAILED(Post->PostShowMessageBox((CHAR16 *)STR_DELETE_SUCCESS_TITLE, (CHAR16 *)Text, MESSAGE_BOX_OK, &Choice));
}

EFI_STATUS DeleteOption(UINT16 Number, BOOLEAN Driver) {
  // 1.
  EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&PostGuid, NULL, (VOID **)&Post);
  if (EFI_ERROR(Status)) return Status;
  if (Post == NULL) return EFI_NOT_FOUND;
  const BOOT_OPTION_LIST *List = Driver ? BuiltDriverOptionList() : BuiltBootOptionList();
  if (List == NULL || List->Count == 0) return EFI_NOT_FOUND;
  // 2. A legacy group stands for devices, not for an option of its own.
  BOOT_OPTION_RECORD *Found = FindOptionRecord(List, Number);
  if (Found == NULL) return EFI_NOT_FOUND;
  if (IsLegacyBootOption(Found)) return EFI_UNSUPPORTED;
  // 3.
  UINT32 OrderIndex = Driver ? VAR_INDEX_DRIVER_ORDER : VAR_INDEX_BOOT_ORDER;
  if (GetVariableInfo(OrderIndex) == NULL) return EFI_NOT_FOUND;
  UINT64 OrderSize = 0;
  PoolPtr<UINT16> Order(OrderWithout(OrderIndex, Number, List->Count - 1, &OrderSize));
  if (!Order) return EFI_OUT_OF_RESOURCES;
  DELETED_RECORDS &Deleted = Driver ? gOptionDeletion.DriverRecords : gOptionDeletion.BootRecords;
  BOOT_OPTION_RECORD *Slot = NULL;
  Status = Deleted.AppendZeroed(&Slot);
  if (EFI_ERROR(Status)) return Status;
  Status = TakeOptionRecord(Driver, Number, Slot);
  if (EFI_ERROR(Status)) {
    LOG_IF_FAILED(Deleted.RemoveLast());
    return Status;
  }
  ShowDeleted(Driver ? &gOptionDeletion.Driver : &gOptionDeletion.Boot, Deleted);
  if (!Driver) MoveHiddenOptionsBack(Order, (UINTN)(OrderSize / 2));
  LOG_IF_FAILED(ReplaceCachedVariable(OrderIndex, Order.Release(), OrderSize));
  // 4.
  UINT16 Options = (UINT16)List->Count;
  if (Driver) {
    Status = SetVariableValue(VAR_INDEX_DRIVER_OPTION_COUNT, 0, sizeof Options, &Options);
    if (!EFI_ERROR(Status)) ShowDeletedMessage(Post, u"Driver Deleted Successfully");
    return Status;
  }
  LOG_IF_FAILED(SetVariableValue(VAR_INDEX_BOOT_OPTION_COUNT, 0, sizeof Options, &Options));
  UINT16 Entries = GetBootListEntryCount();
  Status = SetVariableValue(VAR_INDEX_BOOT_ENTRY_COUNT, 0, sizeof Entries, &Entries);
  if (!EFI_ERROR(Status)) ShowDeletedMessage(Post, u"Boot Option Deleted Successfully");
  return Status;
}

}  // namespace

EFI_STATUS EFIAPI DeleteBootOption(UINT16 Number) { return DeleteOption(Number, FALSE); }

EFI_STATUS EFIAPI DeleteDriverOption(UINT16 Number) { return DeleteOption(Number, TRUE); }

const BOOT_OPTION_LIST *EFIAPI DeletedBootOptionList(VOID) { return &gOptionDeletion.Boot; }

const BOOT_OPTION_LIST *EFIAPI DeletedDriverOptionList(VOID) { return &gOptionDeletion.Driver; }

VOID EFIAPI FreeDeletedOptions(VOID) {
  FreeDeleted(&gOptionDeletion.Boot, gOptionDeletion.BootRecords);
  FreeDeleted(&gOptionDeletion.Driver, gOptionDeletion.DriverRecords);
  gOptionDeletion = OptionDeletionState{};
}
