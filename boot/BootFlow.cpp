// The boot-flow table and its two processors.
#include "boot/BootFlow.h"

#include "boot/Handshake.h"
#include "boot/Launch.h"
#include "boot/PostServices.h"

#include "efi/protocols/SimpleFileSystem.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/blob/SetupData.h"
#include "engine/core/Support.h"

namespace {

constexpr BootFlowState kLoadedFlow = {BOOT_OPTION_NONE, 0, 0};

// The row's page and processing flags: {class, subclass, form, OpenPage,
// PassCallbackResult, NotStartedOnFailure, BootRemovableAndShell, SkipWait}.
#define ROW(Id, Class, Form, Open, Pass, NotStarted, Removable, Skip, Callback) \
  {Id, Class, 0, Form, 0, 0, Open, Pass, NotStarted, Removable, Skip, Callback}

UINT32 ReadFlowVariable(const CHAR16 *Name, const EFI_GUID &Guid) {
  if (St() == NULL || St()->RuntimeServices == NULL) return 0;
  UINT32 Value = 0;
  UINTN Size = sizeof(Value);
  EFI_GUID G = Guid;
  EFI_STATUS Status = St()->RuntimeServices->GetVariable((CHAR16 *)Name, &G, NULL, &Size, &Value);
  // A value of another size is not a flow code.
  return !EFI_ERROR(Status) && Size == sizeof(Value) ? Value : 0;
}

const BOOT_FLOW_RECORD *SelectedRecord() { return FindBootFlowRecord(ReadSelectedBootFlow()); }

}  // namespace

const BOOT_FLOW_RECORD gBootFlowTable[] = {
    ROW(BOOT_FLOW_NORMAL, 0, 0, 0, 1, 0, 0, 0, NULL),
    ROW(BOOT_FLOW_FIRMWARE_UPDATE, 1, 0x2714, 1, 1, 0, 0, 0, NULL),
    ROW(0xA002, 1, 0x2714, 1, 1, 0, 0, 0, NULL),
    ROW(1, 0xF00C, 1, 1, 0, 0, 1, 0, NULL),
    ROW(2, 0x40, 1, 1, 1, 0, 1, 0, NULL),
    ROW(9, 0x79, 1, 1, 1, 0, 1, 0, NULL),
    ROW(BOOT_FLOW_FIRMWARE_UI, 1, 0x2714, 1, 1, 0, 1, 0, NULL),
    ROW(BOOT_FLOW_PLATFORM_IMAGE, 0, 0, 0, 1, 0, 0, 0, BootFlowShowPlatformImage),
    ROW(BOOT_FLOW_HOT_KEY_OPTION, 0, 0, 0, 1, 0, 0, 0, BootFlowBootHotKeyOption),
    ROW(BOOT_FLOW_BOOT_MENU, 0, 0, 0, 1, 0, 0, 0, HotKeyEnterSetup),
    ROW(0x1005, 0, 0, 0, 1, 0, 0, 0, NULL),
    ROW(BOOT_FLOW_NO_WAIT, 0, 0, 0, 1, 1, 0, 1, NULL),
    ROW(BOOT_FLOW_ONE_SHOT, 0, 0, 0, 1, 0, 1, 1, BootFlowSetOneShot),
    ROW(BOOT_FLOW_END, 0, 0, 0, 0, 0, 0, 0, NULL),
};

constinit BootFlowState gBootFlow = kLoadedFlow;
BootFlowLinks gBootFlowLinks;

VOID EFIAPI ResetBootFlowState(VOID) { gBootFlow = kLoadedFlow; }

const BOOT_FLOW_RECORD *EFIAPI FindBootFlowRecord(UINT32 Id) {
  for (const BOOT_FLOW_RECORD *R = gBootFlowTable; R->Id != BOOT_FLOW_END; R++)
    if (R->Id == Id) return R;
  return NULL;
}

UINT32 EFIAPI ReadSelectedBootFlow(VOID) {
  UINT32 Tpm = ReadFlowVariable(u"TPMBootFlow", TPM_BOOT_FLOW_VARIABLE_GUID);
  return Tpm != 0 ? Tpm : ReadFlowVariable(u"BootFlow", BOOT_FLOW_VARIABLE_GUID);
}

VOID EFIAPI BootFlowPageMatch(const BOOT_FLOW_RECORD *Record) {
  if (Record == NULL || gSetupData.PageList == NULL) return;
  for (UINT32 I = 0; I < gSetupData.PageList->Count; I++) {
    PAGE_INFO *Page = NULL;
    if (EFI_ERROR(GetPageInfo(I, &Page)) || Page == NULL) continue;
    const FORMSET_GUID_RECORD *Formset = GetFormsetRecord(Page->FormsetIndex);
    if (Formset == NULL) continue;
    if (Formset->Class == Record->FormsetClass && Formset->SubClass == Record->FormsetSubClass &&
        Page->FormId == Record->FormId) {
      gHandshake.EnterSetupRequest = 1;
      gBootFlow.SetupStartPage = I;
      gBootFlow.SetupStartPageValid = 1;
      return;
    }
  }
}

EFI_STATUS EFIAPI BootFlowProcess(VOID) {
  const BOOT_FLOW_RECORD *Record = SelectedRecord();
  if (Record == NULL) return EFI_SUCCESS;
  EFI_STATUS Result = Record->Callback != NULL ? Record->Callback(Record) : EFI_SUCCESS;
  if (Record->PassCallbackResult == 0) Result = EFI_UNSUPPORTED;
  if (Record->MessageStringId != 0) ShowBootFlowMessage(Record);
  if (Record->OpenPage != 0 && Record->FormsetClass != 0) BootFlowPageMatch(Record);
  if (Record->SkipWait != 0) {
    gHandshake.EnterSetupRequest = 0;
    Result = EFI_NOT_STARTED;
  }
  return Result;
}

EFI_STATUS EFIAPI BootFlowOnBootFailure(VOID) {
  const BOOT_FLOW_RECORD *Record = SelectedRecord();
  if (Record == NULL) return EFI_SUCCESS;
  if (Record->FormsetClass != 0) {
    BootFlowPageMatch(Record);
    return EFI_NOT_STARTED;
  }
  EFI_STATUS Result = Record->NotStartedOnFailure != 0 ? EFI_NOT_STARTED : EFI_UNSUPPORTED;
  if (Record->BootRemovableAndShell != 0) {
    gBootFlowLinks.BootRemovableMedia(EFI_REMOVABLE_MEDIA_FILE_NAME);
    EFI_GUID Failure = BOOT_FAILURE_SIGNAL_GUID;
    SignalGuidEvent(&Failure);
    EFI_GUID Shell = BUILT_IN_SHELL_FILE_GUID;
    gBootFlowLinks.BootFirmwareFile(&Shell);
  }
  return Result;
}

EFI_STATUS EFIAPI HotKeyEnterSetup(const BOOT_FLOW_RECORD *Record) {
  (VOID) Record;
  UINT8 Installed = gBootFlowLinks.InstalledPasswords();
  BOOLEAN Both = (Installed & (PASSWORD_USER_INSTALLED | PASSWORD_ADMIN_INSTALLED)) ==
                 (PASSWORD_USER_INSTALLED | PASSWORD_ADMIN_INSTALLED);
  BOOLEAN UserOnly = (Installed & (PASSWORD_USER_INSTALLED | PASSWORD_ADMIN_INSTALLED)) == PASSWORD_USER_INSTALLED;
  if (!((Both && gHandshake.SystemAccessLevel == 1) || UserOnly)) {
    gPostServices.PostState = POST_STATE_BOOT_MENU_HOT_KEY;
    gHandshake.EnterSetupRequest = 1;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BootFlowBootHotKeyOption(const BOOT_FLOW_RECORD *Record) {
  (VOID) Record;
  if (gBootFlow.HotKeyBootOption == BOOT_OPTION_NONE) return EFI_NOT_FOUND;
  return gBootFlowLinks.LaunchBootOptionByNumber(gBootFlow.HotKeyBootOption, NULL, 0);
}

EFI_STATUS EFIAPI BootFlowSetOneShot(const BOOT_FLOW_RECORD *Record) {
  (VOID) Record;
  gHandshake.CurrentBootFlow = BOOT_FLOW_ONE_SHOT;
  return EFI_SUCCESS;
}
