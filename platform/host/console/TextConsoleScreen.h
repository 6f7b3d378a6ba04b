// The text console's screen: the cell grid, the cursor and the drawing of cells
// into the display. Internal to the console; TextConsole.cpp holds the protocol.
#pragma once
#include <cstdint>
#include <vector>

#include "console/TextConsole.h"

namespace host {

struct ScreenState {
  SIMPLE_TEXT_OUTPUT_MODE Mode{};
  uint32_t Columns = 80, Rows = 25;
  std::vector<TextCell> Grid = std::vector<TextCell>(80 * 25, TextCell{u' ', 0x07});
  // Where the cursor is drawn, when it is.
  bool CursorShown = false;
  uint32_t CursorColumn = 0, CursorRow = 0;
};

ScreenState &Screen();
void ResetScreenState();

// The text mode table; false for a mode number past its end.
size_t TextModeCount();
bool TextModeSize(UINTN ModeNumber, uint32_t *Columns, uint32_t *Rows);
// True when Columns x Rows cells fit the display's current mode (always without a display).
bool TextModeFits(uint32_t Columns, uint32_t Rows);

// Gives the grid a new size (contents are cleared by the caller).
void ResizeScreen(uint32_t Columns, uint32_t Rows);
// Fills the grid with spaces in the current attribute, the whole screen with its
// background, and homes the cursor.
void ClearScreenCells();
// Writes one character at the cursor: CR, LF and BS move it, others are drawn
// and advance it, wrapping and scrolling. Returns false when the character has
// no glyph (the replacement glyph is drawn instead).
bool WriteCharacter(char16_t Ch);

// The cursor is taken off the screen before a change and put back after it.
void HideCursor();
void ShowCursor();

}  // namespace host
