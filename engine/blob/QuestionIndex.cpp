// The question-id index: one sorted array of the current tables' controls,
// searched by halving.
#include "engine/blob/QuestionIndex.h"

#include "base/StableSort.h"
#include "engine/blob/SetupData.h"

QuestionIndexState gQuestionIndex;

namespace {

// Handle, then question id; the sort keeps the tables' order within one.
BOOLEAN KeyLess(UINT64 HandleA, UINT16 IdA, UINT64 HandleB, UINT16 IdB) {
  if (HandleA != HandleB) return HandleA < HandleB ? TRUE : FALSE;
  return IdA < IdB ? TRUE : FALSE;
}

BOOLEAN IsCurrent(const QuestionIndexState &I) {
  if (!I.Built || I.PageList != gSetupData.PageList || I.Base != gSetupData.Base) return FALSE;
  return gSetupData.PageList != NULL && I.PageCount == gSetupData.PageList->Count ? TRUE : FALSE;
}

// A page without a handle is never searched: no reference can start there.
PAGE_INFO *IndexedPage(UINT32 PageIndex) {
  PAGE_INFO *Page = NULL;
  return !EFI_ERROR(GetPageInfo(PageIndex, &Page)) && Page->HiiHandle != 0 ? Page : NULL;
}

// The page's controls, into the room reserved for them.
VOID AppendPage(UINT32 PageIndex) {
  PAGE_INFO *Page = IndexedPage(PageIndex);
  PoolArray<QUESTION_INDEX_ENTRY, 256> &E = gQuestionIndex.Entries;
  for (UINT32 Slot = 0; Page != NULL && Slot < Page->ControlCount && E.Count() < E.Capacity(); Slot++) {
    const CONTROL_INFO *Control = GetPageControl(Page, Slot);
    if (Control == NULL) continue;
    QUESTION_INDEX_ENTRY &Entry = E.Data()[E.Count()];
    Entry = {Page->HiiHandle, Control->QuestionId, 0, PageIndex, Slot, 0};
    E.SetCount(E.Count() + 1);
  }
}

EFI_STATUS EnsureCurrent() {
  if (IsCurrent(gQuestionIndex)) return EFI_SUCCESS;
  return BuildQuestionIndex();
}

}  // namespace

EFI_STATUS EFIAPI BuildQuestionIndex(VOID) {
  QuestionIndexState &I = gQuestionIndex;
  FreeQuestionIndex();
  if (gSetupData.PageList == NULL || gSetupData.Base == NULL) return EFI_NOT_READY;
  UINT32 Count = gSetupData.PageList->Count;
  // One allocation for every control: the tables can be large.
  UINTN Controls = 0;
  for (UINT32 P = 0; P < Count; P++) {
    const PAGE_INFO *Page = IndexedPage(P);
    if (Page != NULL) Controls += Page->ControlCount;
  }
  EFI_STATUS Status = I.Entries.Reserve(Controls, Controls);
  for (UINT32 P = 0; P < Count && !EFI_ERROR(Status); P++) AppendPage(P);
  if (!EFI_ERROR(Status))
    Status = StableSort(I.Entries.Data(), I.Entries.Count(), [](const QUESTION_INDEX_ENTRY &A, const QUESTION_INDEX_ENTRY &B) {
      return KeyLess(A.HiiHandle, A.QuestionId, B.HiiHandle, B.QuestionId);
    });
  if (EFI_ERROR(Status)) {
    FreeQuestionIndex();
    return Status;
  }
  I.Built = TRUE;
  I.PageList = gSetupData.PageList;
  I.Base = gSetupData.Base;
  I.PageCount = Count;
  I.Serial++;
  return EFI_SUCCESS;
}

VOID EFIAPI InvalidateQuestionIndex(VOID) { FreeQuestionIndex(); }

VOID EFIAPI FreeQuestionIndex(VOID) {
  QuestionIndexState &I = gQuestionIndex;
  I.Entries.Free();
  I.Built = FALSE;
  I.PageList = NULL;
  I.Base = NULL;
  I.PageCount = 0;
}

EFI_STATUS EFIAPI LookupQuestionIndex(UINT64 Handle, UINT16 QuestionId, Span<const QUESTION_INDEX_ENTRY> *Entries) {
  if (Entries == NULL) return EFI_INVALID_PARAMETER;
  *Entries = Span<const QUESTION_INDEX_ENTRY>();
  EFI_STATUS Status = EnsureCurrent();
  if (EFI_ERROR(Status)) return Status;
  const QUESTION_INDEX_ENTRY *All = gQuestionIndex.Entries.Data();
  UINTN Low = 0, High = gQuestionIndex.Entries.Count();
  // The first entry not below the key.
  while (Low < High) {
    UINTN Middle = Low + (High - Low) / 2;
    if (KeyLess(All[Middle].HiiHandle, All[Middle].QuestionId, Handle, QuestionId)) Low = Middle + 1;
    else High = Middle;
  }
  UINTN End = Low;
  while (End < gQuestionIndex.Entries.Count() && All[End].HiiHandle == Handle && All[End].QuestionId == QuestionId)
    End++;
  *Entries = Span<const QUESTION_INDEX_ENTRY>(All + Low, End - Low);
  return EFI_SUCCESS;
}

UINT64 EFIAPI CurrentQuestionIndexSerial(VOID) {
  return EFI_ERROR(EnsureCurrent()) ? 0 : gQuestionIndex.Serial;
}
