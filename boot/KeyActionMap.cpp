// The text screens' input and colours as the POST side gives them: the map
// from a key to an action code, from a pointer event to an action code, and
// the 15 colours of the text-mode classes.
#include "boot/BoardHooks.h"
#include "engine/core/DriverLib.h"
#include "textui/KeyInput.h"
#include "textui/UiObject.h"

namespace {

struct KEY_ACTION_ROW {
  UINT8 Action;
  CHAR16 UnicodeChar;
  UINT16 ScanCode;
  UINT32 ShiftPattern;
};

// Either Shift key.
#define SHIFT_EITHER 0x80000003U

const KEY_ACTION_ROW KeyActionMap[] = {
    {UI_CODE_ENTER, 0x000D, 0, 0},         {UI_CODE_TAB, 0x0009, 0, 0},
    {UI_CODE_SHIFT_TAB, 0x0009, 0, SHIFT_EITHER}, {UI_CODE_BACKSPACE, 0x0008, 0, 0},
    {UI_CODE_MINUS, 0x002D, 0, 0},         {UI_CODE_SPACE, 0x0020, 0, 0},
    {UI_CODE_PLUS, 0x002B, 0, 0},          {UI_CODE_LEFT, 0, SCAN_LEFT, 0},
    {UI_CODE_RIGHT, 0, SCAN_RIGHT, 0},     {UI_CODE_UP, 0, SCAN_UP, 0},
    {UI_CODE_DOWN, 0, SCAN_DOWN, 0},       {UI_CODE_ESC, 0, SCAN_ESC, 0},
    {UI_CODE_PAGE_UP, 0, SCAN_PAGE_UP, 0}, {UI_CODE_PAGE_DOWN, 0, SCAN_PAGE_DOWN, 0},
    {UI_CODE_SCROLL_UP, 0x006B, 0, 0},     {UI_CODE_SCROLL_DOWN, 0x006D, 0, 0},
    {UI_CODE_HOME, 0, SCAN_HOME, 0},       {UI_CODE_END, 0, SCAN_END, 0},
};

// The text-mode classes give each position its role.
const UINT8 TextUiColors[UI_COLOUR_POSITIONS] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01,
                                                 0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F, 0x10};

// Pointer event codes and the actions they give (22 is a code no text-mode
// class acts on).
const struct {
  UINT32 Event;
  UINT32 Action;
} kClickActions[] = {{1, UI_CODE_ESC}, {2, UI_CODE_CLICK_AWAY}, {4, UI_CODE_ENTER}, {6, UI_CODE_DRAG}, {9, 22}};

}  // namespace

UINT32 EFIAPI MapKeyToAction(UI_KEY_RECORD *Key) {
  if (Key == NULL) return UI_CODE_NONE;
  const UI_KEY_RECORD K = *Key;
  for (const KEY_ACTION_ROW &Row : KeyActionMap)
    if (MatchKeyShiftState(K.ShiftState, Row.ShiftPattern) && Row.UnicodeChar == K.UnicodeChar &&
        Row.ScanCode == K.ScanCode)
      return Row.Action;
  CHAR16 C = K.UnicodeChar;
  if ((C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z')) return UI_CODE_LETTER;
  if (C >= u'0' && C <= u'9') return UI_CODE_DIGIT;
  return UI_CODE_NONE;
}

UINT32 EFIAPI MapClickToAction(VOID *EventRecord) {
  if (EventRecord == NULL) return UI_CODE_NONE;
  const UI_POINTER_RECORD *Record = (const UI_POINTER_RECORD *)EventRecord;
  for (const auto &Row : kClickActions)
    if (Row.Event == Record->EventCode) return Row.Action;
  return UI_CODE_NONE;
}

EFI_STATUS EFIAPI GetTextUiColors(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7,
                                  UINT8 *C8, UINT8 *C9, UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14,
                                  UINT8 *C15) {
  UINT8 *const Out[UI_COLOUR_POSITIONS] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15};
  for (UINTN I = 0; I < UI_COLOUR_POSITIONS; I++)
    if (Out[I] != NULL) *Out[I] = TextUiColors[I];
  return EFI_SUCCESS;
}
