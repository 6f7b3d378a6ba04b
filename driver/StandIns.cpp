// The stand-ins of the driver and the list of what is not built yet.
#include "driver/StandIns.h"

#include "PostServicesProtocol.h"
#include "boot/BoardHooks.h"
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
#include "frontend/board/BoardInfo.h"
#include "frontend/pages/AdvancedModeBars.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/PopupRows.h"
#include "frontend/NodeTree.h"
#include "frontend/StyleRows.h"
#include "engine/forms/Questions.h"
#include "toolkit/ToolkitRuntime.h"

// ---- Hook handlers and defaults: each does nothing (and returns 0) ----


// ---- The front end ----

// The pages and popups of the graphical setup that are not built yet.
STAND_IN GuiNode *EFIAPI NoFixedPage(VOID) { return NULL; }

// Without them the model, processor-name and fan lines have no text.
STAND_IN BOOLEAN EFIAPI NoPendingInfoText(UINT32, CHAR16 *, UINTN, UINT64 *) { return FALSE; }
STAND_IN VOID EFIAPI NoItemAction(GuiItem *, VOID *) {}
STAND_IN VOID EFIAPI NoPageToBuild(VOID) {}
STAND_IN GuiNode *EFIAPI NoPageRoot(VOID) { return NULL; }
STAND_IN CHAR16 *EFIAPI NoReadoutText(UINT16, UINT8) { return NULL; }

// ---- The setup-variable protocol's front-end parts ----

STAND_IN EFI_STATUS EFIAPI NoVolumeList(VOID) { return EFI_UNSUPPORTED; }

STAND_IN UINTN EFIAPI NoUsbVolumes(VOID) { return 0; }

STAND_IN VOID EFIAPI NoVolumeListToFree(VOID) {}

STAND_IN VOID EFIAPI NoUserProfilePage(USER_PROFILE_CALLBACK) {}


// ---- The firmware update ----

STAND_IN VOID EFIAPI NoFunctionKeyAction(VOID *, VOID *, VOID *) {
  DebugLog(DEBUG_WARN, "This build has no page for this function key yet\n");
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
    SLOT("graphical setup (volumes)", gSetupVariableLinks.RefreshVolumeList, NoVolumeList),
    SLOT("graphical setup (volumes)", gSetupVariableLinks.UsbVolumeCount, NoUsbVolumes),
    SLOT("graphical setup (volumes)", gSetupVariableLinks.FreeVolumeList, NoVolumeListToFree),
    SLOT("graphical setup (user profiles)", gSetupVariableLinks.RunUserProfilePage, NoUserProfilePage),
    // The graphical front end.
    // The graphical setup's pages and popups.
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedFrontPage], NoFixedPage),
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedBootOrderPopup], NoFixedPage),
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedBootDevicePopup], NoFixedPage),
    SLOT("board hardware information", gBoardInfoLinks.FillPendingInfoText, NoPendingInfoText),
    SLOT("language popup", gAdvancedModeBarsLinks.ShowLanguagePopup, NoPageToBuild),
    SLOT("date and time popup", gAdvancedModeBarsLinks.ShowDateTimePopup, NoPageToBuild),
    SLOT("JX Mode page", gFrontEndLinks.OnJxModeTick, NoItemAction),
    SLOT("JX Mode page", gFrontEndLinks.InitJxModePage, NoPageToBuild),
    SLOT("JX Mode page", gFrontEndLinks.ShowJxModePage, NoPageToBuild),
    SLOT("JX Mode page", gFrontEndLinks.JxModeRoot, NoPageRoot),
    SLOT("My Favorite", gFrontEndLinks.SyncFavoritesWithControls, NoPageToBuild),
    SLOT("My Favorite", gFrontEndLinks.LoadFavorites, NoPageToBuild),
    SLOT("board hardware information", gFrontEndLinks.InitBoardInfo, NoPageToBuild),
    SLOT("board hardware information", gFrontEndLinks.GetSmnReadoutText, NoReadoutText),
    SLOT("firmware update", gFrontEndLinks.EnterJxFlash, NoFirmwareUpdate),
    SLOT("My Favorite (F3)", gTextUiExternals.OnMyFavoriteKey, NoFunctionKeyAction),
    SLOT("lighting popup (F4)", gTextUiExternals.OnLightingKey, NoFunctionKeyAction),
    SLOT("setup search (F9)", gTextUiExternals.OnSearchKey, NoFunctionKeyAction),
    SLOT("screen capture (F12)", gTextUiExternals.OnScreenCaptureKey, NoFunctionKeyAction),
    SLOT("fan tuning page (F6)", gTextUiExternals.OnFanControlKey, NoFunctionKeyAction),
    // The firmware update.
    SLOT("firmware update", gSpecialActionExternals.LaunchJxFlash, NoFirmwareUpdate),
};

const UINTN kNotBuiltYetCount = ARRAY_SIZE(kNotBuiltYet);
