// The stand-ins of the driver and the list of what is not built yet.
#include "driver/StandIns.h"

#include "PostServicesProtocol.h"
#include "boot/BootOptions.h"
#include "boot/BootFlow.h"
#include "boot/ControlActions.h"
#include "boot/Handshake.h"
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

STAND_IN VOID EFIAPI ShowHighResBootLogo(VOID) {}
STAND_IN VOID EFIAPI PostDriverInit(VOID) {}
STAND_IN VOID EFIAPI HandlePendingResetRequest(VOID) {}
STAND_IN VOID EFIAPI SignalBoardReadyEvent(VOID) {}
STAND_IN VOID EFIAPI BlankHighResBootLogo(VOID) {}
STAND_IN VOID EFIAPI SetupEntryPlatformHook(VOID) {}
STAND_IN VOID EFIAPI PostKeyPollPlatformHook(VOID *, VOID *) {}
STAND_IN VOID EFIAPI SelectGopModeFromEdid(VOID) {}
STAND_IN VOID EFIAPI ClearLegacyRegionHook(VOID) {}
STAND_IN VOID EFIAPI RetryLegacyBootInGroup(VOID) {}
STAND_IN VOID EFIAPI ExitFlagHook(VOID) {}
STAND_IN VOID EFIAPI BeforeEfiBootPlatformHook(VOID) {}
STAND_IN VOID EFIAPI FindWindowsBootManager(VOID) {}
STAND_IN VOID EFIAPI AfterEfiBootPlatformHook(VOID) {}
STAND_IN VOID EFIAPI ClearExtCmos84Bit1(VOID) {}
STAND_IN VOID EFIAPI DisableDriveSettingsPreservation(VOID) {}
STAND_IN VOID EFIAPI ColdResetOnFlashUpdateBoot(VOID) {}
STAND_IN VOID EFIAPI InstallPostKeyQueryProtocol(VOID) {}
STAND_IN VOID EFIAPI BootFromBootMenuHook(VOID) {}
STAND_IN VOID EFIAPI IncrementUpdateCount(VOID) {}
STAND_IN VOID EFIAPI UpdateSecureVarPresent(VOID) {}
STAND_IN VOID EFIAPI ApplyPcrBitmap(VOID) {}
STAND_IN VOID EFIAPI LoadDefaultsHook(VOID *, VOID *) {}
STAND_IN VOID EFIAPI ApplyBoardItemTables(VOID) {}
STAND_IN VOID EFIAPI CsmPolicyHook(VOID) {}
STAND_IN VOID EFIAPI InstallSetupVariableProtocol(VOID) {}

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

// ---- The board's image scaler ----

// Nearest-neighbour sampling until the board's bilinear scaler lands.
STAND_IN VOID EFIAPI NearestNeighbourScale(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Source, UINTN SourceWidth,
                                           UINTN SourceHeight, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Destination,
                                           UINTN DestinationWidth, UINTN DestinationHeight) {
  if (DestinationWidth == 0 || DestinationHeight == 0) return;
  for (UINTN R = 0; R < DestinationHeight; R++)
    for (UINTN C = 0; C < DestinationWidth; C++)
      Destination[R * DestinationWidth + C] =
          Source[R * SourceHeight / DestinationHeight * SourceWidth + C * SourceWidth / DestinationWidth];
}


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
    // The board's POST hooks: logo, prompt, hot keys and the OS's boot-to-setup request.
    HANDLER("board POST hooks", ShowHighResBootLogo),
    HANDLER("board POST hooks", PostDriverInit),
    UNINVOKED("board POST hooks (Tab on the logo)", HOOK_LOGO_DISMISSED),
    // The board's hooks at POST, boot and reset.
    HANDLER("board hooks", HandlePendingResetRequest),
    HANDLER("board hooks", SignalBoardReadyEvent),
    HANDLER("board hooks", BlankHighResBootLogo),
    HANDLER("board hooks", SetupEntryPlatformHook),
    HANDLER("board hooks", PostKeyPollPlatformHook),
    HANDLER("board hooks", SelectGopModeFromEdid),
    HANDLER("board hooks", ClearLegacyRegionHook),
    HANDLER("board hooks", RetryLegacyBootInGroup),
    HANDLER("board hooks", ExitFlagHook),
    HANDLER("board hooks", BeforeEfiBootPlatformHook),
    HANDLER("board hooks", FindWindowsBootManager),
    HANDLER("board hooks", AfterEfiBootPlatformHook),
    HANDLER("board hooks", ClearExtCmos84Bit1),
    HANDLER("board hooks", DisableDriveSettingsPreservation),
    HANDLER("board hooks", ColdResetOnFlashUpdateBoot),
    // The POST key query protocol and boot-time policies.
    HANDLER("POST key query", InstallPostKeyQueryProtocol),
    HANDLER("POST key query", BootFromBootMenuHook),
    // The board's hooks on setup data and the setup-variable protocol.
    HANDLER("board setup-data hooks", IncrementUpdateCount),
    HANDLER("board setup-data hooks", UpdateSecureVarPresent),
    HANDLER("board setup-data hooks", ApplyPcrBitmap),
    HANDLER("board setup-data hooks", LoadDefaultsHook),
    HANDLER("board setup-data hooks", ApplyBoardItemTables),
    HANDLER("board setup-data hooks", CsmPolicyHook),
    HANDLER("setup-variable protocol", InstallSetupVariableProtocol),
    // The image decoders.
    SLOT("board hooks at POST", gTextUiExternals.ScaleImageBilinear, NearestNeighbourScale),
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
