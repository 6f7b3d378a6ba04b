// Growth of the variable store when drivers add formsets at run time: the
// arrays follow the variable count, new variables are read and get their
// controls' built-in defaults, and the new pages are built and reopened.
#include "engine/core/DriverLib.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"

namespace {

// Resizes one array to Count entries: old entries kept, new ones empty,
// entries past the end freed. An array that does not exist stays so.
EFI_STATUS ResizeArray(SETUP_VARIABLE_ARRAY *Array, UINT32 Count) {
  if (Array->Entries == NULL || Array->Count == Count) return EFI_SUCCESS;
  for (UINT32 I = Count; I < Array->Count; I++) FreePool(Array->Entries[I].Buffer);
  UINT32 Kept = Array->Count < Count ? Array->Count : Count;
  SETUP_VARIABLE_ENTRY *Entries = (SETUP_VARIABLE_ENTRY *)AllocateZeroPool((UINTN)Count * sizeof(*Entries) + 1);
  if (Entries == NULL) {
    // Keep what fits the old array; the entries past Count are gone already.
    Array->Count = Kept;
    return EFI_OUT_OF_RESOURCES;
  }
  CopyMem(Entries, Array->Entries, (UINTN)Kept * sizeof(*Entries));
  FreePool(Array->Entries);
  Array->Entries = Entries;
  Array->Count = Count;
  return EFI_SUCCESS;
}

VOID *CopyOf(const SETUP_VARIABLE_ENTRY &Entry) {
  if (Entry.Size == 0) return NULL;
  VOID *Copy = AllocateZeroPool((UINTN)Entry.Size);
  if (Copy != NULL && Entry.Buffer != NULL) CopyMem(Copy, Entry.Buffer, (UINTN)Entry.Size);
  return Copy;
}

}  // namespace

EFI_STATUS EFIAPI ResizeVariableArrays(VOID) {
  UINT32 Count = GetVariableCount();
  EFI_STATUS Status = ResizeArray(&gVariableStore.SetupVariableCache, Count);
  EFI_STATUS Std = ResizeArray(&gVariableStore.StdDefaults, Count);
  EFI_STATUS Mfg = ResizeArray(&gVariableStore.MfgDefaults, Count);
  if (EFI_ERROR(Status)) return Status;
  return EFI_ERROR(Std) ? Std : Mfg;
}

VOID EFIAPI CopyControlDefaultsToCopies(const PAGE_INFO *Page, UINT32 OldCount) {
  if (Page == NULL) return;
  gVariableStore.CurrentPageIndex = Page->PageIndex;
  for (UINT32 I = 0; I < Page->ControlCount; I++) {
    CONTROL_INFO *Control = GetPageControl(Page, I);
    const UINT8 *Opcode = ControlOpcode(Control);
    if (Control == NULL || Opcode == NULL || Control->DefaultWidth == 0 || Control->ValueWidth == 0) continue;
    // A question without storage has no default to keep (and variable 0,
    // which its control names, is the Setup variable).
    if (IfrHasNoStorage(Opcode)) continue;
    UINT32 Var = Control->VariableIndex;
    if (Var == VAR_INDEX_LANGUAGE || Var == VAR_INDEX_BOOT_ORDER || Var == VAR_INDEX_LEGACY_DEV_ORDER) continue;
    UINT16 Width = Control->DefaultWidth < Control->ValueWidth ? Control->DefaultWidth : Control->ValueWidth;
    UINT8 *Manufacturing = (UINT8 *)(Control + 1);
    UINT8 *Standard = Manufacturing + Control->ValueWidth;
    UINT16 Offset = IfrGetVarOffset(Opcode);
    CopyVariableBytes(VARIABLE_COPY_WRITE, &gVariableStore.MfgDefaults, Var, Offset, Width, Manufacturing);
    CopyVariableBytes(VARIABLE_COPY_WRITE, &gVariableStore.StdDefaults, Var, Offset, Width, Standard);
    if (Var >= OldCount)
      CopyVariableBytes(VARIABLE_COPY_WRITE, &gVariableStore.SetupVariableCache, Var, Offset, Width, Standard);
  }
}

VOID EFIAPI GrowVariableCache(EFI_HII_HANDLE Handle, UINT32 OldCount) {
  UINT32 Count = GetVariableCount();
  if (Count > OldCount && gVariableStore.SetupVariableCache.Entries != NULL) {
    ResizeVariableArrays();
    SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
    for (UINT32 I = OldCount; I < Count && I < Cache.Count; I++) {
      SETUP_VARIABLE_ENTRY &Entry = Cache.Entries[I];
      FreePool(Entry.Buffer);
      Entry.Buffer = NULL;
      Entry.Size = 0;
      UINT64 Size = 0;
      VOID *Data = ReadSetupVariable(I, &Size);
      Entry.Buffer = Data;
      Entry.Size = Size;
      if (Entry.Size == 0) continue;
      if (Entry.Buffer == NULL) Entry.Buffer = AllocateZeroPool((UINTN)Entry.Size);
      if (Entry.Buffer == NULL) {
        Entry.Size = 0;
        continue;
      }
      SETUP_VARIABLE_ARRAY *Copies[] = {&gVariableStore.StdDefaults, &gVariableStore.MfgDefaults};
      for (SETUP_VARIABLE_ARRAY *Copy : Copies) {
        if (I >= Copy->Count || Copy->Entries == NULL) continue;
        FreePool(Copy->Entries[I].Buffer);
        Copy->Entries[I].Buffer = CopyOf(Entry);
        Copy->Entries[I].Size = Copy->Entries[I].Buffer != NULL ? Entry.Size : 0;
      }
    }
  }

  UINT32 PageCount = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 1; P < PageCount; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0xFFFF) continue;
    if (Page->HiiHandle != (UINT64)(UINTN)Handle) continue;
    if ((Page->Flags & PAGE_FLAG_UNKNOWN_FORMSET) != 0 && Page->ParentPageIndex == 0)
      Page->ParentPageIndex = gStoreExternals.DynamicParentPage();
    gStoreExternals.BuildAdvancedFormNodes(P);
    CopyControlDefaultsToCopies(Page, OldCount);
  }

  EFI_HII_HANDLE ReopenHandle = NULL;
  UINT16 FormId = 0;
  if (!gStoreExternals.TakeReopenRequest(&ReopenHandle, &FormId)) return;
  UINT32 Target = gStoreExternals.DynamicParentPage();
  for (UINT32 P = 1; P < PageCount; P++) {
    PAGE_INFO *Page = NULL;
    if (!EFI_ERROR(GetPageInfo(P, &Page)) && Page->HiiHandle == (UINT64)(UINTN)ReopenHandle &&
        Page->FormId == FormId) {
      Target = P;
      break;
    }
  }
  gStoreExternals.GoToAdvancedForm(Target);
}
