// Discarding the changes and loading defaults, with the confirmation boxes of
// the exit-page actions.
#include "efi/protocols/HiiConfigAccess.h"
#include "engine/core/DebugLog.h"
#include "engine/store/Defaults.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/forms/Questions.h"
#include "engine/store/SaveActions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreExternals.h"
#include "engine/core/Support.h"

const CONFIRM_BOX ConfirmLoadPreviousValues = {32, 33};
const CONFIRM_BOX ConfirmLoadFailSafeDefaults = {34, 36};
const CONFIRM_BOX ConfirmLoadOptimizedDefaults = {37, 39};
const CONFIRM_BOX ConfirmSaveSetupValues = {46, 47};
const CONFIRM_BOX ConfirmSaveAndExitSetup = {40, 42};
const CONFIRM_BOX ConfirmExitWithoutSaving = {48, 49};
const CONFIRM_BOX ConfirmSaveAndReset = {43, 45};
const CONFIRM_BOX ConfirmResetWithoutSaving = {50, 51};
const CONFIRM_BOX ConfirmSaveUserDefaults = {52, 47};
const CONFIRM_BOX ConfirmRestoreUserDefaults = {53, 54};

namespace {

const EFI_GUID kChangesDiscarded = CHANGES_DISCARDED_SIGNAL_GUID;
const EFI_GUID kDefaultsLoaded = DEFAULTS_LOADED_SIGNAL_GUID;

// The option number of the current legacy group while it is one of the boot
// list's records.
struct RememberedGroup {
  BOOLEAN Known = FALSE;
  UINT16 OptionNumber = 0;
};

RememberedGroup RememberLegacyGroup(VOID) {
  RememberedGroup R;
  const BOOT_OPTION_LIST *Boot = gStoreExternals.BootOptionList();
  BOOT_OPTION_RECORD *Current = gStoreExternals.CurrentLegacyGroup();
  if (Boot == NULL || Boot->Records == NULL || Current == NULL) return R;
  for (UINT32 I = 0; I < Boot->Count; I++)
    if (&Boot->Records[I] == Current) {
      R.Known = TRUE;
      R.OptionNumber = Current->OptionNumber;
    }
  return R;
}

VOID RestoreLegacyGroup(const RememberedGroup &R) {
  if (!R.Known) {
    gStoreExternals.SetCurrentLegacyGroup(NULL);
    return;
  }
  BOOT_OPTION_RECORD *Record = FindOptionRecord(gStoreExternals.BootOptionList(), R.OptionNumber);
  gStoreExternals.SetCurrentLegacyGroup(Record);
  if (Record == NULL) return;
  UINT16 Count = Record->LegacyDeviceCount;
  LOG_IF_FAILED(SetVariableValue(VAR_INDEX_LEGACY_GROUP_COUNT, 0, sizeof Count, &Count));
}

// Variables whose values loading defaults never touches.
BOOLEAN NeverLoaded(UINT32 Var) {
  switch (Var) {
    case 1:
    case 3:
    case 6:
    case 9:
    case 10:
    case 13:
    case 15:
    case 24:
    case 25:
      return TRUE;
    default:
      return FALSE;
  }
}

VOID ReplaceEntry(SETUP_VARIABLE_ENTRY *Entry, VOID *Buffer, UINT64 Size) {
  if (Buffer == NULL) return;
  FreePool(Entry->Buffer);
  Entry->Buffer = Buffer;
  Entry->Size = Size;
}

// Loads one control's default from Copy into the cache.
VOID LoadControlDefault(CONTROL_INFO *Control, SETUP_VARIABLE_ARRAY *Copy) {
  const UINT8 *Opcode = ControlOpcode(Control);
  // 1. The driver may load the default itself.
  if ((Control->Flags & CONTROL_FLAG_INTERACTIVE) != 0 &&
      gStoreExternals.InvokeConfigAccessCallback(Control, EFI_BROWSER_ACTION_DEFAULT_STANDARD) != EFI_UNSUPPORTED)
    return;
  // 2.
  if ((Control->Flags & CONTROL_FLAG_DEFAULT_EXPRESSION) != 0) return;
  // 3.
  UINT32 Var = Control->VariableIndex;
  SETUP_VARIABLE_ARRAY &Cache = gVariableStore.SetupVariableCache;
  if (Var >= Copy->Count || Var >= Cache.Count || Copy->Entries[Var].Size == 0) return;
  SETUP_VARIABLE_ENTRY &Source = Copy->Entries[Var];
  UINT64 Width = Control->ControlType == CONTROL_TYPE_ORDERED_LIST ? Control->DefaultWidth : IfrGetQuestionWidth(Opcode);
  UINT64 Offset = IfrGetVarOffset(Opcode);
  if (Offset == 0xFFFF || Width == 0 || Offset + Width > Source.Size) return;
  // 4. The passwords are not defaults either.
  if (NeverLoaded(Var)) return;
  if (Var == VAR_INDEX_PASSWORD && Offset < PASSWORD_FIELDS_SIZE) return;
  // 5.
  SETUP_VARIABLE_ENTRY &Target = Cache.Entries[Var];
  if (Var == VAR_INDEX_BOOT_ORDER || Var == VAR_INDEX_DRIVER_ORDER) {
    if (Source.Buffer != NULL) ReplaceEntry(&Target, AllocateCopyPool((UINTN)Source.Size, Source.Buffer), Source.Size);
    return;
  }
  if (Var == VAR_INDEX_LEGACY_DEV_ORDER) {
    VOID *Order = NULL;
    UINT64 Size = 0;
    if (!EFI_ERROR(gStoreExternals.BuildLegacyDevOrderFromBootOrder(&Order, &Size, Source.Buffer, Source.Size)))
      ReplaceEntry(&Target, Order, Size);
    else
      FreePool(Order);
    return;
  }
  if (Source.Buffer == NULL) return;
  CopyVariableBytes(VARIABLE_COPY_WRITE, &Cache, Var, Offset, Width, (UINT8 *)Source.Buffer + Offset);
}

}  // namespace

UINTN EFIAPI DiscardChanges(BOOLEAN Confirm) {
  // 1.
  if (Confirm) {
    UINTN Answer =
        gStoreExternals.ShowConfirmBox(ConfirmLoadPreviousValues.TitleId, ConfirmLoadPreviousValues.TextId);
    if (Answer != CONFIRM_BOX_YES) return Answer;
  }
  // 2. - 4. The cache comes afresh from NVRAM; the language went there at once,
  // so it is put back as it was.
  RememberedGroup Group = RememberLegacyGroup();
  FreeVariableReadCopies();
  InitVariableCache(NULL);
  if (gDefaults.LanguageAtLoad != NULL && gDefaults.LanguageAtLoadSize != 0)
    LOG_IF_FAILED(WriteSetupVariable(VAR_INDEX_LANGUAGE, gDefaults.LanguageAtLoad, gDefaults.LanguageAtLoadSize));
  // 5. - 8.
  InvokeHook(HOOK_AFTER_DISCARD, HookNoOperation);
  RestoreLegacyGroup(Group);
  if (!gSaveActions.SetupExitRequested) gSaveActions.SetupResetRequired = FALSE;
  gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_RETRIEVE);
  // 9. The text pages redraw when they exist.
  gVariableStore.TextRedrawRequest = TRUE;
  // 10.
  SignalGuidEvent(&kChangesDiscarded);
  return 0;
}

BOOLEAN EFIAPI DiscardChangesAndExit(VOID) {
  if (gStoreExternals.ShowConfirmBox(ConfirmExitWithoutSaving.TitleId, ConfirmExitWithoutSaving.TextId) !=
      CONFIRM_BOX_YES)
    return FALSE;
  if (!gSaveActions.SetupExitRequested) gSaveActions.SetupResetRequired = FALSE;
  DiscardChanges(FALSE);
  gSaveActions.SetupExitRequested = FALSE;
  return TRUE;
}

VOID EFIAPI LoadDefaults(SETUP_VARIABLE_ARRAY *Copy, const CONFIRM_BOX *Box) {
  // 1.
  if (Copy == NULL || Copy->Entries == NULL) return;
  if (Box != NULL && gStoreExternals.ShowConfirmBox(Box->TitleId, Box->TextId) != CONFIRM_BOX_YES) return;
  // 2.
  gSaveActions.LoadingDefaults = TRUE;
  RememberedGroup Group = RememberLegacyGroup();
  // 3.
  UINT32 Pages = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  for (UINT32 P = 0; P < Pages; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0 || Page->ControlCount == 0) continue;
    gVariableStore.CurrentPageIndex = P;
    for (UINT32 C = 0; C < Page->ControlCount; C++) {
      CONTROL_INFO *Control = GetPageControl(Page, C);
      if (ControlOpcode(Control) != NULL) LoadControlDefault(Control, Copy);
    }
  }
  // 4. - 7.
  SignalGuidEvent(&kDefaultsLoaded);
  gSaveActions.LoadingDefaults = FALSE;
  RestoreLegacyGroup(Group);
  gSaveActions.SetupResetRequired = TRUE;
  InvokeHook(HOOK_AFTER_LOAD_DEFAULTS, HookNoOperation);
  gVariableStore.TextRedrawRequest = TRUE;
}
