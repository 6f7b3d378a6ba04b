// The confirmation popup and the actions its buttons run by code.
#include "frontend/pages/ConfirmPopup.h"

#include "HookIds.h"
#include "boot/BoardHooks.h"
#include "boot/BoardSetupData.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/SaveActions.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTree.h"
#include "frontend/SetupPages.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/AdvancedMode.h"
#include "frontend/pages/BootMenuPopup.h"
#include "frontend/pages/ExitPopups.h"
#include "frontend/pages/GuiPopups.h"
#include "frontend/pages/PasswordPopup.h"
#include "frontend/pages/PopupRows.h"
#include "textui/KeyInput.h"
#include "textui/TextLayout.h"
#include "toolkit/GuiManager.h"

ConfirmPopupState gConfirmPopup;

namespace {

#define LAYOUT_ROOT 0x3E
#define LAYOUT_SHADE 0x3F
#define LAYOUT_FRAME 0x40
#define LAYOUT_TITLE 0x41
#define LAYOUT_TEXT 0x42
#define LAYOUT_OK 0x43
#define LAYOUT_CANCEL 0x44

#define STR_SAVE_FAILED 700

const GuiLayoutRow kRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TIMED_PAGE, 0, LAYOUT_ROOT, CONFIRM_NODE_ROOT},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_ROOT, LAYOUT_SHADE, 4097},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_ROOT, LAYOUT_FRAME, 4098},
    {NULL, HII_STRING_ID_NONE, 105, WIDGET_TEXT, LAYOUT_ROOT, LAYOUT_TITLE, CONFIRM_NODE_TITLE},
    {NULL, HII_STRING_ID_NONE, 105, WIDGET_TEXT, LAYOUT_ROOT, LAYOUT_TEXT, CONFIRM_NODE_TEXT},
    {(VOID *)ExecuteConfirmedAction, STR_OK, 105, WIDGET_TEXT_IMAGE, LAYOUT_ROOT, LAYOUT_OK, CONFIRM_NODE_OK},
    {(VOID *)CancelConfirmedAction, STR_CANCEL, 105, WIDGET_TEXT_IMAGE, LAYOUT_ROOT, LAYOUT_CANCEL,
     CONFIRM_NODE_CANCEL},
    {NULL, 0, 0, 0, 0, 0, 0},
};

#define BUTTON_STYLE(Node, X)                                                                          \
  STYLE_RECT(Node, X, 534, 130, 35), StyleValue(Node, ATTR_BACKGROUND, 0xFF3C3D40),                    \
      StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFFFFFFF), StyleValue(Node, ATTR_FOCUSED_TEXT, 0xFFF2B700), \
      StyleValue(Node, ATTR_HOVER_TEXT, 0xFFF2B700), StyleValue(Node, ATTR_ALIGNMENT, 1),              \
      StyleValue(Node, ATTR_FONT_SIZE, 16), STYLE_END(Node)

constexpr StyleRow kStyles[] = {
    STYLE_RECT(CONFIRM_NODE_ROOT, 0, 0, 1024, 768),
    STYLE_END(CONFIRM_NODE_ROOT),
    STYLE_RECT(4097, 0, 0, 1024, 768),
    StyleValue(4097, ATTR_BACKGROUND, 0xFF000000),
    StyleValue(4097, ATTR_ALPHA, 70),
    STYLE_END(4097),
    STYLE_RECT(4098, 0, 229, 1024, 350),
    StyleValue(4098, ATTR_BACKGROUND, 0xFF2B2C2D),
    STYLE_END(4098),
    STYLE_RECT(CONFIRM_NODE_TITLE, 225, 239, 600, 30),
    StyleValue(CONFIRM_NODE_TITLE, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(CONFIRM_NODE_TITLE, ATTR_FONT_SIZE, 18),
    STYLE_END(CONFIRM_NODE_TITLE),
    STYLE_RECT(CONFIRM_NODE_TEXT, 225, 279, 600, 240),
    StyleValue(CONFIRM_NODE_TEXT, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(CONFIRM_NODE_TEXT, ATTR_FONT_SIZE, 14),
    STYLE_END(CONFIRM_NODE_TEXT),
    BUTTON_STYLE(CONFIRM_NODE_OK, 520),
    BUTTON_STYLE(CONFIRM_NODE_CANCEL, 660),
    STYLE_TABLE_END,
};

UINT32 SubKindOf(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case LAYOUT_ROOT: return SUB_POPUP_ROOT;
    case LAYOUT_TITLE:
    case LAYOUT_TEXT:
    case LAYOUT_OK:
    case LAYOUT_CANCEL: return SUB_LABEL_TEXT;
    default: return 0;
  }
}

GuiNode *Root() { return FixedPageRoot(FixedConfirmPopup); }

UINT32 ActionOf(GuiItem *Item) {
  const PopupItemData *Data = Item != NULL ? (const PopupItemData *)Item->Data : NULL;
  return Data != NULL ? Data->ActionCode : 0;
}

VOID EndModal() {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) Gui->ModalExitFlag = TRUE;
}

VOID EndSetup() {
  gSaveActions.SetupExitRequested = TRUE;
  EndGuiMainLoop();
}

// A page of Advanced Mode: its root or one of its forms shown alone.
BOOLEAN IsUnder(const GuiNode *Node, const GuiNode *Root) {
  for (; Node != NULL && Root != NULL; Node = Node->Parent)
    if (Node == Root) return TRUE;
  return FALSE;
}

BOOLEAN ShownIsAdvancedMode() { return IsUnder(gNodeWidgets.ShownPage, AdvancedModeRoot()); }

// The return step of the load actions: on Advanced Mode the item the page
// remembers, elsewhere the current item.
VOID ReturnAfterLoad() {
  NavigationState &N = gNavigation;
  GuiItem *Item = N.CurrentItem;
  if (IsUnder(N.CurrentPage, AdvancedModeRoot()) && N.LastActivatedItem != NULL) Item = N.LastActivatedItem;
  ShowPage(N.CurrentPage, Item);
}

// The front page, or (while it is not built) the end of setup.
VOID GoToFrontPageOrLeave() {
  GuiNode *Front = FixedPageRoot(FixedFrontPage);
  if (Front == NULL) {
    EndSetup();
    return;
  }
  gNavigation.CurrentPage = Front;
  gNavigation.CurrentItem = ItemOf(Front);
  ShowPage(Front, gNavigation.CurrentItem);
}

// The discard of the exits without saving: a reset asked for by an earlier
// save survives, any other is dropped.
VOID DiscardForExit() {
  if (!gExitPopups.SetupValuesSaved) gSaveActions.SetupResetRequired = FALSE;
  DiscardChanges(FALSE);
  RefreshAfterAction();
}

VOID EFIAPI LoadStandardDefaults(VOID *Copy, VOID *Box) { LoadDefaultsHook(Copy, Box); }

// Save and exit (codes 1 and 9); TRUE when the save went through.
BOOLEAN SaveForExit(UINT32 Code) {
  EFI_STATUS Status = SaveAllVariables();
  if (EFI_ERROR(Status)) {
    // A refused save has been explained by the engine; a failed write is
    // said here. Either way setup stays open with the changes.
    if (Status != EFI_ABORTED) ShowSaveFailure(Status);
    else ShowCurrentPageAgain();
    return FALSE;
  }
  if (Code == GUI_ACTION_SAVE_AND_RESET) gSaveActions.SetupResetRequired = TRUE;
  EndSetup();
  return TRUE;
}

VOID Launch(UINT16 TitleId, UINT16 TextId, UINT32 Code) { ShowConfirmation(TitleId, TextId, Code); }

}  // namespace

GuiNode *EFIAPI BuildConfirmPopup(VOID) {
  GuiNode *Built = NULL;
  if (EFI_ERROR(BuildPopupTree(kRows, SubKindOf, kStyles, 0, &Built))) return NULL;
  Built->Interactive = 1;
  return Built;
}

VOID SetConfirmPopupText(UINT16 TitleId, UINT16 TextId, UINT32 ActionCode) {
  GuiNode *R = Root();
  if (ItemOf(R) == NULL || ItemOf(R)->SubKind != SUB_POPUP_ROOT) return;
  for (GuiNode *Child = R->FirstChild; Child != NULL; Child = Child->NextSibling) {
    PopupItemData *Data = PopupData(Child);
    if (Data == NULL) continue;
    switch (Child->LayoutId) {
      case LAYOUT_TITLE: Data->StringId = TitleId; break;
      case LAYOUT_TEXT: Data->StringId = TextId; break;
      case LAYOUT_OK:
        Data->StringId = STR_OK;
        Data->ActionCode = ActionCode;
        break;
      case LAYOUT_CANCEL:
        Data->StringId = STR_CANCEL;
        Data->ActionCode = ActionCode;
        break;
      default: continue;
    }
    RaiseDirty(Child, DIRTY_TEXT);
  }
}

VOID EFIAPI ShowConfirmation(UINT16 TitleId, UINT16 TextId, UINT32 ActionCode) {
  SetConfirmPopupText(TitleId, TextId, ActionCode);
  GuiNode *R = Root();
  if (R == NULL) return;
  DebugLog(DEBUG_INFO, "Setup: confirmation %d asked\n", (int)ActionCode);
  ShowPage(R, NULL);
}

VOID ShowCurrentPageAgain(VOID) { ShowPage(gNavigation.CurrentPage, gNavigation.CurrentItem); }

UINTN EFIAPI ExecuteConfirmedAction(GuiItem *Item, VOID *Argument) {
  if (Item == NULL || Item == GUI_NO_ITEM || Argument != NULL) return 0;
  ConfirmPopupState &C = gConfirmPopup;
  ExitPopupsState &E = gExitPopups;
  UINT32 Code = ActionOf(Item);
  C.LastAction = Code;
  DebugLog(DEBUG_INFO, "Setup: confirmation %d accepted\n", (int)Code);
  switch (Code) {
    case GUI_ACTION_SAVE_AND_EXIT:
    case GUI_ACTION_SAVE_AND_RESET: SaveForExit(Code); break;
    case GUI_ACTION_EXIT_WITHOUT_SAVING:
      DiscardForExit();
      E.SetupValuesSaved = FALSE;
      EndSetup();
      break;
    case GUI_ACTION_RESET_WITHOUT_SAVING:
      gSaveActions.SetupResetRequired = TRUE;
      E.SetupValuesSaved = FALSE;
      EndSetup();
      break;
    case GUI_ACTION_SAVE_VALUES: {
      EFI_STATUS Status = SaveAllVariables();
      if (!EFI_ERROR(Status)) {
        CopyMem(gSetupPages.SavedLanguage, gNavigation.LanguageCode, LANGUAGE_CODE_SIZE);
        E.SetupValuesSaved = TRUE;
      } else if (Status != EFI_ABORTED) {
        ShowSaveFailure(Status);
        break;
      }
      ShowCurrentPageAgain();
      break;
    }
    case GUI_ACTION_LOAD_PREVIOUS:
      DiscardChanges(FALSE);
      RefreshMainPages();
      ReturnAfterLoad();
      break;
    case GUI_ACTION_LOAD_DEFAULTS:
      InvokeHookWithArgs(HOOK_LOAD_DEFAULTS_ACTION, LoadStandardDefaults, &gVariableStore.StdDefaults, NULL);
      RefreshAfterAction();
      ReturnAfterLoad();
      break;
    case GUI_ACTION_SAVE_USER_DEFAULTS:
      LOG_IF_FAILED(SaveUserDefaults());
      CopyMem(gSetupPages.SavedLanguage, gNavigation.LanguageCode, LANGUAGE_CODE_SIZE);
      ShowCurrentPageAgain();
      break;
    case GUI_ACTION_RESTORE_USER_DEFAULTS:
      RestoreUserDefaults();
      RefreshAfterAction();
      ReturnAfterLoad();
      break;
    case GUI_ACTION_WRITE_BOOT_ORDER: {
      GuiPageBuffers &B = gNavigation.Buffers;
      if (B.BootOrderEdit != NULL) {
        EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
        LOG_IF_FAILED(Rt()->SetVariable((CHAR16 *)u"BootOrder", &Global, 7, B.BootOrderEditSize, B.BootOrderEdit));
        FreePoolAndClear(&B.BootOrderEdit);
        B.BootOrderEditSize = 0;
      }
      GoToFrontPageOrLeave();
      break;
    }
    case GUI_ACTION_LEAVE_ADVANCED_MODE:
      DiscardForExit();
      LeaveSetupCleanup();
      E.SetupValuesSaved = FALSE;
      GoToFrontPageOrLeave();
      break;
    case GUI_ACTION_CLEAR_PASSWORD: ClearPasswordFromPopup(); break;
    case GUI_ACTION_RETRY_PASSWORD: RetryPasswordPopup(); break;
    case GUI_ACTION_INFORMATION:
    case GUI_ACTION_NO_FILE:
    case GUI_ACTION_CLOSE: ShowCurrentPageAgain(); break;
    case GUI_ACTION_MESSAGE_BOX:
      C.MessageBoxResult = 0;
      EndModal();
      if (!gSetupPages.DeletionList) {
        RefreshFormNodes(gNavigation.CurrentPage);
        ShowCurrentPageAgain();
      }
      break;
    case GUI_ACTION_TO_FRONT_PAGE: GoToFrontPageOrLeave(); break;
    default:
      // A code no action owns does nothing: starting the built-in shell here
      // would go around the setup password.
      DebugLog(DEBUG_WARN, "Setup: confirmation with unknown action %d ignored\n", (int)Code);
      ShowCurrentPageAgain();
      break;
  }
  return 0;
}

UINTN EFIAPI CancelConfirmedAction(GuiItem *Item, VOID *Argument) {
  if (Item == NULL || Item == GUI_NO_ITEM || Argument != NULL) return 0;
  UINT32 Code = ActionOf(Item);
  DebugLog(DEBUG_INFO, "Setup: confirmation %d cancelled\n", (int)Code);
  switch (Code) {
    case GUI_ACTION_CLEAR_PASSWORD: RetryPasswordPopup(); break;
    case GUI_ACTION_MESSAGE_BOX:
      gConfirmPopup.MessageBoxResult = 1;
      EndModal();
      ShowCurrentPageAgain();
      break;
    default: ShowCurrentPageAgain(); break;
  }
  return 0;
}

VOID EFIAPI RefreshAfterAction(VOID) {
  RefreshNodeTexts(AdvancedModeRoot());
  GuiNode *Jx = gFrontEndLinks.JxModeRoot();
  if (Jx != NULL) RefreshNodeTexts(Jx);
}

VOID EFIAPI OnConfirmSaveAndExit(VOID) { Launch(40, 42, GUI_ACTION_SAVE_AND_EXIT); }
VOID EFIAPI OnConfirmExitWithoutSaving(VOID) { Launch(48, 49, GUI_ACTION_EXIT_WITHOUT_SAVING); }
VOID EFIAPI OnConfirmResetWithoutSaving(VOID) { Launch(50, 51, GUI_ACTION_RESET_WITHOUT_SAVING); }
VOID EFIAPI OnConfirmSaveSetupValues(VOID) { Launch(46, 47, GUI_ACTION_SAVE_VALUES); }
VOID EFIAPI OnConfirmLoadPreviousValues(VOID) { Launch(32, 33, GUI_ACTION_LOAD_PREVIOUS); }
VOID EFIAPI OnConfirmLoadOptimizedDefaults(VOID) { Launch(37, 39, GUI_ACTION_LOAD_DEFAULTS); }
VOID EFIAPI OnConfirmSaveUserDefaults(VOID) { Launch(52, 47, GUI_ACTION_SAVE_USER_DEFAULTS); }
VOID EFIAPI OnConfirmRestoreUserDefaults(VOID) { Launch(53, 54, GUI_ACTION_RESTORE_USER_DEFAULTS); }

VOID ResetConfirmPopupState(VOID) { gConfirmPopup = ConfirmPopupState{}; }

VOID ReleasePopupPages(VOID) {
  ReleaseExitPopups();
  ReleaseBootMenuPopup();
  ReleaseGuiPopups();
  // The password popup's tree is a fixed page, freed with the others.
  ResetPasswordPopupState();
  ResetConfirmPopupState();
}

namespace {
BOOLEAN ShownIsMainPage() {
  GuiNode *Shown = gNodeWidgets.ShownPage;
  return ShownIsAdvancedMode() || (Shown != NULL && Shown == gFrontEndLinks.JxModeRoot());
}
}  // namespace

VOID EFIAPI OnSaveAndExitKey(VOID *, VOID *, VOID *) {
  if (ShownIsMainPage()) ShowSaveExitPopup();
}

VOID EFIAPI OnPreviousValuesKey(VOID *, VOID *, VOID *) {
  if (ShownIsAdvancedMode()) OnConfirmLoadPreviousValues();
}

VOID EFIAPI OnDefaultsKey(VOID *, VOID *, VOID *) {
  if (ShownIsMainPage()) OnConfirmLoadOptimizedDefaults();
}

VOID EFIAPI OnGeneralHelpKey(VOID *, VOID *, VOID *) {
  if (ShownIsAdvancedMode()) Launch(177, 179, GUI_ACTION_INFORMATION);
}

VOID EFIAPI OnExitKey(VOID *, VOID *, VOID *) {
  if (ShownIsAdvancedMode()) Launch(48, 49, GUI_ACTION_LEAVE_ADVANCED_MODE);
  else ShowCurrentPageAgain();
}

VOID EFIAPI OnModeSwitchKey(VOID *, VOID *, VOID *) {
  NavigationState &N = gNavigation;
  GuiNode *Shown = gNodeWidgets.ShownPage;
  GuiNode *Jx = gFrontEndLinks.JxModeRoot();
  if (Shown == NULL) return;
  if (ShownIsAdvancedMode() && Jx != NULL) {
    gSetupPages.JxModeReturnItem = N.CurrentItem;
    gFrontEndLinks.ShowJxModePage();
  } else if (Jx != NULL && Shown == Jx) {
    N.CurrentItem = gSetupPages.JxModeReturnItem;
    GoToAdvancedForm(gVariableStore.CurrentPageIndex);
  }
}

VOID EFIAPI OnBootMenuKey(VOID *, VOID *, VOID *) { ShowBootMenuPopup(); }

VOID EFIAPI DispatchGuiFunctionKey(const EFI_KEY_DATA *Key) {
  if (Key == NULL) return;
  // Every widget that leaves a key unused passes it on: one press runs its
  // handler once, however many widgets hand it over in the same turn.
  ConfirmPopupState &C = gConfirmPopup;
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) {
    if (C.KeyDispatched && C.DispatchedTurn == Gui->Turns && C.DispatchedKey.ScanCode == Key->Key.ScanCode &&
        C.DispatchedKey.UnicodeChar == Key->Key.UnicodeChar)
      return;
    C.KeyDispatched = TRUE;
    C.DispatchedTurn = Gui->Turns;
    C.DispatchedKey = Key->Key;
  }
  // The text-mode application's table; every matching row runs.
  for (const UI_HOT_KEY_ROW &Row : GuiFunctionKeyTable) {
    if (Row.ScanCode != Key->Key.ScanCode || Row.UnicodeChar != Key->Key.UnicodeChar) continue;
    if (!MatchKeyShiftState(Key->KeyState.KeyShiftState, Row.ShiftState)) continue;
    if (Row.Handler != NULL) Row.Handler(NULL, NULL, NULL);
  }
}
