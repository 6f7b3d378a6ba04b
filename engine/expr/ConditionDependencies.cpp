// The condition dependencies: every control's conditions scanned once for
// the values they may read, kept as one array sorted by variable and offset;
// a change is an offset range searched by halving.
#include "engine/expr/ConditionDependencies.h"

#include "base/StableSort.h"
#include "engine/blob/QuestionIndex.h"
#include "engine/blob/SetupData.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/Questions.h"
#include "engine/store/VariableStore.h"

ConditionDependenciesState gConditionDependencies;

namespace {

// What one control's scan adds; Reads comes first so that the callback can
// find the rest.
struct ReadCollector {
  EXPR_READS Reads;
  UINT32 PageIndex;
  UINT32 Slot;
  EFI_STATUS Status;
};

VOID EFIAPI CollectRead(EXPR_READS *Reads, UINT32 VariableIndex, UINT64 Offset, UINT64 Width) {
  ReadCollector *C = (ReadCollector *)Reads;
  if (EFI_ERROR(C->Status)) return;
  CONDITION_READ Read = {Offset, VariableIndex, (UINT32)Width, C->PageIndex, C->Slot};
  PoolArray<CONDITION_READ, 256> &All = gConditionDependencies.Reads;
  // Doubling: one control after another, the array gets as long as the tables.
  if (All.Count() == All.Capacity()) C->Status = All.Reserve(All.Capacity() * 2 + 256);
  if (!EFI_ERROR(C->Status)) C->Status = All.Append(Read);
}

BOOLEAN ReadLess(UINT32 VariableA, UINT64 OffsetA, UINT32 VariableB, UINT64 OffsetB) {
  if (VariableA != VariableB) return VariableA < VariableB ? TRUE : FALSE;
  return OffsetA < OffsetB ? TRUE : FALSE;
}

// The pages that are shown. Dropped pages (0xFFFF, and 0 once forgotten)
// list freed slots, whose IFR went with their formset, and slots that other
// formsets' controls hold now.
PAGE_INFO *ListedPage(UINT32 PageIndex) {
  PAGE_INFO *Page = NULL;
  if (EFI_ERROR(GetPageInfo(PageIndex, &Page)) || Page->HiiHandle == 0 || Page->HiiHandle == 0xFFFF) return NULL;
  return Page;
}

// Whether anything of the control is conditional at all.
BOOLEAN MayRead(const CONTROL_INFO *Control) {
  const UINT8 *Opcode = ControlOpcode(Control);
  return ControlCondition(Control) != NULL || (Opcode != NULL && IfrOpensScope(Opcode)) ||
                 (Control->Flags & CONTROL_FLAG_READ_EXPRESSION) != 0
             ? TRUE
             : FALSE;
}

EFI_STATUS ScanControl(const CONTROL_INFO *Control, UINT32 PageIndex, UINT32 Slot) {
  ReadCollector Collector = {{CollectRead, FALSE}, PageIndex, Slot, EFI_SUCCESS};
  EFI_STATUS Status = ScanControlConditions(Control, &Collector.Reads);
  if (EFI_ERROR(Collector.Status)) return Collector.Status;
  if (EFI_ERROR(Status)) return Status;
  if (!Collector.Reads.Unknown) return EFI_SUCCESS;
  return gConditionDependencies.Always.Append({PageIndex, Slot});
}

EFI_STATUS ScanControls() {
  UINT32 Pages = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Pages; P++) {
    const PAGE_INFO *Page = ListedPage(P);
    for (UINT32 Slot = 0; Page != NULL && Slot < Page->ControlCount; Slot++) {
      const CONTROL_INFO *Control = GetPageControl(Page, Slot);
      if (Control == NULL || !MayRead(Control)) continue;
      EFI_STATUS Status = ScanControl(Control, P, Slot);
      if (EFI_ERROR(Status)) return Status;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS Build(UINT64 Serial) {
  ConditionDependenciesState &D = gConditionDependencies;
  FreeConditionDependencies();
  EFI_STATUS Status = ScanControls();
  if (!EFI_ERROR(Status))
    Status = StableSort(D.Reads.Data(), D.Reads.Count(), [](const CONDITION_READ &A, const CONDITION_READ &B) {
      return ReadLess(A.VariableIndex, A.Offset, B.VariableIndex, B.Offset);
    });
  if (EFI_ERROR(Status)) {
    FreeConditionDependencies();
    return Status;
  }
  for (const CONDITION_READ &R : D.Reads)
    if (R.Width > D.WidestRead) D.WidestRead = R.Width;
  D.Serial = Serial;
  return EFI_SUCCESS;
}

EFI_STATUS EnsureCurrent() {
  UINT64 Serial = CurrentQuestionIndexSerial();
  if (Serial == 0) return gSetupData.PageList == NULL ? EFI_NOT_READY : EFI_OUT_OF_RESOURCES;
  if (gConditionDependencies.Serial == Serial) return EFI_SUCCESS;
  return Build(Serial);
}

EFI_STATUS AddControl(CONDITION_DEPENDENTS *Dependents, UINT32 PageIndex, UINT32 Slot) {
  const PAGE_INFO *Page = ListedPage(PageIndex);
  CONTROL_INFO *Control = Page != NULL ? GetPageControl(Page, Slot) : NULL;
  return Control != NULL ? Dependents->Controls.Append(Control) : EFI_SUCCESS;
}

// A converted variable is written whole. A write that reaches the end of a
// variable's cached bytes may have given it its first ones, and every read
// of a variable without them fails: such a change counts for all of it.
BOOLEAN ChangesWhole(UINT32 VariableIndex, UINT64 Offset, UINT64 Width) {
  if (VariableIndex == VAR_INDEX_LANGUAGE || VariableIndex == VAR_INDEX_BOOT_ORDER ||
      VariableIndex == VAR_INDEX_DRIVER_ORDER || VariableIndex == VAR_INDEX_LEGACY_DEV_ORDER)
    return TRUE;
  const SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  if (Cache.Entries == NULL || VariableIndex >= Cache.Count) return FALSE;
  UINT64 Cached = Cache.Entries[VariableIndex].Size;
  return Cached > Offset && Cached - Offset <= Width ? TRUE : FALSE;
}

// Every read of the variable that overlaps [Offset, Offset + Width).
EFI_STATUS AddReaders(UINT32 VariableIndex, UINT64 Offset, UINT64 Width, CONDITION_DEPENDENTS *Dependents) {
  const ConditionDependenciesState &D = gConditionDependencies;
  const CONDITION_READ *Reads = D.Reads.Data();
  // A read that starts this far before the range can still reach into it.
  UINT64 From = Offset >= D.WidestRead ? Offset - D.WidestRead + 1 : 0;
  UINTN Low = 0, High = D.Reads.Count();
  while (Low < High) {
    UINTN Middle = Low + (High - Low) / 2;
    if (ReadLess(Reads[Middle].VariableIndex, Reads[Middle].Offset, VariableIndex, From)) Low = Middle + 1;
    else High = Middle;
  }
  for (UINTN I = Low; I < D.Reads.Count() && Reads[I].VariableIndex == VariableIndex; I++) {
    const CONDITION_READ &R = Reads[I];
    if (R.Offset >= Offset && R.Offset - Offset >= Width) break;
    if (R.Offset < Offset && Offset - R.Offset >= R.Width) continue;
    EFI_STATUS Status = AddControl(Dependents, R.PageIndex, R.Slot);
    if (EFI_ERROR(Status)) return Status;
  }
  return EFI_SUCCESS;
}

// Address order, each control once, so that membership is a search.
EFI_STATUS Settle(CONDITION_DEPENDENTS *Dependents) {
  PoolArray<CONTROL_INFO *, 64> &C = Dependents->Controls;
  EFI_STATUS Status = StableSort(C.Data(), C.Count(), [](CONTROL_INFO *A, CONTROL_INFO *B) { return (UINTN)A < (UINTN)B; });
  if (EFI_ERROR(Status)) return Status;
  UINTN Kept = 0;
  for (UINTN I = 0; I < C.Count(); I++)
    if (Kept == 0 || C[Kept - 1] != C[I]) C[Kept++] = C[I];
  C.SetCount(Kept);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI CollectVariableDependents(UINT32 VariableIndex, UINT64 Offset, UINT64 Width,
                                            CONDITION_DEPENDENTS *Dependents) {
  if (Dependents == NULL) return EFI_INVALID_PARAMETER;
  EFI_STATUS Status = EnsureCurrent();
  if (!EFI_ERROR(Status) && ChangesWhole(VariableIndex, Offset, Width)) {
    Offset = 0;
    Width = (UINT64)-1;
  }
  if (!EFI_ERROR(Status) && Width != 0) Status = AddReaders(VariableIndex, Offset, Width, Dependents);
  for (UINTN I = 0; !EFI_ERROR(Status) && I < gConditionDependencies.Always.Count(); I++)
    Status = AddControl(Dependents, gConditionDependencies.Always[I].PageIndex, gConditionDependencies.Always[I].Slot);
  if (!EFI_ERROR(Status)) Status = Settle(Dependents);
  if (EFI_ERROR(Status)) Dependents->All = TRUE;
  return Status;
}

EFI_STATUS EFIAPI CollectQuestionDependents(const CONTROL_INFO *Changed, CONDITION_DEPENDENTS *Dependents) {
  if (Dependents == NULL) return EFI_INVALID_PARAMETER;
  const UINT8 *Opcode = ControlOpcode(Changed);
  if (Opcode == NULL) {
    Dependents->All = TRUE;
    return EFI_SUCCESS;
  }
  UINT64 Offset = IfrGetVarOffset(Opcode);
  UINT64 Width = IfrGetQuestionWidth(Opcode);
  // An ordered list's bytes are its options': the rest of the variable may be its.
  if (Width == 0) Width = (UINT64)-1 - Offset;
  return CollectVariableDependents(Changed->VariableIndex, Offset, Width, Dependents);
}

BOOLEAN EFIAPI IsConditionDependent(const CONDITION_DEPENDENTS *Dependents, const CONTROL_INFO *Control) {
  if (Dependents == NULL) return FALSE;
  if (Dependents->All) return TRUE;
  const PoolArray<CONTROL_INFO *, 64> &C = Dependents->Controls;
  UINTN Low = 0, High = C.Count();
  while (Low < High) {
    UINTN Middle = Low + (High - Low) / 2;
    if (C[Middle] == Control) return TRUE;
    if ((UINTN)C[Middle] < (UINTN)Control) Low = Middle + 1;
    else High = Middle;
  }
  return FALSE;
}

VOID EFIAPI FreeConditionDependents(CONDITION_DEPENDENTS *Dependents) {
  if (Dependents == NULL) return;
  Dependents->Controls.Free();
  Dependents->All = FALSE;
}

VOID EFIAPI FreeConditionDependencies(VOID) {
  ConditionDependenciesState &D = gConditionDependencies;
  D.Reads.Free();
  D.Always.Free();
  D.WidestRead = 0;
  D.Serial = 0;
}
