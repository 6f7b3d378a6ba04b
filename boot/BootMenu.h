// The boot menu: the list of boot-list entries that the menus show, the two
// text-mode menus of BbsMenuHook (a POST services popup, and the hook's
// default, a "BBS MENU" box with its own key loop), and the boot of the
// chosen entry with the others behind it.
#pragma once
#include "efi/Efi.h"

#define STR_SELECT_BOOT_DEVICE 78
#define STR_BOOT_MENU_HELP 82
#define STR_ENTER_SETUP 83

// The text menu's window.
#define BOOT_MENU_VISIBLE_ROWS 8
#define BOOT_MENU_NAME_CHARS 28
#define BOOT_MENU_SHORT_CHARS 25

struct BOOT_MENU_ENTRY {
  CHAR16 *Name;  // the boot list's own text (NULL for a hidden option)
  UINT32 Index;  // the entry's boot-list index
};

struct BootMenuState {
  BOOT_MENU_ENTRY *List;
  UINT32 EntryCount;
  UINT16 Selection;    // the boot-list index chosen; 0 when nothing was
  UINT32 Current;      // the text menu's highlighted entry
  UINT32 WindowRow;    // its row inside the visible window
};
extern BootMenuState gBootMenu;

// The one-time setup entry, BootNowCount written, the variable cache
// rebuilt (its failure returned at once) and the list built from the boot
// list, at most one entry per boot-list entry.
EFI_STATUS EFIAPI PrepareBootMenuList(VOID);
// Boots the chosen entry, then every other enabled entry in index order;
// nothing when setup was asked for. BootMenuHook's default.
VOID EFIAPI BootChosenEntryThenOthers(VOID);
// BbsMenuHook's handler: the boot list as a POST services popup with
// "Enter Setup" last.
VOID EFIAPI ShowBootPopupMenu(VOID);
// BbsMenuHook's default: the "BBS MENU" box in the text screen.
VOID EFIAPI TextBootMenu(VOID);

// Frees the list (tests, shutdown).
VOID EFIAPI FreeBootMenu(VOID);
