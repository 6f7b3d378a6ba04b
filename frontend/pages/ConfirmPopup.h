// The one confirmation popup through which every save, exit, reset and load
// action of the graphical setup passes: a title, a question and an action
// code on its Ok and Cancel buttons, which run or cancel the action by code.
// The same popup serves the message boxes and the password popup's answers.
// Also the function keys of the graphical setup.
#pragma once
#include "PostServicesProtocol.h"
#include "efi/Efi.h"
#include "efi/protocols/SimpleTextInputEx.h"
#include "frontend/GuiNode.h"

// The action codes of the confirmation popup.
#define GUI_ACTION_SAVE_AND_EXIT 1
#define GUI_ACTION_EXIT_WITHOUT_SAVING 2
#define GUI_ACTION_SAVE_VALUES 3
#define GUI_ACTION_LOAD_PREVIOUS 4
#define GUI_ACTION_LOAD_DEFAULTS 5
#define GUI_ACTION_SAVE_USER_DEFAULTS 6
#define GUI_ACTION_RESTORE_USER_DEFAULTS 7
#define GUI_ACTION_SAVE_AND_RESET 9
#define GUI_ACTION_RESET_WITHOUT_SAVING 10
#define GUI_ACTION_WRITE_BOOT_ORDER 15
#define GUI_ACTION_LEAVE_ADVANCED_MODE 16
#define GUI_ACTION_CLEAR_PASSWORD 18
#define GUI_ACTION_RETRY_PASSWORD 19
#define GUI_ACTION_INFORMATION 20
#define GUI_ACTION_NO_FILE 21
#define GUI_ACTION_MESSAGE_BOX 22
#define GUI_ACTION_CLOSE 23
#define GUI_ACTION_TO_FRONT_PAGE 24

// Node ids of the popup's buttons.
#define CONFIRM_NODE_ROOT 4096
#define CONFIRM_NODE_TITLE 4099
#define CONFIRM_NODE_TEXT 4100
#define CONFIRM_NODE_OK 4101
#define CONFIRM_NODE_CANCEL 4102

// The system's strings of the rows.
#define STR_OK 56
#define STR_CANCEL 57
#define STR_YES 58
#define STR_NO 59
#define STR_ERROR 71
#define STR_WARNING 72

struct ConfirmPopupState {
  // Set while a popup that must not take function keys other than F12 runs.
  BOOLEAN GuiPopupActive;
  UINT8 MessageBoxResult;  // 0 Ok or Yes, 1 Cancel or No
  // The password popup's question and typed texts, for codes 18 and 19.
  GuiItem *PasswordItem;
  // The last action an Ok ran (for tests and the trace).
  UINT32 LastAction;
  // The key the function keys last ran for, and in which turn of the loop.
  BOOLEAN KeyDispatched;
  UINT64 DispatchedTurn;
  EFI_INPUT_KEY DispatchedKey;
};
extern ConfirmPopupState gConfirmPopup;

// Builds the popup (the fixed-page builder) and stores its root; NULL when
// the pool ran out.
GuiNode *EFIAPI BuildConfirmPopup(VOID);
// The title, the question (strings of the system's package) and the action
// code of both buttons; nothing when the popup was not built.
VOID SetConfirmPopupText(UINT16 TitleId, UINT16 TextId, UINT32 ActionCode);
// SetConfirmPopupText, then the popup shown over the current page.
VOID EFIAPI ShowConfirmation(UINT16 TitleId, UINT16 TextId, UINT32 ActionCode);
// The buttons' handlers.
UINTN EFIAPI ExecuteConfirmedAction(GuiItem *Item, VOID *Argument);
UINTN EFIAPI CancelConfirmedAction(GuiItem *Item, VOID *Argument);
// Every main page's texts again after an action changed values.
VOID EFIAPI RefreshAfterAction(VOID);
// The current page shown again with its current item.
VOID ShowCurrentPageAgain(VOID);

// The launchers of the setup pages' exit items.
VOID EFIAPI OnConfirmSaveAndExit(VOID);
VOID EFIAPI OnConfirmExitWithoutSaving(VOID);
VOID EFIAPI OnConfirmResetWithoutSaving(VOID);
VOID EFIAPI OnConfirmSaveSetupValues(VOID);
VOID EFIAPI OnConfirmLoadPreviousValues(VOID);
VOID EFIAPI OnConfirmLoadOptimizedDefaults(VOID);
VOID EFIAPI OnConfirmSaveUserDefaults(VOID);
VOID EFIAPI OnConfirmRestoreUserDefaults(VOID);

// The function keys: every row of the text-mode application's key table
// whose key (scan code and character, no shift key held) it is runs its
// handler, at most once per key and turn of the GUI loop.
VOID EFIAPI DispatchGuiFunctionKey(const EFI_KEY_DATA *Key);
// The handlers of the table's rows, called as handler(container, hot key,
// context), every argument ignored (the GUI passes none).
VOID EFIAPI OnSaveAndExitKey(VOID *Container, VOID *Object, VOID *Context);
VOID EFIAPI OnPreviousValuesKey(VOID *Container, VOID *Object, VOID *Context);
VOID EFIAPI OnDefaultsKey(VOID *Container, VOID *Object, VOID *Context);
VOID EFIAPI OnGeneralHelpKey(VOID *Container, VOID *Object, VOID *Context);
VOID EFIAPI OnExitKey(VOID *Container, VOID *Object, VOID *Context);
VOID EFIAPI OnModeSwitchKey(VOID *Container, VOID *Object, VOID *Context);
VOID EFIAPI OnBootMenuKey(VOID *Container, VOID *Object, VOID *Context);

VOID ResetConfirmPopupState(VOID);
// Frees the popups of a run and forgets their state (the GUI's teardown).
VOID ReleasePopupPages(VOID);
