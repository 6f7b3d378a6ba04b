// The form hierarchy of the formset being parsed: which page each form gets,
// and which page a form hangs under (the form that links to it), with link
// cycles broken so that every chain of parents ends at the first form.
#include "SetupGuids.h"
#include "base/PoolArray.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/FormParser.h"
#include "engine/ifr/IfrBoundedWalk.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"

FormParserState gFormParser;

namespace {

// One hierarchy entry, as the table stores it.
struct HierarchyEntry {
  UINT16 FormId;
  UINT16 Parent;
  UINT16 Page;
};
static_assert(sizeof(HierarchyEntry) == 6, "hierarchy entry layout");

HierarchyEntry *Entries() { return (HierarchyEntry *)(gFormParser.FormHierarchy + 1); }
UINT16 EntryCount() { return gFormParser.FormHierarchy != NULL ? gFormParser.FormHierarchy[0] : 0; }

HierarchyEntry *FindForm(UINT16 FormId) {
  for (UINT16 I = 0; I < EntryCount(); I++)
    if (Entries()[I].FormId == FormId) return &Entries()[I];
  return NULL;
}

HierarchyEntry *FindPage(UINT16 Page) {
  for (UINT16 I = 0; I < EntryCount(); I++)
    if (Entries()[I].Page == Page) return &Entries()[I];
  return NULL;
}

// Room for Count entries; the table grows when a formset has more links
// than its first pass counted.
EFI_STATUS Reserve(UINTN Count) {
  if (Count <= gFormParser.FormHierarchyCapacity) return EFI_SUCCESS;
  if (Count > 0xFFFF) return EFI_OUT_OF_RESOURCES;
  UINTN Old = gFormParser.FormHierarchy != NULL ? sizeof(UINT16) + gFormParser.FormHierarchyCapacity * 6 : 0;
  VOID *Grown = ReallocateBuffer(gFormParser.FormHierarchy, Old, sizeof(UINT16) + Count * 6);
  if (Grown == NULL) return EFI_OUT_OF_RESOURCES;
  gFormParser.FormHierarchy = (UINT16 *)Grown;
  gFormParser.FormHierarchyCapacity = Count;
  return EFI_SUCCESS;
}

EFI_STATUS Add(UINT16 FormId, UINT16 Parent, UINT16 Page) {
  EFI_STATUS Status = Reserve((UINTN)EntryCount() + 1);
  if (EFI_ERROR(Status)) return Status;
  Entries()[EntryCount()] = {FormId, Parent, Page};
  gFormParser.FormHierarchy[0]++;
  return EFI_SUCCESS;
}

// FORM and FORM_MAP keep their form id in the same place.
static_assert(IFR_OFFSET(EFI_IFR_FORM, FormId) == IFR_OFFSET(EFI_IFR_FORM_MAP, FormId), "form id of FORM_MAP");

// Form ids of FORM, FORM_MAP and REF opcodes, each counted once.
EFI_STATUS CountDistinctForms(const UINT8 *FormSet, const UINT8 *End, UINTN *Count) {
  *Count = 0;
  // Room for 100 ids first, then 50 more at a time.
  ScopedPoolArray<UINT16, 50> Ids;
  if (EFI_ERROR(Ids.Reserve(100, 100))) return EFI_OUT_OF_RESOURCES;
  for (IfrBoundedScopeWalk W(FormSet, End); W.Current() != NULL; W.Next()) {
    const UINT8 *Op = W.Current();
    UINT16 Id;
    if (Op[0] == EFI_IFR_FORM_OP || Op[0] == EFI_IFR_FORM_MAP_OP) Id = IFR_FIELD(Op, EFI_IFR_FORM, FormId);
    else if (Op[0] == EFI_IFR_REF_OP) Id = IFR_FIELD(Op, EFI_IFR_REF, FormId);
    else continue;
    BOOLEAN Seen = FALSE;
    for (UINTN I = 0; I < Ids.Count() && !Seen; I++) Seen = Ids[I] == Id;
    if (Seen) continue;
    if (EFI_ERROR(Ids.Append(Id))) return EFI_OUT_OF_RESOURCES;
  }
  *Count = Ids.Count();
  return EFI_SUCCESS;
}

// A REF (and, as the build has always done, a FORM_MAP once more, read as a
// REF) makes the form it names a child of the page that holds it.
EFI_STATUS NoteLink(const UINT8 *Op, UINT16 Counter, UINT16 FirstFormId) {
  UINT16 Target = IFR_FIELD(Op, EFI_IFR_REF, FormId);
  if (Target == 0) Target = Counter;
  HierarchyEntry *E = FindForm(Target);
  if (E != NULL) {
    if (Target != FirstFormId && E->Page != (UINT16)(Counter - 1)) E->Parent = (UINT16)(Counter - 1);
    return EFI_SUCCESS;
  }
  return Add(IFR_FIELD(Op, EFI_IFR_REF, Question.Header.Prompt) == 0 ? Counter : Target, (UINT16)(Counter - 1), 0);
}

INT32 IndexOfPage(UINT16 Page) {
  HierarchyEntry *E = FindPage(Page);
  return E != NULL ? (INT32)(E - Entries()) : -1;
}

// Every chain of parents must end: an entry whose chain comes back to a page
// already on it is hung under the first form instead.
EFI_STATUS RepairCycles() {
  UINT16 Count = EntryCount();
  if (Count == 0) return EFI_SUCCESS;
  UINT16 FirstPage = Entries()[0].Page;
  // The entry of each entry's parent, looked up once.
  PoolPtr<INT32> Next((INT32 *)AllocatePool(Count * sizeof(INT32)));
  if (!Next) return EFI_OUT_OF_RESOURCES;
  for (UINT16 I = 0; I < Count; I++) Next[I] = Entries()[I].Parent != 0 ? IndexOfPage(Entries()[I].Parent) : -1;
  for (UINT16 I = 0; I < Count; I++) {
    if (Entries()[I].Parent == 0) continue;
    // A chain longer than the table has revisited a page.
    UINT16 Steps = 0;
    for (INT32 J = I; J >= 0 && Entries()[J].Parent != 0; J = Next[J]) {
      if (++Steps > Count) {
        DebugLog(DEBUG_WARN, "Form %d: link cycle, parent set to page %d\n", Entries()[I].FormId, FirstPage);
        Entries()[I].Parent = FirstPage;
        Next[I] = IndexOfPage(FirstPage);
        break;
      }
    }
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI BuildFormHierarchy(const UINT8 *FormSet, const UINT8 *End, UINT16 FirstPageIndex) {
  FreeFormHierarchy();
  // 1. Count the forms and link targets; the table gets 20 entries more.
  UINTN Forms = 0;
  EFI_STATUS Status = CountDistinctForms(FormSet, End, &Forms);
  if (EFI_ERROR(Status)) return Status;
  Status = Reserve(Forms + 20);
  if (EFI_ERROR(Status)) return Status;
  gFormParser.FormHierarchy[0] = 0;

  // 2. Number the forms in order and note who links to whom.
  UINT16 Counter = FirstPageIndex;
  BOOLEAN FirstForm = TRUE;
  UINT16 FirstFormId = 0;
  for (IfrBoundedScopeWalk W(FormSet, End); W.Current() != NULL && !EFI_ERROR(Status); W.Next()) {
    const UINT8 *Op = W.Current();
    if (Op[0] == EFI_IFR_FORM_OP || Op[0] == EFI_IFR_FORM_MAP_OP) {
      UINT16 Id = IFR_FIELD(Op, EFI_IFR_FORM, FormId);  // FORM_MAP's too
      HierarchyEntry *E = FindForm(Id);
      if (E != NULL) E->Page = Counter;
      else Status = Add(Id, FirstForm ? 0 : Entries()[0].Page, Counter);
      if (FirstForm) FirstFormId = Id;
      FirstForm = FALSE;
      Counter++;
    }
    if (!EFI_ERROR(Status) && (Op[0] == EFI_IFR_REF_OP || Op[0] == EFI_IFR_FORM_MAP_OP))
      Status = NoteLink(Op, Counter, FirstFormId);
  }
  if (EFI_ERROR(Status)) {
    FreeFormHierarchy();
    return Status;
  }
  // 3. Break cycles.
  Status = RepairCycles();
  if (EFI_ERROR(Status)) FreeFormHierarchy();
  return Status;
}

VOID EFIAPI FreeFormHierarchy(VOID) {
  FreePoolAndClear(&gFormParser.FormHierarchy);
  gFormParser.FormHierarchyCapacity = 0;
}

UINT16 EFIAPI FormIdToPageIndex(UINT16 FormId) {
  HierarchyEntry *E = FindForm(FormId);
  return E != NULL ? E->Page : 0;
}

UINT16 EFIAPI HierarchyParentOfPage(UINT16 PageIndex) {
  HierarchyEntry *E = FindPage(PageIndex);
  return E != NULL ? E->Parent : 0;
}

UINT16 EFIAPI GetCheckboxControlType(const UINT8 *Checkbox, const UINT8 *End) {
  static const EFI_GUID kSwitch = SWITCH_CHECKBOX_GUID;
  for (IfrBoundedScopeWalk W(Checkbox, End); W.Current() != NULL; W.Next()) {
    const UINT8 *Op = W.Current();
    const EFI_GUID *Guid = Op[0] == EFI_IFR_GUID_OP ? IFR_FIELD_PTR(Op, EFI_IFR_GUID, Guid) : NULL;
    if (Guid != NULL && SameGuid(Guid, &kSwitch)) return CONTROL_TYPE_SWITCH;
  }
  return CONTROL_TYPE_CHECKBOX;
}
