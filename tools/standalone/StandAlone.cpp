#include "StandAlone.h"

#include "SetupTypes.h"
#include "boot/BootFlow.h"
#include "boot/ControlActions.h"
#include "boot/BoardHooks.h"
#include "boot/Handshake.h"
#include "boot/SetupVariables.h"
#include "driver/StandIns.h"
#include "driver/Startup.h"
#include "driver/Wiring.h"
#include "efi/protocols/GraphicsOutput.h"
#include "efi/protocols/HiiString.h"
#include "engine/blob/SetupData.h"
#include "engine/browser/FormBrowser.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/PageValues.h"
#include "engine/store/SaveActions.h"
#include "engine/store/Defaults.h"
#include "engine/store/SaveActions.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"
#include "frontend/FrontEndLinks.h"
#include "toolkit/GuiManager.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"

namespace {

// ---- The variable store alone ----

EFI_STATUS EFIAPI NoLegacyBios(VOID) { return EFI_UNSUPPORTED; }

const CHAR8 kEnglish[] = "en-US";

UINTN EFIAPI OneLanguage(VOID) { return 1; }
const CHAR8 *EFIAPI EnglishCode(UINTN Index) { return Index == 0 ? kEnglish : NULL; }
const CHAR16 *EFIAPI EnglishUnicodeCode(UINTN Index) { return Index == 0 ? u"en-US" : NULL; }

// NewString or SetString in exactly the language given.
UINT16 EFIAPI SetStringInLanguage(EFI_HII_HANDLE HiiHandle, UINT16 Id, const CHAR16 *Language, const CHAR16 *String) {
  if (Bs() == NULL || Language == NULL || String == NULL) return 0xFFFF;
  EFI_GUID Guid = EFI_HII_STRING_PROTOCOL_GUID;
  EFI_HII_STRING_PROTOCOL *Hii = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Hii)) || Hii == NULL) return 0xFFFF;
  CHAR8 Ascii[64];
  UINTN I = 0;
  for (; Language[I] != 0 && I + 1 < sizeof Ascii; I++) Ascii[I] = (CHAR8)Language[I];
  Ascii[I] = 0;
  EFI_STRING_ID NewId = Id;
  EFI_STATUS Status = Id == 0 ? Hii->NewString(Hii, HiiHandle, &NewId, Ascii, NULL, String, NULL)
                              : Hii->SetString(Hii, HiiHandle, Id, Ascii, String, NULL);
  return EFI_ERROR(Status) ? (UINT16)0xFFFF : (UINT16)NewId;
}

BOOLEAN EFIAPI NeverRefuses(VOID) { return FALSE; }

EFI_STATUS EFIAPI NoCallback(CONTROL_INFO *, EFI_BROWSER_ACTION) { return EFI_UNSUPPORTED; }

VOID EFIAPI NoCallbacks(EFI_BROWSER_ACTION) {}

UINTN EFIAPI NeverSuppressed(CONTROL_INFO *, const UINT8 *) { return 0; }

EFI_STATUS EFIAPI NoFormUpdates(VOID) { return EFI_SUCCESS; }

// Without the parser the blob's own tables are all there is: nothing to add.
EFI_STATUS EFIAPI NoFormsetParser(VOID) { return EFI_SUCCESS; }

BOOLEAN EFIAPI NoReopenRequest(EFI_HII_HANDLE *, UINT16 *) { return FALSE; }

UINT32 EFIAPI ConsoleNotStarted(VOID) { return 0; }

// ---- The text screens alone ----

UINT32 gStandAlonePostState = POST_STATE_CONSOLE_NOT_STARTED;

// Characters that the console font draws two cells wide.
BOOLEAN IsWideCodePoint(CHAR16 Ch) {
  static const struct {
    CHAR16 First, Last;
  } kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF},
      {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
  };
  for (UINTN I = 0; I < ARRAY_SIZE(kWide); I++)
    if (Ch >= kWide[I].First && Ch <= kWide[I].Last) return TRUE;
  return FALSE;
}

// One cell per character, two for the wide ones, instead of the glyph widths
// of the HII font.
UINTN EFIAPI CellWidth(const CHAR16 *String) {
  if (String == NULL) return 0;
  UINTN Cells = 0;
  for (; *String != 0; String++) Cells += IsWideCodePoint(*String) ? 2 : 1;
  return Cells * 19;
}

VOID EFIAPI NoLanguageTable(VOID) {}

BOOLEAN ProtocolPresent(EFI_GUID Guid) {
  VOID *Interface = NULL;
  return Bs() != NULL && !EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, &Interface)) && Interface != NULL;
}

// What is installed now stands for what has arrived. The arrival of Graphics
// Output also hands its instance to the text screen.
UINT32 EFIAPI InstalledConsoleMask(VOID) {
  UINT32 Mask = 0;
  if (ProtocolPresent(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID)) {
    Mask |= CONSOLE_READY_GRAPHICS_OUTPUT;
    if (gTextScreen.GraphicsOutput == NULL) LocateGraphicsOutput();
  }
  if (ProtocolPresent(EFI_CONSOLE_CONTROL_PROTOCOL_GUID)) Mask |= CONSOLE_READY_CONSOLE_CONTROL;
  if (St() != NULL && St()->ConIn != NULL) Mask |= CONSOLE_READY_TEXT_INPUT;
  if (St() != NULL && St()->ConOut != NULL) Mask |= CONSOLE_READY_TEXT_OUTPUT;
  return Mask;
}

EFI_CONSOLE_CONTROL_PROTOCOL *EFIAPI InstalledConsoleControl(VOID) {
  EFI_GUID Guid = EFI_CONSOLE_CONTROL_PROTOCOL_GUID;
  EFI_CONSOLE_CONTROL_PROTOCOL *Interface = NULL;
  if (Bs() == NULL || EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Interface))) return NULL;
  return Interface;
}

EFI_STATUS EFIAPI NoProgressBar(VOID) { return EFI_UNSUPPORTED; }

VOID EFIAPI NoHotKeys(VOID) {}

// The text screens alone find no raw section (no logo).
EFI_STATUS EFIAPI NoRawSection(const EFI_GUID *, VOID **, UINTN *, UINTN, EFI_HANDLE *Handles) {
  FreePool(Handles);
  return EFI_NOT_FOUND;
}

// ---- The boot flows alone ----

EFI_STATUS EFIAPI NoRemovableBoot(const CHAR16 *Path) {
  DebugLog(DEBUG_INFO, "Boot %S from removable media: no boot launch\n", Path);
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI NoFileBoot(const EFI_GUID *FileGuid) {
  DebugLog(DEBUG_INFO, "Boot firmware file %g: no boot launch\n", FileGuid);
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FlowDoesNothing(VOID) { return EFI_SUCCESS; }

// The driver's wiring, kept once so that a part of it can be handed out
// without touching the slots that are not part of it.
struct WiredSlots {
  HookLinks Hooks;
  StoreExternals Store;
  FormBrowserLinks Browser;
  TextUiExternals TextUi;
  SpecialActionExternals Actions;
  BootFlowLinks BootFlow;
  HandshakeLinks Handshake;
  BoardHookLinks Board;
  SetupVariableLinks SetupVariable;
  GuiLoopHooks GuiLoop;
  FrontEndLinks FrontEnd;
};

WiredSlots CurrentSlots() {
  return {gHookLinks,      gStoreExternals,     gFormBrowserLinks, gTextUiExternals, gSpecialActionExternals,
          gBootFlowLinks,  gHandshakeLinks,     gBoardHookLinks,   gSetupVariableLinks, gGuiLoopHooks,
          gFrontEndLinks};
}

VOID SetSlots(const WiredSlots &W) {
  gHookLinks = W.Hooks;
  gStoreExternals = W.Store;
  gFormBrowserLinks = W.Browser;
  gTextUiExternals = W.TextUi;
  gSpecialActionExternals = W.Actions;
  gBootFlowLinks = W.BootFlow;
  gHandshakeLinks = W.Handshake;
  gBoardHookLinks = W.Board;
  gSetupVariableLinks = W.SetupVariable;
  gGuiLoopHooks = W.GuiLoop;
  gFrontEndLinks = W.FrontEnd;
}

const WiredSlots &Wired() {
  static const WiredSlots W = [] {
    WiredSlots Saved = CurrentSlots();
    WireDriverModules();
    WiredSlots Out = CurrentSlots();
    SetSlots(Saved);
    return Out;
  }();
  return W;
}

// Run alone, the exit actions ask the engine's own confirmation box in place
// of the graphical setup's popup, then run the engine's action.
BOOLEAN Confirmed(const CONFIRM_BOX &Box) {
  return gStoreExternals.ShowConfirmBox(Box.TitleId, Box.TextId) == CONFIRM_BOX_YES ? TRUE : FALSE;
}
VOID EFIAPI BoxSaveAndExit(VOID) {
  if (!SaveChanges(&ConfirmSaveAndExitSetup)) return;
  gSaveActions.SetupExitRequested = TRUE;
  gSaveActions.SetupResetRequired = TRUE;
}
VOID EFIAPI BoxExitWithoutSaving(VOID) { DiscardChangesAndExit(); }
VOID EFIAPI BoxResetWithoutSaving(VOID) {
  if (!Confirmed(ConfirmResetWithoutSaving)) return;
  gSaveActions.SetupExitRequested = TRUE;
  DiscardChanges(FALSE);
  gSaveActions.SetupResetRequired = TRUE;
}
VOID EFIAPI BoxSaveValues(VOID) { SaveChanges(&ConfirmSaveSetupValues); }
VOID EFIAPI BoxLoadPreviousValues(VOID) { DiscardChanges(TRUE); }
VOID EFIAPI BoxLoadOptimizedDefaults(VOID) {
  LoadDefaults(&gVariableStore.StdDefaults, &ConfirmLoadOptimizedDefaults);
}
VOID EFIAPI BoxSaveUserDefaults(VOID) {
  if (Confirmed(ConfirmSaveUserDefaults)) SaveUserDefaults();
}
VOID EFIAPI BoxRestoreUserDefaults(VOID) {
  if (Confirmed(ConfirmRestoreUserDefaults)) RestoreUserDefaults();
}

}  // namespace

// A driver's ActionRequest, for the engine run without its front end: the
// exits and the reset become the engine's flags, the form requests act on
// the current page.
static EFI_STATUS EFIAPI ActionRequestAlone(UINT64 ActionRequest) {
  UINT32 Page = gVariableStore.CurrentPageIndex;
  switch (ActionRequest) {
    case EFI_BROWSER_ACTION_REQUEST_RESET:
      gSaveActions.SetupResetRequired = TRUE;
      gSaveActions.SetupExitRequested = TRUE;
      break;
    case EFI_BROWSER_ACTION_REQUEST_SUBMIT:
      if (!EFI_ERROR(SaveAllVariables())) gSaveActions.SetupExitRequested = TRUE;
      break;
    case EFI_BROWSER_ACTION_REQUEST_EXIT: gSaveActions.SetupExitRequested = TRUE; break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT:
    case EFI_BROWSER_ACTION_REQUEST_FORM_APPLY: SubmitPageValues(Page); break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT:
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD:
      gConfigCallbacks.ActionRequestHandled = TRUE;
      DiscardPageValues(Page);
      break;
    default: break;
  }
  ClearVisitedPages();
  return EFI_SUCCESS;
}

void ResetStoreExternals() {
  gStoreExternals = Wired().Store;
  StoreExternals &X = gStoreExternals;
  X.LocateLegacyBios = NoLegacyBios;
  X.LanguageCount = OneLanguage;
  X.LanguageCode = EnglishCode;
  X.LanguageUnicodeCode = EnglishUnicodeCode;
  X.SetHiiStringForLanguage = SetStringInLanguage;
  X.NoSubmitRefuses = NeverRefuses;
  X.InvokeConfigAccessCallback = NoCallback;
  X.InvokeCallbacksForAllControls = NoCallbacks;
  X.EvaluateOptionCondition = NeverSuppressed;
  X.ApplyPendingFormUpdates = NoFormUpdates;
  X.ParseAllFormsets = NoFormsetParser;
  X.TakeReopenRequest = NoReopenRequest;
  X.PostState = ConsoleNotStarted;
  X.HandleBrowserActionRequest = ActionRequestAlone;
}

void ResetTextUiExternals() {
  gTextUiExternals = Wired().TextUi;
  TextUiExternals &X = gTextUiExternals;
  X.GetStringWidth = CellWidth;
  X.InitPlatformLanguages = NoLanguageTable;
  X.PostState = &gStandAlonePostState;
  X.ConsoleReadyMask = InstalledConsoleMask;
  X.ArrivedConsoleControl = InstalledConsoleControl;
  X.PostAdvanceProgressBar = NoProgressBar;
  X.LoadBootOptionHotKeys = NoHotKeys;
  X.ReadRawSectionFromFvs = NoRawSection;
  gStandAlonePostState = POST_STATE_CONSOLE_NOT_STARTED;
}

void ResetSpecialActionExternals() {
  gSpecialActionExternals = Wired().Actions;
  SpecialActionExternals &X = gSpecialActionExternals;
  X.ConfirmSaveAndExit = BoxSaveAndExit;
  X.ConfirmExitWithoutSaving = BoxExitWithoutSaving;
  X.ShowSaveExitPopup = BoxSaveAndExit;
  X.ConfirmResetWithoutSaving = BoxResetWithoutSaving;
  X.ConfirmSaveSetupValues = BoxSaveValues;
  X.ConfirmLoadPreviousValues = BoxLoadPreviousValues;
  X.ConfirmLoadOptimizedDefaults = BoxLoadOptimizedDefaults;
  X.ConfirmSaveUserDefaults = BoxSaveUserDefaults;
  X.ConfirmRestoreUserDefaults = BoxRestoreUserDefaults;
}

void ResetBootFlowLinks() {
  gBootFlowLinks = Wired().BootFlow;
  gBootFlowLinks.BootRemovableMedia = NoRemovableBoot;
  gBootFlowLinks.BootFirmwareFile = NoFileBoot;
}

void ResetHandshakeLinks() {
  gHandshakeLinks = Wired().Handshake;
  gHandshakeLinks.RunSetup = RunSetupSession;
  gHandshakeLinks.BootFlowProcess = FlowDoesNothing;
  gHandshakeLinks.BootFlowOnBootFailure = FlowDoesNothing;
}

void ResetFormBrowserLinks() {
  gFormBrowserLinks = Wired().Browser;
  gFormBrowserLinks.RunSetup = RunSetupSession;
  gSetupSession = SetupSessionState{};
}

SetupSessionState gSetupSession;

EFI_STATUS EFIAPI RunSetupSession(VOID) {
  // A library run alone has no setup to show unless a session is scripted:
  // setup cannot start, as on a machine without a screen or pointer.
  if (gSetupSession.Script == NULL) return EFI_NOT_FOUND;
  UINT8 WasActive = gHandshake.SetupActive;
  gHandshake.SetupActive = 1;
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
  // As setup ends: FORM_CLOSE, and this run's cache and tables go.
  SetupDriverCleanup(EFI_SUCCESS);
  gHandshake.SetupActive = WasActive;
  DebugLog(DEBUG_INFO, "Setup session ended: %r\n", Status);
  return Status;
}

void ResetHookLinks() { gHookLinks = Wired().Hooks; }

void ResetBoardHookLinks() {
  gBoardHookLinks = Wired().Board;
  gSetupVariableLinks = Wired().SetupVariable;
}

void UseStandAloneSlots() {
  gGuiLoopHooks = Wired().GuiLoop;
  gFrontEndLinks = Wired().FrontEnd;
  gSetupSession = SetupSessionState{};
  ResetHookLinks();
  ResetStoreExternals();
  ResetFormBrowserLinks();
  ResetTextUiExternals();
  ResetSpecialActionExternals();
  ResetBootFlowLinks();
  ResetHandshakeLinks();
  ResetBoardHookLinks();
}

void ConnectPostServices() {
  const WiredSlots &W = Wired();
  gTextUiExternals.PostState = W.TextUi.PostState;
  gTextUiExternals.ConsoleReadyMask = W.TextUi.ConsoleReadyMask;
  gTextUiExternals.ArrivedConsoleControl = W.TextUi.ArrivedConsoleControl;
  gTextUiExternals.PostAdvanceProgressBar = W.TextUi.PostAdvanceProgressBar;
  gTextUiExternals.InitPlatformLanguages = W.TextUi.InitPlatformLanguages;
  gTextUiExternals.ReadRawSectionFromFvs = W.TextUi.ReadRawSectionFromFvs;
  gStoreExternals.PostState = W.Store.PostState;
  gStoreExternals.LanguageCount = W.Store.LanguageCount;
  gStoreExternals.LanguageCode = W.Store.LanguageCode;
  gStoreExternals.LanguageUnicodeCode = W.Store.LanguageUnicodeCode;
  gHandshakeLinks.BootFlowProcess = W.Handshake.BootFlowProcess;
  gHandshakeLinks.BootFlowOnBootFailure = W.Handshake.BootFlowOnBootFailure;
  gBootFlowLinks.LaunchBootOptionByNumber = W.BootFlow.LaunchBootOptionByNumber;
  gBootFlowLinks.BootRemovableMedia = W.BootFlow.BootRemovableMedia;
  gBootFlowLinks.BootFirmwareFile = W.BootFlow.BootFirmwareFile;
}

void ConnectConditions() {
  const StoreExternals &W = Wired().Store;
  gStoreExternals.InvokeConfigAccessCallback = W.InvokeConfigAccessCallback;
  gStoreExternals.InvokeCallbacksForAllControls = W.InvokeCallbacksForAllControls;
  gStoreExternals.EvaluateOptionCondition = W.EvaluateOptionCondition;
  gStoreExternals.NoSubmitRefuses = W.NoSubmitRefuses;
}

void ConnectFormsetLoading() {
  const StoreExternals &W = Wired().Store;
  gStoreExternals.ParseAllFormsets = W.ParseAllFormsets;
  gStoreExternals.ApplyPendingFormUpdates = W.ApplyPendingFormUpdates;
  gStoreExternals.TakeReopenRequest = W.TakeReopenRequest;
}
