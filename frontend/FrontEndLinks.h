// What the front end's core (bootstrap, node tree and widgets, texts,
// values, events and the setup pages) takes from the pages and popups built
// on it, from the firmware update and from the boot menu. The driver's
// wiring sets every slot (driver/Wiring.cpp); tests put fakes here. Callers
// never check for NULL.
#pragma once
#include "PostServicesProtocol.h"
#include "efi/Efi.h"
#include "efi/protocols/SimpleTextInputEx.h"
#include "frontend/GuiNode.h"

// The pages and popups that BuildAndRunGui builds at the start of every run.
enum FixedPage : UINT32 {
  FixedFrontPage,
  FixedConfirmPopup,
  FixedBootOrderPopup,
  FixedPasswordPopup,
  FixedBootDevicePopup,
  FixedListPopup,
  FixedProgressPopup,
  FixedPageCount
};

// The boot menu's state on the boot side.
struct BOOT_MENU_SELECTION {
  UINT16 SelectionIndex;  // the boot-list entry chosen
  UINT8 HideHiddenOptions;
  UINT8 LaunchForbidden;
  UINT8 EnterSetup;  // 0 while the GUI boot menu runs; "Enter Setup" sets it
};

class CElement;

typedef GuiNode *(EFIAPI *GUI_PAGE_BUILDER)(VOID);
typedef VOID(EFIAPI *GUI_ITEM_ACTION)(GuiItem *Item, VOID *Parameter);

struct FrontEndLinks {

  // Each builder makes its page's tree and returns its root (NULL: none).
  GUI_PAGE_BUILDER BuildFixedPage[FixedPageCount];

  // The front end's popups that stand in for the POST services' own while
  // the graphical setup runs.
  POST_SHOW_MESSAGE_BOX ShowMessagePopup;
  POST_SHOW_MENU ShowListPopup;
  POST_SHOW_PROGRESS_BOX DisplayProgressPopup;

  // The confirmation popup: its title and question (strings of the system's
  // package) and action code, then shown over the current page.
  VOID(EFIAPI *ShowConfirmation)(UINT16 TitleId, UINT16 TextId, UINT32 ActionCode);
  // A key that no widget used; the function-key table runs its handler.
  VOID(EFIAPI *DispatchGuiFunctionKey)(const EFI_KEY_DATA *Key);
  // The texts of every main page refreshed after an action.
  VOID(EFIAPI *RefreshAfterAction)(VOID);

  // The password popup: shown for a password item; a typed key handed to it.
  GUI_ITEM_ACTION ShowPasswordPopup;
  GUI_ITEM_ACTION PasswordKeyEntry;
  // The list popup: rebuilt for an interactive submenu; whether it is the page
  // shown; its modal loop ended with no choice; its options (the strings of
  // the popup's package) for its list node.
  GUI_ITEM_ACTION OpenListPopupFor;
  BOOLEAN(EFIAPI *ListPopupShown)(VOID);
  VOID(EFIAPI *CloseListPopup)(VOID);
  EFI_STATUS(EFIAPI *ListPopupOptions)(UINT64 *HiiHandle, const UINT16 **StringIds, UINTN *Count);
  // The progress bar's value: a new pool cell of the percentage that the bar
  // takes over (NULL: none).
  UINT32 *(EFIAPI *ProgressPopupValue)(VOID);

  // Advanced Mode's hardware monitor and JX Mode's refresh, on the page timer.
  GUI_ITEM_ACTION OnHardwareMonitorTick;
  GUI_ITEM_ACTION OnJxModeTick;
  // JX Mode: built at the first entry, shown when the Setup variable asks.
  VOID(EFIAPI *InitJxModePage)(VOID);
  VOID(EFIAPI *ShowJxModePage)(VOID);
  GuiNode *(EFIAPI *JxModeRoot)(VOID);
  // My Favorite: the stored list matched against the controls, then loaded.
  VOID(EFIAPI *SyncFavoritesWithControls)(VOID);
  VOID(EFIAPI *LoadFavorites)(VOID);
  // The board's hardware information, and a read-out's text (NULL: none).
  VOID(EFIAPI *InitBoardInfo)(VOID);
  CHAR16 *(EFIAPI *GetSmnReadoutText)(UINT16 PromptId, UINT8 Index);

  // The firmware update, entered at a flash-update boot or when asked for.
  VOID(EFIAPI *EnterJxFlash)(VOID);

  // The boot side's option lists: a boot option, or the driver option of a
  // number, deleted.
  VOID(EFIAPI *DeleteBootOption)(UINT16 OptionNumber);
  VOID(EFIAPI *DeleteDriverOption)(UINT16 OptionNumber);

  // The boot side's boot menu: the list built for it, an entry's state, and
  // the choice.
  VOID(EFIAPI *PrepareBootMenuList)(VOID);
  BOOLEAN(EFIAPI *IsBootListEntryDisabled)(UINT16 Entry);
  BOOT_MENU_SELECTION *BootMenu;
};
extern FrontEndLinks gFrontEndLinks;
