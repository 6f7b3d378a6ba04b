// The stand-ins of the driver and the list of what is not built yet.
#include "driver/StandIns.h"

#include "PostServicesProtocol.h"
#include "boot/BoardHooks.h"
#include "boot/BootOptions.h"
#include "boot/BootFlow.h"
#include "boot/ControlActions.h"
#include "boot/Handshake.h"
#include "boot/SetupVariables.h"
#include "driver/Startup.h"
#include "engine/browser/FormBrowser.h"
#include "engine/blob/SetupData.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/PageValues.h"
#include "engine/core/Support.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/Defaults.h"
#include "engine/store/SaveActions.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "toolkit/widgets/WidgetLinks.h"
#include "textui/Externals.h"

// ---- Hook handlers and defaults: each does nothing (and returns 0) ----


// ---- The front end ----

STAND_IN EFI_STATUS EFIAPI DefaultBrowserActionRequest(UINT64 ActionRequest) {
  UINT32 Page = gVariableStore.CurrentPageIndex;
  switch (ActionRequest) {
    case EFI_BROWSER_ACTION_REQUEST_RESET:
      gSaveActions.SetupResetRequired = TRUE;
      gSaveActions.SetupExitRequested = TRUE;
      break;
    case EFI_BROWSER_ACTION_REQUEST_SUBMIT:
      if (!EFI_ERROR(SaveAllVariables())) gSaveActions.SetupExitRequested = TRUE;
      break;
    case EFI_BROWSER_ACTION_REQUEST_EXIT:
      gSaveActions.SetupExitRequested = TRUE;
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT:
    case EFI_BROWSER_ACTION_REQUEST_FORM_APPLY:
      SubmitPageValues(Page);
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT:
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD:
      gConfigCallbacks.ActionRequestHandled = TRUE;
      DiscardPageValues(Page);
      break;
    default:
      break;
  }
  ClearVisitedPages();
  return EFI_SUCCESS;
}

SetupSessionState gSetupSession;

STAND_IN EFI_STATUS EFIAPI RunSetupSession(VOID) {
  UINT8 WasActive = gHandshake.SetupActive;
  gHandshake.SetupActive = 1;
  // The entry of the graphical setup: formsets, FORM_OPEN, defaults and
  // cache, RETRIEVE.
  EFI_STATUS Status = gStoreExternals.ParseAllFormsets();
  if (EFI_ERROR(Status)) {
    gHandshake.SetupActive = WasActive;
    return Status;
  }
  gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_FORM_OPEN);
  Status = InitSetupDefaults();
  if (!EFI_ERROR(Status)) Status = InitVariableCache(&gVariableStore.StdDefaults);
  if (!EFI_ERROR(Status)) {
    gStoreExternals.InvokeCallbacksForAllControls(EFI_BROWSER_ACTION_RETRIEVE);
    if (gSetupSession.Script != NULL) Status = gSetupSession.Script(gSetupSession.Context);
  }
  // As the graphical setup ends: FORM_CLOSE, and this run's cache and tables go.
  SetupDriverCleanup(EFI_SUCCESS);
  gHandshake.SetupActive = WasActive;
  DebugLog(DEBUG_INFO, "Setup session ended: %r\n", Status);
  return Status;
}

#define MESSAGE_BOX_OK 1

// No graphical setup in this build: the handshake cannot enter setup. The
// log line shows that it got as far as asking for it.
STAND_IN EFI_STATUS EFIAPI NoGraphicalSetup(VOID) {
  DebugLog(DEBUG_INFO, "RunSetup: no graphical setup in this build: %r\n", EFI_NOT_FOUND);
  return EFI_NOT_FOUND;
}

STAND_IN VOID EFIAPI NoPageNodes(UINT32) {}

// The graphical setup's one-time entry is not built: the boot menu list
// goes on without it.
STAND_IN VOID EFIAPI NoSetupEntry(VOID) {}
// Without the front end's popups the box's text goes to the debug log.
STAND_IN VOID EFIAPI LogWidgetMessageBox(const CHAR16 *Title, const CHAR16 *Text, UINT8) {
  DebugLog(DEBUG_WARN, "%S: %S\n", Title, Text);
}
STAND_IN VOID EFIAPI KeepPageShown(UINT64) {}
STAND_IN BOOLEAN EFIAPI NoPasswordCommitItem(UINT64) { return FALSE; }

STAND_IN VOID EFIAPI NoPageWidgets(const SETUP_OFFSET_TABLE *) {}

// Formsets unknown to the blob hang under the main page.
STAND_IN UINT16 EFIAPI MainPageAsParent(VOID) { return 0; }

static BOOLEAN Confirmed(const CONFIRM_BOX &Box) {
  return gStoreExternals.ShowConfirmBox(Box.TitleId, Box.TextId) == CONFIRM_BOX_YES ? TRUE : FALSE;
}

// The front end's confirmations over the engine's exit actions. Saved setup
// ends, and the platform resets, as after the engine's own save-and-exit;
// only the box differs.
STAND_IN VOID EFIAPI SaveAndExit(VOID) {
  if (!SaveChanges(&ConfirmSaveAndExitSetup)) return;
  gSaveActions.SetupExitRequested = TRUE;
  gSaveActions.SetupResetRequired = TRUE;
}

STAND_IN VOID EFIAPI ExitWithoutSaving(VOID) { DiscardChangesAndExit(); }

STAND_IN VOID EFIAPI ResetWithoutSaving(VOID) {
  if (!Confirmed(ConfirmResetWithoutSaving)) return;
  gSaveActions.SetupExitRequested = TRUE;
  DiscardChanges(FALSE);
  gSaveActions.SetupResetRequired = TRUE;
}

STAND_IN VOID EFIAPI SaveValues(VOID) { SaveChanges(&ConfirmSaveSetupValues); }

STAND_IN VOID EFIAPI LoadPreviousValues(VOID) { DiscardChanges(TRUE); }

STAND_IN VOID EFIAPI LoadOptimizedDefaults(VOID) {
  LoadDefaults(&gVariableStore.StdDefaults, &ConfirmLoadOptimizedDefaults);
}

STAND_IN VOID EFIAPI SaveAsUserDefaults(VOID) {
  if (Confirmed(ConfirmSaveUserDefaults)) SaveUserDefaults();
}

STAND_IN VOID EFIAPI RestoreAsUserDefaults(VOID) {
  if (Confirmed(ConfirmRestoreUserDefaults)) RestoreUserDefaults();
}

// ---- The setup-variable protocol's front-end parts ----

STAND_IN UINT64 EFIAPI NoGuiInputFlags(VOID) { return 0; }

STAND_IN VOID EFIAPI NoEditBoxPopup(EFI_HII_HANDLE, UINT16, UINT16, CHAR16 *, UINTN) {}

STAND_IN EFI_STATUS EFIAPI NoVolumeList(VOID) { return EFI_UNSUPPORTED; }

STAND_IN UINTN EFIAPI NoUsbVolumes(VOID) { return 0; }

STAND_IN VOID EFIAPI NoVolumeListToFree(VOID) {}

// The message through the POST services' own box, so that it is seen.
STAND_IN VOID EFIAPI PostServicesMessagePopup(const CHAR16 *Title, const CHAR16 *Text, UINT8, UINT8 *Choice) {
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Post)) || Post == NULL) return;
  UINT8 Answer = 0;
  LOG_IF_FAILED(Post->PostShowMessageBox((CHAR16 *)Title, (CHAR16 *)Text, MESSAGE_BOX_OK, &Answer));
  if (Choice != NULL) *Choice = 0;
}

STAND_IN VOID EFIAPI NoUserProfilePage(USER_PROFILE_CALLBACK) {}


// ---- The firmware update ----

STAND_IN VOID EFIAPI NoFunctionKeyAction(VOID *, VOID *, VOID *) {
  DebugLog(DEBUG_WARN, "This build has no graphical setup to act on a function key\n");
}
STAND_IN VOID EFIAPI NoFirmwareUpdate(VOID) { DebugLog(DEBUG_WARN, "This build has no firmware update from a file\n"); }

// The list: each slot stand-in with the slot the wiring puts it in, each
// hook handler stand-in, each stand-in that is only the default of a hook
// id, and each hook id no built module invokes.
#define SLOT(Owner, Slot, StandIn) {Owner, (const VOID *)&(Slot), (const VOID *)(StandIn), 0}
#define HANDLER(Owner, StandIn) {Owner, NULL, (const VOID *)(StandIn), 0}
#define DEFAULT(Owner, Id, StandIn) {Owner, NULL, (const VOID *)(StandIn), Id}
#define UNINVOKED(Owner, Id) {Owner, NULL, NULL, Id}

const NOT_BUILT_ENTRY kNotBuiltYet[] = {
    // The setup-variable protocol's front-end parts.
    SLOT("graphical edit control", gSetupVariableLinks.GuiInputFlags, NoGuiInputFlags),
    SLOT("graphical setup (edit box)", gSetupVariableLinks.RunEditBoxPopup, NoEditBoxPopup),
    SLOT("graphical setup (volumes)", gSetupVariableLinks.RefreshVolumeList, NoVolumeList),
    SLOT("graphical setup (volumes)", gSetupVariableLinks.UsbVolumeCount, NoUsbVolumes),
    SLOT("graphical setup (volumes)", gSetupVariableLinks.FreeVolumeList, NoVolumeListToFree),
    SLOT("graphical setup (message popup)", gSetupVariableLinks.ShowMessagePopup, PostServicesMessagePopup),
    SLOT("graphical setup (user profiles)", gSetupVariableLinks.RunUserProfilePage, NoUserProfilePage),
    // The graphical front end.
    SLOT("graphical setup", gHandshakeLinks.RunSetup, NoGraphicalSetup),
    SLOT("graphical setup entry", gHandshakeLinks.EnterSetupOnce, NoSetupEntry),
    SLOT("graphical setup", gFormBrowserLinks.RunSetup, RunSetupSession),
    SLOT("graphical setup", gStoreExternals.BuildAdvancedFormNodes, NoPageNodes),
    SLOT("graphical setup", gStoreExternals.GoToAdvancedForm, NoPageNodes),
    SLOT("graphical setup", gStoreExternals.RebindPageWidgets, NoPageWidgets),
    SLOT("graphical setup's popups", gWidgetLinks.ShowMessageBox, LogWidgetMessageBox),
    SLOT("graphical setup", gWidgetLinks.ShowItemPage, KeepPageShown),
    SLOT("graphical setup's password popup", gWidgetLinks.IsPasswordCommitItem, NoPasswordCommitItem),
    SLOT("graphical setup", gStoreExternals.DynamicParentPage, MainPageAsParent),
    SLOT("graphical setup", gStoreExternals.HandleBrowserActionRequest, DefaultBrowserActionRequest),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmSaveAndExit, SaveAndExit),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmExitWithoutSaving, ExitWithoutSaving),
    SLOT("graphical setup", gSpecialActionExternals.ShowSaveExitPopup, SaveAndExit),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmResetWithoutSaving, ResetWithoutSaving),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmSaveSetupValues, SaveValues),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmLoadPreviousValues, LoadPreviousValues),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmLoadOptimizedDefaults, LoadOptimizedDefaults),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmSaveUserDefaults, SaveAsUserDefaults),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmRestoreUserDefaults, RestoreAsUserDefaults),
    UNINVOKED("graphical setup entry", HOOK_SETUP_ENTRY),
    UNINVOKED("graphical setup entry", HOOK_SETUP_DATA_LOADED),
    UNINVOKED("graphical setup entry", HOOK_SETUP_DATA_LOADED_LATE),
    UNINVOKED("graphical boot menu", HOOK_BOOT_MENU),
    UNINVOKED("graphical setup's reset", HOOK_BEFORE_RESET),
    SLOT("graphical setup's function keys", gTextUiExternals.OnMyFavoriteKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnLightingKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnModeSwitchKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnBootMenuKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnSearchKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnScreenCaptureKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnFanControlKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnSaveAndExitKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnPreviousValuesKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnDefaultsKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnGeneralHelpKey, NoFunctionKeyAction),
    SLOT("graphical setup's function keys", gTextUiExternals.OnExitKey, NoFunctionKeyAction),
    // The firmware update.
    SLOT("firmware update", gSpecialActionExternals.LaunchJxFlash, NoFirmwareUpdate),
};

const UINTN kNotBuiltYetCount = ARRAY_SIZE(kNotBuiltYet);
