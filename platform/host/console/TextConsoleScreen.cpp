/*
 * Keeps the text screen as a grid of characters and attributes and mirrors it into the frame
 * buffer when a display exists. Writing a character updates the grid first and then redraws the
 * affected cells from it, so the grid is the source for the pixels. A wide glyph takes two cells,
 * a head and a tail marker, and the code keeps such pairs whole or breaks them into spaces. The
 * cursor is part of how a cell is drawn, so callers hide it before changing the screen and show it
 * afterwards.
 */
#include "console/TextConsoleScreen.h"

#include <cstdio>

#include "console/ConsoleFont.h"
#include "console/Display.h"
#include "core/Strings.h"

namespace host {
namespace {

constexpr char16_t kReplacementChar = 0xFFFD;
// Height of the cursor bar in pixels: rows 17 and 18 of a 19-pixel cell.
constexpr unsigned kCursorRows = 2;

struct TextModeSpec {
  uint32_t Columns, Rows;
};
// Mode 0 and 1 are the two modes every console names; 100 x 31 is what a
// graphics console gives at 800 x 600.
constexpr TextModeSpec kTextModes[] = {{80, 25}, {80, 50}, {100, 31}};

// The sixteen text colours as Blt pixels (0x00RRGGBB).
constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

ScreenState gScreen;

// The grid is stored row by row, and the position is not checked here; callers have to stay within
// Columns and Rows.
TextCell &Cell(uint32_t Column, uint32_t Row) { return gScreen.Grid[size_t(Row) * gScreen.Columns + Column]; }

const ConsoleGlyph &BlankGlyph() {
  static const ConsoleGlyph G{1, {}};
  return G;
}

// What a grid character looks like: the replacement for U+FFFD and for anything
// without a glyph, nothing for the right half of a wide glyph.
const ConsoleGlyph &GlyphOf(char16_t Ch) {
  if (Ch == kWideGlyphTail) return BlankGlyph();
  if (Ch == kReplacementChar) return ReplacementGlyph();
  const ConsoleGlyph *G = FindConsoleGlyph(Ch);
  return G != nullptr ? *G : ReplacementGlyph();
}

// The bounds test comes first because the next one reads the neighbouring cell. The glyph width is
// checked too, so a narrow character in front of a stray tail is not drawn across both cells.
bool IsWideHead(uint32_t Column, uint32_t Row) {
  return Column + 1 < gScreen.Columns && Cell(Column + 1, Row).Ch == kWideGlyphTail &&
         GlyphOf(Cell(Column, Row).Ch).Cells == 2;
}

// Compares with the place where the cursor was last drawn, which can differ from the position in
// Mode while text is being written.
bool CursorOn(uint32_t Column, uint32_t Row) {
  return gScreen.CursorShown && gScreen.CursorColumn == Column && gScreen.CursorRow == Row;
}

void DrawCell(uint32_t Column, uint32_t Row) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = DisplayGop();
  if (Gop == nullptr || Column >= gScreen.Columns || Row >= gScreen.Rows) return;
  // A tail has no picture of its own, so its head is drawn instead and covers both halves. The
  // recursion ends there, because a tail counts as one cell wide and cannot pass as a head.
  if (Cell(Column, Row).Ch == kWideGlyphTail && Column > 0 && IsWideHead(Column - 1, Row)) {
    DrawCell(Column - 1, Row);
    return;
  }
  const TextCell &C = Cell(Column, Row);
  const ConsoleGlyph &G = GlyphOf(C.Ch);
  const unsigned Cells = IsWideHead(Column, Row) ? 2 : 1;
  const unsigned Width = Cells * kGlyphWidth;
  // Attribute 0x1F gives foreground 15, 0xFFFFFF, on background 1, 0x0000AA.
  const uint32_t Fg = TextColourPixel(C.Attr & 0x0F), Bg = TextColourPixel((C.Attr >> 4) & 0x07);
  // Has room for a wide glyph; a narrow one uses just the first half, with its rows packed Width
  // pixels apart.
  uint32_t Pixels[2 * kGlyphWidth * kGlyphHeight];
  for (unsigned Y = 0; Y < kGlyphHeight; Y++)
    for (unsigned X = 0; X < Width; X++) Pixels[Y * Width + X] = G.Pixel(X, Y) ? Fg : Bg;
  // On a wide glyph the bar appears just under the half that holds the cursor.
  for (unsigned Half = 0; Half < Cells; Half++) {
    if (!CursorOn(Column + Half, Row)) continue;
    for (unsigned Y = kGlyphHeight - kCursorRows; Y < kGlyphHeight; Y++)
      for (unsigned X = 0; X < kGlyphWidth; X++) Pixels[Y * Width + Half * kGlyphWidth + X] = Fg;
  }
  uint32_t X0 = 0, Y0 = 0;
  TextCellOrigin(Column, Row, &X0, &Y0);
  // A cell outside the graphics mode (after a smaller mode was set) is refused by Blt and not drawn.
  Gop->Blt(Gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(Pixels), EfiBltBufferToVideo, 0, 0, X0, Y0, Width,
           kGlyphHeight, 0);
}

void DrawRow(uint32_t Row) {
  for (uint32_t Column = 0; Column < gScreen.Columns; Column++)
    if (Cell(Column, Row).Ch != kWideGlyphTail) DrawCell(Column, Row);
}

void DrawAll() {
  for (uint32_t Row = 0; Row < gScreen.Rows; Row++) DrawRow(Row);
}

// The cursor has to be hidden before this, or its pixels would be moved up with the text. The new
// bottom row takes the current attribute, not that of the row above.
void ScrollUp() {
  const uint32_t Cols = gScreen.Columns, Rows = gScreen.Rows;
  gScreen.Grid.erase(gScreen.Grid.begin(), gScreen.Grid.begin() + Cols);
  gScreen.Grid.resize(size_t(Cols) * Rows, TextCell{u' ', uint8_t(gScreen.Mode.Attribute)});
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = DisplayGop();
  if (Gop == nullptr) return;
  uint32_t X0 = 0, Y0 = 0;
  TextCellOrigin(0, 0, &X0, &Y0);
  EFI_STATUS Status = EFI_SUCCESS;
  if (Rows > 1)
    Status = Gop->Blt(Gop, nullptr, EfiBltVideoToVideo, X0, Y0 + kGlyphHeight, X0, Y0, Cols * kGlyphWidth,
                      (Rows - 1) * kGlyphHeight, 0);
  // If the pixels could not be moved, the whole screen is redrawn from the grid, which has already
  // scrolled. Otherwise just the new last row needs drawing.
  if (EFI_ERROR(Status))
    DrawAll();
  else
    DrawRow(Rows - 1);
}

// Keeps the column. On the last row the cursor stays where it is and the text moves up instead.
void LineFeed() {
  if (uint32_t(gScreen.Mode.CursorRow) + 1 < gScreen.Rows)
    gScreen.Mode.CursorRow++;
  else
    ScrollUp();
}

// Overwriting either half of a wide glyph leaves a space in the other half.
void BreakWideGlyph(uint32_t Column, uint32_t Row) {
  // With a wide glyph in columns 4 and 5, writing to 5 blanks 4, and writing to 4 blanks 5. Just
  // the other half is redrawn here, since PutGlyph draws the overwritten cell right afterwards.
  if (Cell(Column, Row).Ch == kWideGlyphTail) {
    Cell(Column, Row).Ch = u' ';
    if (Column > 0 && GlyphOf(Cell(Column - 1, Row).Ch).Cells == 2) {
      Cell(Column - 1, Row).Ch = u' ';
      DrawCell(Column - 1, Row);
    }
  } else if (IsWideHead(Column, Row)) {
    Cell(Column + 1, Row).Ch = u' ';
    DrawCell(Column + 1, Row);
  }
}

// For a wide glyph the next column has to exist; WriteCharacter wraps beforehand to ensure it. Old
// pairs are broken before the new cells are stored, while their tails can still be recognised.
void PutGlyph(char16_t Ch, unsigned Cells) {
  uint32_t Column = uint32_t(gScreen.Mode.CursorColumn), Row = uint32_t(gScreen.Mode.CursorRow);
  const uint8_t Attr = uint8_t(gScreen.Mode.Attribute);
  BreakWideGlyph(Column, Row);
  if (Cells == 2) BreakWideGlyph(Column + 1, Row);
  Cell(Column, Row) = {Ch, Attr};
  if (Cells == 2) Cell(Column + 1, Row) = {kWideGlyphTail, Attr};
  DrawCell(Column, Row);
  gScreen.Mode.CursorColumn += int32_t(Cells);
  // The wrap happens at once: a narrow character in column 79 of 80 leaves the cursor in column 0
  // of the next row, and in the bottom right corner it scrolls the screen.
  if (uint32_t(gScreen.Mode.CursorColumn) >= gScreen.Columns) {
    gScreen.Mode.CursorColumn = 0;
    LineFeed();
  }
}

}  // namespace

ScreenState &Screen() { return gScreen; }

void ResetScreenState() {
  // Assigned in place, so a pointer to Mode that was handed out earlier stays valid.
  gScreen = ScreenState();
  ResizeScreen(kTextModes[0].Columns, kTextModes[0].Rows);
}

size_t TextModeCount() { return sizeof kTextModes / sizeof kTextModes[0]; }

bool TextModeSize(UINTN ModeNumber, uint32_t *Columns, uint32_t *Rows) {
  if (ModeNumber >= TextModeCount()) return false;
  *Columns = kTextModes[ModeNumber].Columns;
  *Rows = kTextModes[ModeNumber].Rows;
  return true;
}

// Mode 2 needs 800 x 589 pixels and fits 800 x 600; mode 1 needs 640 x 950 and does not fit 1024 x
// 768.
bool TextModeFits(uint32_t Columns, uint32_t Rows) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = DisplayGop();
  if (Gop == nullptr) return true;
  return Columns * kGlyphWidth <= Gop->Mode->Info->HorizontalResolution &&
         Rows * kGlyphHeight <= Gop->Mode->Info->VerticalResolution;
}

// Draws nothing and leaves the cursor position alone, so ClearScreenCells should follow. The old
// contents are dropped because cell positions depend on the column count.
void ResizeScreen(uint32_t Columns, uint32_t Rows) {
  gScreen.Columns = Columns;
  gScreen.Rows = Rows;
  gScreen.Grid.assign(size_t(Columns) * Rows, TextCell{u' ', uint8_t(gScreen.Mode.Attribute)});
}

// Leaves CursorShown alone, so callers hide the cursor first and show it at the new home position.
void ClearScreenCells() {
  const uint8_t Attr = uint8_t(gScreen.Mode.Attribute);
  gScreen.Grid.assign(gScreen.Grid.size(), TextCell{u' ', Attr});
  gScreen.Mode.CursorColumn = 0;
  gScreen.Mode.CursorRow = 0;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = DisplayGop();
  if (Gop == nullptr) return;
  // The whole screen takes the background, the border round the text area included.
  uint32_t Bg = TextColourPixel((Attr >> 4) & 0x07);
  Gop->Blt(Gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(&Bg), EfiBltVideoFill, 0, 0, 0, 0,
           Gop->Mode->Info->HorizontalResolution, Gop->Mode->Info->VerticalResolution, 0);
}

bool WriteCharacter(char16_t Ch) {
  switch (Ch) {
    // Moves within the row, so starting a new line takes a line feed as well.
    case CHAR_CARRIAGE_RETURN:
      gScreen.Mode.CursorColumn = 0;
      return true;
    case CHAR_LINEFEED:
      LineFeed();
      return true;
    case CHAR_BACKSPACE:
      // Moves without erasing, and does not go back to the row above from column 0.
      if (gScreen.Mode.CursorColumn > 0) gScreen.Mode.CursorColumn--;
      return true;
    default:
      break;
  }
  const ConsoleGlyph *G = FindConsoleGlyph(Ch);
  // The replacement character takes one cell, as does any character without a glyph.
  unsigned Cells = (G != nullptr && Ch != kReplacementChar) ? G->Cells : 1;
  // A wide glyph never straddles the right edge: it starts the next row.
  if (Cells == 2 && uint32_t(gScreen.Mode.CursorColumn) + 1 >= gScreen.Columns) {
    // At column 79 of 80 there is no room for the tail, so the glyph goes to column 0 of the next
    // row and the skipped cell keeps its contents.
    gScreen.Mode.CursorColumn = 0;
    LineFeed();
  }
  // A character without a glyph is stored as U+FFFD, so the grid does not show which one was
  // written.
  PutGlyph(G != nullptr ? Ch : kReplacementChar, Cells);
  return G != nullptr;
}

void HideCursor() {
  if (!gScreen.CursorShown) return;
  // Cleared before drawing, because DrawCell paints the bar for as long as the flag is set.
  gScreen.CursorShown = false;
  DrawCell(gScreen.CursorColumn, gScreen.CursorRow);
}

void ShowCursor() {
  if (!gScreen.Mode.CursorVisible) return;
  uint32_t Column = uint32_t(gScreen.Mode.CursorColumn), Row = uint32_t(gScreen.Mode.CursorRow);
  if (Column >= gScreen.Columns || Row >= gScreen.Rows) return;
  gScreen.CursorShown = true;
  // The drawn position is remembered separately, so HideCursor finds the right cell even after
  // Mode has moved on.
  gScreen.CursorColumn = Column;
  gScreen.CursorRow = Row;
  DrawCell(Column, Row);
}

std::vector<TextCell> TextGrid() { return gScreen.Grid; }

uint32_t TextColumns() { return gScreen.Columns; }

uint32_t TextRows() { return gScreen.Rows; }

// Tails are left out, so a row with wide glyphs gives fewer characters than it has columns.
std::string TextRowUtf8(uint32_t Row) {
  if (Row >= gScreen.Rows) return {};
  std::u16string Text;
  for (uint32_t Column = 0; Column < gScreen.Columns; Column++)
    if (Cell(Column, Row).Ch != kWideGlyphTail) Text.push_back(Cell(Column, Row).Ch);
  return Utf16ToUtf8(Text);
}

std::string TextRowAttributes(uint32_t Row) {
  if (Row >= gScreen.Rows) return {};
  std::string Out;
  char Hex[3];
  for (uint32_t Column = 0; Column < gScreen.Columns; Column++) {
    std::snprintf(Hex, sizeof Hex, "%02X", Cell(Column, Row).Attr);
    Out += Hex;
  }
  return Out;
}

uint32_t TextColourPixel(unsigned Colour) { return kPalette[Colour & 0x0F]; }

// On 1024 x 768 the 800 x 589 area of mode 2 starts at (112, 89), so column 2, row 1 begins at
// (128, 108). If the area is larger than the display the origin is 0, which keeps the unsigned
// subtraction from wrapping.
void TextCellOrigin(uint32_t Column, uint32_t Row, uint32_t *X, uint32_t *Y) {
  uint32_t AreaW = gScreen.Columns * kGlyphWidth, AreaH = gScreen.Rows * kGlyphHeight;
  uint32_t OriginX = 0, OriginY = 0;
  if (EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = DisplayGop()) {
    uint32_t W = Gop->Mode->Info->HorizontalResolution, H = Gop->Mode->Info->VerticalResolution;
    OriginX = W > AreaW ? (W - AreaW) / 2 : 0;
    OriginY = H > AreaH ? (H - AreaH) / 2 : 0;
  }
  *X = OriginX + Column * kGlyphWidth;
  *Y = OriginY + Row * kGlyphHeight;
}

}  // namespace host
