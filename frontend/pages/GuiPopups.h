// The graphical popups that stand in for the POST services' own while the
// graphical setup runs, so that other drivers' messages and the engine's
// appear as graphical popups: the message box (over the confirmation popup,
// code 22), the list-selection popup, the progress popup and the edit box.
// Each runs modally (the progress popup one turn at a time when a driver
// calls it) while the popup flag keeps function keys other than F12 away.
#pragma once
#include "PostServicesProtocol.h"
#include "efi/Efi.h"
#include "frontend/GuiNode.h"

// Box types.
#define GUI_MESSAGE_BOX_OK 1
#define GUI_MESSAGE_BOX_YES_NO 3

// The list popup's list node and the sub-kind of its root.
#define LIST_POPUP_LIST_LAYOUT 0x15
#define SUB_LIST_POPUP_ROOT 0x10160
// The sub-kind of the progress popup's root.
#define SUB_PROGRESS_ROOT 0x10120
// The percentage text holds at most this many characters.
#define PROGRESS_TEXT_CHARS 17

struct GuiPopupsState {
  // The system strings that carry a message box's texts, made on first use.
  UINT16 TitleId;
  UINT16 TextId;
  // The list popup's request: the caller's entries, shown ones first, then
  // the hidden ones (HiddenCount of them). Kept until the next request.
  POST_MENU_ITEM *Request;
  UINT16 RequestCount;
  UINT16 HiddenCount;
  // The shown entries' string ids in the strings' package.
  UINT16 *ShownIds;
  UINT16 ShownCount;
  EFI_HII_HANDLE ListHandle;
  // The system strings the list's title and help are copied into.
  UINT16 ListTitleId;
  UINT16 ListHelpId;
  // An engine control's item that the list node shows (a copy; NULL: none).
  GuiItem *ListItem;
  // The progress popup: open between an open and a close; its percentage
  // (the bar's value), the string of its percentage text and the dots.
  BOOLEAN ProgressOpen;
  UINT32 Percentage;
  UINT16 PercentTextId;
  UINT8 Dots;
  // The edit box: its tree (built on every call), and the system strings a
  // caller's title and prompt are copied into.
  GuiNode *EditBoxRoot;
  UINT16 EditTitleId;
  UINT16 EditPromptId;
};
extern GuiPopupsState gGuiPopups;

// Shows the texts (strings of the system's package) in a modal message box;
// 0 for Ok or Yes, 1 for Cancel or No.
UINT8 ShowMessageBoxIds(UINT16 TitleId, UINT16 TextId, UINT8 Type);
// The POST services' message-box operation while the GUI runs; EFI_SUCCESS.
EFI_STATUS EFIAPI ShowMessagePopup(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Choice);
// The message popup as the setup-variable protocol offers it.
VOID EFIAPI ShowSetupVarMessagePopup(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type, UINT8 *Choice);
// The widgets' message box (an edit field's range error).
VOID EFIAPI ShowWidgetMessageBox(const CHAR16 *Title, const CHAR16 *Text, UINT8 Type);

// The list popup: the fixed-page builder (the tree is built anew for every
// use); the POST services' list operation while the GUI runs. Items are the
// caller's 40-byte entries: a type of 2 or 3 hides one, a string id of 1 is
// not shown and gets type 2. EFI_SUCCESS with *Selected the chosen entry's
// position in Items; EFI_UNSUPPORTED when the popup closed without a choice;
// EFI_INVALID_PARAMETER without entries or *Selected, or for more entries than
// the popup can count; EFI_OUT_OF_RESOURCES when a buffer cannot be had.
GuiNode *EFIAPI BuildListPopup(VOID);
EFI_STATUS EFIAPI ShowListPopup(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 HelpId, POST_MENU_ITEM *Items,
                                UINTN ItemCount, UINT16 *Selected);
// The list node of Root (and the popups built later) shows an engine
// control's choices: a copy of Item.
VOID SetListPopupItem(GuiNode *Root, GuiItem *Item);
// The title (layout 0x14) and help (0x1B) of the list popup.
VOID SetListPopupTexts(UINT16 TitleId, UINT16 HelpId);
// The front end's list-popup links: rebuilt for an engine control's item;
// whether it is the page shown; its modal loop ended without a choice; the
// shown entries' string ids and their package.
VOID EFIAPI OpenListPopupFor(GuiItem *Item, VOID *Parameter);
BOOLEAN EFIAPI ListPopupShown(VOID);
VOID EFIAPI CloseListPopup(VOID);
EFI_STATUS EFIAPI ListPopupOptions(UINT64 *HiiHandle, const UINT16 **StringIds, UINTN *Count);
UINTN EFIAPI OnListPopupOk(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnListPopupCancel(GuiItem *Item, VOID *Argument);

// The progress popup: the fixed-page builder; Operation 1 opens, 2 updates
// (Box must be given), 3 closes; Value is the percentage. Called directly the
// popup's loop runs until a handler ends it; DisplayProgressPopup (the POST
// services' progress operation while the GUI runs) runs one turn of it.
GuiNode *EFIAPI BuildProgressPopup(VOID);
EFI_STATUS EFIAPI ShowProgress(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                               VOID **Box, POST_HOT_KEY *Key);
EFI_STATUS EFIAPI DisplayProgressPopup(UINTN Operation, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Value,
                                       VOID **Box, POST_HOT_KEY *Key);
// The progress bar's value: a new cell holding the percentage, which the
// bar takes over; NULL while no progress popup is open.
UINT32 *EFIAPI ProgressPopupValue(VOID);
// The percentage text of a percentage after Dots earlier updates at 100 or
// more ("Progress: 98%", "Progress: 99%..").
VOID FormatProgressText(UINT32 Percentage, UINT8 Dots, CHAR16 Text[PROGRESS_TEXT_CHARS + 1]);

// The edit box: title and prompt of the strings of HiiHandle (NULL: the
// system's "Edit Box" and its prompt); Text is the caller's buffer of
// TextSize bytes, shown in the field and written (terminated, cut to fit) by
// Ok or Enter; Cancel and Esc leave it as it was. A buffer without room for
// a character and its terminator shows nothing.
VOID EFIAPI RunEditBoxPopup(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Text, UINTN TextSize);
UINTN EFIAPI OnEditBoxOk(GuiItem *Item, VOID *Argument);
UINTN EFIAPI CloseEditBox(GuiItem *Item, VOID *Argument);
// The word the edit control sets while a '+' (bit 0) or '-' (bit 1) commits
// a string field.
UINT64 EFIAPI GetGuiInputFlagsWord(VOID);

// Frees what the popups keep between uses (the end of a run).
VOID ReleaseGuiPopups(VOID);
