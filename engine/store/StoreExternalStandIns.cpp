// This module's own versions of the slots in StoreExternals.h, used until the
// owning modules start: no option lists, no legacy BIOS, a language table of
// en-US alone, no boxes (an action that asks for confirmation is cancelled),
// no callbacks and no front end.
#include "engine/store/StoreExternals.h"

namespace {

const BOOT_OPTION_LIST *EFIAPI NoOptionList(VOID) { return NULL; }

BOOT_OPTION_RECORD *EFIAPI NoLegacyGroup(VOID) { return NULL; }

VOID EFIAPI IgnoreLegacyGroup(BOOT_OPTION_RECORD *Record) { (VOID) Record; }

EFI_STATUS EFIAPI NoBbsOrderEntry(const VOID *Value, UINT64 Offset, UINT64 *Size, VOID **Buffer) {
  (VOID) Value;
  (VOID) Offset;
  (VOID) Size;
  (VOID) Buffer;
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI NoLegacyOrderBuild(VOID **Order, UINT64 *OrderSize, const VOID *Source, UINT64 SourceSize) {
  (VOID) Order;
  (VOID) OrderSize;
  (VOID) Source;
  (VOID) SourceSize;
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI NoLegacyBios(VOID) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI NoBbsDeviceHandle(UINT16 BbsIndex, EFI_HANDLE *Handle) {
  (VOID) BbsIndex;
  (VOID) Handle;
  return EFI_UNSUPPORTED;
}

const CHAR8 kEnglish[] = "en-US";

UINTN EFIAPI OneLanguage(VOID) { return 1; }

const CHAR8 *EFIAPI EnglishCode(UINTN Index) { return Index == 0 ? kEnglish : NULL; }

UINTN EFIAPI CancelBox(UINT16 TitleId, UINT16 TextId) {
  (VOID) TitleId;
  (VOID) TextId;
  return 1;
}

BOOLEAN EFIAPI NeverRefuses(VOID) { return FALSE; }

EFI_STATUS EFIAPI NoCallback(CONTROL_INFO *Control, EFI_BROWSER_ACTION Action) {
  (VOID) Control;
  (VOID) Action;
  return EFI_UNSUPPORTED;
}

VOID EFIAPI NoCallbacks(EFI_BROWSER_ACTION Action) { (VOID) Action; }

UINTN EFIAPI NeverSuppressed(CONTROL_INFO *Control, const UINT8 *Condition) {
  (VOID) Control;
  (VOID) Condition;
  return 0;
}

EFI_STATUS EFIAPI NoFormUpdates(VOID) { return EFI_SUCCESS; }

// Without the parser the blob's own tables are all there is: nothing to add.
EFI_STATUS EFIAPI NoFormsetParser(VOID) { return EFI_SUCCESS; }

VOID EFIAPI NoPageNodes(UINT32 PageIndex) { (VOID) PageIndex; }

BOOLEAN EFIAPI NoReopenRequest(EFI_HII_HANDLE *Handle, UINT16 *FormId) {
  (VOID) Handle;
  (VOID) FormId;
  return FALSE;
}

UINT16 EFIAPI MainPageAsParent(VOID) { return 0; }

UINT32 EFIAPI ConsoleNotStarted(VOID) { return 0; }

const StoreExternals kOwnVersions = {
    .BootOptionList = NoOptionList,
    .DriverOptionList = NoOptionList,
    .CurrentLegacyGroup = NoLegacyGroup,
    .SetCurrentLegacyGroup = IgnoreLegacyGroup,
    .SetBbsOrderEntry = NoBbsOrderEntry,
    .BuildLegacyDevOrderFromBootOrder = NoLegacyOrderBuild,
    .LocateLegacyBios = NoLegacyBios,
    .BbsDeviceHandle = NoBbsDeviceHandle,
    .LanguageCount = OneLanguage,
    .LanguageCode = EnglishCode,
    .ShowConfirmBox = CancelBox,
    .NoSubmitRefuses = NeverRefuses,
    .InvokeConfigAccessCallback = NoCallback,
    .InvokeCallbacksForAllControls = NoCallbacks,
    .EvaluateOptionCondition = NeverSuppressed,
    .ApplyPendingFormUpdates = NoFormUpdates,
    .ParseAllFormsets = NoFormsetParser,
    .BuildAdvancedFormNodes = NoPageNodes,
    .GoToAdvancedForm = NoPageNodes,
    .TakeReopenRequest = NoReopenRequest,
    .DynamicParentPage = MainPageAsParent,
    .PostState = ConsoleNotStarted,
};

}  // namespace

StoreExternals gStoreExternals = kOwnVersions;

VOID EFIAPI ResetStoreExternals(VOID) { gStoreExternals = kOwnVersions; }

BOOT_OPTION_RECORD *EFIAPI FindOptionRecord(const BOOT_OPTION_LIST *List, UINT16 OptionNumber) {
  if (List == NULL || List->Records == NULL) return NULL;
  for (UINT32 I = 0; I < List->Count; I++)
    if (List->Records[I].OptionNumber == OptionNumber) return &List->Records[I];
  return NULL;
}
