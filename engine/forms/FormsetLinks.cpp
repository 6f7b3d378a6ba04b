// Links between formsets: REF opcodes that name a formset GUID, a driver's
// device path or a target held in the question's value, resolved once the
// page list is complete.
#include "efi/Hii.h"
#include "efi/HiiIfr.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/strings/HiiStrings.h"
#include "engine/ifr/IfrWalk.h"
#include "engine/config/QuestionValues.h"
#include "engine/forms/Questions.h"
#include "engine/blob/SetupData.h"
#include "engine/store/StoreBytes.h"
#include "engine/core/Support.h"

namespace {

BOOLEAN IsZeroGuid(const EFI_GUID *Guid) {
  for (UINTN I = 0; I < sizeof(EFI_GUID); I++)
    if (((const UINT8 *)Guid)[I] != 0) return FALSE;
  return TRUE;
}

// The REF's formset GUID; NULL when the REF has none or it is all zeros.
const EFI_GUID *NamedFormset(const UINT8 *Op) {
  const EFI_GUID *Guid = IFR_FIELD_PTR(Op, EFI_IFR_REF3, FormSetId);
  return Guid == NULL || IsZeroGuid(Guid) ? NULL : Guid;
}

// The text of a handle's driver device path (pool, the caller frees), NULL
// when the handle, its driver, its path or the text protocol is missing.
CHAR16 *HandleDevicePathText(EFI_HII_HANDLE Handle) { return GetHiiHandleDevicePathText(Handle); }

// The first page whose driver's device path reads as Wanted; among those,
// one of FormId (and of Formset, when given) is preferred.
BOOLEAN FindPageByDevicePath(const CHAR16 *Wanted, UINT16 FormId, const EFI_GUID *Formset, UINT32 *PageIndex) {
  UINT32 Count = gSetupData.PageList != NULL ? gSetupData.PageList->Count : 0;
  UINT32 First = 0xFFFFFFFF;
  UINT64 Checked = 0, Matching = 0;
  for (UINT32 P = 1; P < Count; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0 || Page->HiiHandle == 0xFFFF) continue;
    BOOLEAN Same = Page->HiiHandle == Matching;
    if (!Same && Page->HiiHandle != Checked) {
      PoolPtr<CHAR16> Text(HandleDevicePathText((EFI_HII_HANDLE)(UINTN)Page->HiiHandle));
      Checked = Page->HiiHandle;
      Same = Text && CompareStringN(Text, Wanted, StrLen(Wanted) + 1) == 0;
      if (Same) Matching = Page->HiiHandle;
    }
    if (!Same) continue;
    if (First == 0xFFFFFFFF) First = P;
    const FORMSET_GUID_RECORD *R = GetFormsetRecord(Page->FormsetIndex);
    if (Page->FormId == FormId &&
        (Formset == NULL || (R != NULL && CompareMem(&R->FormsetGuid, Formset, sizeof(EFI_GUID)) == 0))) {
      *PageIndex = P;
      return TRUE;
    }
  }
  if (First == 0xFFFFFFFF) return FALSE;
  *PageIndex = First;
  return TRUE;
}

// The device path text that string DevicePathId of the control's formset
// holds; NULL for none or an empty one.
CHAR16 *DevicePathString(const CONTROL_INFO *Control, UINT16 DevicePathId) {
  if (DevicePathId == 0) return NULL;
  CHAR16 *Text = GetStringInCurrentLanguage((EFI_HII_HANDLE)(UINTN)Control->HiiHandle, DevicePathId, NULL);
  if (Text != NULL && Text[0] == 0) FreePoolAndClear(&Text);
  return Text;
}

VOID ResolveRefWithTarget(PAGE_INFO *Page, CONTROL_INFO *Control, const UINT8 *Op) {
  UINT16 FormId = IFR_FIELD(Op, EFI_IFR_REF2, FormId);
  Control->LinkQuestionId = IFR_FIELD(Op, EFI_IFR_REF2, QuestionId);
  BOOLEAN Resolved = FALSE;
  UINT32 Target = 0;
  const EFI_GUID *Formset = NamedFormset(Op);
  if (Formset != NULL && !EFI_ERROR(FindPageByFormsetAndFormId(Formset, FormId, &Target))) {
    Control->DestinationPage = (UINT16)Target;
    PAGE_INFO *Linked = NULL;
    if (!EFI_ERROR(GetPageInfo(Target, &Linked))) Linked->ParentPageIndex = Control->PageIndex;
    Resolved = TRUE;
  }
  BOOLEAN HasPath = IFR_HAS_FIELD(Op, EFI_IFR_REF4, DevicePath);
  if (!HasPath && !Resolved) {
    const FORMSET_GUID_RECORD *Own = GetFormsetRecord(Page->FormsetIndex);
    if (Own != NULL && !EFI_ERROR(FindPageByFormsetAndFormId(&Own->FormsetGuid, FormId, &Target)))
      Control->DestinationPage = (UINT16)Target;
  }
  if (!HasPath) return;
  PoolPtr<CHAR16> Path(DevicePathString(Control, IFR_FIELD(Op, EFI_IFR_REF4, DevicePath)));
  // Without a device path the formset GUID, when it named a page, stands.
  if (!Path) {
    if (!Resolved) Control->DestinationPage = Control->PageIndex;
    return;
  }
  Control->DestinationPage = FindPageByDevicePath(Path, FormId, Formset, &Target) ? (UINT16)Target : Control->PageIndex;
}

// A REF whose target is the question's value: {question, form, formset
// GUID, device path string} in the standard default.
VOID ResolveRefInValue(CONTROL_INFO *Control) {
  EFI_HII_REF Ref;
  CopyMem(&Ref, (const UINT8 *)(Control + 1) + Control->ValueWidth, sizeof Ref);
  UINT16 QuestionId = Ref.QuestionId;
  UINT32 Target = 0;
  BOOLEAN Found = FALSE;
  if (Ref.DevicePath != 0) {
    PoolPtr<CHAR16> Path(DevicePathString(Control, Ref.DevicePath));
    const EFI_GUID *Wanted = IsZeroGuid(&Ref.FormSetGuid) ? NULL : &Ref.FormSetGuid;
    Found = Path && FindPageByDevicePath(Path, Ref.FormId, Wanted, &Target);
  } else {
    Found = !EFI_ERROR(FindPageByFormsetAndFormId(&Ref.FormSetGuid, Ref.FormId, &Target));
  }
  UINT32 Index = 0;
  if (Found && !EFI_ERROR(FindControlIndexByQuestionId(Target, QuestionId, &Index))) {
    Control->DestinationPage = (UINT16)Target;
    Control->LinkQuestionId = QuestionId;
    return;
  }
  Control->DestinationPage = Control->PageIndex;
  Control->LinkQuestionId = Control->PromptStringId;
}

}  // namespace

EFI_STATUS EFIAPI FindPageByFormsetAndFormId(const EFI_GUID *Guid, UINT16 FormId, UINT32 *PageIndex) {
  if (Guid == NULL || PageIndex == NULL || gSetupData.PageList == NULL) return EFI_INVALID_PARAMETER;
  for (UINT32 P = 0; P < gSetupData.PageList->Count; P++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0 || Page->HiiHandle == 0xFFFF ||
        Page->FormId != FormId)
      continue;
    const FORMSET_GUID_RECORD *R = GetFormsetRecord(Page->FormsetIndex);
    if (R != NULL && CompareMem(&R->FormsetGuid, Guid, sizeof(EFI_GUID)) == 0) {
      *PageIndex = P;
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI ResolveCrossFormsetRef(PAGE_INFO *Page, CONTROL_INFO *Control) {
  const UINT8 *Op = ControlOpcode(Control);
  if (Page == NULL || Op == NULL || Op[0] != EFI_IFR_REF_OP) return EFI_SUCCESS;
  UINT8 Length = IfrLength(Op);
  if (Length >= sizeof(EFI_IFR_REF2)) ResolveRefWithTarget(Page, Control, Op);
  else if (Length == sizeof(EFI_IFR_REF5) && Control->ValueWidth == sizeof(EFI_HII_REF)) ResolveRefInValue(Control);
  return EFI_SUCCESS;
}
