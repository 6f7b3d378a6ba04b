#include "textui/PageHistory.h"

#include "textui/UiApplication.h"

constinit PageHistoryState gPageHistory = {};

namespace {

// The application's page object at Index, NULL without one.
const UI_PAGE *PageObject(UINTN Index) {
  const UI_APPLICATION *App = gTextApp.Application;
  if (App == NULL || Index >= App->PageCount) return NULL;
  return App->Pages[Index];
}

BOOLEAN SamePage(const UI_PAGE *Page, UINT64 HiiHandle, UINT32 FormId) {
  return Page != NULL && Page->Record.HiiHandle == HiiHandle && Page->Record.FormId == FormId;
}

}  // namespace

VOID EFIAPI FreePageHistory(VOID) {
  gPageHistory.Records.Free();
  gPageHistory.FirstPageIndex = 0;
}

EFI_STATUS EFIAPI FindPreviousPage(UINT16 Index, UINT16 *PreviousIndex, UINTN *Position) {
  // 1.
  PoolArray<PAGE_VISIT_RECORD, PAGE_HISTORY_STEP> &R = gPageHistory.Records;
  if (R.Empty()) return EFI_NOT_FOUND;
  // 2.
  const UI_PAGE *Page = PageObject(Index);
  if (Page == NULL) return EFI_NOT_FOUND;
  for (UINTN I = 0; I < R.Count(); I++) {
    if (!SamePage(Page, R[I].HiiHandle, R[I].FormId)) continue;
    // 3.
    if (R[I].PreviousHiiHandle == 0 && R[I].PreviousFormId == 0) {
      if (Position != NULL) *Position = 0;
      return EFI_NOT_FOUND;
    }
    // 4.
    const UI_APPLICATION *App = gTextApp.Application;
    for (UINTN P = gPageHistory.FirstPageIndex; P < App->PageCount; P++) {
      const UI_PAGE *Previous = App->Pages[P];
      if (!SamePage(Previous, R[I].PreviousHiiHandle, R[I].PreviousFormId)) continue;
      if (Position != NULL) *Position = I;
      if (PreviousIndex != NULL) *PreviousIndex = Previous->Record.PageIndex;
      return EFI_SUCCESS;
    }
    return EFI_NOT_FOUND;
  }
  // 5.
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI RecordPageVisit(UINT16 FromIndex, UINT16 ToIndex) {
  // 1.
  if (FromIndex == ToIndex) return EFI_SUCCESS;
  PoolArray<PAGE_VISIT_RECORD, PAGE_HISTORY_STEP> &R = gPageHistory.Records;
  // 2.
  if (R.Capacity() == 0) {
    UINTN Pages = gTextApp.Application != NULL ? gTextApp.Application->PageCount : 0;
    EFI_STATUS Status = R.Reserve(Pages + PAGE_HISTORY_STEP, Pages + PAGE_HISTORY_STEP);
    if (EFI_ERROR(Status)) return Status;
    gPageHistory.FirstPageIndex = ToIndex;
  }
  // 3.
  const UI_PAGE *Target = PageObject(ToIndex);
  if (Target == NULL) return EFI_ABORTED;
  // 4.
  UINT16 Previous = 0;
  UINTN Position = (UINTN)-1;
  EFI_STATUS Found = FindPreviousPage(ToIndex, &Previous, &Position);
  // 5. Going back truncates the history after the page.
  if (!EFI_ERROR(Found) && Position < R.Capacity()) {
    R.SetCount(Position + 1);
    return EFI_SUCCESS;
  }
  // 6. Back at the page the history started with.
  if (EFI_ERROR(Found) && Position < R.Capacity() && Previous == 0) {
    R.SetCount(1);
    return Found;
  }
  // 7.
  PAGE_VISIT_RECORD Record = {Target->Record.HiiHandle, Target->Record.FormId, 0, 0};
  if (!R.Empty()) {
    Record.PreviousHiiHandle = R[R.Count() - 1].HiiHandle;
    Record.PreviousFormId = R[R.Count() - 1].FormId;
  }
  EFI_STATUS Status = R.Append(Record);
  if (EFI_ERROR(Status)) {
    R.Clear();
    return EFI_OUT_OF_RESOURCES;
  }
  return Found;
}
