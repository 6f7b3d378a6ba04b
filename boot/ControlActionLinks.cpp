// This module's own versions of what the special-control actions need from
// the modules around them: the launches of the boot code, a firmware update
// that this build does not have, the front end's confirmations over the
// engine's exit actions, the legacy group selection over the store's boot
// list, a drive-security refresh that keeps the copy, and the message box of
// the POST services.
#include "PostServicesProtocol.h"
#include "boot/BootOptions.h"
#include "boot/Launch.h"
#include "boot/ControlActions.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "engine/store/SaveActions.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"

namespace {

VOID EFIAPI NoFirmwareUpdate(VOID) { DebugLog(DEBUG_WARN, "This build has no firmware update from a file\n"); }

BOOLEAN Confirmed(const CONFIRM_BOX &Box) {
  return gStoreExternals.ShowConfirmBox(Box.TitleId, Box.TextId) == CONFIRM_BOX_YES ? TRUE : FALSE;
}

// Saved setup ends, and the platform resets, as after the engine's own
// save-and-exit; only the box differs.
VOID EFIAPI SaveAndExit(VOID) {
  if (!SaveChanges(&ConfirmSaveAndExitSetup)) return;
  gSaveActions.SetupExitRequested = TRUE;
  gSaveActions.SetupResetRequired = TRUE;
}

VOID EFIAPI ExitWithoutSaving(VOID) { DiscardChangesAndExit(); }

VOID EFIAPI ResetWithoutSaving(VOID) {
  if (!Confirmed(ConfirmResetWithoutSaving)) return;
  gSaveActions.SetupExitRequested = TRUE;
  DiscardChanges(FALSE);
  gSaveActions.SetupResetRequired = TRUE;
}

VOID EFIAPI SaveValues(VOID) { SaveChanges(&ConfirmSaveSetupValues); }

VOID EFIAPI LoadPreviousValues(VOID) { DiscardChanges(TRUE); }

VOID EFIAPI LoadOptimizedDefaults(VOID) { LoadDefaults(&gVariableStore.StdDefaults, &ConfirmLoadOptimizedDefaults); }

VOID EFIAPI SaveAsUserDefaults(VOID) {
  if (Confirmed(ConfirmSaveUserDefaults)) SaveUserDefaults();
}

VOID EFIAPI RestoreAsUserDefaults(VOID) {
  if (Confirmed(ConfirmRestoreUserDefaults)) RestoreUserDefaults();
}

// The N-th legacy record of the boot list.
UINT16 EFIAPI SelectFromBootList(UINT16 N) {
  const BOOT_OPTION_LIST *List = gStoreExternals.BootOptionList();
  if (List != NULL && List->Records != NULL) {
    UINT16 Seen = 0;
    for (UINT32 I = 0; I < List->Count; I++) {
      if (!IsLegacyBootOption(&List->Records[I])) continue;
      if (Seen++ == N) {
        gStoreExternals.SetCurrentLegacyGroup(&List->Records[I]);
        break;
      }
    }
  }
  BOOT_OPTION_RECORD *Current = gStoreExternals.CurrentLegacyGroup();
  return Current != NULL ? Current->LegacyDeviceCount : 0;
}

VOID EFIAPI KeepDriveSecurityCopy(VOID *Config, UINT16 Index) {
  (VOID) Config;
  (VOID) Index;
}

VOID EFIAPI PostServicesMessageBox(UINT16 TitleId, UINT16 TextId) {
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Post)) || Post == NULL) return;
  PoolPtr<CHAR16> Title(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, TitleId, NULL));
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(HII_HANDLE_SYSTEM, TextId, NULL));
  CHAR16 Empty[] = u"";
  UINT8 Choice = 0;
  Post->PostShowMessageBox(Title ? Title.Get() : Empty, Text ? Text.Get() : Empty, MESSAGE_BOX_OK, &Choice);
}

const SpecialActionExternals kOwnVersions = {
    .LaunchBootListEntry = LaunchBootListEntry,
    .LaunchFirmwareFile = LaunchFirmwareFile,
    .LaunchFileFromAnyVolume = LaunchFileFromAnyVolume,
    .LaunchJxFlash = NoFirmwareUpdate,
    .ConfirmSaveAndExit = SaveAndExit,
    .ConfirmExitWithoutSaving = ExitWithoutSaving,
    .ShowSaveExitPopup = SaveAndExit,
    .ConfirmResetWithoutSaving = ResetWithoutSaving,
    .ConfirmSaveSetupValues = SaveValues,
    .ConfirmLoadPreviousValues = LoadPreviousValues,
    .ConfirmLoadOptimizedDefaults = LoadOptimizedDefaults,
    .ConfirmSaveUserDefaults = SaveAsUserDefaults,
    .ConfirmRestoreUserDefaults = RestoreAsUserDefaults,
    .SelectLegacyBootGroup = SelectFromBootList,
    .GetHddSecurityStatus = KeepDriveSecurityCopy,
    .ShowMessageBox = PostServicesMessageBox,
};

}  // namespace

SpecialActionExternals gSpecialActionExternals = kOwnVersions;

VOID EFIAPI ResetSpecialActionExternals(VOID) { gSpecialActionExternals = kOwnVersions; }
