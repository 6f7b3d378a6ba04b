// The boot menu popup of the graphical setup (F8): the bootable entries of
// the boot list; choosing one boots it at once, and when the boot returns the
// screen comes back as it was.
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"

struct BootMenuPopupState {
  GuiNode *Root;
  UINT8 *Disabled;  // one mark per boot-list entry
  UINT16 EntryCount;
};
extern BootMenuPopupState gBootMenuPopup;

// What the popup needs of the boot side (the driver's wiring sets them).
struct BootMenuPopupLinks {
  UINT16(EFIAPI *GetBootListEntryCount)(VOID);
  // A new pool copy of the entry's name; NULL when none.
  CHAR16 *(EFIAPI *GetBootListEntryName)(UINT16 Entry);
  EFI_STATUS(EFIAPI *LaunchBootListEntry)(UINT16 Entry);
};
extern BootMenuPopupLinks gBootMenuPopupLinks;

VOID EFIAPI ShowBootMenuPopup(VOID);
GuiNode *BuildBootMenuPopup(VOID);
VOID EFIAPI OnBootMenuListEvent(GuiItem *Item, INT32 Event);
// The boot-list entry of the Index-th listed name.
UINT16 BootListIndexOfListed(UINT16 Listed);
VOID ReleaseBootMenuPopup(VOID);
