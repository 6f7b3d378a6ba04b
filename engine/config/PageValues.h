// Page value transfer: a driver's form-level request writes the cached values
// of the current page and of every page reachable from it through links to
// their variables (submit), or reloads them from the variables (discard); a
// visited-page list keeps each page from being handled twice. Also the
// controls' built-in defaults as a whole default copy, the formset context
// that the form browser's BrowserCallback reads while a driver's callback
// runs, and page controls by index.
#pragma once
#include "base/PoolArray.h"
#include "SetupTypes.h"
#include "efi/Efi.h"
#include "efi/Hii.h"
#include "engine/store/VariableStore.h"

// The formset context holds this many nested callbacks.
#define FORMSET_CONTEXT_DEPTH 10
// The visited-page list grows by this many entries when full.
#define VISITED_PAGE_STEP 50

struct FORMSET_CONTEXT_ENTRY {
  EFI_HII_HANDLE HiiHandle;
  UINT32 VariableIndex;
};

struct PageValuesState {
  PoolArray<UINT32, VISITED_PAGE_STEP> VisitedPages;  // VisitedPageList

  FORMSET_CONTEXT_ENTRY FormsetContextStack[FORMSET_CONTEXT_DEPTH];
  UINT32 FormsetContextDepth;
  // The top entry; NULL and 0 while the stack is empty.
  EFI_HII_HANDLE CurrentFormsetHandle;
  UINT32 CurrentVariableIndex;
};
extern PageValuesState gPageValues;

// The ControlIndex-th control of a page. EFI_NOT_READY without a page list,
// GetPageInfo's failure for a bad page index, EFI_NOT_FOUND when the page has
// no handle, EFI_INVALID_PARAMETER when the control index is not below the
// page's control count (or Control is NULL).
EFI_STATUS EFIAPI GetPageControlByIndex(UINT32 PageIndex, UINT32 ControlIndex, CONTROL_INFO **Control);
// The page's control count. EFI_NOT_READY without a page list, else
// GetPageInfo's failure.
EFI_STATUS EFIAPI GetPageControlCount(UINT32 PageIndex, UINT32 *Count);

BOOLEAN EFIAPI IsPageVisited(UINT32 PageIndex);
// Adds the page to the visited list (nothing when it is there already).
// EFI_OUT_OF_RESOURCES when the list cannot grow.
EFI_STATUS EFIAPI MarkPageVisited(UINT32 PageIndex);
// Empties the list (count 0, entries cleared); the buffer is kept.
VOID EFIAPI ClearVisitedPages(VOID);

// Writes the cached values of the page's questions to their variables, then
// those of every page its links lead to that was not visited yet; variables
// marked never-written are left alone. The status of the last write (or
// read), EFI_OUT_OF_RESOURCES when the page cannot be marked visited.
EFI_STATUS EFIAPI SubmitPageValues(UINT32 PageIndex);
// The same walk, copying each question's stored value into the cache.
EFI_STATUS EFIAPI DiscardPageValues(UINT32 PageIndex);

// Builds Copy afresh (the array it held is freed) from the stored variables,
// then writes every control's built-in default into it: the manufacturing
// default when Selector has bit 0x20, else the standard one. Variables read
// and written directly in NVRAM keep their stored values.
#define OVERLAY_SELECT_MANUFACTURING 0x20
#define OVERLAY_SELECT_STANDARD 0x10
EFI_STATUS EFIAPI OverlayControlDefaults(SETUP_VARIABLE_ARRAY *Copy, UINT32 Selector);

// Pushes {handle, variable index}, which becomes current; a NULL handle pops
// instead, and the entry below (or NULL and 0) becomes current. Popping an
// empty stack changes nothing. EFI_OUT_OF_RESOURCES when the stack is full
// (the push is refused and the current entry stays).
EFI_STATUS EFIAPI PushFormsetContext(EFI_HII_HANDLE HiiHandle, UINT32 VariableIndex);
inline VOID PopFormsetContext(VOID) { PushFormsetContext(NULL, 0); }

// Frees the visited-page list and empties the formset context (driver
// clean-up, tests).
VOID EFIAPI FreePageValuesState(VOID);
