#include "textui/UiOptionListPopup.h"

#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/forms/Questions.h"
#include "engine/strings/HiiStrings.h"
#include "textui/KeyInput.h"
#include "textui/TextDraw.h"

UI_OPTION_LIST_METHODS gUiOptionListMethods = {
    {UiOptionListPopupCreate, UiOptionListPopupDestroy, UiOptionListPopupInitialize, UiOptionListPopupDraw,
     UiOptionListPopupHandleAction, UiControlSetCallbackForward, {UiOptionListPopupSetFocus},
     UiControlSetPositionForward, UiControlSetDimensionsForward, UiControlSetAttributesForward,
     UiMethodUnsupported},
    UiOptionListPopupSetItems,
};

namespace {

#define LIST_FOREGROUND_POSITION 13
#define LIST_BACKGROUND_POSITION 14
#define SELECTED_ATTRIBUTE 0x0F
#define DISABLED_FOREGROUND 0x07
#define SCROLL_UP_ARROW 0x25B2
#define SCROLL_DOWN_ARROW 0x25BC
#define SCROLL_THUMB 0x2588
#define SCROLL_TRACK 0x2591
#define SEPARATOR_LEFT 0x251C
#define SEPARATOR_RIGHT 0x2524

BOOLEAN MenuMode(const UI_OPTION_LIST_POPUP *L) { return L->Items != NULL; }

// The entries that are shown: hot-key items are not.
UINTN Shown(const UI_OPTION_LIST_POPUP *L) { return L->Count > L->Special ? (UINTN)L->Count - L->Special : 0; }

UINT16 EntryId(const UI_OPTION_LIST_POPUP *L, UINTN I) {
  if (MenuMode(L)) return L->Items[I].StringId;
  return L->OptionIds != NULL ? L->OptionIds[I] : HII_STRING_ID_NONE;
}

BOOLEAN IsDisabled(const UI_OPTION_LIST_POPUP *L, UINTN I) {
  return MenuMode(L) && L->Items[I].Type == POST_MENU_ITEM_DISABLED;
}

BOOLEAN IsSeparator(const UI_OPTION_LIST_POPUP *L, UINTN I) {
  return MenuMode(L) && L->Items[I].StringId == POST_MENU_SEPARATOR;
}

UINTN Columns() { return gTextScreen.ScreenColumns; }
UINTN LimitedWidth(UINTN Cells) { return Cells < Columns() - 6 ? Cells : Columns() - 6; }

// The title from a string id: cut so that it fits the screen, and the box as
// wide as it needs.
VOID SetTitle(UI_OPTION_LIST_POPUP *L, UINT16 Id) {
  FreePoolAndClear(&L->Window.Title);
  if (Id == HII_STRING_ID_NONE) return;
  CHAR16 *Title = GetStringInCurrentLanguage(L->HiiHandle, Id, NULL);
  if (Title == NULL) return;
  UINTN Limit = Columns() > 9 ? Columns() - 9 : 0;
  if (UiTextCells(Title) + 3 > Limit && StrLen(Title) > Limit) Title[Limit] = 0;
  L->Window.Title = Title;
  UINTN Cells = UiTextCells(Title) + 7;
  if (L->Window.Control.Width < Cells) L->Window.Control.Width = (UINT16)Cells;
}

VOID CommonLayout(UI_OPTION_LIST_POPUP *L) {
  UI_CONTROL &C = L->Window.Control;
  UINTN Rows = gTextScreen.ScreenRows;
  C.Width = (UINT16)(C.Width + 4);
  L->Selection = 0;
  L->FirstVisible = 0;
  if (Rows > 10 && C.Height > Rows - 10) {
    C.Height = (UINT16)(Rows - 10);
    C.Width++;
  }
  L->LastVisible = (UINT16)(C.Height > 3 ? C.Height - 3 : 0);
  UINT8 Colours[UI_COLOUR_POSITIONS];
  UiReadTextColours(Colours);
  C.Foreground = Colours[LIST_FOREGROUND_POSITION];
  C.Background = Colours[LIST_BACKGROUND_POSITION];
  L->Window.Border = 1;
  L->Window.Style = 1;
  if (L->Saved == NULL) L->Saved = SaveScreenBuffer();
}

// The window of visible entries follows the selection.
VOID FollowSelection(UI_OPTION_LIST_POPUP *L, UINTN V) {
  UINTN H = L->Window.Control.Height;
  UINTN Rows = H > 3 ? H - 3 : 0;  // visible entries, less one
  UINTN S = L->Selection;
  if (S < L->FirstVisible) {
    L->FirstVisible = (UINT16)S;
    L->LastVisible = (UINT16)(S + Rows);
  }
  if (S > L->LastVisible) {
    if (S + Rows <= V - 1 && S > (UINTN)L->LastVisible + 1) {
      L->FirstVisible = (UINT16)S;
      L->LastVisible = (UINT16)(S + Rows);
    } else if (S < V - 1) {
      L->LastVisible = (UINT16)S;
      L->FirstVisible = (UINT16)(S > Rows ? S - Rows : 0);
    } else {
      L->LastVisible = (UINT16)(V - 1);
      L->FirstVisible = (UINT16)(V + 2 > H ? V + 2 - H : 0);
    }
  }
}

VOID DrawScrollBar(UI_OPTION_LIST_POPUP *L, UINTN V) {
  UI_CONTROL &C = L->Window.Control;
  UINT8 Attribute = (UINT8)(C.Foreground | C.Background);
  UINTN Column = (UINTN)C.Left + C.Width - 2;
  const CHAR16 Up[2] = {SCROLL_UP_ARROW, 0}, Down[2] = {SCROLL_DOWN_ARROW, 0};
  const CHAR16 Thumb[2] = {SCROLL_THUMB, 0}, Track[2] = {SCROLL_TRACK, 0};
  DrawText(Column, (UINTN)C.Top + 1, Up, Attribute);
  DrawText(Column, (UINTN)C.Top + C.Height - 2, Down, Attribute);
  UINTN From = (UINTN)C.Top + 2 + ((UINTN)C.Height - 2) * L->FirstVisible / V;
  UINTN To = (UINTN)C.Top + 2 + ((UINTN)C.Height - 2) * L->LastVisible / V;
  for (UINTN Row = (UINTN)C.Top + 2; Row + 2 < (UINTN)C.Top + C.Height; Row++)
    DrawText(Column, Row, Row >= From && Row < To ? Thumb : Track, Attribute);
}

VOID DrawSeparator(UI_OPTION_LIST_POPUP *L, UINTN Row) {
  UI_CONTROL &C = L->Window.Control;
  if (L->Window.Border == 0 || C.Width < 2) return;
  UINTN Inner = L->ScrollBar ? (C.Width > 4 ? C.Width - 4U : 0U) : C.Width - 2U;
  PoolPtr<CHAR16> Line((CHAR16 *)AllocatePool((Inner + 3) * sizeof(CHAR16)));
  if (!Line) return;
  UINTN N = 0;
  Line[N++] = SEPARATOR_LEFT;
  for (UINTN I = 0; I < Inner; I++) Line[N++] = BOX_HORIZONTAL;
  if (!L->ScrollBar) Line[N++] = SEPARATOR_RIGHT;
  Line[N] = 0;
  DrawText(C.Left, Row, Line, 0);
}

VOID DrawEntry(UI_OPTION_LIST_POPUP *L, UINTN I, UINTN Row) {
  UI_CONTROL &C = L->Window.Control;
  if (IsSeparator(L, I)) {
    DrawSeparator(L, Row);
    return;
  }
  UINT8 Attribute = (UINT8)(C.Foreground | C.Background);
  if (IsDisabled(L, I)) Attribute = (UINT8)(C.Background | DISABLED_FOREGROUND);
  else if (I == L->Selection) Attribute = SELECTED_ATTRIBUTE;
  PoolPtr<CHAR16> Text(GetStringInCurrentLanguage(L->HiiHandle, EntryId(L, I), NULL));
  if (!Text) return;
  UINTN Cells = L->ScrollBar ? (C.Width > 5 ? C.Width - 5U : 0U) : (C.Width > 4 ? C.Width - 4U : 0U);
  Text[TextFitLength(Text, Cells)] = 0;
  DrawText((UINTN)C.Left + 2, Row, Text, Attribute);
}

// The callback with a chosen index, or with none for Esc.
VOID Report(VOID *Self, UINT16 *Index) { UiRunCallback(Self, Index); }

// Moves the selection one entry up or down; in menu mode on past the entries
// it cannot rest on. At an end it wraps: menu mode to the last (first)
// selectable item, question mode to the last (first) entry.
VOID Move(UI_OPTION_LIST_POPUP *L, BOOLEAN Up) {
  UINTN V = Shown(L);
  if (V == 0) return;
  for (UINTN Step = 0; Step < V; Step++) {
    if (Up && L->Selection > 0) {
      L->Selection--;
    } else if (!Up && L->Selection + 1 < V) {
      L->Selection++;
    } else {
      // The wrap lands on a selectable item, or stays when there is none.
      UINTN Found = L->Selection;
      for (UINTN K = 0; K < V; K++) {
        UINTN I = Up ? V - 1 - K : K;
        if (!UiListEntrySkipped(L, I)) {
          Found = I;
          break;
        }
      }
      L->Selection = (UINT16)Found;
      return;
    }
    if (!UiListEntrySkipped(L, L->Selection)) return;
  }
}

// Menu mode: a key that is an item's hot key.
VOID HotKey(VOID *Self, const UI_KEY_RECORD &Key) {
  UI_OPTION_LIST_POPUP *L = UiListOf(Self);
  UINTN Start = L->Selection;
  for (UINTN Pass = 0; Pass < 2; Pass++) {
    UINTN From = Pass == 0 ? Start : 0, To = Pass == 0 ? L->Count : Start;
    if (Pass == 1 && Start == 0) break;
    for (UINTN I = From; I < To; I++) {
      const POST_MENU_ITEM &Item = L->Items[I];
      const POST_HOT_KEY &H = Item.HotKey;
      if (Item.Type == POST_MENU_ITEM_DISABLED || Item.Type == POST_MENU_ITEM_EXIT_KEY) continue;
      if (H.ScanCode == 0 && H.UnicodeChar == 0 && H.ShiftState == 0) continue;
      if (H.ScanCode != Key.ScanCode || H.UnicodeChar != Key.UnicodeChar || !MatchKeyShiftState(Key.ShiftState, H.ShiftState))
        continue;
      if (Item.Type == POST_MENU_ITEM_HOT_KEY) {
        L->Chosen = (UINT16)I;
        Report(Self, &L->Chosen);
      } else {
        L->Selection = (UINT16)I;
        Report(Self, &L->Selection);
      }
      return;
    }
  }
}

}  // namespace

BOOLEAN EFIAPI UiListEntrySkipped(const UI_OPTION_LIST_POPUP *List, UINTN Index) {
  if (List == NULL || !MenuMode(List) || Index >= List->Count) return FALSE;
  const POST_MENU_ITEM &Item = List->Items[Index];
  return Item.StringId == POST_MENU_SEPARATOR || Item.Type == POST_MENU_ITEM_DISABLED ||
         Item.Type == POST_MENU_ITEM_HOT_KEY || Item.Type == POST_MENU_ITEM_EXIT_KEY;
}

EFI_STATUS EFIAPI UiOptionListPopupCreate(VOID **Object) {
  return UiCreateObject(Object, sizeof(UI_OPTION_LIST_POPUP), gUiPopupWindowMethods.Create,
                        &gUiOptionListMethods.Base);
}

EFI_STATUS EFIAPI UiOptionListPopupDestroy(VOID *Self, UINT8 Free) {
  if (Self == NULL) return EFI_SUCCESS;
  UI_OPTION_LIST_POPUP *L = UiListOf(Self);
  RestoreScreenBuffer(L->Saved);
  L->Saved = NULL;
  if (Free == 0) return gUiPopupWindowMethods.Destroy(Self, 0);
  FreePoolAndClear(&L->OptionIds);
  FreePoolAndClear(&L->Items);
  return gUiPopupWindowMethods.Destroy(Self, Free);
}

EFI_STATUS EFIAPI UiOptionListPopupInitialize(VOID *Self, VOID *ControlInfo) {
  EFI_STATUS Status = gUiPopupWindowMethods.Initialize(Self, ControlInfo);
  if (EFI_ERROR(Status)) return Status;
  UI_OPTION_LIST_POPUP *L = UiListOf(Self);
  UI_CONTROL &C = L->Window.Control;
  // 1.
  const UINT8 *Opcode = ControlOpcode(&C.Record);
  C.Record.HelpStringId = IfrGetHelpId(Opcode);
  L->HiiHandle = (EFI_HII_HANDLE)(UINTN)C.Record.HiiHandle;
  L->Special = 0;
  // 2. A checkbox's two options are strings of the system's own package.
  EFI_HII_HANDLE StringHandle = NULL;
  UINT64 *Values = NULL;
  UINTN Count = 0;
  UINT8 CallbackFlag = 0;
  UINT16 QuestionId = 0;
  Status = GetQuestionOptions(&C.Record, &StringHandle, &L->OptionIds, &Values, &Count, &CallbackFlag, &QuestionId);
  FreePool(Values);
  if (EFI_ERROR(Status)) return Status;
  if (StringHandle != NULL) L->HiiHandle = StringHandle;
  L->Count = (UINT16)(Count < 0xFFFF ? Count : 0xFFFF);
  // 3.
  UINTN Widest = 0;
  for (UINTN I = 0; I < L->Count; I++) {
    UINTN Cells = GetStringCellWidth(L->HiiHandle, L->OptionIds[I]);
    if (Cells > Widest) Widest = Cells;
  }
  C.Width = (UINT16)LimitedWidth(Widest);
  C.Height = (UINT16)(L->Count + 2);
  // 4.
  SetTitle(L, IfrGetPromptId(Opcode));
  CommonLayout(L);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiOptionListPopupSetItems(VOID *Self, const UI_OPTION_LIST_REQUEST *Request) {
  if (Self == NULL || Request == NULL || (Request->Count != 0 && Request->Items == NULL) ||
      Request->SpecialCount > Request->Count)
    return EFI_INVALID_PARAMETER;
  UI_OPTION_LIST_POPUP *L = UiListOf(Self);
  UI_CONTROL &C = L->Window.Control;
  // 1.
  L->Window.Framed = UI_POPUP_FRAMED;
  if (Request->Info != NULL) {
    CopyMem(&C.Record, Request->Info, sizeof(CONTROL_INFO));
    L->HiiHandle = (EFI_HII_HANDLE)(UINTN)Request->Info->HiiHandle;
  }
  // 2.
  FreePoolAndClear(&L->Items);
  L->Count = 0;
  L->Special = 0;
  // An empty menu still has an item array: that is what makes menu mode.
  POST_MENU_ITEM *Items = Request->Count != 0
                              ? (POST_MENU_ITEM *)AllocateCopyPool(Request->Count * sizeof(POST_MENU_ITEM), Request->Items)
                              : (POST_MENU_ITEM *)AllocateZeroPool(sizeof(POST_MENU_ITEM));
  if (Items == NULL) return EFI_OUT_OF_RESOURCES;
  L->Items = Items;
  L->Count = Request->Count;
  L->Special = Request->SpecialCount;
  C.Height = (UINT16)(L->Count - L->Special + 2);
  UINTN Widest = 0;
  for (UINTN I = 0; I < L->Count; I++) {
    if (Items[I].Type == POST_MENU_ITEM_HOT_KEY || Items[I].Type == POST_MENU_ITEM_EXIT_KEY) continue;
    UINTN Cells = GetStringCellWidth(L->HiiHandle, Items[I].StringId);
    if (Cells > Widest) Widest = Cells;
  }
  C.Width = (UINT16)LimitedWidth(Widest);
  // 3.
  if (Request->TitleId != 0) SetTitle(L, Request->TitleId);
  FreePoolAndClear(&L->Window.Text);
  if (Request->HelpId != 0) {
    L->Window.Text = GetStringInCurrentLanguage(L->HiiHandle, Request->HelpId, NULL);
    UINTN Help = GetMaxLineCellWidth(L->HiiHandle, Request->HelpId) + 4;
    if (C.Width < Help) C.Width = (UINT16)Help;
  }
  // 4.
  CommonLayout(L);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiOptionListPopupDraw(VOID *Self) {
  if (Self == NULL) return EFI_INVALID_PARAMETER;
  UI_OPTION_LIST_POPUP *L = UiListOf(Self);
  UI_CONTROL &C = L->Window.Control;
  // 1.
  EFI_STATUS Status = UiPopupWindowDraw(Self);
  if (EFI_ERROR(Status)) return Status;
  // 2-3.
  UINTN V = Shown(L);
  UINTN Rows = gTextScreen.ScreenRows;
  L->ScrollBar = V > (Rows > 12 ? Rows - 12 : 0) ? 1 : 0;
  if (L->ScrollBar) {
    FollowSelection(L, V);
    DrawScrollBar(L, V);
  }
  // 4.
  for (UINTN I = L->FirstVisible; I <= L->LastVisible && I < V; I++)
    DrawEntry(L, I, (UINTN)C.Top + 1 + (I - L->FirstVisible));
  // 5.
  MarkScreenRowsDirty(C.Top >= 2 ? C.Top - 2U : 0U, (UINTN)C.Top + C.Height + 3);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UiOptionListPopupHandleAction(VOID *Self, UI_ACTION *Action) {
  if (Self == NULL || Action == NULL || Action->Type != UI_ACTION_KEY) return EFI_UNSUPPORTED;
  UI_OPTION_LIST_POPUP *L = UiListOf(Self);
  UINTN Page = L->Window.Control.Height > 3 ? L->Window.Control.Height - 3U : 0U;
  switch (UiActionCode(Action)) {
    case UI_CODE_UP: Move(L, TRUE); break;
    case UI_CODE_DOWN: Move(L, FALSE); break;
    case UI_CODE_PAGE_UP:
      if (!MenuMode(L)) L->Selection = (UINT16)(L->Selection < Page ? 0 : L->Selection - Page);
      break;
    case UI_CODE_PAGE_DOWN:
      if (!MenuMode(L) && L->Count != 0)
        L->Selection = (UINT16)((UINTN)L->Selection + Page < L->Count ? L->Selection + Page : L->Count - 1U);
      break;
    case UI_CODE_ENTER: Report(Self, &L->Selection); break;
    case UI_CODE_ESC: Report(Self, NULL); break;
    default:
      if (MenuMode(L)) HotKey(Self, Action->Data.Key);
      break;
  }
  return EFI_SUCCESS;
}
