// Where the text-mode setup pages put things: the two tables of a page's six
// frames (80 x 24 and 100 x 31 screens), the column values every control
// lays itself out by, the function keys and click regions of the
// application, and InitScreenLayout, which the boot code runs whenever it
// switches to the text screen.
#pragma once
#include "HookIds.h"
#include "efi/Efi.h"
#include "textui/UiHotKey.h"

// Frame types, also the order in which a page draws its frames and offers
// them an action.
#define UI_FRAME_MAIN 0
#define UI_FRAME_TITLE 1
// UI_FRAME_HELP (2) is in UiObject.h: the memo reads it.
#define UI_FRAME_KEY_HELP 3
#define UI_FRAME_MENU_BAR 4
#define UI_FRAME_STATUS 5
#define UI_FRAME_NOTHING 7  // a frame that holds nothing
#define UI_PAGE_FRAMES 6

// One frame of a page: its place and colours. The last six bytes are the
// frame's three colour pairs, filled in by UiPopulateFrame.
struct PAGE_FRAME_LAYOUT_ROW {
  UINT32 FrameType;
  UINT8 Shown;
  UINT8 Border;
  UINT8 Reserved6[2];
  UINT8 Width;
  UINT8 Height;
  UINT8 Top;
  UINT8 Left;
  UINT8 Foreground;
  UINT8 Background;
  UINT8 ColourPairs[6];
};
static_assert(sizeof(PAGE_FRAME_LAYOUT_ROW) == 20, "frame layout row");

struct TextLayoutState {
  const PAGE_FRAME_LAYOUT_ROW *PageFrameLayout;  // UI_PAGE_FRAMES rows
  // A control's prompt takes its columns up to PromptColumnWidth; its value
  // starts at left + PromptColumnWidth.
  UINT16 PromptColumnWidth;
  UINT16 ScrollBarWidth;
  UINT16 PromptWrapMargin;
  // While a frame is populated its controls read these colours in place of
  // the hook's at the positions the mask names (bit n: position n + 1).
  UINT16 ColourOverrideMask;
  UINT8 ColourOverride[UI_COLOUR_POSITIONS];
};
extern TextLayoutState gTextLayout;
// Back to the 80 x 24 layout the image starts with.
VOID EFIAPI ResetTextLayout(VOID);

extern const PAGE_FRAME_LAYOUT_ROW kPageFrameLayout80x24[UI_PAGE_FRAMES];
extern const PAGE_FRAME_LAYOUT_ROW kPageFrameLayout100x31[UI_PAGE_FRAMES];

// Sets the text mode (its status is not acted on) and the layout values for
// the screen it gave.
VOID EFIAPI InitScreenLayout(VOID);

// The row of the active layout whose frame type is Type; UI_PAGE_FRAMES when
// none of the six has it.
UINTN EFIAPI FindLayoutRow(UINT32 Type);

// The application's function keys; the graphical front end's dispatcher
// reads the same rows. Rows 8-10 carry flag 1.
#define GUI_FUNCTION_KEY_COUNT 13
extern const UI_HOT_KEY_ROW GuiFunctionKeyTable[GUI_FUNCTION_KEY_COUNT];
// True for a key of GuiFunctionKeyTable: scan code and character equal and
// the shift state matching.
BOOLEAN EFIAPI IsApplicationHotKey(const UI_KEY_RECORD *Key);

// The click regions: three for each screen size, then an empty row.
#define FRAME_LAYOUT_ROWS 7
#define FRAME_LAYOUT_FIRST_100X31 0
#define FRAME_LAYOUT_FIRST_80X24 3
#define FRAME_LAYOUT_REGIONS 3
extern const UI_HOT_CLICK_ROW FrameLayoutTable[FRAME_LAYOUT_ROWS];

// The do-nothing callback of the F11 key, the help region and the action
// controls.
VOID EFIAPI UiNoOperation(VOID *Container, VOID *Object, VOID *Context);
