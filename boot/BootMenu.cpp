// The boot menu list, the POST popup menu and the text "BBS MENU", and the
// boot of the chosen entry with the others behind it.
#include "boot/BootMenu.h"

#include "PostServicesProtocol.h"
#include "SetupGuids.h"
#include "boot/BootOptions.h"
#include "boot/Handshake.h"
#include "boot/Launch.h"
#include "boot/LaunchScreen.h"
#include "engine/core/DebugLog.h"
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "engine/hooks/Hooks.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "textui/Console.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"

BootMenuState gBootMenu;

namespace {

EFI_GUID gBootNowCountGuid = BOOT_NOW_COUNT_VARIABLE_GUID;

// The "BBS MENU" box, by column and row.
#define MENU_TITLE_COLUMN 30
#define MENU_TITLE_ROW 8
#define MENU_BOX_COLUMN 17
#define MENU_BOX_WIDTH 35
#define MENU_TITLE_BOX_ROW 7
#define MENU_LIST_BOX_ROW 9
#define MENU_NAME_COLUMN 20
#define MENU_FIRST_ROW 10
#define MENU_MARK_COLUMN 50
#define MENU_BLANK_CELLS 43
#define MENU_NORMAL 7
#define MENU_HIGHLIGHT 15

// The entries BootNowCount names, never more than the boot list has.
UINT32 MenuEntryCount() {
  UINTN Size = 0;
  PoolPtr<UINT8> Stored((UINT8 *)GetVariableAlloc(u"BootNowCount", &gBootNowCountGuid, NULL, &Size));
  UINT32 Count = 2;  // the count when it cannot be read
  if (Stored && Size >= 2) Count = (UINT32)Stored[0] | ((UINT32)Stored[1] << 8);
  UINT32 Entries = GetBootListEntryCount();
  return Count < Entries ? Count : Entries;
}

UINT32 VisibleRows() {
  return gBootMenu.EntryCount < BOOT_MENU_VISIBLE_ROWS ? gBootMenu.EntryCount : BOOT_MENU_VISIBLE_ROWS;
}

const CHAR16 *NameOf(UINT32 Entry) {
  const CHAR16 *Name = Entry < gBootMenu.EntryCount ? gBootMenu.List[Entry].Name : NULL;
  return Name != NULL ? Name : u"";
}

// The menu's own names: longer ones become their first characters and "...".
VOID ShortenNames() {
  for (UINT32 I = 0; I < gBootMenu.EntryCount; I++) {
    CHAR16 *Name = gBootMenu.List[I].Name;
    if (Name == NULL || StrLen(Name) <= BOOT_MENU_NAME_CHARS) continue;
    CopyMem(Name + BOOT_MENU_SHORT_CHARS, u"...", 4 * sizeof(CHAR16));
  }
}

VOID DrawJoints() {
  UINTN Columns = gTextScreen.ScreenColumns;
  if (gTextScreen.ScreenRows <= MENU_LIST_BOX_ROW) return;
  DrawCell(0x2524, MENU_LIST_BOX_ROW * Columns + MENU_BOX_COLUMN + MENU_BOX_WIDTH - 1);
  DrawCell(0x251C, MENU_LIST_BOX_ROW * Columns + MENU_BOX_COLUMN);
}

VOID DrawListBox() {
  DrawBoxBorder(MENU_BOX_COLUMN, MENU_LIST_BOX_ROW, MENU_BOX_WIDTH, VisibleRows() + 2);
  DrawJoints();
}

VOID DrawMark(CHAR16 Mark, UINTN Row) {
  if (Row < gTextScreen.ScreenRows) DrawCell(Mark, Row * gTextScreen.ScreenColumns + MENU_MARK_COLUMN);
}

VOID MarkAndFlush() {
  MarkScreenRowsDirty(0, gTextScreen.ScreenRows != 0 ? gTextScreen.ScreenRows - 1u : 0);
  FlushScreenBuffer();
}

// The window from entry First, the current entry highlighted.
VOID DrawWindow(UINT32 First) {
  CHAR16 Blank[MENU_BLANK_CELLS + 1];
  for (UINTN I = 0; I < MENU_BLANK_CELLS; I++) Blank[I] = u' ';
  Blank[MENU_BLANK_CELLS] = 0;
  UINT32 Visible = VisibleRows();
  for (UINT32 K = 0; K < Visible; K++) {
    DrawText(MENU_NAME_COLUMN, MENU_FIRST_ROW + K, Blank, 0);
    DrawText(MENU_NAME_COLUMN, MENU_FIRST_ROW + K, NameOf(First + K), MENU_NORMAL);
  }
  DrawText(MENU_NAME_COLUMN, MENU_FIRST_ROW + gBootMenu.WindowRow, NameOf(gBootMenu.Current), MENU_HIGHLIGHT);
  DrawListBox();
  if (gBootMenu.EntryCount > BOOT_MENU_VISIBLE_ROWS) {
    if (First + Visible < gBootMenu.EntryCount) DrawMark(0x25BC, Visible + MENU_LIST_BOX_ROW);
    if (First > 0) DrawMark(0x25B2, MENU_FIRST_ROW);
  }
}

VOID DrawMenu() {
  DrawText(MENU_TITLE_COLUMN, MENU_TITLE_ROW, u"BBS MENU", MENU_HIGHLIGHT);
  DrawBoxBorder(MENU_BOX_COLUMN, MENU_TITLE_BOX_ROW, MENU_BOX_WIDTH, 3);
  UINT32 Visible = VisibleRows();
  for (UINT32 K = 0; K < Visible; K++) DrawText(MENU_NAME_COLUMN, MENU_FIRST_ROW + K, NameOf(K), MENU_NORMAL);
  DrawListBox();
  DrawText(MENU_NAME_COLUMN, MENU_FIRST_ROW, NameOf(0), MENU_HIGHLIGHT);
  if (gBootMenu.EntryCount > BOOT_MENU_VISIBLE_ROWS) DrawMark(0x25BC, Visible + MENU_LIST_BOX_ROW);
  St()->ConOut->SetCursorPosition(St()->ConOut, MENU_NAME_COLUMN, MENU_FIRST_ROW);
  MarkAndFlush();
}

// One step of the highlight: Up (Delta -1) or Down (+1).
VOID MoveHighlight(INTN Delta) {
  UINT32 Old = gBootMenu.Current, OldRow = gBootMenu.WindowRow;
  UINT32 Visible = VisibleRows();
  if (Delta < 0 ? Old == 0 : Old + 1 >= gBootMenu.EntryCount) return;
  gBootMenu.Current = Delta < 0 ? Old - 1 : Old + 1;
  BOOLEAN AtEdge = Delta < 0 ? OldRow == 0 : OldRow + 1 >= Visible;
  if (AtEdge) {
    // The window scrolls to start (Up) or end (Down) at the new entry.
    gBootMenu.WindowRow = Delta < 0 ? 0 : Visible - 1;
    DrawWindow(Delta < 0 ? gBootMenu.Current : gBootMenu.Current + 1 - Visible);
  } else {
    gBootMenu.WindowRow = Delta < 0 ? OldRow - 1 : OldRow + 1;
    DrawText(MENU_NAME_COLUMN, MENU_FIRST_ROW + OldRow, NameOf(Old), MENU_NORMAL);
    DrawText(MENU_NAME_COLUMN, MENU_FIRST_ROW + gBootMenu.WindowRow, NameOf(gBootMenu.Current), MENU_HIGHLIGHT);
    DrawListBox();
  }
  MarkScreenRowsDirty(0, gTextScreen.ScreenRows != 0 ? gTextScreen.ScreenRows - 1u : 0);
}

}  // namespace

EFI_STATUS EFIAPI PrepareBootMenuList(VOID) {
  gHandshakeLinks.EnterSetupOnce();
  UINT16 Entries = GetBootListEntryCount();
  LOG_IF_FAILED(
      Rt()->SetVariable((CHAR16 *)u"BootNowCount", &gBootNowCountGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, 2, &Entries));
  EFI_STATUS Status = InitVariableCache(NULL);
  if (EFI_ERROR(Status)) return Status;
  SetLaunchTextGeometry();
  FreeBootMenu();
  UINT32 Count = MenuEntryCount();
  if (Count == 0) return EFI_SUCCESS;
  gBootMenu.List = (BOOT_MENU_ENTRY *)AllocateZeroPool(Count * sizeof(BOOT_MENU_ENTRY));
  if (gBootMenu.List == NULL) return EFI_OUT_OF_RESOURCES;
  for (UINT32 I = 0; I < Count; I++) {
    gBootMenu.List[I].Name = (CHAR16 *)GetBootListEntryName((UINT16)I, 1, FALSE);
    gBootMenu.List[I].Index = I;
  }
  gBootMenu.EntryCount = Count;
  return EFI_SUCCESS;
}

VOID EFIAPI BootChosenEntryThenOthers(VOID) {
  if (HandshakeEnterSetupRequest() == 1) return;
  UINT16 Chosen = gBootMenu.Selection;
  EFI_STATUS Status = LaunchBootListEntry(Chosen, 1);
  DebugLog(DEBUG_INFO, "Boot menu entry %d: %r\n", (UINT32)Chosen, Status);
  for (UINT32 I = 0; I < gBootMenu.EntryCount; I++) {
    UINT16 Index = (UINT16)gBootMenu.List[I].Index;
    if (Index == Chosen || IsBootListEntryDisabled(Index, 1, FALSE, FALSE)) continue;
    LOG_IF_FAILED(LaunchBootListEntry(Index, 1));
  }
}

VOID EFIAPI ShowBootPopupMenu(VOID) {
  // 1.
  EFI_GUID PostGuid = POST_SERVICES_PROTOCOL_GUID;
  POST_SERVICES_PROTOCOL *Post = NULL;
  EFI_STATUS Status = Bs()->LocateProtocol(&PostGuid, NULL, (VOID **)&Post);
  if (EFI_ERROR(Status) || Post == NULL) {
    DebugLog(DEBUG_WARN, "Boot popup menu: no POST services: %r\n", Status);
    return;
  }
  // 2.
  ClearScreen();
  LOG_IF_FAILED(SetTextMode());
  // 3.
  UINT32 Count = gBootMenu.EntryCount;
  PoolPtr<POST_MENU_ITEM> Items((POST_MENU_ITEM *)AllocateZeroPool((Count + 1) * sizeof(POST_MENU_ITEM)));
  if (!Items) return;
  for (UINT32 I = 0; I < Count; I++) {
    UINT16 Index = (UINT16)gBootMenu.List[I].Index;
    const CHAR16 *Name = gBootMenu.List[I].Name;
    // Disabled entries, and hidden ones while they are hidden (no name), are
    // left out of the popup.
    BOOLEAN Skip = Name == NULL || IsBootListEntryDisabled(Index, 1, FALSE, FALSE);
    Items.Get()[I].StringId = Skip ? POST_MENU_HOT_KEY_ENTRY : AddStringAllLanguages(HII_HANDLE_SYSTEM, Name);
  }
  Items.Get()[Count].StringId = STR_ENTER_SETUP;
  // 4.
  gBootMenu.Selection = 0;
  UINT16 Chosen = 0;
  Status = Post->PostShowMenu(ResolveHiiHandle(HII_HANDLE_SYSTEM), STR_SELECT_BOOT_DEVICE, STR_BOOT_MENU_HELP, Items,
                              Count + 1, &Chosen);
  // 5.
  if (Status == EFI_ABORTED) {
    InvokeHook(HOOK_DEFAULT_BOOT, NULL);
  } else if (!EFI_ERROR(Status)) {
    if (Chosen == Count)
      SetHandshakeEnterSetupRequest(1);
    else if (Chosen < Count)
      gBootMenu.Selection = (UINT16)gBootMenu.List[Chosen].Index;
  }
  // 6.
  EndBootFlow();
}

VOID EFIAPI TextBootMenu(VOID) {
  if (St()->ConOut == NULL || St()->ConIn == NULL) return;
  // 1.
  LOG_IF_FAILED(SetTextMode());
  ClearGraphicsScreen();
  ClearScreen();
  if (EFI_ERROR(AllocateScreenBuffers(0))) return;
  // 2.
  ShortenNames();
  // 3. The highlight starts on the first entry, where the box draws it.
  gBootMenu.Current = 0;
  gBootMenu.WindowRow = 0;
  DrawMenu();
  // 4.
  EFI_INPUT_KEY Key;
  while (!EFI_ERROR(St()->ConIn->ReadKeyStroke(St()->ConIn, &Key))) {
  }
  for (;;) {
    UINTN Index = 0;
    if (EFI_ERROR(Bs()->WaitForEvent(1, &St()->ConIn->WaitForKey, &Index))) return;
    if (EFI_ERROR(St()->ConIn->ReadKeyStroke(St()->ConIn, &Key))) continue;
    if (Key.ScanCode == SCAN_ESC) {
      gBootMenu.Selection = 0;
      InvokeHook(HOOK_DEFAULT_BOOT, NULL);
      return;
    }
    if (Key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      if (gBootMenu.Current < gBootMenu.EntryCount)
        gBootMenu.Selection = (UINT16)gBootMenu.List[gBootMenu.Current].Index;
      FlushScreenBuffer();
      return;
    }
    if (Key.ScanCode == SCAN_UP) MoveHighlight(-1);
    if (Key.ScanCode == SCAN_DOWN) MoveHighlight(1);
    FlushScreenBuffer();
  }
}

VOID EFIAPI FreeBootMenu(VOID) {
  FreePool(gBootMenu.List);
  gBootMenu.List = NULL;
  gBootMenu.EntryCount = 0;
}
