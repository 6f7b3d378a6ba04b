// The driver's wiring, written out slot by slot with designated initializers
// so that a slot left out or a routine of the wrong shape fails to compile.
#include "driver/Wiring.h"

#include "boot/BoardHooks.h"
#include "boot/BootFlow.h"
#include "boot/BootMenu.h"
#include "boot/BootOptions.h"
#include "boot/ControlActions.h"
#include "boot/DriveSecurity.h"
#include "boot/Handshake.h"
#include "boot/LanguageTable.h"
#include "boot/Launch.h"
#include "boot/LegacyOrder.h"
#include "boot/OptionDeletion.h"
#include "boot/PasswordPrompt.h"
#include "boot/PostServices.h"
#include "boot/SetupVariables.h"
#include "driver/HookTable.h"
#include "driver/StandIns.h"
#include "driver/Startup.h"
#include "engine/browser/FormBrowser.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/hooks/Hooks.h"
#include "engine/passwords/Passwords.h"
#include "engine/store/StoreExternals.h"
#include "engine/forms/PackageChanges.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/SetupPages.h"
#include "frontend/WidgetFactory.h"
#include "frontend/board/BoardInfo.h"
#include "frontend/pages/AdvancedMode.h"
#include "frontend/pages/AdvancedModeBars.h"
#include "frontend/pages/BootMenuPopup.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/ExitPopups.h"
#include "frontend/pages/GuiPopups.h"
#include "frontend/pages/PasswordPopup.h"
#include "frontend/pages/PopupRows.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/PostBoxes.h"
#include "textui/VersionLine.h"
#include "toolkit/GuiManager.h"
#include "toolkit/widgets/WidgetLinks.h"

namespace {

// The store asks only whether the legacy BIOS is there.
EFI_STATUS EFIAPI LegacyBiosPresent(VOID) { return LocateLegacyBios(NULL); }

// The boot flow takes the installed-password bits as a byte.
UINT8 EFIAPI InstalledPasswordBits(VOID) { return (UINT8)GetInstalledPasswords(); }

// The message box through the POST services' own.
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

// The console's start reloads the hot keys; a failure leaves the ones it read.
VOID EFIAPI LoadHotKeysOnConsoleStart(VOID) {
  EFI_STATUS Status = LoadBootOptionHotKeys();
  if (EFI_ERROR(Status)) DebugLog(DEBUG_WARN, "Boot option hot keys: %r\n", Status);
}

const HookLinks kHookLinks = {
    .FirmwareTable = SetupHookTable,
    .LogoDefault = ShowBootLogoAndPrompt,
    .PostPasswordDefault = CheckPasswordAtBoot,
    .KeyToActionDefault = MapKeyToAction,
    .PostKeyPollDefault = PollPostHotKeys,
    .TextColorsDefault = GetTextUiColors,
    .PointerToActionDefault = MapClickToAction,
};

const StoreExternals kStoreExternals = {
    .BootOptionList = BuiltBootOptionList,
    .DriverOptionList = BuiltDriverOptionList,
    .DeletedBootOptionList = DeletedBootOptionList,
    .DeletedDriverOptionList = DeletedDriverOptionList,
    .CurrentLegacyGroup = CurrentLegacyGroup,
    .SetCurrentLegacyGroup = SetCurrentLegacyGroup,
    .SetBbsOrderEntry = SetBbsOrderEntry,
    .BuildLegacyDevOrderFromBootOrder = BuildLegacyDevOrderFromBootOrder,
    .DevicePathToDisplayText = DevicePathToDisplayText,
    .LocateLegacyBios = LegacyBiosPresent,
    .BbsDeviceHandle = BbsDeviceHandle,
    .LanguageCount = PlatformLanguageCount,
    .LanguageCode = PlatformLanguageAscii,
    .LanguageUnicodeCode = PlatformLanguageUnicode,
    .SetHiiStringForLanguage = SetHiiStringForLanguage,
    .ShowConfirmBox = ShowConfirmationBox,
    .NoSubmitRefuses = CheckNoSubmit,
    .InvokeConfigAccessCallback = InvokeCallbackForAction,
    .InvokeCallbacksForAllControls = InvokeCallbacksForAllControls,
    .EvaluateOptionCondition = OptionConditionAlone,
    .ApplyPendingFormUpdates = ApplyPendingFormUpdates,
    .ParseAllFormsets = ParseAllFormsets,
    .BuildAdvancedFormNodes = BuildAdvancedPageNodes,
    .GoToAdvancedForm = GoToAdvancedPage,
    .RebindPageWidgets = RebindPageWidgets,
    .TakeReopenRequest = TakeReopenRequest,
    .DynamicParentPage = MainFormAsParent,
    .HandleBrowserActionRequest = HandleBrowserActionRequest,
    .PostState = CurrentPostState,
    .SystemAccessLevel = HandshakeAccessLevel,
};

const FormBrowserLinks kFormBrowserLinks = {
    .SetupActive = HandshakeSetupActive,
    .EnterSetupRequest = HandshakeEnterSetupRequest,
    .SetEnterSetupRequest = SetHandshakeEnterSetupRequest,
    .StartConsole = StartConsoleOnce,
    .StopPostKeyPoll = StopPostTimer,
    .RunSetup = RunSetup,
    .FormatVersionString = FormatVersionString,
};

const TextUiExternals kTextUiExternals = {
    .GetStringWidth = GetStringWidth,
    .InitPlatformLanguages = InitPlatformLanguages,
    .ReadPasswordVariable = ReadPasswordVariable,
    .PostState = &gPostServices.PostState,
    .ConsoleReadyMask = ArrivedConsoleMask,
    .ArrivedConsoleControl = ArrivedConsoleControl,
    .PostAdvanceProgressBar = PostAdvanceProgressBar,
    .LoadBootOptionHotKeys = LoadHotKeysOnConsoleStart,
    .ReadRawSectionFromFvs = ReadRawSectionFromFvs,
    .ConsoleFlags = gPostServices.ConsoleFlags,
    .ScaleImageBilinear = ScaleImageBilinear,
    .OnMyFavoriteKey = NoFunctionKeyAction,
    .OnLightingKey = NoFunctionKeyAction,
    .OnModeSwitchKey = OnModeSwitchKey,
    .OnBootMenuKey = OnBootMenuKey,
    .OnSearchKey = NoFunctionKeyAction,
    .OnScreenCaptureKey = NoFunctionKeyAction,
    .OnFanControlKey = NoFunctionKeyAction,
    .OnSaveAndExitKey = OnSaveAndExitKey,
    .OnPreviousValuesKey = OnPreviousValuesKey,
    .OnDefaultsKey = OnDefaultsKey,
    .OnGeneralHelpKey = OnGeneralHelpKey,
    .OnExitKey = OnExitKey,
    .VerifyHddPassword = VerifyHddPassword,
    .SetHddPassword = SetHddPassword,
    .RefreshHddSecurityPage = RefreshHddSecurityPage,
    .GetBbsOrderStepValue = GetBbsOrderStepValue,
    .RunSpecialControlAction = RunSpecialControlAction,
};

const SpecialActionExternals kSpecialActionExternals = {
    .LaunchBootListEntry = LaunchBootListEntry,
    .LaunchFirmwareFile = LaunchFirmwareFile,
    .LaunchFileFromAnyVolume = LaunchFileFromAnyVolume,
    .LaunchJxFlash = NoFirmwareUpdate,
    .ConfirmSaveAndExit = OnConfirmSaveAndExit,
    .ConfirmExitWithoutSaving = OnConfirmExitWithoutSaving,
    .ShowSaveExitPopup = ShowSaveExitPopup,
    .ConfirmResetWithoutSaving = OnConfirmResetWithoutSaving,
    .ConfirmSaveSetupValues = OnConfirmSaveSetupValues,
    .ConfirmLoadPreviousValues = OnConfirmLoadPreviousValues,
    .ConfirmLoadOptimizedDefaults = OnConfirmLoadOptimizedDefaults,
    .ConfirmSaveUserDefaults = OnConfirmSaveUserDefaults,
    .ConfirmRestoreUserDefaults = OnConfirmRestoreUserDefaults,
    .SelectLegacyBootGroup = SelectLegacyBootGroup,
    .GetHddSecurityStatus = GetHddSecurityStatus,
    .ShowMessageBox = PostServicesMessageBox,
};

const BootFlowLinks kBootFlowLinks = {
    .LaunchBootOptionByNumber = LaunchBootOptionByNumber,
    .BootRemovableMedia = LaunchFileFromAnyVolume,
    .BootFirmwareFile = LaunchFirmwareFile,
    .InstalledPasswords = InstalledPasswordBits,
    // The numbers no option uses: the lists' disabled markers.
    .NextBootOptionNumber = &gBootOptions.Boot.DisabledMarker,
    .NextDriverOptionNumber = &gBootOptions.Driver.DisabledMarker,
};

const WidgetLinks kWidgetLinks = {
    .ShowMessageBox = ShowWidgetMessageBox,
    .ShowItemPage = ShowItemPage,
    .IsPasswordCommitItem = IsPasswordCommitItem,
    .IsPageQuestionItem = IsPageQuestionItem,
};

const HandshakeLinks kHandshakeLinks = {
    .RunSetup = RunSetup,
    .BootFlowProcess = BootFlowProcess,
    .BootFlowOnBootFailure = BootFlowOnBootFailure,
    .SetupDriverCleanup = SetupDriverCleanup,
    .EnterSetupOnce = EnterSetupOnce,
};

// The GUI loop's calls into the engine, which has its own calling convention.
UINT32 LoopKeyToAction(const UI_KEY_RECORD *Key) { return InvokeKeyToActionHook(Key); }
VOID LoopDrainPackageChanges(VOID) { LOG_IF_FAILED(DrainPackageChanges()); }
// A driver's configuration call is under way: its package changes wait.
BOOLEAN LoopDrainBlocked(VOID) { return gVariableStore.ConfigCallbackActive; }

const GuiLoopHooks kGuiLoopHooks = {
    .KeyToAction = LoopKeyToAction,
    .ApplyDeferredPageChange = ApplyDeferredPageChange,
    .DrainPackageChanges = LoopDrainPackageChanges,
    .PackageDrainBlocked = LoopDrainBlocked,
    .ModalBreakFlag = &gNavigation.SingleTurn,
};

const FrontEndLinks kFrontEndLinks = {
    .BuildFixedPage = {NoFixedPage, BuildConfirmPopup, NoFixedPage, BuildPasswordPopup, NoFixedPage, BuildListPopup,
                       BuildProgressPopup},
    .ShowMessagePopup = ShowMessagePopup,
    .ShowListPopup = ShowListPopup,
    .DisplayProgressPopup = DisplayProgressPopup,
    .ShowConfirmation = ShowConfirmation,
    .DispatchGuiFunctionKey = DispatchGuiFunctionKey,
    .RefreshAfterAction = RefreshAfterAction,
    .ShowPasswordPopup = ShowPasswordPopup,
    .PasswordKeyEntry = AppendPasswordKey,
    .OpenListPopupFor = OpenListPopupFor,
    .ListPopupShown = ListPopupShown,
    .CloseListPopup = CloseListPopup,
    .ListPopupOptions = ListPopupOptions,
    .ProgressPopupValue = ProgressPopupValue,
    .OnHardwareMonitorTick = OnHardwareMonitorTick,
    .OnJxModeTick = NoItemAction,
    .InitJxModePage = NoPageToBuild,
    .ShowJxModePage = NoPageToBuild,
    .JxModeRoot = NoPageRoot,
    .SyncFavoritesWithControls = NoPageToBuild,
    .LoadFavorites = NoPageToBuild,
    .InitBoardInfo = NoPageToBuild,
    .GetSmnReadoutText = NoReadoutText,
    .EnterJxFlash = NoFirmwareUpdate,
    .DeleteBootOption = DeleteBootOption,
    .DeleteDriverOption = DeleteDriverOption,
    .PrepareBootMenuList = PrepareBootMenuList,
    .IsBootListEntryDisabled = IsBootListEntryDisabled,
    .BootSelection = &gBootMenu.Selection,
    .HideHiddenOptions = &gBootOptions.HideHiddenBootOptions,
    .LaunchForbidden = &gHandshake.StayInSetup,
    .EnterSetup = &gHandshake.EnterSetupRequest,
};

const BoardHookLinks kBoardHookLinks = {
    .BootChosenEntryThenOthers = BootChosenEntryThenOthers,
};

const SetupVariableLinks kSetupVariableLinks = {
    .GuiInputFlags = GetGuiInputFlagsWord,
    .RunEditBoxPopup = RunEditBoxPopup,
    .RefreshVolumeList = NoVolumeList,
    .UsbVolumeCount = NoUsbVolumes,
    .FreeVolumeList = NoVolumeListToFree,
    .ShowMessagePopup = ShowSetupVarMessagePopup,
    .RunUserProfilePage = NoUserProfilePage,
};

// The boot menu popup's names are copies the popup frees.
CHAR16 *EFIAPI BootListEntryNameCopy(UINT16 Entry) {
  const CHAR16 *Name = GetBootListEntryName(Entry, 1, FALSE);
  return Name != NULL ? (CHAR16 *)AllocateCopyPool(StrSize(Name), Name) : NULL;
}
EFI_STATUS EFIAPI LaunchBootListEntryFromMenu(UINT16 Entry) { return LaunchBootListEntry(Entry, 1); }

const BoardInfoLinks kBoardInfoLinks = {
    .FillPendingInfoText = NoPendingInfoText,
};

const AdvancedModeBarsLinks kAdvancedModeBarsLinks = {
    .ShowLanguagePopup = NoPageToBuild,
    .ShowDateTimePopup = NoPageToBuild,
};

const BootMenuPopupLinks kBootMenuPopupLinks = {
    .GetBootListEntryCount = GetBootListEntryCount,
    .GetBootListEntryName = BootListEntryNameCopy,
    .LaunchBootListEntry = LaunchBootListEntryFromMenu,
};

}  // namespace

VOID EFIAPI WireDriverModules(VOID) {
  gHookLinks = kHookLinks;
  gStoreExternals = kStoreExternals;
  gFormBrowserLinks = kFormBrowserLinks;
  gTextUiExternals = kTextUiExternals;
  gSpecialActionExternals = kSpecialActionExternals;
  gBootFlowLinks = kBootFlowLinks;
  gHandshakeLinks = kHandshakeLinks;
  gGuiLoopHooks = kGuiLoopHooks;
  gFrontEndLinks = kFrontEndLinks;
  gWidgetLinks = kWidgetLinks;
  gBoardHookLinks = kBoardHookLinks;
  gSetupVariableLinks = kSetupVariableLinks;
  gBootMenuPopupLinks = kBootMenuPopupLinks;
  gBoardInfoLinks = kBoardInfoLinks;
  gAdvancedModeBarsLinks = kAdvancedModeBarsLinks;
}

#define STRUCTURE(Name, Global) {Name, &(Global), sizeof(Global)}

const SLOT_STRUCTURE kSlotStructures[] = {
    STRUCTURE("HookLinks", gHookLinks),
    STRUCTURE("StoreExternals", gStoreExternals),
    STRUCTURE("FormBrowserLinks", gFormBrowserLinks),
    STRUCTURE("TextUiExternals", gTextUiExternals),
    STRUCTURE("SpecialActionExternals", gSpecialActionExternals),
    STRUCTURE("BootFlowLinks", gBootFlowLinks),
    STRUCTURE("HandshakeLinks", gHandshakeLinks),
    STRUCTURE("GuiLoopHooks", gGuiLoopHooks),
    STRUCTURE("FrontEndLinks", gFrontEndLinks),
    STRUCTURE("WidgetLinks", gWidgetLinks),
    STRUCTURE("BoardHookLinks", gBoardHookLinks),
    STRUCTURE("SetupVariableLinks", gSetupVariableLinks),
    STRUCTURE("BootMenuPopupLinks", gBootMenuPopupLinks),
    STRUCTURE("BoardInfoLinks", gBoardInfoLinks),
    STRUCTURE("AdvancedModeBarsLinks", gAdvancedModeBarsLinks),
};

const UINTN kSlotStructureCount = ARRAY_SIZE(kSlotStructures);
