// The text console: Simple Text Output drawn into the display's frame buffer.
//
// Text modes: 0 is 80 x 25, 1 is 80 x 50, 2 is 100 x 31, in cells of 8 x 19
// pixels centred in the current Graphics Output mode; a mode whose cells do not
// fit the current graphics mode is refused. Without a display the console keeps
// only its cell grid, and every mode is available. Besides the pixels the
// console keeps the grid of characters and attributes that tests and text
// dumps read, and a log of every call made through the protocol.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "efi/Efi.h"

namespace host {

// Picks, as a graphics console does when it starts, the text mode with the most
// columns (then rows) that fits the display: 100 x 31 from 800 x 600 up.
constexpr uint32_t kWidestFittingTextMode = 0xFFFFFFFF;

struct TextConsoleConfig {
  // The text mode set when the console is installed.
  uint32_t InitialMode = kWidestFittingTextMode;
};

// Installs the console on a new handle with the device path
// VenHw(<console GUID>) and makes it the system table's console output and
// standard error (table CRCs updated). Returns the handle, or nullptr when the
// mode cannot be set or the installation failed. An earlier console is
// forgotten first.
EFI_HANDLE InstallTextConsole(const TextConsoleConfig &Config = TextConsoleConfig());
// Removes the console from the database and from the system table.
EFI_STATUS UninstallTextConsole();
EFI_HANDLE TextConsoleHandle();
EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *TextConsoleProtocol();

// The cell grid. The right half of a wide glyph holds kWideGlyphTail.
constexpr char16_t kWideGlyphTail = 0xFFFF;
struct TextCell {
  char16_t Ch;
  uint8_t Attr;
};
std::vector<TextCell> TextGrid();
uint32_t TextColumns();
uint32_t TextRows();
// One row as UTF-8, every cell included (a wide glyph once); empty past the last row.
std::string TextRowUtf8(uint32_t Row);
// One row's attributes as two hex digits per cell ("07071F...").
std::string TextRowAttributes(uint32_t Row);

// The 32-bit Blt pixel of a text colour 0-15 (blue in the low byte).
uint32_t TextColourPixel(unsigned Colour);
// The top-left pixel of a cell in the frame buffer (the text area is centred).
void TextCellOrigin(uint32_t Column, uint32_t Row, uint32_t *X, uint32_t *Y);

// Every call made through the protocol, oldest first.
enum class TextCallKind {
  Reset,
  OutputString,
  TestString,
  QueryMode,
  SetMode,
  SetAttribute,
  ClearScreen,
  SetCursorPosition,
  EnableCursor
};
struct TextCall {
  TextCallKind Kind;
  // Reset: extended verification; QueryMode, SetMode: the mode; SetAttribute:
  // the attribute; SetCursorPosition: column and row; EnableCursor: visible.
  uint64_t Arg0 = 0, Arg1 = 0;
  // OutputString, TestString: the string passed.
  std::u16string Text;
  EFI_STATUS Status = EFI_SUCCESS;
};
const std::vector<TextCall> &TextCallLog();
void ClearTextCallLog();
const char *TextCallKindName(TextCallKind Kind);

}  // namespace host
