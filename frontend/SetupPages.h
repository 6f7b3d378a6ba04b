// The setup pages: the entry into them once the GUI stands (the first entry
// of a run parses every driver's forms, loads the variables and defaults,
// runs the drivers' callbacks and the board hooks and keeps the values at
// entry), the rows of label, value and help nodes that stand for the engine's
// controls, the widget class and formats of each control type, the dynamic
// rows of a form rebuilt each time it is entered, and the rows bound to new
// control records after the engine re-parsed its forms.
#pragma once
#include "SetupGuids.h"
#include "efi/Efi.h"
#include "engine/store/VariableStore.h"
#include "frontend/GuiNode.h"

// Form ids the pages know.
#define FORM_ID_MAIN 10001
#define FORM_ID_MY_FAVORITES 10003
#define FORM_ID_START 10004
#define FORM_ID_NEVER_SHOWN 10005

// The node ids of a question's nodes.
#define NODE_QUESTION_ROW 0x10000
#define NODE_LABEL 0x10001
#define NODE_LABEL_SUBMENU 0x10002
#define NODE_HELP 0x10003
#define NODE_VALUE_CHECKBOX 0x10004
#define NODE_LABEL_SUBTITLE 0x10005
#define NODE_LABEL_TEXT 0x10006
#define NODE_VALUE_TEXT 0x10007
#define NODE_LABEL_CHECKBOX 0x10009
#define NODE_VALUE_ONE_OF 0x1000A
#define NODE_LABEL_ONE_OF 0x1000B
#define NODE_VALUE_PASSWORD 0x1000C
#define NODE_VALUE_DATE 0x1000F
#define NODE_VALUE_TIME 0x10010
#define NODE_VALUE_NUMERIC 0x10012

#define BOARD_ITEM_CONTROL_NAME u"SIBoardItemControl"
#define BOARD_ITEM_CONTROL_SIZE 35
#define CHECK_FAV_DEL_ALL_NAME u"CheckFavDelAll"
// The Setup variable's byte that asks for JX Mode at entry.
#define SETUP_JX_MODE_OFFSET 452

// A form named by id and formset GUID (the Advanced Mode tabs' data begins so).
struct FormKeyRecord {
  UINT64 FormId;
  EFI_GUID FormsetGuid;
};

#define LANGUAGE_CODE_SIZE 20

struct SetupPagesState {
  UINT16 StartFormId = FORM_ID_START;  // remembered across entries
  BOOLEAN FirstEntryDone;              // read and cleared after the GUI
  UINT8 BoardFeatureByte;              // byte 9 of SIBoardItemControl
  CHAR8 SavedLanguage[LANGUAGE_CODE_SIZE];  // taken once
  // Every cached variable as the first entry found it; kept until the driver ends.
  SETUP_VARIABLE_ARRAY EntryValues;
  // The form last rebuilt is a list of boot or driver options to delete from.
  BOOLEAN DeletionList;
  // The item to restore when JX Mode is left.
  GuiItem *JxModeReturnItem;
};
extern SetupPagesState gSetupPages;

// The entry into the setup pages (see the file comment).
VOID EFIAPI EnterSetupGui(VOID);
// TRUE once when the first entry of this run loaded setup data, so that the
// teardown runs the engine's clean-up.
BOOLEAN TakeEngineCleanupRequest(VOID);

// Appends the row of one control under Parent; EFI_OUT_OF_RESOURCES.
EFI_STATUS BuildControlItems(GuiNode *Parent, CONTROL_INFO *Control);
// The same; with OwnsControl the row's item owns the control (a copy).
EFI_STATUS BuildControlRow(GuiNode *Parent, CONTROL_INFO *Control, BOOLEAN OwnsControl);
// The rows of one control of a page: its row, or the rows of a dynamic list
// when it is one's template.
VOID AppendControlRow(GuiNode *Parent, CONTROL_INFO *Control);
// Fills a value node by the control's type.
VOID MapControlToWidget(GuiNode *Node, CONTROL_INFO *Control);
// The option list of a one-of item, made again from its control's options.
VOID RebuildOptionList(GuiItem *Item);
// The prompt of a dynamic submenu entry by its list's kind.
VOID FillPopupOptions(GuiNode *Row, CONTROL_INFO *Copy, GuiItem *WithItem);
// The rows of one dynamic list: appended under *Rows (mode 1) or bound to the
// rows that follow *Rows (mode 0, *Rows then moves past them).
#define OPTION_LIST_REBIND 0
#define OPTION_LIST_APPEND 1
VOID BuildOptionList(GuiNode **Rows, CONTROL_INFO *ListControl, UINT32 ConditionVariable, UINT32 Mode);
// A form's dynamic rows made anew.
VOID RebuildPageControls(GuiNode *FormNode, PAGE_INFO *Page);
// The rows bound to the records of a new page list.
VOID EFIAPI RebindPageWidgets(const SETUP_OFFSET_TABLE *PageList);

// The first page of the setup formset with FormId; NULL when none.
PAGE_INFO *FindFormById(UINT16 FormId);
// The first page with the key's form id whose formset GUID equals the key's
// (or that has no formset record); NULL when none.
PAGE_INFO *FindFormByIdAndGuid(const FormKeyRecord *Key);

// Leaves the current form for its parent, or asks whether to leave setup.
// EFI_UNSUPPORTED when a parent form was shown or there is no form.
EFI_STATUS LeaveCurrentForm(VOID);
// What the exit actions run when setup is left.
VOID LeaveSetupCleanup(VOID);

// The three buttons that stand in a layout table beside LeaveCurrentForm.
UINTN EFIAPI OnLoadPreviousValuesButton(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnLoadOptimizedDefaultsButton(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnSaveAndExitButton(GuiItem *Item, VOID *Argument);

// Frees the trees of this run's pages (the values at entry stay).
VOID ReleaseSetupPages(VOID);
// Frees everything, the values at entry too (driver clean-up, tests).
VOID EFIAPI ResetSetupPagesState(VOID);
