// Page value transfer between the variable cache and the stored variables,
// the built-in defaults as a default copy, and the formset context of
// callbacks.
#include "engine/config/PageValues.h"

#include "engine/config/ConfigStrings.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/FormParser.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"

PageValuesState gPageValues;

namespace {

// A page whose formset is missing (0) or about to be replaced has no
// controls to read or write.
BOOLEAN PageHasHandle(const PAGE_INFO *Page) { return Page->HiiHandle != 0 && Page->HiiHandle != 0xFFFF; }

// Bytes a transfer moves for a question: an ordered list holds its option
// width times its MaxContainers byte.
UINT64 TransferWidth(CONTROL_INFO *Control) {
  const UINT8 *Opcode = ControlOpcode(Control);
  if (Opcode[0] != EFI_IFR_ORDERED_LIST_OP) return IfrGetQuestionWidth(Opcode);
  UINT8 Type = 0;
  UINTN OptionWidth = 1;
  GetOptionValueType(Control, &Type, &OptionWidth);
  return (UINT64)IFR_FIELD(Opcode, EFI_IFR_ORDERED_LIST, MaxContainers) * OptionWidth;
}

// The stored variable with room for the question; a variable that was never
// stored starts from its cached bytes. NULL when neither covers the question.
UINT8 *ReadForTransfer(UINT32 Var, UINT64 Offset, UINT64 Width, UINT64 *Size, BOOLEAN AllowCache) {
  UINT8 *Stored = (UINT8 *)ReadSetupVariable(Var, Size);
  if (Stored != NULL && *Size >= Offset + Width) return Stored;
  FreePool(Stored);
  *Size = 0;
  if (!AllowCache) return NULL;
  Stored = (UINT8 *)GetCachedVariableCopy(Var, Size);
  if (Stored != NULL && *Size >= Offset + Width) return Stored;
  FreePool(Stored);
  return NULL;
}

EFI_STATUS StoreVariable(UINT32 Var, const VARIABLE_INFO *Info, UINT8 *Data, UINT64 Size) {
  if (!IsDirectNvramVariable(Var, Info)) return WriteNameValueVariable(Info, Data, Size);
  VariableName Name(Info);
  UINT32 Attributes = Info->Attributes != 0 ? Info->Attributes : 7;
  EFI_GUID Guid = Info->VendorGuid;
  return Rt()->SetVariable(Name.Text, &Guid, Attributes, (UINTN)Size, Data);
}

// One question's value: the cached bytes into the stored variable (Submit)
// or the stored bytes into the cache. *Done is FALSE when nothing was moved.
// The cache is read raw, so a special variable (the language) keeps its
// stored form.
EFI_STATUS TransferControl(CONTROL_INFO *Control, BOOLEAN Submit, BOOLEAN *Done) {
  *Done = FALSE;
  UINT32 Var = Control->VariableIndex;
  VARIABLE_INFO *Info = GetVariableInfo(Var);
  UINT64 Width = TransferWidth(Control);
  if (Info == NULL || Width == 0) return EFI_SUCCESS;
  UINT64 Offset = IfrGetVarOffset(ControlOpcode(Control));
  UINT64 Size = 0;
  PoolPtr<UINT8> Stored(ReadForTransfer(Var, Offset, Width, &Size, Submit));
  if (!Stored) return EFI_SUCCESS;
  SETUP_VARIABLE_ARRAY *Cache = &gVariableStore.SetupVariableCache;
  *Done = TRUE;
  if (!Submit) return CopyVariableBytes(VARIABLE_COPY_WRITE, Cache, Var, Offset, Width, Stored.Get() + Offset);
  // A failed cache read skips the control.
  if (EFI_ERROR(CopyVariableBytes(VARIABLE_COPY_READ, Cache, Var, Offset, Width, Stored.Get() + Offset))) {
    *Done = FALSE;
    return EFI_SUCCESS;
  }
  if ((Info->Flags & VARIABLE_FLAG_NEVER_WRITTEN) != 0) return EFI_SUCCESS;
  return StoreVariable(Var, Info, Stored, Size);
}

// A link's destination that the walk follows: not none, not the main page of
// links (a link to a form its formset lacks points there, and the main page
// reaches every page), not visited yet.
BOOLEAN FollowLink(const CONTROL_INFO *Control) {
  if (Control->ControlType != CONTROL_TYPE_LINK && Control->ControlType != CONTROL_TYPE_LINK_BUILTIN) return FALSE;
  UINT16 Destination = Control->DestinationPage;
  return Destination != 0xFFFF && Destination != 0 && !IsPageVisited(Destination);
}

EFI_STATUS TransferPage(UINT32 PageIndex, BOOLEAN Submit) {
  // 1.
  EFI_STATUS Status = MarkPageVisited(PageIndex);
  if (EFI_ERROR(Status)) return Status;
  UINT32 Count = 0;
  Status = GetPageControlCount(PageIndex, &Count);
  if (EFI_ERROR(Status)) return Status;
  PAGE_INFO *Page = NULL;
  Status = GetPageInfo(PageIndex, &Page);
  if (EFI_ERROR(Status)) return Status;
  if (!PageHasHandle(Page)) return EFI_NOT_FOUND;
  // 2. The question offsets of name/value stores depend on the current page.
  UINT32 SavedPage = gVariableStore.CurrentPageIndex;
  for (UINT32 I = 0; I < Count; I++) {
    CONTROL_INFO *Control = GetPageControl(Page, I);
    if (Control == NULL || ControlOpcode(Control) == NULL) continue;
    gVariableStore.CurrentPageIndex = PageIndex;
    if (Control->ControlType == CONTROL_TYPE_LINK || Control->ControlType == CONTROL_TYPE_LINK_BUILTIN) {
      if (FollowLink(Control)) Status = TransferPage(Control->DestinationPage, Submit);
      continue;
    }
    BOOLEAN Done = FALSE;
    EFI_STATUS Step = TransferControl(Control, Submit, &Done);
    if (Done) Status = Step;
  }
  gVariableStore.CurrentPageIndex = SavedPage;
  // 3.
  return Status;
}

}  // namespace

EFI_STATUS EFIAPI GetPageControlByIndex(UINT32 PageIndex, UINT32 ControlIndex, CONTROL_INFO **Control) {
  if (gSetupData.PageList == NULL) return EFI_NOT_READY;
  PAGE_INFO *Page = NULL;
  EFI_STATUS Status = GetPageInfo(PageIndex, &Page);
  if (EFI_ERROR(Status)) return Status;
  if (Page->HiiHandle == 0) return EFI_NOT_FOUND;
  if (Control == NULL || ControlIndex >= Page->ControlCount) return EFI_INVALID_PARAMETER;
  *Control = GetPageControl(Page, ControlIndex);
  return *Control != NULL ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI GetPageControlCount(UINT32 PageIndex, UINT32 *Count) {
  if (gSetupData.PageList == NULL) return EFI_NOT_READY;
  PAGE_INFO *Page = NULL;
  EFI_STATUS Status = GetPageInfo(PageIndex, &Page);
  if (EFI_ERROR(Status)) return Status;
  if (Count == NULL) return EFI_INVALID_PARAMETER;
  *Count = Page->ControlCount;
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI IsPageVisited(UINT32 PageIndex) {
  for (UINT32 Visited : gPageValues.VisitedPages)
    if (Visited == PageIndex) return TRUE;
  return FALSE;
}

EFI_STATUS EFIAPI MarkPageVisited(UINT32 PageIndex) {
  if (IsPageVisited(PageIndex)) return EFI_SUCCESS;
  return gPageValues.VisitedPages.Append(PageIndex);
}

VOID EFIAPI ClearVisitedPages(VOID) {
  PoolArray<UINT32, VISITED_PAGE_STEP> &Visited = gPageValues.VisitedPages;
  if (Visited.Data() != NULL) ZeroMem(Visited.Data(), Visited.Capacity() * sizeof(UINT32));
  Visited.Clear();
}

EFI_STATUS EFIAPI SubmitPageValues(UINT32 PageIndex) { return TransferPage(PageIndex, TRUE); }

EFI_STATUS EFIAPI DiscardPageValues(UINT32 PageIndex) { return TransferPage(PageIndex, FALSE); }

EFI_STATUS EFIAPI OverlayControlDefaults(SETUP_VARIABLE_ARRAY *Copy, UINT32 Selector) {
  if (Copy == NULL) return EFI_INVALID_PARAMETER;
  FreeVariableArray(Copy);
  EFI_STATUS Status = AllocateVariableCache(Copy);
  if (EFI_ERROR(Status)) return Status;
  UINT32 Pages = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  UINT32 SavedPage = gVariableStore.CurrentPageIndex;
  for (UINT32 P = 0; P < Pages; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || !PageHasHandle(Page)) continue;
    gVariableStore.CurrentPageIndex = P;
    for (UINT32 I = 0; I < Page->ControlCount; I++) {
      CONTROL_INFO *Control = GetPageControl(Page, I);
      const UINT8 *Opcode = ControlOpcode(Control);
      if (Opcode == NULL || Control->DefaultWidth == 0 || Control->ValueWidth == 0) continue;
      UINT32 Var = Control->VariableIndex;
      if (IsDirectNvramVariable(Var, GetVariableInfo(Var))) continue;
      UINT16 Width = Control->DefaultWidth < Control->ValueWidth ? Control->DefaultWidth : Control->ValueWidth;
      UINT8 *Default = (UINT8 *)(Control + 1);  // the manufacturing default, then the standard one
      if ((Selector & OVERLAY_SELECT_MANUFACTURING) == 0) Default += Control->ValueWidth;
      CopyVariableBytes(VARIABLE_COPY_WRITE, Copy, Var, IfrGetVarOffset(Opcode), Width, Default);
    }
  }
  gVariableStore.CurrentPageIndex = SavedPage;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PushFormsetContext(EFI_HII_HANDLE HiiHandle, UINT32 VariableIndex) {
  PageValuesState &S = gPageValues;
  if (HiiHandle != NULL) {
    if (S.FormsetContextDepth == FORMSET_CONTEXT_DEPTH) return EFI_OUT_OF_RESOURCES;
    S.FormsetContextStack[S.FormsetContextDepth++] = {HiiHandle, VariableIndex};
  } else if (S.FormsetContextDepth > 0) {
    S.FormsetContextDepth--;
    S.FormsetContextStack[S.FormsetContextDepth] = {NULL, 0};
  }
  if (S.FormsetContextDepth == 0) {
    S.CurrentFormsetHandle = NULL;
    S.CurrentVariableIndex = 0;
  } else {
    S.CurrentFormsetHandle = S.FormsetContextStack[S.FormsetContextDepth - 1].HiiHandle;
    S.CurrentVariableIndex = S.FormsetContextStack[S.FormsetContextDepth - 1].VariableIndex;
  }
  return EFI_SUCCESS;
}

VOID EFIAPI FreePageValuesState(VOID) {
  gPageValues.VisitedPages.Free();
  gPageValues = PageValuesState{};
}
