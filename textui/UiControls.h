// The control classes of the text-mode pages: the value (string) control,
// the password control, the option and ordered-list controls, the edit box
// and numeric control, the date and time controls, the statement, link and
// action controls, and the menu bar. Each begins with its parent's object.
#pragma once
#include "efi/Efi.h"
#include "textui/UiObject.h"

struct UI_OPTION_LIST_POPUP;

// A STRING question: prompt, then the stored text; Enter opens an entry popup.
struct UI_VALUE_CONTROL {
  UI_CONTROL Control;
  UINT8 SelectedForeground, SelectedBackground;
  CHAR16 *Text;  // room for the question's width and a terminator
  UINT16 PromptColumnWidth;
  UINT16 Capacity;  // characters
  UINT8 FocusedForeground, UnfocusedForeground;
  UINT8 Countdown;
};

// A PASSWORD question: the prompt; Enter runs the password dialogue. The
// typed texts live only while the dialogue runs.
struct UI_PASSWORD_CONTROL {
  UI_CONTROL Control;
  UINT8 SelectedForeground, SelectedBackground;
};

// A ONE_OF or CHECKBOX question; the base of the ordered list.
struct UI_POPUP_SEL {
  UI_CONTROL Control;
  UINT16 PromptId;
  UINT8 FocusedPromptForeground, UnfocusedPromptForeground;
  UINT16 PromptColumnWidth;
  UINT8 SelectedForeground, SelectedBackground;
  UINT8 ValueForeground;
  UI_OPTION_LIST_POPUP *Popup;  // NULL while closed
  UINT8 PopupClosed;
  UINT64 OptionsHandle;
  UINT16 Selected;
  UINT16 Count;
  UINT16 ConfigAccess;
  UINT16 ConfigQuestionId;
  UINT16 *OptionIds;
  UINT64 *OptionValues;
  UINT8 Countdown;
};

// An in-line edit field; the base of the numeric control.
struct UI_EDIT_BOX {
  UI_CONTROL Control;
  CHAR16 *Text;
  CHAR16 *Saved;  // the text when typing started
  UINT16 PromptColumnWidth;
  UINT16 Capacity;
  UINT16 FieldWidth;
  UINT8 FocusedPromptForeground, UnfocusedPromptForeground;
  UINT8 FieldBackground, FieldForeground, TypingBackground;
  CHAR16 Mask;
};

#define NUMERIC_BASE_HEX 16
#define NUMERIC_BASE_UNSIGNED 10
#define NUMERIC_BASE_SIGNED 32

struct UI_NUMERIC {
  UI_EDIT_BOX Box;
  UINT64 Minimum, Maximum, Value, Step;
  UINT8 Base;
  UINT8 Countdown;
};

struct UI_TIME_CONTROL {
  UI_CONTROL Control;
  UINT8 FocusedPromptForeground, UnfocusedPromptForeground;
  UINT8 PromptColumnWidth;
  UINT8 Field;  // 0 hour, 1 minute, 2 second
  UINT8 SelectedForeground, SelectedBackground;
  UINT8 ValueForeground;
  UINT16 LowerBound;
  UINT8 Countdown;
  EFI_TIME *Time;
};

struct UI_DATE_CONTROL {
  UI_CONTROL Control;
  UINT8 FocusedPromptForeground, UnfocusedPromptForeground;
  UINT8 PromptColumnWidth;
  UINT8 Field;  // 0 month, 1 day, 2 year
  UINT8 SelectedForeground, SelectedBackground;
  UINT8 ValueForeground;
  UINT8 Countdown;
};

// A TEXT statement: the prompt and its second text.
struct UI_TEXT_CONTROL {
  UI_CONTROL Control;
  CHAR16 *Prompt;
  UINT16 PromptColumnWidth;
  CHAR16 *Second;
  UINT8 Countdown;
};

// A REF link to another page.
struct UI_SUBMENU {
  UI_CONTROL Control;
  UINT8 FocusedForeground, UnfocusedForeground;
  UINT8 FocusedBackground, NormalBackground;
  UINT8 Countdown;
};

// The prompt-only controls: ACTION, RESET_BUTTON and the blob's action.
struct UI_ACTION_CONTROL {
  UI_CONTROL Control;
  UINT8 SelectedForeground, SelectedBackground;
  CHAR16 *Text;  // NULL for these classes
  UINT8 Countdown;
};

struct UI_MENU_BAR_ITEM {
  UINT64 HiiHandle;
  UINT16 PageIndex;
  UINT16 TitleId;
};

// The row of page tabs.
struct UI_MENU_BAR {
  UI_CONTROL Control;
  UINT8 SelectedBackground, SelectedForeground;
  UINT16 Count;
  UINT16 Current;
  UINT8 SubPage;
  UINT8 TitleWidth;
  UI_MENU_BAR_ITEM *Items;
};

struct UI_TEXT_CONTROL_METHODS {
  UI_METHOD_TABLE Base;
  EFI_STATUS(EFIAPI *SetText)(VOID *Self, const CHAR16 *Prompt, const CHAR16 *Second);  // 11
};
struct UI_MENU_BAR_METHODS {
  UI_METHOD_TABLE Base;
  EFI_STATUS(EFIAPI *SetWidth)(VOID *Self, UINT16 Width);  // 11
};

extern UI_METHOD_TABLE gUiValueControlMethods;
extern UI_METHOD_TABLE gUiPasswordControlMethods;
extern UI_METHOD_TABLE gUiPopupSelMethods;
extern UI_METHOD_TABLE gUiOrderedListMethods;
extern UI_METHOD_TABLE gUiEditBoxMethods;
extern UI_METHOD_TABLE gUiNumericMethods;
extern UI_METHOD_TABLE gUiTimeControlMethods;
extern UI_METHOD_TABLE gUiDateControlMethods;
extern UI_TEXT_CONTROL_METHODS gUiTextControlMethods;
extern UI_METHOD_TABLE gUiSubmenuMethods;
extern UI_METHOD_TABLE gUiPromptControlMethods;
extern UI_METHOD_TABLE gUiResetButtonMethods;
extern UI_METHOD_TABLE gUiActionControlMethods;
extern UI_MENU_BAR_METHODS gUiMenuBarMethods;

// The shared focus of the focusable controls: refused unless the control's
// condition is normal; clearing is always taken.
EFI_STATUS EFIAPI UiValueControlSetFocus(VOID *Self, UINT8 Focus);

// Entry popups: 255 while one is open, 0 accepted, 1 cancelled.
#define ENTRY_POPUP_OPEN 255

// What the control classes share between their objects.
struct UiControlsState {
  UINT8 EntryPopupResult;
  // Set by an option popup's callback when an option was chosen.
  UINT8 OptionChosen;
  // An ordered list's item grabbed by the pointer.
  UINT8 Dragging;
  // The digits typed into the edited time and date fields.
  CHAR16 TimeEditDigits[3];
  CHAR16 DateEditDigits[5];
};
extern UiControlsState gUiControls;
// The entry popup's callback: accepted when Context is not NULL.
VOID EFIAPI OnEntryPopupClosed(VOID *Container, VOID *Popup, VOID *Context);
// Runs the popup's modal loop with the application's reader; the result.
UINT8 EFIAPI RunEntryPopupLoop(VOID *Popup);
// Asks for a text in an entry popup titled by PromptId (of the control's
// package, or of the system's when System), echoing '*' when Password.
// EFI_SUCCESS with *Text replaced by a pool copy of what was typed (a
// password's old text is wiped); EFI_UNSUPPORTED when cancelled; the popup's
// failure when it cannot be made.
EFI_STATUS EFIAPI RunTextEntry(UI_CONTROL *Control, UINT16 PromptId, BOOLEAN System, BOOLEAN Password,
                               CHAR16 **Text);

// The handler patch of the graphical setup's entry (a handler of
// SetupDataLoadedHook): the date control no longer draws or stores typed
// digits, the time control takes an Enter click anywhere on its first row,
// the numeric control only refreshes.
VOID EFIAPI InstallDateTimeHandlers(VOID);
EFI_STATUS EFIAPI PatchedTimeHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI PatchedDateHandleAction(VOID *Self, UI_ACTION *Action);
EFI_STATUS EFIAPI PatchedNumericHandleAction(VOID *Self, UI_ACTION *Action);

// 0 Sunday .. 6 Saturday.
UINTN EFIAPI DayOfWeek(const EFI_TIME *Date);
