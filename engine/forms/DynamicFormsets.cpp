// Formsets that drivers add, remove or change while setup runs: one more
// formset parsed into the finished tables, and the pages of a removed one
// left pending so that its return can reuse their slots.
#include "engine/core/DriverLib.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/blob/QuestionIndex.h"
#include "engine/blob/SetupData.h"
#include "engine/core/Support.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"

namespace {

#define PENDING_PAGE_HANDLE 0xFFFF

// The front end's tab of a dropped page goes on its list of tabs to drop.
VOID DropPageTab(UINT32 PageIndex) {
  FormsetLoadingState &L = gFormsetLoading;
  VOID *Grown = ReallocateBuffer(L.DroppedTabPages, L.DroppedTabCount * sizeof(UINT32),
                                 (L.DroppedTabCount + 1) * sizeof(UINT32));
  if (Grown == NULL) return;
  L.DroppedTabPages = (UINT32 *)Grown;
  L.DroppedTabPages[L.DroppedTabCount++] = PageIndex;
}

VOID DropPage(UINT32 PageIndex, PAGE_INFO *Page) {
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    CONTROL_INFO *Control = GetPageControl(Page, I);
    if (Control == NULL) continue;
    if ((Control->Flags & CONTROL_FLAG_REFRESH_GROUP) != 0) CloseRefreshEventGroup(Control);
    FreeControlSlot(PageControlOffset(Page, I));
  }
  DropPageTab(PageIndex);
  FormsetLoadingState &L = gFormsetLoading;
  if (PageIndex == L.ShownPageIndex) {
    L.ReopenRequested = TRUE;
    L.ReopenHandle = (EFI_HII_HANDLE)(UINTN)Page->HiiHandle;
    L.ReopenFormId = Page->FormId;
  }
  Page->HiiHandle = PENDING_PAGE_HANDLE;
}

}  // namespace

EFI_STATUS EFIAPI ReparseFormset(FORMSET_LIST_RECORD *Record) {
  if (Record == NULL) return EFI_INVALID_PARAMETER;
  FormTablesState &T = gFormTables;
  SETUP_OFFSET_TABLE *OldFormsets = T.FormsetGuidList;
  SETUP_OFFSET_TABLE *OldVariables = T.VariableList;
  SETUP_OFFSET_TABLE *OldPages = T.PageList;
  EFI_STATUS Status = ReopenFormTables();
  if (EFI_ERROR(Status)) return Status;
  Status = ParseFormset(Record);
  EFI_STATUS Committed = CommitFormsetGuidList();
  if (!EFI_ERROR(Committed)) Committed = CommitVariableList();
  if (!EFI_ERROR(Committed)) Committed = CommitPageList();
  // A table that could not be joined stays the old one; what was built for it goes.
  FreeFormBuildBuffers();
  if (T.PageList != OldPages) gStoreExternals.RebindPageWidgets(T.PageList);
  if (T.FormsetGuidList != OldFormsets) FreePool(OldFormsets);
  if (T.VariableList != OldVariables) FreePool(OldVariables);
  if (T.PageList != OldPages) FreePool(OldPages);
  return EFI_ERROR(Committed) ? Committed : Status;
}

EFI_STATUS EFIAPI AddDynamicFormset(EFI_HII_HANDLE Handle, UINT8 *Package, UINT64 PackageSize) {
  PoolPtr<UINT8> Owned(Package);
  FormsetLoadingState &L = gFormsetLoading;
  // 1.
  if (L.Formsets == NULL || L.FormsetCount == 0 || Handle == NULL) return EFI_NOT_READY;
  if (FindFormsetRecord(Handle) != NULL) return EFI_ALREADY_STARTED;
  if (!Owned) Owned.Reset(GetFormPackage(Handle, &PackageSize));
  if (!Owned) return EFI_NOT_FOUND;
  // 2. The new formset takes the main page record's slot, which moves last.
  UINTN Count = L.FormsetCount;
  FORMSET_LIST_RECORD *Formsets = (FORMSET_LIST_RECORD *)ReallocateBuffer(
      L.Formsets, Count * sizeof(FORMSET_LIST_RECORD), (Count + 1) * sizeof(FORMSET_LIST_RECORD));
  if (Formsets == NULL) return EFI_OUT_OF_RESOURCES;
  L.Formsets = Formsets;
  EFI_HII_HANDLE *Handles =
      (EFI_HII_HANDLE *)ReallocateBuffer(L.Handles, Count * sizeof(EFI_HII_HANDLE), (Count + 1) * sizeof(EFI_HII_HANDLE));
  if (Handles == NULL) return EFI_OUT_OF_RESOURCES;  // the list keeps its old count
  L.Handles = Handles;
  Formsets[Count] = Formsets[Count - 1];
  Handles[Count] = Handles[Count - 1];
  FORMSET_LIST_RECORD *Record = &Formsets[Count - 1];
  *Record = FORMSET_LIST_RECORD{};
  Record->FormPackage = Owned.Release();
  Record->HiiHandle = Handle;
  Record->PackageSize = PackageSize;
  GetFormsetClass(Record);
  Handles[Count - 1] = Handle;
  L.FormsetCount = Count + 1;
  // 3.
  UINT32 OldCount = GetVariableCount();
  EFI_STATUS Status = ReparseFormset(Record);
  GrowVariableCache(Handle, OldCount);
  if (!EFI_ERROR(Status)) {
    gFormTables.DynamicPageCount++;
    StoreDynamicPageCount();
  }
  return Status;
}

EFI_STATUS EFIAPI RemoveDynamicFormset(EFI_HII_HANDLE Handle) {
  FORMSET_LIST_RECORD *Record = FindFormsetRecord(Handle);
  if (Record == NULL || Handle == NULL) return EFI_NOT_FOUND;
  // 1. Page 0 is the main page of every formset, not this one's.
  UINT32 Count = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 1; P < Count; P++) {
    PAGE_INFO *Page = NULL;
    if (!EFI_ERROR(GetPageInfo(P, &Page)) && Page->HiiHandle == (UINT64)(UINTN)Handle) DropPage(P, Page);
  }
  // The dropped pages now go by another handle.
  InvalidateQuestionIndex();
  // 2.
  if (gFormTables.DynamicPageCount > 0) gFormTables.DynamicPageCount--;
  StoreDynamicPageCount();
  // 3.
  FreePoolAndClear(&Record->FormPackage);
  Record->Class = 0;
  Record->SubClass = 0;
  Record->PackageSize = 0;
  Record->Handled = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ApplyPendingFormUpdates(VOID) {
  FormTablesState &T = gFormTables;
  if (T.ReparsePending && T.RemovedFormsetHandle != NULL) {
    GrowVariableCache(T.RemovedFormsetHandle, GetVariableCount());
    T.ReparsePending = FALSE;
    T.RemovedFormsetHandle = NULL;
  }
  if (T.PageList == NULL || gFormsetLoading.FormsetCount == 0) return EFI_UNSUPPORTED;
  BOOLEAN Forgotten = FALSE;
  for (UINT32 P = 1; P < T.PageList->Count; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle != PENDING_PAGE_HANDLE) continue;
    Page->HiiHandle = 0;
    Forgotten = TRUE;
  }
  if (Forgotten) InvalidateQuestionIndex();
  return EFI_SUCCESS;
}
