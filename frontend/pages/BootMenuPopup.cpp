// The boot menu popup: the entries of the boot list that are not disabled;
// the chosen one boots at once, the screen saved and restored around it.
#include "frontend/pages/BootMenuPopup.h"

#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/strings/HiiStrings.h"
#include "frontend/FrontEndLinks.h"
#include "frontend/NodeEvents.h"
#include "frontend/NodeTexts.h"
#include "frontend/StyleRows.h"
#include "frontend/WidgetFactory.h"
#include "frontend/pages/ConfirmPopup.h"
#include "frontend/pages/PopupRows.h"

BootMenuPopupState gBootMenuPopup;
BootMenuPopupLinks gBootMenuPopupLinks;

UINTN EFIAPI ReturnToCurrentPageFromBootMenu(GuiItem *Item, VOID *Argument);

namespace {

#define STR_BOOT_MENU 502

const CHAR16 kNoDevices[] = u"The system cannot find any bootable devices.";
const CHAR16 kBootMenuTitle[] = u"Boot Menu";

const GuiLayoutRow kRows[] = {
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TIMED_PAGE, 0, 0xA000, 40969},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 0xA000, 0xA001, 40970},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_TWO_ELEMENT, 0xA000, 0xA002, 40971},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_LIST_BOX, 0xA000, 0xA003, 40972},
    {NULL, STR_BOOT_MENU, 105, WIDGET_TEXT, 0xA003, 0xA004, 40973},
    {NULL, HII_STRING_ID_NONE, 0, WIDGET_DIVIDER, 0xA003, 0xA005, 40974},
    {NULL, HII_STRING_ID_NONE, 106, WIDGET_ITEM_LIST, 0xA003, 0xA007, 40976},
    {(VOID *)ReturnToCurrentPageFromBootMenu, STR_CANCEL, 105, WIDGET_TEXT_IMAGE, 0xA000, 0xA008, 40977},
    {NULL, 0, 0, 0, 0, 0, 0},
};

constexpr StyleRow kStyles[] = {
    STYLE_RECT(40969, 0, 0, 1024, 768),
    STYLE_END(40969),
    STYLE_RECT(40970, 0, 0, 1024, 768),
    StyleValue(40970, ATTR_BACKGROUND, 0xFF000000),
    StyleValue(40970, ATTR_ALPHA, 70),
    STYLE_END(40970),
    STYLE_RECT(40971, 312, 189, 400, 400),
    StyleValue(40971, ATTR_BACKGROUND, 0xFF2B2C2D),
    STYLE_END(40971),
    STYLE_RECT(40972, 332, 199, 360, 320),
    STYLE_END(40972),
    STYLE_RECT(40973, 0, 0, 360, 28),
    StyleValue(40973, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(40973, ATTR_FONT_SIZE, 18),
    STYLE_END(40973),
    STYLE_RECT(40974, 0, 32, 360, 1),
    StyleValue(40974, ATTR_BACKGROUND, 0xFF707880),
    STYLE_END(40974),
    STYLE_RECT(40976, 0, 40, 360, 270),
    StyleValue(40976, ATTR_TEXT_COLOUR, 0xFFF2B700),
    StyleValue(40976, ATTR_FONT_SIZE, 14),
    STYLE_END(40976),
    STYLE_RECT(40977, 447, 534, 130, 35),
    StyleValue(40977, ATTR_BACKGROUND, 0xFF3C3D40),
    StyleValue(40977, ATTR_TEXT_COLOUR, 0xFFFFFFFF),
    StyleValue(40977, ATTR_FOCUSED_TEXT, 0xFFF2B700),
    StyleValue(40977, ATTR_ALIGNMENT, 1),
    StyleValue(40977, ATTR_FONT_SIZE, 16),
    STYLE_END(40977),
    STYLE_TABLE_END,
};

UINT32 SubKindOf(const GuiLayoutRow *Row) {
  switch (Row->LayoutId) {
    case 0xA000: return SUB_POPUP_ROOT;
    case 0xA004:
    case 0xA008: return SUB_LABEL_TEXT;
    case 0xA007: return SUB_LIST;
    default: return 0;
  }
}

VOID FreeTexts(GuiListData *D) {
  for (UINTN I = 0; D != NULL && D->Texts != NULL && I < D->Count; I++) FreePool(D->Texts[I]);
  if (D != NULL) {
    FreePoolAndClear(&D->Texts);
    D->Count = 0;
  }
}

GuiListData *ListData(GuiNode *Root) {
  GuiItem *Item = ItemOf(FindNodeByLayoutId(Root, 0xA007));
  return Item != NULL ? (GuiListData *)Item->Data : NULL;
}

}  // namespace

UINT16 BootListIndexOfListed(UINT16 Listed) {
  const BootMenuPopupState &B = gBootMenuPopup;
  // The Listed-th entry that the last fill listed, so that every name boots
  // its own entry whatever was left out before it.
  for (UINT16 E = 0; B.Disabled != NULL && E < B.EntryCount; E++) {
    if (B.Disabled[E]) continue;
    if (Listed == 0) return E;
    Listed--;
  }
  return B.EntryCount;
}

VOID EFIAPI OnBootMenuListEvent(GuiItem *Item, INT32 Event) {
  BootMenuPopupState &B = gBootMenuPopup;
  GuiListData *D = Item != NULL ? (GuiListData *)Item->Data : NULL;
  if (D == NULL) return;
  if (Event == -1) {
    FreeTexts(D);
    FreePoolAndClear(&B.Disabled);
    B.EntryCount = gBootMenuPopupLinks.GetBootListEntryCount();
    if (B.EntryCount == 0) return;
    B.Disabled = (UINT8 *)AllocateZeroPool(B.EntryCount);
    D->Texts = (CHAR16 **)AllocateZeroPool(B.EntryCount * sizeof(CHAR16 *));
    if (B.Disabled == NULL || D->Texts == NULL) return;
    // An entry without a name (hidden while hidden options are hidden) is
    // left out as a disabled one is.
    for (UINT16 E = 0; E < B.EntryCount; E++) {
      B.Disabled[E] = 1;
      if (gFrontEndLinks.IsBootListEntryDisabled(E, 1, FALSE, FALSE)) continue;
      CHAR16 *Name = gBootMenuPopupLinks.GetBootListEntryName(E);
      if (Name == NULL) continue;
      B.Disabled[E] = 0;
      D->Texts[D->Count++] = Name;
      DebugLog(DEBUG_INFO, "Setup: boot menu lists entry %d: %S\n", (INT32)E, Name);
    }
    return;
  }
  if (Event < 0 || (UINT32)Event >= D->Count) return;
  UINT16 Entry = BootListIndexOfListed((UINT16)Event);
  DebugLog(DEBUG_INFO, "Setup: boot menu boots entry %d\n", (INT32)Entry);
  // The screen is saved and restored, the pointer rested, around the boot.
  LaunchFromGui(Entry);
  ShowCurrentPageAgain();
}

UINTN EFIAPI ReturnToCurrentPageFromBootMenu(GuiItem *Item, VOID *Argument) {
  if (Argument != NULL) return 0;
  ShowCurrentPageAgain();
  return 0;
}

GuiNode *BuildBootMenuPopup(VOID) {
  GuiNode *Root = NULL;
  if (EFI_ERROR(BuildPopupTree(kRows, SubKindOf, kStyles, EDIT_OPTIONS, &Root))) return NULL;
  Root->Interactive = 1;
  GuiNode *List = FindNodeByLayoutId(Root, 0xA007);
  GuiItem *Item = ItemOf(List);
  GuiListData *Data = (GuiListData *)AllocateZeroPool(sizeof(GuiListData));
  if (Item == NULL || Data == NULL) {
    FreePool(Data);
    DestroyNodeTree(Root);
    return NULL;
  }
  Data->Refresh = OnBootMenuListEvent;
  if (Item->OwnsData) FreePool(Item->Data);
  Item->Data = Data;
  Item->OwnsData = TRUE;
  List->Interactive = 1;
  return Root;
}

VOID EFIAPI ShowBootMenuPopup(VOID) {
  BootMenuPopupState &B = gBootMenuPopup;
  if (gBootMenuPopupLinks.GetBootListEntryCount() == 0) {
    UINT8 Choice = 0;
    gFrontEndLinks.ShowMessagePopup((CHAR16 *)kBootMenuTitle, (CHAR16 *)kNoDevices, 1, &Choice);
    return;
  }
  ReleaseBootMenuPopup();
  B.Root = BuildBootMenuPopup();
  if (B.Root == NULL) return;
  ShowPage(B.Root, NULL);
}

VOID ReleaseBootMenuPopup(VOID) {
  BootMenuPopupState &B = gBootMenuPopup;
  FreeTexts(ListData(B.Root));
  DestroyPopup(&B.Root);
  FreePoolAndClear(&B.Disabled);
  B.EntryCount = 0;
}
