// Advanced Mode's bars: the header with the clock and the top-bar buttons,
// the bottom bar ("Last Modified", the mode switch, "Hot Keys", the FAQ
// button) and the hardware monitor panel, which refreshes one figure per
// tick of the page's timer.
#pragma once
#include "efi/Efi.h"
#include "frontend/GuiNode.h"

struct AdvancedModeBarsState {
  UINT8 MonitorPosition;    // 0 to 11
  UINT32 MonitorRefreshes;  // full redraws so far (tests)
  GuiNode *FaqRoot;         // the FAQ card, rebuilt when missing
};
extern AdvancedModeBarsState gAdvancedModeBars;

// What the bars' buttons open of later pages (the driver's wiring sets it).
struct AdvancedModeBarsLinks {
  VOID(EFIAPI *ShowLanguagePopup)(VOID);
  VOID(EFIAPI *ShowDateTimePopup)(VOID);
};
extern AdvancedModeBarsLinks gAdvancedModeBarsLinks;

// Appends the header, the bottom bar and the hardware monitor to the page,
// and builds the FAQ card.
VOID BuildAdvancedModeBars(GuiNode *Root);
// Frees the FAQ card and forgets the bars' state.
VOID ReleaseAdvancedModeBars(VOID);
// The hardware monitor's timer: one value per tick, the panel redrawn every
// eleventh; nothing while a pointer button is held.
VOID EFIAPI OnHardwareMonitorTick(GuiItem *Item, VOID *Parameter);
UINTN EFIAPI OnLastModifiedButton(GuiItem *Item, VOID *Argument);
UINTN EFIAPI OnHotKeysButton(GuiItem *Item, VOID *Argument);
