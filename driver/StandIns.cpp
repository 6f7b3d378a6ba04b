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
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/pages/AdvancedMode.h"
#include "toolkit/ToolkitRuntime.h"

// ---- Hook handlers and defaults: each does nothing (and returns 0) ----


// ---- The front end ----

// Without the front end's popups the box's text goes to the debug log.
STAND_IN VOID EFIAPI LogWidgetMessageBox(const CHAR16 *Title, const CHAR16 *Text, UINT8) {
  DebugLog(DEBUG_WARN, "%S: %S\n", Title, Text);
}
STAND_IN BOOLEAN EFIAPI NoPasswordCommitItem(UINT64) { return FALSE; }

// The pages and popups of the graphical setup that are not built yet.
STAND_IN GuiNode *EFIAPI NoFixedPage(VOID) { return NULL; }

STAND_IN EFI_STATUS EFIAPI LoggedMessagePopup(CHAR16 *Title, CHAR16 *Message, UINT8, UINT8 *Choice) {
  DebugLog(DEBUG_WARN, "%S: %S\n", Title != NULL ? Title : u"", Message != NULL ? Message : u"");
  if (Choice != NULL) *Choice = 0;
  return EFI_SUCCESS;
}

STAND_IN EFI_STATUS EFIAPI NoListPopup(EFI_HII_HANDLE, UINT16, UINT16, POST_MENU_ITEM *, UINTN, UINT16 *) {
  return EFI_ABORTED;
}

STAND_IN EFI_STATUS EFIAPI NoProgressPopup(UINTN, CHAR16 *, CHAR16 *, CHAR16 *, UINTN, VOID **Box, POST_HOT_KEY *) {
  if (Box != NULL) *Box = NULL;
  return EFI_SUCCESS;
}

// The exits without saving (action codes 2 and 16) leave at once.
STAND_IN VOID EFIAPI ConfirmExitAtOnce(UINT16, UINT16, UINT32 ActionCode) {
  if (ActionCode != 2 && ActionCode != 16) return;
  DiscardChanges(FALSE);
  gSaveActions.SetupExitRequested = TRUE;
  EndGuiMainLoop();
}

STAND_IN VOID EFIAPI NoFunctionKeys(const EFI_KEY_DATA *) {}
STAND_IN VOID EFIAPI RefreshSetupPageTexts(VOID) { RefreshMainPages(); }
STAND_IN VOID EFIAPI NoItemAction(GuiItem *, VOID *) {}
STAND_IN BOOLEAN EFIAPI NoListPopupShown(VOID) { return FALSE; }
STAND_IN VOID EFIAPI NoListPopupToClose(VOID) {}
STAND_IN EFI_STATUS EFIAPI NoListPopupOptions(UINT64 *, const UINT16 **StringIds, UINTN *Count) {
  if (StringIds != NULL) *StringIds = NULL;
  if (Count != NULL) *Count = 0;
  return EFI_NOT_FOUND;
}
STAND_IN const CHAR16 *EFIAPI NoProgressText(VOID) { return NULL; }
STAND_IN VOID EFIAPI NoPageToBuild(VOID) {}
STAND_IN GuiNode *EFIAPI NoPageRoot(VOID) { return NULL; }
STAND_IN CHAR16 *EFIAPI NoReadoutText(UINT16, UINT8) { return NULL; }
STAND_IN VOID EFIAPI KeepBootOption(UINT16) {}
STAND_IN BOOLEAN EFIAPI BootListEntryDisabled(UINT16 Entry) {
  return IsBootOptionDisabled(GetBootListEntryRecord(Entry, NULL), TRUE);
}
STAND_IN_DATA BOOT_MENU_SELECTION gNoBootMenu = {0, 0, 0, 1};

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
  EndGuiMainLoop();
}

STAND_IN VOID EFIAPI ExitWithoutSaving(VOID) {
  if (DiscardChangesAndExit()) EndGuiMainLoop();
}

STAND_IN VOID EFIAPI ResetWithoutSaving(VOID) {
  if (!Confirmed(ConfirmResetWithoutSaving)) return;
  gSaveActions.SetupExitRequested = TRUE;
  DiscardChanges(FALSE);
  gSaveActions.SetupResetRequired = TRUE;
  EndGuiMainLoop();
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
    SLOT("graphical setup's popups", gWidgetLinks.ShowMessageBox, LogWidgetMessageBox),
    SLOT("graphical setup's password popup", gWidgetLinks.IsPasswordCommitItem, NoPasswordCommitItem),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmSaveAndExit, SaveAndExit),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmExitWithoutSaving, ExitWithoutSaving),
    SLOT("graphical setup", gSpecialActionExternals.ShowSaveExitPopup, SaveAndExit),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmResetWithoutSaving, ResetWithoutSaving),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmSaveSetupValues, SaveValues),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmLoadPreviousValues, LoadPreviousValues),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmLoadOptimizedDefaults, LoadOptimizedDefaults),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmSaveUserDefaults, SaveAsUserDefaults),
    SLOT("graphical setup", gSpecialActionExternals.ConfirmRestoreUserDefaults, RestoreAsUserDefaults),
    // The graphical setup's pages and popups.
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedFrontPage], NoFixedPage),
    SLOT("confirmation popup", gFrontEndLinks.BuildFixedPage[FixedConfirmPopup], NoFixedPage),
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedBootOrderPopup], NoFixedPage),
    SLOT("password popup", gFrontEndLinks.BuildFixedPage[FixedPasswordPopup], NoFixedPage),
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedBootDevicePopup], NoFixedPage),
    SLOT("GUI popups", gFrontEndLinks.BuildFixedPage[FixedListPopup], NoFixedPage),
    SLOT("GUI popups", gFrontEndLinks.BuildFixedPage[FixedProgressPopup], NoFixedPage),
    SLOT("GUI popups", gFrontEndLinks.ShowMessagePopup, LoggedMessagePopup),
    SLOT("GUI popups", gFrontEndLinks.ShowListPopup, NoListPopup),
    SLOT("GUI popups", gFrontEndLinks.DisplayProgressPopup, NoProgressPopup),
    SLOT("GUI popups", gFrontEndLinks.OpenListPopupFor, NoItemAction),
    SLOT("GUI popups", gFrontEndLinks.ListPopupShown, NoListPopupShown),
    SLOT("GUI popups", gFrontEndLinks.CloseListPopup, NoListPopupToClose),
    SLOT("GUI popups", gFrontEndLinks.ListPopupOptions, NoListPopupOptions),
    SLOT("GUI popups", gFrontEndLinks.ProgressPopupText, NoProgressText),
    SLOT("confirmation popup", gFrontEndLinks.ShowConfirmation, ConfirmExitAtOnce),
    SLOT("function keys", gFrontEndLinks.DispatchGuiFunctionKey, NoFunctionKeys),
    SLOT("exit actions", gFrontEndLinks.RefreshAfterAction, RefreshSetupPageTexts),
    SLOT("password popup", gFrontEndLinks.ShowPasswordPopup, NoItemAction),
    SLOT("password popup", gFrontEndLinks.PasswordKeyEntry, NoItemAction),
    SLOT("Advanced Mode hardware monitor", gFrontEndLinks.OnHardwareMonitorTick, NoItemAction),
    SLOT("JX Mode page", gFrontEndLinks.OnJxModeTick, NoItemAction),
    SLOT("JX Mode page", gFrontEndLinks.InitJxModePage, NoPageToBuild),
    SLOT("JX Mode page", gFrontEndLinks.ShowJxModePage, NoPageToBuild),
    SLOT("JX Mode page", gFrontEndLinks.JxModeRoot, NoPageRoot),
    SLOT("My Favorite", gFrontEndLinks.SyncFavoritesWithControls, NoPageToBuild),
    SLOT("My Favorite", gFrontEndLinks.LoadFavorites, NoPageToBuild),
    SLOT("board hardware information", gFrontEndLinks.InitBoardInfo, NoPageToBuild),
    SLOT("board hardware information", gFrontEndLinks.GetSmnReadoutText, NoReadoutText),
    SLOT("firmware update", gFrontEndLinks.EnterJxFlash, NoFirmwareUpdate),
    SLOT("boot and driver options", gFrontEndLinks.DeleteBootOption, KeepBootOption),
    SLOT("boot and driver options", gFrontEndLinks.DeleteDriverOption, KeepBootOption),
    SLOT("boot menus", gFrontEndLinks.PrepareBootMenuList, NoPageToBuild),
    SLOT("boot menus", gFrontEndLinks.IsBootListEntryDisabled, BootListEntryDisabled),
    SLOT("boot menus", gFrontEndLinks.BootMenu, &gNoBootMenu),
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
