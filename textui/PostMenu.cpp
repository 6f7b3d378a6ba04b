// The POST menu: a list popup of the caller's items, with hot keys and item
// callbacks that may change the items while the menu is open.
#include "PostServicesProtocol.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/strings/HiiStrings.h"
#include "textui/Externals.h"
#include "textui/KeyInput.h"
#include "textui/PostBoxes.h"
#include "textui/UiOptionListPopup.h"

namespace {


BOOLEAN IsHotKeyType(UINT8 Type) { return Type == POST_MENU_ITEM_HOT_KEY || Type == POST_MENU_ITEM_EXIT_KEY; }

BOOLEAN SameHotKey(const POST_HOT_KEY &H, const UI_KEY_RECORD &K) {
  return H.ScanCode == K.ScanCode && H.UnicodeChar == K.UnicodeChar && MatchKeyShiftState(K.ShiftState, H.ShiftState);
}

// The popup's copy of the caller's items: the shown ones first, then the
// hot-key ones. An item of string id 1 becomes a hot-key item in the
// caller's array itself. *Special gets the number of hot-key items.
POST_MENU_ITEM *OrderItems(POST_MENU_ITEM *Items, UINTN Count, UINT16 *Special) {
  POST_MENU_ITEM *Copy = (POST_MENU_ITEM *)AllocateZeroPool((Count != 0 ? Count : 1) * sizeof(POST_MENU_ITEM));
  if (Copy == NULL) return NULL;
  UINTN N = 0;
  for (UINTN I = 0; I < Count; I++) {
    if (IsHotKeyType(Items[I].Type)) continue;
    if (Items[I].StringId == POST_MENU_HOT_KEY_ENTRY) {
      Items[I].Type = POST_MENU_ITEM_HOT_KEY;
      continue;
    }
    Copy[N++] = Items[I];
  }
  UINTN Shown = N;
  for (UINTN I = 0; I < Count; I++)
    if (IsHotKeyType(Items[I].Type)) Copy[N++] = Items[I];
  *Special = (UINT16)(N - Shown);
  return Copy;
}

// The index in the caller's array of the item of a string id; Fallback when none has it.
UINT16 CallerIndex(UINT16 StringId, UINT16 Fallback) {
  for (UINTN I = 0; gPostBoxes.MenuItems != NULL && I < gPostBoxes.MenuItemCount; I++)
    if (gPostBoxes.MenuItems[I].StringId == StringId) return (UINT16)I;
  return Fallback;
}

// Builds the popup's list again from the caller's array and puts back the
// screen the popup covered, so that the next draw starts from it.
EFI_STATUS BuildPostMenuItems(UI_OPTION_LIST_POPUP *L, UINT16 TitleId, UINT16 HelpId) {
  UINT16 Special = 0;
  PoolPtr<POST_MENU_ITEM> Ordered(OrderItems(gPostBoxes.MenuItems, gPostBoxes.MenuItemCount, &Special));
  if (!Ordered) return EFI_OUT_OF_RESOURCES;
  UI_OPTION_LIST_REQUEST Request = {TitleId, (UINT16)gPostBoxes.MenuItemCount, Ordered, HelpId, NULL, Special};
  FreePoolAndClear(&L->OptionIds);
  FreePoolAndClear(&L->Items);
  L->Window.Control.Width = 0;
  L->Window.Control.Height = 0;
  UINT16 Selection = L->Selection;
  UINT8 Foreground = L->Window.Control.Foreground, Background = L->Window.Control.Background;
  EFI_STATUS Status = UiOptionListPopupSetItems(L, &Request);
  L->Window.Control.Foreground = Foreground;
  L->Window.Control.Background = Background;
  L->Selection = Selection < L->Count ? Selection : 0;
  SCREEN_BUFFER *Live = gTextScreen.Live;
  if (L->Saved != NULL && Live != NULL) {
    CopyMem(Live->Cell, L->Saved->Cell, sizeof(Live->Cell));
    CopyMem(Live->Attribute, L->Saved->Attribute, sizeof(Live->Attribute));
  }
  return Status;
}

// The popup's items against the caller's: when a callback changed them, the
// list is built again and the selection moves off an item it cannot rest on.
VOID RefreshPostMenuItems(UI_OPTION_LIST_POPUP *L, UINT16 TitleId, UINT16 HelpId) {
  BOOLEAN Same = L->Count == gPostBoxes.MenuItemCount;
  for (UINTN I = 0; Same && I < L->Count; I++) {
    const POST_MENU_ITEM &P = L->Items[I];
    UINT16 C = CallerIndex(P.StringId, 0xFFFF);
    if (C == 0xFFFF) {
      Same = FALSE;
      break;
    }
    const POST_MENU_ITEM &Q = gPostBoxes.MenuItems[C];
    Same = P.Type == Q.Type && P.Callback == Q.Callback && P.HotKey.ScanCode == Q.HotKey.ScanCode &&
           P.HotKey.UnicodeChar == Q.HotKey.UnicodeChar && P.HotKey.ShiftState == Q.HotKey.ShiftState;
  }
  if (Same) return;
  if (EFI_ERROR(BuildPostMenuItems(L, TitleId, HelpId)) || L->Selection >= L->Count) return;
  const POST_MENU_ITEM &Item = L->Items[L->Selection];
  if (Item.Type == POST_MENU_ITEM_DISABLED) {
    UI_ACTION_READER *Reader = NULL;
    if (EFI_ERROR(UiActionReaderCreate(&Reader))) return;
    Reader->Action.Type = UI_ACTION_KEY;
    Reader->Action.Data.Key.ScanCode = SCAN_DOWN;
    UiMethods(L)->HandleAction(L, &Reader->Action);
    Reader->Methods->Destroy(Reader, 1);
  } else if (IsHotKeyType(Item.Type) && Item.Callback == NULL) {
    L->Finished = 1;
  }
}

struct MenuContext {
  UINT16 TitleId;
  UINT16 HelpId;
};

VOID EFIAPI OnPostMenuItemChanged(VOID *Container, VOID *Popup, VOID *Index) {
  (VOID) Container;
  UI_OPTION_LIST_POPUP *L = UiListOf(Popup);
  const MenuContext *Menu = (const MenuContext *)L->Window.Control.Object.Context;
  UINT16 *Chosen = (UINT16 *)Index;
  if (Chosen == NULL || *Chosen >= L->Count) return;
  POST_MENU_ITEM Item = L->Items[*Chosen];
  if (Item.Callback != NULL) {
    // A menu the callback opens has items of its own; this one's come back.
    POST_MENU_ITEM *Items = gPostBoxes.MenuItems;
    UINTN Count = gPostBoxes.MenuItemCount;
    Item.Callback(Item.Context, Popup, Chosen, 0);
    gPostBoxes.MenuItems = Items;
    gPostBoxes.MenuItemCount = Count;
  }
  RefreshPostMenuItems(L, Menu->TitleId, Menu->HelpId);
  if (*Chosen < L->Count && L->Items[*Chosen].Callback == NULL) L->Finished = 1;
}

// The first item the selection may rest on; -1 when there is none.
INTN FirstSelectable(const UI_OPTION_LIST_POPUP *L) {
  for (UINTN I = 0; I + L->Special < L->Count; I++)
    if (!UiListEntrySkipped(L, I)) return (INTN)I;
  return -1;
}

// Runs the menu until it is finished, left with Esc or ended by an exit hot key.
EFI_STATUS RunPostMenu(UI_OPTION_LIST_POPUP *L, UI_ACTION_READER *Reader, const MenuContext &Menu, UINT16 *Selected) {
  UI_METHOD_TABLE *M = UiMethods(L);
  UI_CONTROL &C = L->Window.Control;
  while (L->Finished == 0) {
    Reader->Methods->ClearAction(Reader);
    M->Draw(L);
    FlushScreenBuffer();
    if (EFI_ERROR(Reader->Methods->GetAction(Reader))) continue;
    *Selected = CallerIndex(L->Items[L->Selection].StringId, *Selected);
    if (EFI_ERROR(M->HandleAction(L, &Reader->Action))) continue;
    UI_ACTION &Action = Reader->Action;
    UINT32 Code = UiActionCode(&Action);
    if (Action.Type == UI_ACTION_POINTER && *gTextUiExternals.PostState == POST_STATE_GRAPHICAL_SETUP) {
      const UI_POINTER_RECORD &P = Action.Data.Pointer;
      BOOLEAN Outside = P.Row + 2 < C.Top || P.Row >= (UINT32)C.Top + C.Height || P.Column < C.Left ||
                        P.Column > (UINT32)C.Left + C.Width;
      if (Outside && (Code == UI_CODE_ESC || Code == UI_CODE_CLICK_AWAY)) Code = UI_CODE_ESC;
    }
    if (L->Selection < L->Count) *Selected = CallerIndex(L->Items[L->Selection].StringId, *Selected);
    for (UINTN I = 0; Action.Type == UI_ACTION_KEY && I < gPostBoxes.MenuItemCount; I++) {
      const POST_MENU_ITEM &Item = gPostBoxes.MenuItems[I];
      if (Item.Type == POST_MENU_ITEM_EXIT_KEY && SameHotKey(Item.HotKey, Action.Data.Key)) return EFI_ABORTED;
    }
    if (Code == UI_CODE_ENTER) {
      if (Menu.TitleId != 0) {
        PoolPtr<CHAR16> Title(GetStringInCurrentLanguage(L->HiiHandle, Menu.TitleId, NULL));
        if (Title) {
          FreePoolAndClear(&L->Window.Title);
          L->Window.Title = Title.Release();
        }
      }
      RefreshPostMenuItems(L, Menu.TitleId, Menu.HelpId);
    } else if (Code == UI_CODE_ESC) {
      return EFI_ABORTED;
    }
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI ShowPostMenu(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 HelpId, POST_MENU_ITEM *Items,
                               UINTN ItemCount, UINT16 *Selected) {
  // 1.
  if (Items == NULL || Selected == NULL) return EFI_INVALID_PARAMETER;
  if (ItemCount > 0xFFFF) return EFI_INVALID_PARAMETER;
  DebugLog(DEBUG_INFO, "POST menu of %d items, title %d\n", (INT32)ItemCount, (INT32)TitleId);
  CONTROL_INFO Info;
  ZeroMem(&Info, sizeof Info);
  Info.HiiHandle = (UINT64)(UINTN)(HiiHandle != NULL ? HiiHandle : HII_HANDLE_SYSTEM);
  Info.Flags = CONTROL_FLAG_VALID;
  // 2.
  UI_ACTION_READER *Reader = NULL;
  EFI_STATUS Status = UiActionReaderCreate(&Reader);
  if (EFI_ERROR(Status)) return Status;
  POST_MENU_ITEM *OuterItems = gPostBoxes.MenuItems;
  UINTN OuterCount = gPostBoxes.MenuItemCount;
  gPostBoxes.MenuItems = Items;
  gPostBoxes.MenuItemCount = ItemCount;
  UINT16 Special = 0;
  PoolPtr<POST_MENU_ITEM> Ordered(OrderItems(Items, ItemCount, &Special));
  // 3.
  VOID *Popup = NULL;
  if (!Ordered) Status = EFI_OUT_OF_RESOURCES;
  else Status = UiOptionListPopupCreate(&Popup);
  UI_OPTION_LIST_REQUEST Request = {TitleId, (UINT16)ItemCount, Ordered, HelpId, &Info, Special};
  if (!EFI_ERROR(Status)) Status = UiOptionListPopupSetItems(Popup, &Request);
  UI_OPTION_LIST_POPUP *L = UiListOf(Popup);
  // 4. An index past the list, or on an item the selection cannot rest on,
  // starts at the first one it can.
  if (!EFI_ERROR(Status)) {
    if (*Selected < L->Count && !UiListEntrySkipped(L, *Selected) && *Selected + L->Special < L->Count) {
      L->Selection = *Selected;
    } else {
      INTN First = FirstSelectable(L);
      if (First < 0) Status = EFI_UNSUPPORTED;
      else L->Selection = (UINT16)First;
    }
  }
  if (!EFI_ERROR(Status)) {
    // 5.
    gPostBoxes.MenuDepth++;
    UI_CONTROL &C = L->Window.Control;
    UINT8 Both = (UINT8)(C.Foreground | C.Background);
    C.Foreground = (UINT8)(Both & 0x0F);
    C.Background = (UINT8)(Both & 0xF0);
    L->Finished = 0;
    MenuContext Menu = {TitleId, HelpId};
    UiMethods(Popup)->SetCallback(Popup, NULL, OnPostMenuItemChanged, &Menu);
    UiMethods(Popup)->Draw(Popup);
    FlushScreenBuffer();
    // 6.
    Status = RunPostMenu(L, Reader, Menu, Selected);
    gPostBoxes.MenuDepth--;
  }
  // 7.
  if (Popup != NULL) UiMethods(Popup)->Destroy(Popup, 1);
  Reader->Methods->Destroy(Reader, 1);
  gPostBoxes.MenuItems = OuterItems;
  gPostBoxes.MenuItemCount = OuterCount;
  if (gTextScreen.ScreenRows != 0) MarkScreenRowsDirty(0, gTextScreen.ScreenRows - 1U);
  FlushScreenBuffer();
  DebugLog(DEBUG_INFO, "POST menu ended: %r, index %d\n", Status, (INT32)*Selected);
  return Status;
}
