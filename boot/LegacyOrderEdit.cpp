// Editing the order of the current legacy group in the engine's cached copy
// of LegacyDevOrder (engine variable 8): the priority controls of the setup
// page write one entry each, and the group keeps its enabled devices first
// and the disabled marker behind them.
#include "boot/BootOptions.h"
#include "boot/LegacyOrder.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/Questions.h"
#include "engine/store/StoreBytes.h"
#include "engine/store/VariableStore.h"

namespace {

// The current group in a copy of the cached order.
struct EditedGroup {
  PoolPtr<UINT8> Order;
  UINT64 Size = 0;
  UINT8 *Entries = NULL;
  UINT64 Count = 0;
  UINT64 Start = 0;  // offset of the first entry in the order

  EFI_STATUS Open() {
    const BOOT_OPTION_RECORD *Group = gLegacyOrder.CurrentLegacyGroup;
    if (Group == NULL) return EFI_NOT_READY;
    Order.Reset((UINT8 *)ReadSetupVariableCached(VAR_INDEX_LEGACY_DEV_ORDER, &Size));
    if (!Order) return EFI_NOT_FOUND;
    UINT64 RecordSize = LegacyGroupRecordSize(Order, Size, Group->LegacyGroupOffset);
    if (RecordSize == 0) return EFI_VOLUME_CORRUPTED;
    Start = Group->LegacyGroupOffset + LEGACY_GROUP_HEAD;
    Entries = Order.Get() + Start;
    Count = LegacyGroupEntryCount(RecordSize);
    return EFI_SUCCESS;
  }
  // The position of the entry at Offset of the order; FALSE outside the group
  // (an offset before it wraps to a position past its end).
  BOOLEAN PositionOf(UINT64 Offset, UINT64 *Position) const {
    if ((Offset - Start) / 2 >= Count) return FALSE;
    *Position = (Offset - Start) / 2;
    return TRUE;
  }
  UINT16 Get(UINT64 E) const { return ReadUint16(Entries + 2 * E); }
  VOID Put(UINT64 E, UINT16 V) { WriteUint16(Entries + 2 * E, V); }
  BOOLEAN Find(UINT16 V, UINT64 *At) const {
    for (UINT64 E = 0; E < Count; E++)
      if (Get(E) == V) {
        *At = E;
        return TRUE;
      }
    return FALSE;
  }
  // Takes the entry at From out and puts it at To (the entries between move).
  VOID Move(UINT64 From, UINT64 To) {
    UINT16 V = Get(From);
    for (; From < To; From++) Put(From, Get(From + 1));
    for (; From > To; From--) Put(From, Get(From - 1));
    Put(To, V);
  }
};

UINT16 Marker() {
  const BOOT_OPTION_LIST *Boot = BuiltBootOptionList();
  return Boot != NULL ? Boot->DisabledMarker : 0xFFFF;
}

}  // namespace

EFI_STATUS EFIAPI GetBbsOrderStepValue(const CONTROL_INFO *Control, BOOLEAN Previous, UINT16 *Value) {
  if (Control == NULL || Value == NULL || ControlOpcode(Control) == NULL) return EFI_INVALID_PARAMETER;
  EditedGroup G;
  EFI_STATUS Status = G.Open();
  if (EFI_ERROR(Status)) return Status;
  UINT64 I = 0;
  if (!G.PositionOf(IfrGetVarOffset(ControlOpcode(Control)), &I)) return EFI_INVALID_PARAMETER;
  UINT16 Current = G.Get(I);
  if (Current == Marker()) return EFI_NOT_FOUND;
  if (Previous) {
    *Value = G.Get(I == 0 ? 0 : I - 1);
    return EFI_SUCCESS;
  }
  if (I + 1 >= G.Count || G.Get(I + 1) == Marker()) return EFI_NOT_FOUND;
  *Value = G.Get(I + 1);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetBbsOrderEntry(const VOID *Value, UINT64 Offset, UINT64 *Size, VOID **Buffer) {
  if (Value == NULL || Size == NULL || Buffer == NULL) return EFI_INVALID_PARAMETER;
  EditedGroup G;
  EFI_STATUS Status = G.Open();
  if (EFI_ERROR(Status)) return Status;
  UINT64 I = 0;
  if (!G.PositionOf(Offset, &I)) return EFI_INVALID_PARAMETER;
  UINT16 New = ReadUint16(Value), Old = G.Get(I), M = Marker();
  UINT64 At = 0;
  if (New == Old) {
    // Nothing changes.
  } else if (New == M) {
    // The device at I is disabled: the marker goes last.
    G.Move(I, G.Count - 1);
    G.Put(G.Count - 1, M);
  } else if (Old == M) {
    if (G.Find(New, &At)) {
      // An enabled device goes behind the other enabled ones.
      UINT64 End = 0;
      while (End < G.Count && G.Get(End) != M) End++;
      G.Move(At, At < End ? End - 1 : End);
    } else {
      UINT64 First = 0;
      G.Find(M, &First);
      G.Put(First, New);
    }
  } else {
    // Two devices trade places; a value that is no device of the group is refused.
    if (!G.Find(New, &At)) return EFI_INVALID_PARAMETER;
    G.Put(At, Old);
    G.Put(I, New);
  }
  *Size = G.Size;
  *Buffer = G.Order.Release();
  return EFI_SUCCESS;
}
