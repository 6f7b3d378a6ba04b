// The stand-ins of the driver and the list of what is not built yet.
#include "driver/StandIns.h"

#include "PostServicesProtocol.h"
#include "boot/BoardHooks.h"
#include "boot/BootOptions.h"
#include "boot/BootFlow.h"
#include "boot/ControlActions.h"
#include "boot/Handshake.h"
#include "boot/SetupVariables.h"
#include "driver/Startup.h"
#include "engine/browser/FormBrowser.h"
#include "engine/blob/SetupData.h"
#include "engine/config/ConfigCallbacks.h"
#include "engine/config/PageValues.h"
#include "engine/core/Support.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/Defaults.h"
#include "engine/store/SaveActions.h"
#include "engine/store/StoreExternals.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "toolkit/widgets/WidgetLinks.h"
#include "textui/Externals.h"
#include "frontend/Bootstrap.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/pages/AdvancedMode.h"
#include "frontend/board/BoardInfo.h"
#include "frontend/pages/AdvancedModeBars.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/PopupRows.h"
#include "frontend/NodeTree.h"
#include "frontend/StyleRows.h"
#include "engine/forms/Questions.h"
#include "toolkit/ToolkitRuntime.h"

// ---- Hook handlers and defaults: each does nothing (and returns 0) ----


// ---- The front end ----

// The pages and popups of the graphical setup that are not built yet.
STAND_IN GuiNode *EFIAPI NoFixedPage(VOID) { return NULL; }

STAND_IN EFI_STATUS EFIAPI NoListPopup(EFI_HII_HANDLE, UINT16, UINT16, POST_MENU_ITEM *, UINTN, UINT16 *) {
  return EFI_ABORTED;
}

STAND_IN EFI_STATUS EFIAPI NoProgressPopup(UINTN, CHAR16 *, CHAR16 *, CHAR16 *, UINTN, VOID **Box, POST_HOT_KEY *) {
  if (Box != NULL) *Box = NULL;
  return EFI_SUCCESS;
}

// The function keys of the pages that are not built yet do nothing.
// Without the board's hardware information every figure stays "N/A".
STAND_IN BOOLEAN EFIAPI NoPendingInfoText(UINT32, CHAR16 *, UINTN, UINT64 *) { return FALSE; }
STAND_IN VOID EFIAPI NoItemAction(GuiItem *, VOID *) {}
STAND_IN BOOLEAN EFIAPI NoListPopupShown(VOID) { return FALSE; }
STAND_IN VOID EFIAPI NoListPopupToClose(VOID) {}
STAND_IN EFI_STATUS EFIAPI NoListPopupOptions(UINT64 *, const UINT16 **StringIds, UINTN *Count) {
  if (StringIds != NULL) *StringIds = NULL;
  if (Count != NULL) *Count = 0;
  return EFI_NOT_FOUND;
}
STAND_IN const CHAR16 *EFIAPI NoProgressText(VOID) { return NULL; }
STAND_IN VOID EFIAPI NoPageToBuild(VOID) {}
STAND_IN GuiNode *EFIAPI NoPageRoot(VOID) { return NULL; }
STAND_IN CHAR16 *EFIAPI NoReadoutText(UINT16, UINT8) { return NULL; }
STAND_IN VOID EFIAPI KeepBootOption(UINT16) {}
STAND_IN BOOLEAN EFIAPI BootListEntryDisabled(UINT16 Entry) {
  return IsBootOptionDisabled(GetBootListEntryRecord(Entry, NULL), TRUE);
}
STAND_IN_DATA BOOT_MENU_SELECTION gNoBootMenu = {0, 0, 0, 1};

// Until the item list widget is built, a popup's list shows its entries as
// rows of buttons after the list node (at most LIST_ROWS_SHOWN), each of
// which activates its entry. The rows' texts live in strings of the
// system's package made once and reused.
#define LIST_ROWS_SHOWN 12
#define LIST_ROW_NODE_ID 0x7F00
static UINT16 gListRowStrings[LIST_ROWS_SHOWN];

static UINTN EFIAPI ListRowChosen(GuiItem *Item, VOID *Argument) {
  const PopupItemData *Data =
      Item != NULL ? (const PopupItemData *)Item->Data : NULL;
  GuiItem *List = Data != NULL ? (GuiItem *)Data->Slot2 : NULL;
  GuiListData *D = List != NULL ? (GuiListData *)List->Data : NULL;
  if (Argument != NULL || D == NULL || D->Refresh == NULL)
    return 0;
  D->Refresh(List, (INT32)(UINTN)Data->Slot3);
  return 0;
}

STAND_IN VOID EFIAPI ListEntriesAsRows(GuiNode *ListNode) {
  GuiItem *ListItem = ItemOf(ListNode);
  GuiListData *D = ListItem != NULL ? (GuiListData *)ListItem->Data : NULL;
  if (D == NULL || ListNode->Parent == NULL)
    return;
  if (D->Refresh != NULL)
    D->Refresh(ListItem, -1);
  // The rows stand for the list: the list node itself makes no item list,
  // which would fill and show the entries a second time.
  ListNode->WidgetClass = WIDGET_BARE_ELEMENT;
  for (UINT16 I = 0; I < D->Count && I < LIST_ROWS_SHOWN && D->Texts != NULL;
       I++) {
    UINT16 Id = SetStringAllLanguages(HII_HANDLE_SYSTEM, gListRowStrings[I],
                                      D->Texts[I]);
    if (Id == 0)
      continue;
    gListRowStrings[I] = Id;
    PopupItemData *Data =
        (PopupItemData *)AllocateZeroPool(sizeof(PopupItemData));
    GuiItem *Item =
        Data != NULL ? NewGuiItem(GUI_ITEM_GUI, 0x10015, Data, TRUE) : NULL;
    GuiNode *Row = Item != NULL
                       ? NewGuiNode(WIDGET_TEXT_IMAGE, LIST_ROW_NODE_ID + I)
                       : NULL;
    if (Row == NULL) {
      if (Item != NULL)
        FreeGuiItem(Item);
      else
        FreePool(Data);
      return;
    }
    *Data = PopupItemData{Id, 0, 0, ListItem, (VOID *)(UINTN)I, ListRowChosen};
    Row->Item = Item;
    Row->TextFormat = 105;
    Row->Interactive = 1;
    AppendChildNode(ListNode->Parent, Row);
    const StyleRow Style[] = {
        STYLE_RECT(LIST_ROW_NODE_ID + I, 0, 64 + 22 * I, 600, 22),
        StyleValue(LIST_ROW_NODE_ID + I, 305, 0xFFF2B700),
        StyleValue(LIST_ROW_NODE_ID + I, 314, 0xFFFFFFFF),
        StyleValue(LIST_ROW_NODE_ID + I, 310, 14),
        STYLE_END(LIST_ROW_NODE_ID + I),
        STYLE_TABLE_END};
    ApplyStyleTable(Row, Style);
  }
}

// ---- The setup-variable protocol's front-end parts ----

STAND_IN UINT64 EFIAPI NoGuiInputFlags(VOID) { return 0; }

STAND_IN VOID EFIAPI NoEditBoxPopup(EFI_HII_HANDLE, UINT16, UINT16, CHAR16 *, UINTN) {}

STAND_IN EFI_STATUS EFIAPI NoVolumeList(VOID) { return EFI_UNSUPPORTED; }

STAND_IN UINTN EFIAPI NoUsbVolumes(VOID) { return 0; }

STAND_IN VOID EFIAPI NoVolumeListToFree(VOID) {}

// The message through the POST services' own box, so that it is seen.
STAND_IN VOID EFIAPI PostServicesMessagePopup(const CHAR16 *Title, const CHAR16 *Text, UINT8, UINT8 *Choice) {
  EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  if (EFI_ERROR(Bs()->LocateProtocol(&Guid, NULL, (VOID **)&Post)) || Post == NULL) return;
  UINT8 Answer = 0;
  LOG_IF_FAILED(Post->PostShowMessageBox((CHAR16 *)Title, (CHAR16 *)Text, MESSAGE_BOX_OK, &Answer));
  if (Choice != NULL) *Choice = 0;
}

STAND_IN VOID EFIAPI NoUserProfilePage(USER_PROFILE_CALLBACK) {}


// ---- The firmware update ----

STAND_IN VOID EFIAPI NoFunctionKeyAction(VOID *, VOID *, VOID *) {
  DebugLog(DEBUG_WARN, "This build has no page for this function key yet\n");
}
STAND_IN VOID EFIAPI NoFirmwareUpdate(VOID) { DebugLog(DEBUG_WARN, "This build has no firmware update from a file\n"); }

// The list: each slot stand-in with the slot the wiring puts it in, each
// hook handler stand-in, each stand-in that is only the default of a hook
// id, and each hook id no built module invokes.
#define SLOT(Owner, Slot, StandIn) {Owner, (const VOID *)&(Slot), (const VOID *)(StandIn), 0}
#define HANDLER(Owner, StandIn) {Owner, NULL, (const VOID *)(StandIn), 0}
#define DEFAULT(Owner, Id, StandIn) {Owner, NULL, (const VOID *)(StandIn), Id}
#define UNINVOKED(Owner, Id) {Owner, NULL, NULL, Id}

const NOT_BUILT_ENTRY kNotBuiltYet[] = {
    // The setup-variable protocol's front-end parts.
    SLOT("graphical edit control", gSetupVariableLinks.GuiInputFlags, NoGuiInputFlags),
    SLOT("graphical setup (edit box)", gSetupVariableLinks.RunEditBoxPopup, NoEditBoxPopup),
    SLOT("graphical setup (volumes)", gSetupVariableLinks.RefreshVolumeList, NoVolumeList),
    SLOT("graphical setup (volumes)", gSetupVariableLinks.UsbVolumeCount, NoUsbVolumes),
    SLOT("graphical setup (volumes)", gSetupVariableLinks.FreeVolumeList, NoVolumeListToFree),
    SLOT("graphical setup (message popup)", gSetupVariableLinks.ShowMessagePopup, PostServicesMessagePopup),
    SLOT("graphical setup (user profiles)", gSetupVariableLinks.RunUserProfilePage, NoUserProfilePage),
    // The graphical front end.
    // The graphical setup's pages and popups.
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedFrontPage], NoFixedPage),
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedBootOrderPopup], NoFixedPage),
    SLOT("front page", gFrontEndLinks.BuildFixedPage[FixedBootDevicePopup], NoFixedPage),
    SLOT("GUI popups", gFrontEndLinks.BuildFixedPage[FixedListPopup], NoFixedPage),
    SLOT("GUI popups", gFrontEndLinks.BuildFixedPage[FixedProgressPopup], NoFixedPage),
    SLOT("GUI popups", gFrontEndLinks.ShowListPopup, NoListPopup),
    SLOT("GUI popups", gFrontEndLinks.DisplayProgressPopup, NoProgressPopup),
    SLOT("GUI popups", gFrontEndLinks.OpenListPopupFor, NoItemAction),
    SLOT("GUI popups", gFrontEndLinks.ListPopupShown, NoListPopupShown),
    SLOT("GUI popups", gFrontEndLinks.CloseListPopup, NoListPopupToClose),
    SLOT("GUI popups", gFrontEndLinks.ListPopupOptions, NoListPopupOptions),
    SLOT("GUI popups", gFrontEndLinks.ProgressPopupText, NoProgressText),
    SLOT("board hardware information", gBoardInfoLinks.FillPendingInfoText, NoPendingInfoText),
    SLOT("language popup", gAdvancedModeBarsLinks.ShowLanguagePopup, NoPageToBuild),
    SLOT("date and time popup", gAdvancedModeBarsLinks.ShowDateTimePopup, NoPageToBuild),
    SLOT("JX Mode page", gFrontEndLinks.OnJxModeTick, NoItemAction),
    SLOT("JX Mode page", gFrontEndLinks.InitJxModePage, NoPageToBuild),
    SLOT("JX Mode page", gFrontEndLinks.ShowJxModePage, NoPageToBuild),
    SLOT("JX Mode page", gFrontEndLinks.JxModeRoot, NoPageRoot),
    SLOT("My Favorite", gFrontEndLinks.SyncFavoritesWithControls, NoPageToBuild),
    SLOT("My Favorite", gFrontEndLinks.LoadFavorites, NoPageToBuild),
    SLOT("board hardware information", gFrontEndLinks.InitBoardInfo, NoPageToBuild),
    SLOT("board hardware information", gFrontEndLinks.GetSmnReadoutText, NoReadoutText),
    SLOT("firmware update", gFrontEndLinks.EnterJxFlash, NoFirmwareUpdate),
    SLOT("boot and driver options", gFrontEndLinks.DeleteBootOption, KeepBootOption),
    SLOT("boot and driver options", gFrontEndLinks.DeleteDriverOption, KeepBootOption),
    SLOT("boot menus", gFrontEndLinks.PrepareBootMenuList, NoPageToBuild),
    SLOT("boot menus", gFrontEndLinks.IsBootListEntryDisabled, BootListEntryDisabled),
    SLOT("boot menus", gFrontEndLinks.BootMenu, &gNoBootMenu),
    SLOT("item list widget", gPopupListLinks.ShowListEntries, ListEntriesAsRows),
    SLOT("My Favorite (F3)", gTextUiExternals.OnMyFavoriteKey, NoFunctionKeyAction),
    SLOT("lighting popup (F4)", gTextUiExternals.OnLightingKey, NoFunctionKeyAction),
    SLOT("setup search (F9)", gTextUiExternals.OnSearchKey, NoFunctionKeyAction),
    SLOT("screen capture (F12)", gTextUiExternals.OnScreenCaptureKey, NoFunctionKeyAction),
    SLOT("fan tuning page (F6)", gTextUiExternals.OnFanControlKey, NoFunctionKeyAction),
    // The firmware update.
    SLOT("firmware update", gSpecialActionExternals.LaunchJxFlash, NoFirmwareUpdate),
};

const UINTN kNotBuiltYetCount = ARRAY_SIZE(kNotBuiltYet);
