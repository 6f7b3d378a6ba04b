// Which class a frame creates for each control type, and the context records
// the controls report through.
#include "textui/ControlClasses.h"

#include "textui/TextLayout.h"
#include "textui/UiApplication.h"
#include "textui/UiControls.h"
#include "textui/UiMemo.h"

UiCallbackContexts UiCallbackContext = {
    {UI_CONTEXT_GOTO_PAGE, 12, 0, 0},
    {UI_CONTEXT_MENU_BAR, 12, 0, 0},
    {UI_CONTEXT_VALUE, UI_VALUE_CONTEXT_SIZE, 0, 0, 0, NULL},
    {UI_CONTEXT_PASSWORD, UI_PASSWORD_CONTEXT_SIZE, 0, 0, 0, NULL},
};

const CONTROL_CLASS_ROW ControlClassTable[] = {
    {0x0E, &gUiMenuBarMethods.Base, 1, OnMenuBarCallback, &UiCallbackContext.MenuBar},
    {0x01, &gUiSubmenuMethods, 1, OnGotoPageCallback, &UiCallbackContext.GotoPage},
    {0x02, &gUiActionControlMethods, 1, UiNoOperation, NULL},
    {0x03, &gUiTextControlMethods.Base, 0, NULL, NULL},
    {0x13, &gUiValueControlMethods, 1, OnValueChangedCallback, &UiCallbackContext.Value},
    {0x04, &gUiDateControlMethods, 0, NULL, NULL},
    {0x05, &gUiTimeControlMethods, 0, NULL, NULL},
    {0x06, &gUiPopupSelMethods, 1, OnValueChangedCallback, &UiCallbackContext.Value},
    {0x0A, &gUiPopupSelMethods, 1, OnValueChangedCallback, &UiCallbackContext.Value},
    {0x08, &gUiMemoMethods.Base, 0, NULL, NULL},
    {0x0B, &gUiNumericMethods, 1, OnValueChangedCallback, &UiCallbackContext.Value},
    {0x0F, &gUiOrderedListMethods, 1, OnValueChangedCallback, &UiCallbackContext.Value},
    {0x0D, &gUiPasswordControlMethods, 1, OnPasswordChangedCallback, &UiCallbackContext.Password},
    {0x1B, &gUiPromptControlMethods, 1, UiNoOperation, NULL},
    {0x1C, &gUiResetButtonMethods, 1, UiNoOperation, NULL},
    {0, NULL, 0, NULL, NULL},
};

const CONTROL_CLASS_ROW *EFIAPI FindControlClass(UINT16 ControlType) {
  for (const CONTROL_CLASS_ROW *Row = ControlClassTable; Row->ControlType != 0; Row++)
    if (Row->ControlType == ControlType) return Row;
  return NULL;
}
