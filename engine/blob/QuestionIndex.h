// The question-id index of the current tables: every control of every page
// that has a handle, by the page's HII handle and the control's question id,
// so that a question reference finds its controls without walking the pages.
//
// The first lookup over a page list the formset loader committed builds it:
// a drain of several package changes commits once per formset and builds it
// once. Replacing the tables drops it, and so does InvalidateQuestionIndex,
// which the loader calls when it changes pages in place (a formset removed);
// the next lookup then builds it from the tables as they are.
#pragma once
#include "SetupTypes.h"
#include "base/PoolArray.h"
#include "base/Span.h"
#include "efi/Efi.h"

// One control. Entries are sorted by handle and question id; those of one
// question keep the tables' order (page index, then the control's place on
// its page).
struct QUESTION_INDEX_ENTRY {
  UINT64 HiiHandle;  // the page's
  UINT16 QuestionId;
  UINT16 Reserved;
  UINT32 PageIndex;
  UINT32 Slot;  // the control's index on its page
  UINT32 Reserved20;
};

struct QuestionIndexState {
  PoolArray<QUESTION_INDEX_ENTRY, 256> Entries;
  BOOLEAN Built;
  // The tables it was built over, so that tables put in place by hand are
  // noticed as well.
  const SETUP_OFFSET_TABLE *PageList;
  const UINT8 *Base;
  UINT32 PageCount;
  // Counts the builds, so that what is derived from the index can tell a
  // rebuilt one; never set back while the driver runs.
  UINT64 Serial;
};
extern QuestionIndexState gQuestionIndex;

// Builds the index over the current page list. EFI_NOT_READY without one,
// EFI_OUT_OF_RESOURCES (no index then: lookups build it again).
EFI_STATUS EFIAPI BuildQuestionIndex(VOID);
// The pages changed in place; the next lookup builds the index again.
VOID EFIAPI InvalidateQuestionIndex(VOID);
// Frees the index (the serial stays).
VOID EFIAPI FreeQuestionIndex(VOID);

// The controls of question QuestionId on the pages of Handle, in the tables'
// order, building the index first when it is missing or stale. *Entries is
// empty when there are none. EFI_NOT_READY without tables,
// EFI_OUT_OF_RESOURCES when the index cannot be built (the caller then walks
// the pages itself).
EFI_STATUS EFIAPI LookupQuestionIndex(UINT64 Handle, UINT16 QuestionId, Span<const QUESTION_INDEX_ENTRY> *Entries);

// The serial of the index the next lookup uses (building it when stale);
// 0 when it cannot be built.
UINT64 EFIAPI CurrentQuestionIndexSerial(VOID);
