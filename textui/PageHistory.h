// The pages the text-mode application went to, in order, so that Esc returns
// to the page shown before rather than only to the parent. A page is known by
// its HII handle and form id, which outlive its index when the page objects
// are rebuilt.
#pragma once
#include "base/PoolArray.h"
#include "efi/Efi.h"

struct PAGE_VISIT_RECORD {
  UINT64 HiiHandle;
  UINT32 FormId;
  UINT64 PreviousHiiHandle;  // 0 with form id 0: the first page of the history
  UINT32 PreviousFormId;
};

// The history starts with room for the application's pages and 20 more and
// grows by 20 records.
#define PAGE_HISTORY_STEP 20

struct PageHistoryState {
  PoolArray<PAGE_VISIT_RECORD, PAGE_HISTORY_STEP> Records;
  UINT32 FirstPageIndex;  // the page the history started at
};
extern PageHistoryState gPageHistory;
// Gives the records back and forgets the history (the menu bar's page change).
VOID EFIAPI FreePageHistory(VOID);

// Records a change from page FromIndex to ToIndex (application page
// indices). Nothing for a change to the same page. A page visited before
// truncates the history after it; otherwise a record is appended.
// EFI_ABORTED without a page object at ToIndex; EFI_OUT_OF_RESOURCES when
// the records cannot grow (the history is then emptied).
EFI_STATUS EFIAPI RecordPageVisit(UINT16 FromIndex, UINT16 ToIndex);
// The page visited before page Index and the position of Index's record.
// EFI_NOT_FOUND for an empty history, a page without a record or an object,
// the first page of the history (*Position 0) or a previous page that is no
// longer there.
EFI_STATUS EFIAPI FindPreviousPage(UINT16 Index, UINT16 *PreviousIndex, UINTN *Position);
