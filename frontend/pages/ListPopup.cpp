// The list-selection popup: a caller's entries in the toolkit's item list,
// chosen with the keys or a click, or left with Esc, Ok or Cancel.
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/NodeTree.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/AdvancedMode.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/GuiPopups.h"
#include "frontend/pages/PopupRows.h"
#include "toolkit/GuiManager.h"
#include "toolkit/widgets/ItemList.h"

namespace {

#define LAYOUT_ROOT 0x11
#define LAYOUT_TITLE 0x14
#define LAYOUT_OK 0x16
#define LAYOUT_CANCEL 0x17
#define LAYOUT_HELP 0x1B
// The popup's copy of an engine control's item.
#define SUB_ENGINE_VALUE 0x10002

#define STR_SELECT_FILE_SYSTEM 120
#define STR_EMPTY 75
#define STR_NO_VALID_FILE 176

// The entry types that hide an entry, and the string id that is never shown.
#define ENTRY_HIDDEN_A POST_MENU_ITEM_HOT_KEY
#define ENTRY_HIDDEN_B POST_MENU_ITEM_EXIT_KEY
#define ENTRY_NOT_SHOWN_ID POST_MENU_HOT_KEY_ENTRY

const GuiLayoutRow kRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TIMED_PAGE, 0, LAYOUT_ROOT, 16385},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, LAYOUT_ROOT, 0x12, 16386},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, LAYOUT_ROOT, 0x18, 24},
    {NULL, STR_SELECT_FILE_SYSTEM, 105, WIDGET_TEXT, 0x18, LAYOUT_TITLE, 16388},
    {NULL, STR_EMPTY, 105, WIDGET_TEXT, 0x18, LAYOUT_HELP, 16394},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_DIVIDER, 0x18, 0x1A, 16393},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, 0x18, 0x19, 16392},
    {NULL, HII_STRING_ID_NONE, 106, WIDGET_ITEM_LIST, 0x19, LIST_POPUP_LIST_LAYOUT, 16384},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_PAGE, 0x19, 0x1C, 16395},
    {(VOID *)OnListPopupOk, STR_OK, 105, WIDGET_TEXT_IMAGE, 0x1C, LAYOUT_OK, 16389},
    {(VOID *)OnListPopupCancel, STR_CANCEL, 105, WIDGET_TEXT_IMAGE, 0x1C, LAYOUT_CANCEL, 16390},
    {NULL, 0, 0, 0, 0, 0, 0},
};

#define BUTTON_STYLE(Node, X)                                                                          \
  STYLE_RECT(Node, X, 0, 130, 35), StyleValue(Node, ATTR_BACKGROUND, 0xFF3C3D40),                      \
      StyleValue(Node, ATTR_TEXT_COLOUR, 0xFFFFFFFF), StyleValue(Node, ATTR_FOCUSED_TEXT, 0xFFF2B700), \
      StyleValue(Node, ATTR_HOVER_TEXT, 0xFFF2B700), StyleValue(Node, ATTR_ALIGNMENT, 1),              \
      StyleValue(Node, ATTR_FONT_SIZE, 16), STYLE_END(Node)

// The box: title, help below it, a rule, then the list and the buttons.
constexpr StyleRow kStyles[] = {
    STYLE_RECT(16385, 0, 0, 1024, 768),
    STYLE_END(16385),
    STYLE_RECT(16386, 0, 0, 1024, 768),
    StyleValue(16386, ATTR_BACKGROUND, 0xFF000000),
    StyleValue(16386, ATTR_ALPHA, 70),
    STYLE_END(16386),
    STYLE_RECT(24, 262, 134, 500, 500),
    StyleValue(24, ATTR_BACKGROUND, 0xFF2B2C2D),
    STYLE_END(24),
    STYLE_RECT(16388, 20, 10, 460, 28),
    StyleValue(16388, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(16388, ATTR_FONT_SIZE, 18),
    STYLE_END(16388),
    STYLE_RECT(16394, 20, 40, 460, 60),
    StyleValue(16394, ATTR_TEXT_COLOUR, 0xFFB0B8C0),
    StyleValue(16394, ATTR_FONT_SIZE, 12),
    STYLE_END(16394),
    STYLE_RECT(16393, 20, 104, 460, 1),
    StyleValue(16393, ATTR_BACKGROUND, 0xFF707880),
    STYLE_END(16393),
    STYLE_RECT(16392, 20, 112, 460, 380),
    STYLE_END(16392),
    STYLE_RECT(16384, 0, 0, 460, 320),
    StyleValue(16384, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(16384, ATTR_FOCUSED_TEXT, 0xFFF2B700),
    StyleValue(16384, ATTR_FONT_SIZE, 14),
    STYLE_END(16384),
    STYLE_RECT(16395, 0, 334, 460, 40),
    STYLE_END(16395),
    BUTTON_STYLE(16389, 80),
    BUTTON_STYLE(16390, 250),
    STYLE_TABLE_END,
};

UINT32 SubKindOf(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case LAYOUT_ROOT: return SUB_LIST_POPUP_ROOT;
    case LAYOUT_TITLE:
    case LAYOUT_HELP:
    case LAYOUT_OK:
    case LAYOUT_CANCEL: return SUB_LABEL_TEXT;
    case LIST_POPUP_LIST_LAYOUT: return SUB_LIST;
    default: return 0;
  }
}

GuiNode *Root() { return FixedPageRoot(FixedListPopup); }

VOID MarkInteractive(GuiNode *Node) {
  for (; Node != NULL; Node = Node->NextSibling) {
    Node->Interactive = 1;
    MarkInteractive(Node->FirstChild);
  }
}

// A copy of an item that owns nothing of the original's.
GuiItem *CopyItem(const GuiItem *Item, UINT32 SubKind) {
  GuiItem *Copy = NewGuiItem(Item->Kind, SubKind, Item->Data, FALSE);
  if (Copy != NULL) Copy->PageIndex = Item->PageIndex, Copy->FormId = Item->FormId;
  return Copy;
}

VOID FreeShownIds() {
  GuiPopupsState &P = gGuiPopups;
  FreePoolAndClear(&P.ShownIds);
  P.ShownCount = 0;
}

// The popup built anew (the fixed page's root replaced), with its widgets.
GuiNode *RebuildPopup() {
  GuiNode *Old = Root();
  DestroyPopup(&Old);
  SetFixedPageRoot(FixedListPopup, NULL);
  GuiNode *Built = BuildListPopup();
  SetFixedPageRoot(FixedListPopup, Built);
  if (Built == NULL) return NULL;
  CreateNodeWidgets(Built);
  ApplyNodeTree(Built, APPLY_BIND);
  return Built;
}

// A string of the caller's package copied into a string of the system's,
// made on first use; the caller's id itself when it is the system's.
UINT16 SystemCopy(EFI_HII_HANDLE Handle, UINT16 Id, UINT16 *Kept) {
  if (Handle == HII_HANDLE_SYSTEM) return Id;
  PoolPtr<CHAR16> Text(Id == HII_STRING_ID_NONE ? NULL : GetStringInCurrentLanguage(Handle, Id, NULL));
  UINT16 Made = SetStringAllLanguages(HII_HANDLE_SYSTEM, *Kept, Text ? Text.Get() : u"");
  if (Made != 0 && Made != HII_STRING_ID_NONE) *Kept = Made;
  return *Kept != 0 ? *Kept : (UINT16)STR_EMPTY;
}

VOID SetPopupActive(BOOLEAN Active) {
  gConfirmPopup.GuiPopupActive = Active;
  gListPopup.GuiPopupActive = Active ? 1 : 0;
}

// Runs the popup for the request; the chosen position among the shown
// entries (meaningful when the choice flag is set).
UINT16 RunListPopup(EFI_HII_HANDLE Handle, UINT16 TitleId, UINT16 HelpId) {
  GuiPopupsState &P = gGuiPopups;
  NavigationState &N = gNavigation;
  ListPopupState &L = gListPopup;
  // 1.
  FreeShownIds();
  L.PopupChosenIndex = 0;
  L.PopupChoiceMade = 0;
  UINT16 Shown = (UINT16)(P.RequestCount - P.HiddenCount);
  if (Shown == 0) {
    // 2. Nothing to choose from: said, and nothing waits for it.
    ShowConfirmation(STR_ERROR, STR_NO_VALID_FILE, GUI_ACTION_NO_FILE);
    return 0;
  }
  P.ShownIds = (UINT16 *)AllocateZeroPool(Shown * sizeof(UINT16));
  if (P.ShownIds == NULL) return 0;
  P.ShownCount = Shown;
  P.ListHandle = Handle;
  for (UINT16 I = 0; I < Shown; I++) P.ShownIds[I] = P.Request[I].StringId;
  BOOLEAN WasActive = gConfirmPopup.GuiPopupActive;
  SetPopupActive(TRUE);
  GuiNode *Built = RebuildPopup();
  CGuiManager *Gui = GetGuiManager();
  if (Built != NULL && Gui != NULL) {
    if (P.ListItem != NULL) SetListPopupItem(Built, P.ListItem);
    SetListPopupTexts(SystemCopy(Handle, TitleId, &P.ListTitleId), SystemCopy(Handle, HelpId, &P.ListHelpId));
    GuiNode *List = FindNodeByLayoutId(Built, LIST_POPUP_LIST_LAYOUT);
    ShowPage(Built, ItemOf(List));
    Gui->PrimaryHeld = FALSE;
    BOOLEAN WasModal = N.ModalPopupActive;
    N.ModalPopupActive = TRUE;
    Gui->RunModalLoop();
    Gui->ModalExitFlag = FALSE;
    N.ModalPopupActive = WasModal;
    // A choice leaves the popup on the screen: the page under it comes back.
    if (gNodeWidgets.ShownPage == Root()) ShowCurrentPageAgain();
  }
  // 3.
  SetPopupActive(WasActive);
  // A choice past the entries shown is no choice.
  if (L.PopupChoiceMade && L.PopupChosenIndex >= P.ShownCount) L.PopupChoiceMade = 0;
  return (UINT16)L.PopupChosenIndex;
}

// Ok and Cancel: the popup ends without a choice.
VOID EndWithoutChoice() {
  GuiPopupsState &P = gGuiPopups;
  ListPopupState &L = gListPopup;
  FreeShownIds();
  L.PopupChosenIndex = 0;
  L.PopupChoiceMade = 0;
  P.RequestCount = 0;
  P.HiddenCount = 0;
  CGuiManager *Gui = GetGuiManager();
  if (gConfirmPopup.GuiPopupActive && Gui != NULL) Gui->ModalExitFlag = TRUE;
}

}  // namespace

GuiNode *EFIAPI BuildListPopup(VOID) {
  GuiNode *Built = NULL;
  if (EFI_ERROR(BuildPopupTree(kRows, SubKindOf, kStyles, EDIT_OPTIONS, &Built))) return NULL;
  MarkInteractive(Built);
  return Built;
}

VOID SetListPopupItem(GuiNode *Root, GuiItem *Item) {
  GuiPopupsState &P = gGuiPopups;
  if (Item == NULL) return;
  // The copy kept for later builds; the item may be the kept copy itself.
  if (Item != P.ListItem) {
    GuiItem *Kept = CopyItem(Item, SUB_ENGINE_VALUE);
    if (Kept == NULL) return;
    FreeGuiItem(P.ListItem);
    P.ListItem = Kept;
  }
  GuiNode *List = FindNodeByLayoutId(Root, LIST_POPUP_LIST_LAYOUT);
  if (List == NULL) return;
  GuiItem *Copy = CopyItem(P.ListItem, SUB_ENGINE_VALUE);
  if (Copy == NULL) return;
  FreeGuiItem(ItemOf(List));
  List->Item = Copy;
  // The widget reports with the new item.
  if (List->Widget != NULL) AttachNodeWidget(List);
  RaiseDirty(List, DIRTY_UPDATE);
}

VOID SetListPopupTexts(UINT16 TitleId, UINT16 HelpId) {
  GuiNode *R = Root();
  if (ItemOf(R) == NULL || ItemOf(R)->SubKind != SUB_LIST_POPUP_ROOT) return;
  GuiNode *Title = FindNodeByLayoutId(R, LAYOUT_TITLE), *Help = FindNodeByLayoutId(R, LAYOUT_HELP);
  if (PopupItemData *D = PopupData(Title)) D->StringId = TitleId;
  if (PopupItemData *D = PopupData(Help)) D->StringId = HelpId;
  RaiseDirty(Title, DIRTY_TEXT);
  RaiseDirty(Help, DIRTY_TEXT);
}

EFI_STATUS EFIAPI ShowListPopup(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 HelpId, POST_MENU_ITEM *Items,
                                UINTN ItemCount, UINT16 *Selected) {
  GuiPopupsState &P = gGuiPopups;
  // 1. The request counts its entries in 16 bits: a longer list is refused
  // rather than cut.
  if (Items == NULL || Selected == NULL || ItemCount > 0xFFFF) return EFI_INVALID_PARAMETER;
  if (HiiHandle == NULL) HiiHandle = HII_HANDLE_SYSTEM;
  POST_MENU_ITEM *Request = (POST_MENU_ITEM *)AllocateZeroPool((ItemCount != 0 ? ItemCount : 1) * sizeof *Request);
  if (Request == NULL) return EFI_OUT_OF_RESOURCES;
  FreePool(P.Request);
  P.Request = Request;
  // 2. The shown entries in order, then the hidden ones.
  UINT16 Count = 0;
  for (UINTN I = 0; I < ItemCount; I++) {
    if (Items[I].StringId == ENTRY_NOT_SHOWN_ID) Items[I].Type = ENTRY_HIDDEN_A;
    if (Items[I].Type != ENTRY_HIDDEN_A && Items[I].Type != ENTRY_HIDDEN_B) Request[Count++] = Items[I];
  }
  UINT16 Shown = Count;
  for (UINTN I = 0; I < ItemCount; I++)
    if (Items[I].Type == ENTRY_HIDDEN_A || Items[I].Type == ENTRY_HIDDEN_B) Request[Count++] = Items[I];
  P.RequestCount = Count;
  P.HiddenCount = (UINT16)(Count - Shown);
  DebugLog(DEBUG_INFO, "Setup: list popup of %d entries, %d hidden\n", (INT32)Count, (INT32)P.HiddenCount);
  // 3.
  UINT16 Chosen = RunListPopup(HiiHandle, TitleId, HelpId);
  if (!gListPopup.PopupChoiceMade) {
    DebugLog(DEBUG_INFO, "Setup: list popup closed without a choice\n");
    return EFI_UNSUPPORTED;
  }
  // The position in the caller's array of the first entry of that string.
  *Selected = Chosen;
  UINT16 Id = Request[Chosen].StringId;
  for (UINTN I = 0; I < ItemCount; I++)
    if (Items[I].StringId == Id) {
      *Selected = (UINT16)I;
      break;
    }
  DebugLog(DEBUG_INFO, "Setup: list popup chose entry %d\n", (INT32)*Selected);
  // 4.
  return EFI_SUCCESS;
}

VOID EFIAPI OpenListPopupFor(GuiItem *Item, VOID *Parameter) {
  (VOID) Parameter;
  GuiNode *Built = RebuildPopup();
  if (Built != NULL && Item != NULL) SetListPopupItem(Built, Item);
}

BOOLEAN EFIAPI ListPopupShown(VOID) {
  GuiNode *R = Root();
  return R != NULL && gNodeWidgets.ShownPage == R;
}

VOID EFIAPI CloseListPopup(VOID) {
  gListPopup.PopupChoiceMade = 0;
  CGuiManager *Gui = GetGuiManager();
  if (gNavigation.ModalPopupActive && Gui != NULL) Gui->ModalExitFlag = TRUE;
}

EFI_STATUS EFIAPI ListPopupOptions(UINT64 *HiiHandle, const UINT16 **StringIds, UINTN *Count) {
  const GuiPopupsState &P = gGuiPopups;
  if (HiiHandle == NULL || StringIds == NULL || Count == NULL) return EFI_INVALID_PARAMETER;
  *HiiHandle = (UINT64)(UINTN)P.ListHandle;
  *StringIds = P.ShownIds;
  *Count = P.ShownIds != NULL ? P.ShownCount : 0;
  return P.ShownIds != NULL ? EFI_SUCCESS : EFI_NOT_FOUND;
}

UINTN EFIAPI OnListPopupOk(GuiItem *Item, VOID *Argument) {
  if (Item == NULL || Argument != NULL) return 0;
  // Ok does not take the highlighted entry: only a choice in the list does.
  EndWithoutChoice();
  ShowPage(gNavigation.CurrentPage, NULL);
  return 0;
}

UINTN EFIAPI OnListPopupCancel(GuiItem *Item, VOID *Argument) {
  if (Item == NULL || Argument != NULL) return 0;
  EndWithoutChoice();
  SetPopupActive(FALSE);
  NavigationState &N = gNavigation;
  BOOLEAN Advanced = N.CurrentPage != NULL && N.CurrentPage == AdvancedModeRoot();
  ShowPage(N.CurrentPage, Advanced ? N.LastActivatedItem : NULL);
  return 0;
}
