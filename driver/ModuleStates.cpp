// The list of the modules' states, in the order they are freed: what setup
// builds first (the form tables refer to the setup data and the cache), the
// screens and the POST side next, the library's tables last.
#include "driver/ModuleStates.h"

#include "boot/BoardHooks.h"
#include "boot/BoardSetupData.h"
#include "boot/BootFlow.h"
#include "boot/BootMenu.h"
#include "boot/BootOptions.h"
#include "boot/DriveSecurity.h"
#include "boot/Handshake.h"
#include "boot/HotKeys.h"
#include "boot/LanguageTable.h"
#include "boot/Launch.h"
#include "boot/LaunchScreen.h"
#include "boot/LegacyOrder.h"
#include "boot/OptionDeletion.h"
#include "boot/PostServices.h"
#include "boot/SetupVariables.h"
#include "driver/StandIns.h"
#include "driver/Startup.h"
#include "engine/blob/QuestionIndex.h"
#include "engine/blob/SetupData.h"
#include "engine/browser/FormBrowser.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/PageValues.h"
#include "engine/core/DriverLib.h"
#include "engine/expr/ConditionDependencies.h"
#include "engine/expr/ExprStack.h"
#include "engine/expr/Expressions.h"
#include "engine/forms/FormParser.h"
#include "engine/forms/FormTables.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/forms/PackageChanges.h"
#include "engine/forms/VarstoreOpcodes.h"
#include "engine/health/DriverHealth.h"
#include "engine/hooks/Hooks.h"
#include "engine/options/OptionLists.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/Defaults.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "textui/Bgrt.h"
#include "textui/JpegDecoder.h"
#include "textui/PageHistory.h"
#include "textui/PostBoxes.h"
#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiControls.h"
#include "textui/PostImage.h"
#include "textui/UiTextEntryPopup.h"
#include "textui/PostMessage.h"
#include "textui/ScreenBuffer.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/SetupPages.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/AdvancedMode.h"
#include "frontend/pages/AdvancedModeBars.h"
#include "frontend/pages/BootMenuPopup.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/ExitPopups.h"
#include "frontend/pages/GuiPopups.h"
#include "frontend/pages/PasswordPopup.h"
#include "toolkit/Clock.h"
#include "toolkit/Element.h"
#include "toolkit/ImageCache.h"
#include "toolkit/MouseIntegration.h"
#include "toolkit/StyleAttributes.h"
#include "toolkit/TextObject.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/platform/FileLayer.h"
#include "toolkit/widgets/ItemList.h"
#include "toolkit/widgets/Widget.h"

namespace {

// A state that holds nothing to free is forgotten either way.
// A state forgotten as new, or freed by its module first.
#define PLAIN_FREED(Global, Type, FreeFn) \
  {#Global, [](VOID) EFIAPI { Global = Type{}; }, [](VOID) EFIAPI { FreeFn(); Global = Type{}; }}
#define PLAIN(Global, Type) {#Global, [](VOID) EFIAPI { Global = Type{}; }, [](VOID) EFIAPI { Global = Type{}; }}

}  // namespace

const MODULE_STATE_ENTRY kModuleStates[] = {
    // The graphical setup: its pages, then the toolkit under them.
    {"gGraphicalSetup", [](VOID) EFIAPI { gGraphicalSetup = GraphicalSetupState{}; }, ResetGraphicalSetupState},
    {"gSetupPages", [](VOID) EFIAPI { gSetupPages = SetupPagesState{}; }, ResetSetupPagesState},
    {"gAdvancedMode", [](VOID) EFIAPI { gAdvancedMode = AdvancedModeState{}; },
     [](VOID) EFIAPI { ReleaseAdvancedMode(); }},
    {"gNavigation", [](VOID) EFIAPI { gNavigation = NavigationState{}; }, [](VOID) EFIAPI { ResetNavigationState(); }},
    PLAIN(gNodeWidgets, NodeWidgetsState),
    // The popups and Advanced Mode's bars.
    {"gExitPopups", [](VOID) EFIAPI { gExitPopups = ExitPopupsState{}; }, [](VOID) EFIAPI { ResetExitPopupsState(); }},
    {"gPasswordPopup", [](VOID) EFIAPI { gPasswordPopup = PasswordPopupState{}; },
     [](VOID) EFIAPI { ResetPasswordPopupState(); }},
    {"gBootMenuPopup", [](VOID) EFIAPI { gBootMenuPopup = BootMenuPopupState{}; },
     [](VOID) EFIAPI { ReleaseBootMenuPopup(); }},
    PLAIN(gConfirmPopup, ConfirmPopupState),
    PLAIN_FREED(gGuiPopups, GuiPopupsState, ReleaseGuiPopups),
    PLAIN_FREED(gAdvancedModeBars, AdvancedModeBarsState, ReleaseAdvancedModeBars),
    {"gToolkitRuntime", [](VOID) EFIAPI { gToolkitRuntime = ToolkitRuntimeState{}; },
     [](VOID) EFIAPI {
       if (gToolkitRuntime.BootServices != NULL) ToolkitShutdown();
       gToolkitRuntime = ToolkitRuntimeState{};
     }},
    // What the toolkit's shut-down released, and what it only measured.
    PLAIN(gMouseIntegration, MouseIntegrationState),
    PLAIN(gImageCache, ImageCacheState),
    PLAIN(gFontTable, FontTableState),
    PLAIN(gFileLayer, FileLayerState),
    PLAIN(gElements, ElementModuleState),
    PLAIN(gToolkitClock, ToolkitClockState),
    PLAIN(gListPopup, ListPopupState),
    // No transition runs in a new system.
    {"gWidgets", [](VOID) EFIAPI { gWidgets = {NULL, 1, 0}; }, [](VOID) EFIAPI { gWidgets = {NULL, 1, 0}; }},
    {"gScreenScale", [](VOID) EFIAPI { gScreenScale = {1.0f, 1.0f}; }, [](VOID) EFIAPI { gScreenScale = {1.0f, 1.0f}; }},
    // What setup builds.
    {"gFormsetLoading", [](VOID) EFIAPI { gFormsetLoading = FormsetLoadingState{}; },
     [](VOID) EFIAPI {
       ResetFormTables();
       gFormsetLoading = FormsetLoadingState{};
     }},
    {"gFormTables", [](VOID) EFIAPI { gFormTables = FormTablesState{}; },
     [](VOID) EFIAPI {
       FreeFormTables();
       gFormTables = FormTablesState{};
     }},
    {"gFormParser", [](VOID) EFIAPI { gFormParser = FormParserState{}; },
     [](VOID) EFIAPI {
       FreeFormHierarchy();
       FreeVarStoreMap();
       gFormParser = FormParserState{};
     }},
    {"gPackageChanges", [](VOID) EFIAPI { gPackageChanges = PackageChangesState{}; }, FreePackageChangeQueue},
    {"gExpressions", ForgetExpressionPackages, FreeExpressionPackages},
    {"gConditionDependencies", [](VOID) EFIAPI { gConditionDependencies = ConditionDependenciesState{}; },
     [](VOID) EFIAPI {
       FreeConditionDependencies();
       gConditionDependencies = ConditionDependenciesState{};
     }},
    {"gExprStacks", ForgetExprStacks,
     [](VOID) EFIAPI {
       FreeExprStacks();
       ForgetExprStacks();
     }},
    {"gPageValues", [](VOID) EFIAPI { gPageValues = PageValuesState{}; }, FreePageValuesState},
    {"gConfigCallbacks", [](VOID) EFIAPI { gConfigCallbacks = ConfigCallbackState{}; }, ResetConfigCallbackState},
    {"gSpecialOptions", [](VOID) EFIAPI { gSpecialOptions = SpecialOptionsState{}; },
     [](VOID) EFIAPI {
       ResetSpecialOptions();
       gSpecialOptions = SpecialOptionsState{};
     }},
    {"gDriverHealth", [](VOID) EFIAPI { gDriverHealth = DriverHealthState{}; }, ResetDriverHealthState},
    {"gFormBrowser", [](VOID) EFIAPI { gFormBrowser = FormBrowserState{}; }, ResetFormBrowserState},
    PLAIN(gSaveActions, SaveActionsState),
    {"gDefaults", [](VOID) EFIAPI { gDefaults = DefaultsState{}; },
     [](VOID) EFIAPI {
       FreeDefaultsState();
       gDefaults = DefaultsState{};
     }},
    {"gVariableStore", [](VOID) EFIAPI { gVariableStore = VariableStoreState{}; },
     [](VOID) EFIAPI {
       FreeVariableCache();
       FreeVariableReadCopies();
       gVariableStore = VariableStoreState{};
     }},
    {"gQuestionIndex", [](VOID) EFIAPI { gQuestionIndex = QuestionIndexState{}; },
     [](VOID) EFIAPI {
       FreeQuestionIndex();
       gQuestionIndex = QuestionIndexState{};
     }},
    {"gSetupData", [](VOID) EFIAPI { gSetupData = SetupDataState{}; }, ReleaseSetupDataBlob},
    {"gHiiStrings", [](VOID) EFIAPI { gHiiStrings = HiiStringState{}; },
     [](VOID) EFIAPI {
       ResetLanguageCaches();
       FreeGlyphWidthCache();
       gHiiStrings = HiiStringState{};
     }},
    PLAIN(gHooks, HookState),
    {"gPasswords", ResetPasswordState, ResetPasswordState},
    // The text screens.
    {"gTextScreen", ForgetTextScreen, ReleaseTextScreen},
    {"gPostMessage", ResetPostMessageArea, ResetPostMessageArea},
    {"gBgrt", [](VOID) EFIAPI { gBgrt = BgrtState{NULL, 0, BGRT_OEM_ID}; }, ForgetBgrt},
    PLAIN(gPostImage, PostImageState),
    {"gJpeg", ForgetJpegDecoder, ForgetJpegDecoder},
    {"gTextApp", ForgetTextApplication,
     [](VOID) EFIAPI {
       ReleaseTextApplication(0);
       ForgetTextApplication();
     }},
    PLAIN_FREED(gPageHistory, PageHistoryState, FreePageHistory),
    PLAIN(gUiControls, UiControlsState),
    {"gTextLayout", ResetTextLayout, ResetTextLayout},
    {"gPostBoxes", ResetPostBoxState, ResetPostBoxState},
    PLAIN(gUiTextEntry, UiTextEntryState),
    // The POST side.
    {"gPostServices", ResetPostServicesState,
     [](VOID) EFIAPI {
       UnregisterConsoleNotifications();
       ResetPostServicesState();
     }},
    {"gHandshake", ResetHandshakeState, ResetHandshakeState},
    {"gBootFlow", ResetBootFlowState, ResetBootFlowState},
    // The menu and the deleted options hold records and texts of the lists.
    {"gBootMenu", [](VOID) EFIAPI { gBootMenu = BootMenuState{}; },
     [](VOID) EFIAPI {
       FreeBootMenu();
       gBootMenu = BootMenuState{};
     }},
    {"gOptionDeletion", [](VOID) EFIAPI { gOptionDeletion = OptionDeletionState{}; }, FreeDeletedOptions},
    {"gLegacyOrder", ResetLegacyOrderState, ResetLegacyOrderState},
    {"gBootOptions", [](VOID) EFIAPI { gBootOptions = BootOptionsState{}; }, FreeBootOptions},
    {"gHotKeys", ResetHotKeyState, ResetHotKeyState},
    {"gLanguageTable", ForgetPlatformLanguages, FreePlatformLanguages},
    {"gLaunch", ResetLaunchState,
     [](VOID) EFIAPI {
       CloseShellNotifications();
       ResetLaunchState();
     }},
    {"gLastImageDraw", ResetLastImageDraw, ResetLastImageDraw},
    {"gDriveSecurity", ForgetDriveSecurityState, FreeDriveSecurityState},
    // The board's hooks.
    {"gSetupVariableProtocol", ResetSetupVariableProtocolState, FreeSetupVariableProtocolState},
    {"gBoardSetupData", ResetBoardSetupDataState, FreeBoardSetupDataState},
    {"gPostKeyQuery", ResetPostKeyQueryState, FreePostKeyQueryState},
    {"gBoardHooks", ResetBoardHooksState, FreeBoardHooksState},
    // Start-up's record and the library's tables.
    PLAIN(gStartup, StartupState),
    {"gDriverLib", NULL, DriverLibDestructor},
};

const UINTN kModuleStateCount = ARRAY_SIZE(kModuleStates);

VOID EFIAPI ForgetModuleStates(VOID) {
  for (UINTN I = 0; I < kModuleStateCount; I++)
    if (kModuleStates[I].Forget != NULL) kModuleStates[I].Forget();
}

VOID EFIAPI FreeModuleStates(VOID) {
  for (UINTN I = 0; I < kModuleStateCount; I++)
    if (kModuleStates[I].Free != NULL) kModuleStates[I].Free();
}
