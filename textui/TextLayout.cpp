// The frame tables of a text-mode page, the layout values of the controls,
// the application's function keys and click regions, and the text layout the
// boot code sets when it switches to the text screen.
#include "textui/TextLayout.h"

#include "engine/core/DebugLog.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/KeyInput.h"
#include "textui/ScreenBuffer.h"
#include "textui/UiFrame.h"

namespace {

#define LAYOUT_ROW(Type, Width, Height, Top, Left, Foreground, Background) \
  {Type, 1, 0, {0, 0}, Width, Height, Top, Left, Foreground, Background, {}}

// The prompt column of the 80-column screen, and of the 100-column one.
#define PROMPT_COLUMN_80 24
#define PROMPT_COLUMN_100 37
#define SCROLL_BAR_WIDTH 2
#define PROMPT_WRAP_MARGIN 2


// The key's handler is the front end's, reached through its slot at the time
// of the call, so that the table itself can stay constant.
template <UI_CALLBACK TextUiExternals::*Slot>
VOID EFIAPI ForwardKey(VOID *Container, VOID *Object, VOID *Context) {
  (gTextUiExternals.*Slot)(Container, Object, Context);
}

#define KEY_ROW(Scan, Slot, Flag) {Scan, 0, 0, ForwardKey<&TextUiExternals::Slot>, Flag}

constexpr TextLayoutState kLoadedLayout = {kPageFrameLayout80x24, PROMPT_COLUMN_80, SCROLL_BAR_WIDTH,
                                           PROMPT_WRAP_MARGIN, 0, {}};

}  // namespace

const PAGE_FRAME_LAYOUT_ROW kPageFrameLayout100x31[UI_PAGE_FRAMES] = {
    LAYOUT_ROW(UI_FRAME_TITLE, 100, 1, 0, 0, 0x0F, 0x10),   LAYOUT_ROW(UI_FRAME_MENU_BAR, 100, 1, 1, 0, 0x07, 0x10),
    LAYOUT_ROW(UI_FRAME_MAIN, 64, 26, 3, 1, 0x01, 0x70),    LAYOUT_ROW(UI_FRAME_HELP, 32, 11, 3, 67, 0x01, 0x70),
    LAYOUT_ROW(UI_FRAME_KEY_HELP, 32, 13, 16, 67, 0x01, 0x70), LAYOUT_ROW(UI_FRAME_STATUS, 100, 1, 30, 0, 0x07, 0x10),
};

const PAGE_FRAME_LAYOUT_ROW kPageFrameLayout80x24[UI_PAGE_FRAMES] = {
    LAYOUT_ROW(UI_FRAME_TITLE, 80, 1, 0, 0, 0x0F, 0x10),   LAYOUT_ROW(UI_FRAME_MENU_BAR, 80, 1, 1, 0, 0x07, 0x10),
    LAYOUT_ROW(UI_FRAME_MAIN, 51, 20, 3, 1, 0x01, 0x70),   LAYOUT_ROW(UI_FRAME_HELP, 25, 9, 3, 54, 0x01, 0x70),
    LAYOUT_ROW(UI_FRAME_KEY_HELP, 25, 9, 13, 54, 0x01, 0x70), LAYOUT_ROW(UI_FRAME_STATUS, 80, 1, 23, 0, 0x07, 0x10),
};

constinit TextLayoutState gTextLayout = kLoadedLayout;

VOID EFIAPI ResetTextLayout(VOID) { gTextLayout = kLoadedLayout; }

VOID EFIAPI UiNoOperation(VOID *Container, VOID *Object, VOID *Context) {
  (VOID) Container;
  (VOID) Object;
  (VOID) Context;
}

const UI_HOT_KEY_ROW GuiFunctionKeyTable[GUI_FUNCTION_KEY_COUNT] = {
    KEY_ROW(SCAN_F3, OnMyFavoriteKey, 0),     KEY_ROW(SCAN_F4, OnLightingKey, 0),
    KEY_ROW(SCAN_F7, OnModeSwitchKey, 0),     KEY_ROW(SCAN_F8, OnBootMenuKey, 0),
    KEY_ROW(SCAN_F9, OnSearchKey, 0),         KEY_ROW(SCAN_F12, OnScreenCaptureKey, 0),
    KEY_ROW(SCAN_F6, OnFanControlKey, 0),     KEY_ROW(SCAN_F10, OnSaveAndExitKey, 0),
    KEY_ROW(SCAN_F2, OnPreviousValuesKey, 1), KEY_ROW(SCAN_F5, OnDefaultsKey, 1),
    KEY_ROW(SCAN_F1, OnGeneralHelpKey, 1),    KEY_ROW(SCAN_ESC, OnExitKey, 0),
    {SCAN_F11, 0, 0, UiNoOperation, 0},
};

const UI_HOT_CLICK_ROW FrameLayoutTable[FRAME_LAYOUT_ROWS] = {
    {1, 3, 65, 29, MainFrameLayoutHandler, 0},
    {67, 3, 99, 14, UiNoOperation, 1},
    {67, 16, 99, 29, NavigationFrameClickHandler, 1},
    {1, 3, 52, 21, MainFrameLayoutHandler, 0},
    {54, 3, 78, 11, UiNoOperation, 1},
    {54, 13, 78, 21, NavigationFrameClickHandler, 1},
    {0, 0, 0, 0, NULL, 0},
};

VOID EFIAPI InitScreenLayout(VOID) {
  // The screen may stay in the mode it had; the layout follows what it has.
  LOG_IF_FAILED(SetTextMode());
  gTextLayout.ScrollBarWidth = SCROLL_BAR_WIDTH;
  gTextLayout.PromptColumnWidth = PROMPT_COLUMN_80;
  gTextLayout.PromptWrapMargin = PROMPT_WRAP_MARGIN;
  if (gTextScreen.ScreenColumns == SCREEN_MAX_COLUMNS) {
    gTextLayout.PromptColumnWidth = PROMPT_COLUMN_100;
    gTextLayout.PageFrameLayout = kPageFrameLayout100x31;
  }
}

UINTN EFIAPI FindLayoutRow(UINT32 Type) {
  const PAGE_FRAME_LAYOUT_ROW *Layout = gTextLayout.PageFrameLayout;
  for (UINTN I = 0; Layout != NULL && I < UI_PAGE_FRAMES; I++)
    if (Layout[I].FrameType == Type) return I;
  return UI_PAGE_FRAMES;
}

BOOLEAN EFIAPI IsApplicationHotKey(const UI_KEY_RECORD *Key) {
  if (Key == NULL) return FALSE;
  for (const UI_HOT_KEY_ROW &Row : GuiFunctionKeyTable)
    if (Row.ScanCode == Key->ScanCode && Row.UnicodeChar == Key->UnicodeChar &&
        MatchKeyShiftState(Key->ShiftState, Row.ShiftState))
      return TRUE;
  return FALSE;
}
