/*
 * Turns text, frames and filled areas into characters and attributes in the live screen buffer.
 * Positions become cell indexes through the current ScreenColumns, so the geometry and the buffers
 * must be set up before drawing. DrawText walks a string, changing colour at each escape it
 * parses; aligned text and box frames are drawn through it. A box is built in layers, shadow, fill
 * and then frame, and the later layers rely on what the earlier ones left in the cells.
 */
#include "textui/TextDraw.h"

#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"
#include "engine/core/TextUtil.h"

namespace {

// UEFI counts blue as 1 and red as 4, ANSI the reverse, so the order is swapped: code 34, blue,
// sits at position 1.
const UINT8 kForegroundCodes[8] = {30, 34, 32, 36, 31, 35, 33, 37};
const UINT8 kBackgroundCodes[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// The UEFI colour of an ANSI code: its position in the table, 0 when absent.
UINT8 ColourPosition(const UINT8 Table[8], UINT8 Code) {
  for (UINT8 I = 0; I < 8; I++)
    if (Table[I] == Code) return I;
  return 0;
}

UINTN TextCells(const CHAR16 *Text) { return gTextUiExternals.GetStringWidth(Text) / 19; }

// The rows of the screen from Row on; 0 when Row lies below it.
UINTN RowsFrom(UINTN Row) { return Row < gTextScreen.ScreenRows ? gTextScreen.ScreenRows - Row : 0; }

}  // namespace

UINTN EFIAPI ParseColourEscape(const CHAR16 *Text, UINT8 *P1, UINT8 *P2, UINT8 *P3) {
  if (Text == NULL || Text[0] != COLOUR_ESCAPE_CHAR || Text[1] != u'[') return 0;
  UINTN End = 0;
  // The "m" may follow at most eight parameter characters, and a terminator ends the search before
  // anything past the string is read.
  for (UINTN K = 0; K <= COLOUR_ESCAPE_MAX_PARAMETERS; K++) {
    CHAR16 C = Text[2 + K];
    if (C == 0) return 0;
    if (C == u'm') {
      End = 2 + K;
      break;
    }
  }
  if (End == 0) return 0;
  UINT8 Value[3] = {0, 0, 0};
  BOOLEAN Given[3] = {FALSE, FALSE, FALSE};
  UINTN Field = 0;
  for (UINTN I = 2; I < End; I++) {
    CHAR16 C = Text[I];
    if (C == u';') {
      // A third separator and any later one are ignored.
      if (Field < 2) Field++;
      continue;
    }
    Value[Field] = (UINT8)(Value[Field] * 10 + (UINT8)(C - 0x30));
    Given[Field] = TRUE;
  }
  if (Field == 0) {
    // A single number is a background.
    if (Given[0] && P3 != NULL) *P3 = Value[0];
    // An escape with no number, ESC "[" "m", also ends here with no field written, which returns
    // the text to its base attribute.
    return End;
  }
  // An empty field leaves the caller's value alone, so ESC "[" ";34m" changes the foreground and
  // P1 stays absent.
  if (Given[0] && P1 != NULL) *P1 = Value[0];
  if (Given[1] && P2 != NULL) *P2 = Value[1];
  if (Given[2] && P3 != NULL) *P3 = Value[2];
  return End;
}

UINT8 EFIAPI ApplyColourEscape(UINT8 Attribute, UINT8 P1, UINT8 P2, UINT8 P3) {
  if (P3 != COLOUR_ESCAPE_FIELD_ABSENT)
    Attribute = (UINT8)((Attribute & 0x0F) | (ColourPosition(kBackgroundCodes, P3) << 4));
  if (P2 != COLOUR_ESCAPE_FIELD_ABSENT) Attribute = (UINT8)((Attribute & 0xF0) | ColourPosition(kForegroundCodes, P2));
  // Intensity comes last because setting the foreground clears bit 3. From 0x07, the fields 1, 37
  // and 44 give 0x17 after background and foreground, then 0x1F.
  if (P1 != COLOUR_ESCAPE_FIELD_ABSENT) Attribute = (UINT8)((Attribute & 0xF7) | (UINT8)(P1 << 3));
  return Attribute;
}

VOID EFIAPI DrawText(UINTN Column, UINTN Row, const CHAR16 *Text, UINT8 Attribute) {
  TextScreenState &S = gTextScreen;
  if (S.Live == NULL || Text == NULL || Row >= S.ScreenRows || Column >= S.ScreenColumns) return;
  UINTN Index = Row * S.ScreenColumns + Column;
  UINTN Limit = ScreenCellLimit();
  UINTN Length = StrLen(Text), Cells = TextCells(Text);
  if (Length == 0 || Cells == 0) return;
  // The loop below colours just the first cell of a wide glyph; this pass gives the second one its
  // base attribute.
  if (Attribute != 0)
    for (UINTN K = 0; K < Cells && Index + K < Limit; K++) S.Live->Attribute[Index + K] = Attribute;
  UINT8 Current = Attribute;
  for (UINTN I = 0; Text[I] != 0;) {
    CHAR16 C = Text[I];
    if (C == GLYPH_WIDE_MARKER || C == GLYPH_NARROW_MARKER) {
      I++;
      continue;
    }
    UINT8 P1 = COLOUR_ESCAPE_FIELD_ABSENT, P2 = COLOUR_ESCAPE_FIELD_ABSENT, P3 = COLOUR_ESCAPE_FIELD_ABSENT;
    UINTN EscapeEnd = ParseColourEscape(Text + I, &P1, &P2, &P3);
    if (EscapeEnd != 0) {
      Current = ApplyColourEscape(Attribute, P1, P2, P3);
      I += EscapeEnd + 1;
      continue;
    }
    UINTN Step = IsWideGlyph(C) ? 2 : 1;
    // A wide glyph needs both its cells inside the limit, so drawing stops rather than leaving
    // half of one at the end.
    if (Index + Step > Limit) break;
    S.Live->Cell[Index] = C;
    if (Current != 0) S.Live->Attribute[Index] = Current;
    Index += Step;
    I++;
  }
}

VOID EFIAPI DrawAlignedText(UINTN Start, UINTN End, UINTN Row, UINTN Alignment, const CHAR16 *Text,
                            UINT8 Attribute) {
  // Centring may shorten the text, and the caller's string is const, so a copy is cut instead.
  PoolPtr<CHAR16> Copy(StrDuplicate(Text));
  if (!Copy) return;
  UINTN Width = TextCells(Copy);
  if (Width == 0) return;
  UINTN Span = End > Start ? End - Start : 0;
  UINTN X = Start;
  if (Alignment == ALIGN_RIGHT) {
    // The first test keeps End - Width from wrapping. Text too wide for the span starts at Start
    // and is not cut.
    if (Width < End && End - Width > Start) X = End - Width;
  } else if (Alignment == ALIGN_CENTRE) {
    if (Width < Span) {
      // An odd spare cell falls on the right: a span of 40 from column 10 and a width of 13 give
      // 10 + 27 / 2 = 23.
      X = Start + (Span - Width) / 2;
    } else {
      // Cut to the cells of the span, so wide characters do not run past it.
      Copy[TextFitLength(Copy, Span)] = 0;
    }
  }
  DrawText(X, Row, Copy, Attribute);
}

VOID EFIAPI DrawCell(CHAR16 Character, UINTN CellIndex) {
  SCREEN_BUFFER *Live = gTextScreen.Live;
  if (Live == NULL || CellIndex >= ScreenCellLimit()) return;
  Live->Cell[CellIndex] = Character;
  Live->Attribute[CellIndex] = 0x0F;
}

VOID EFIAPI DrawBoxBorder(UINTN Column, UINTN Row, UINTN Width, UINTN Height) {
  TextScreenState &S = gTextScreen;
  if (Height == 0 || Width < 2 || Column >= S.ScreenColumns || Row >= S.ScreenRows) return;
  // Only the part of the frame that lies on the screen is drawn.
  UINTN Visible = Width < (UINTN)S.ScreenColumns - Column ? Width : (UINTN)S.ScreenColumns - Column;
  PoolPtr<CHAR16> Line((CHAR16 *)AllocatePool((Width + 1) * sizeof(CHAR16)));
  if (!Line) return;
  for (UINTN I = 1; I + 1 < Width; I++) Line[I] = BOX_HORIZONTAL;
  // This follows the loop, which could overwrite the terminator. Without the cut, a frame of width
  // 20 at column 70 of 80 would continue in the next row; here it ends after 10 cells, with no
  // right corner.
  Line[Visible] = 0;
  Line[0] = BOX_TOP_LEFT;
  if (Width - 1 < Visible) Line[Width - 1] = BOX_TOP_RIGHT;
  DrawText(Column, Row, Line, 0);
  if (Height - 1 < RowsFrom(Row)) {
    // The horizontal strokes are reused; only the corners change.
    Line[0] = BOX_BOTTOM_LEFT;
    if (Width - 1 < Visible) Line[Width - 1] = BOX_BOTTOM_RIGHT;
    DrawText(Column, Row + Height - 1, Line, 0);
  }
  const CHAR16 Bar[2] = {BOX_VERTICAL, 0};
  BOOLEAN RightShown = Width - 1 < Visible;
  for (UINTN R = 1; R + 1 < Height && R < RowsFrom(Row); R++) {
    DrawText(Column, Row + R, Bar, 0);
    if (RightShown) DrawText(Column + Width - 1, Row + R, Bar, 0);
  }
}

VOID EFIAPI DrawBox(UINTN Column, UINTN Row, UINTN Width, UINTN Height, UINT8 Attribute, BOOLEAN Border,
                    BOOLEAN Shadow) {
  // The shadow goes first so that the box covers their overlap. To FillRect attribute 0 is a real
  // colour, black on black, not a request to keep colours as in DrawText.
  if (Shadow) FillRect(Column + 2, Row + 1, Width, Height, 0);
  FillRect(Column, Row, Width, Height, Attribute);
  if (Border && Width != 0) DrawBoxBorder(Column, Row, Width, Height);
}

VOID EFIAPI FillRect(UINTN Column, UINTN Row, UINTN Width, UINTN Height, UINT8 Attribute) {
  TextScreenState &S = gTextScreen;
  if (S.Live == NULL || Row >= S.ScreenRows || Column >= S.ScreenColumns) return;
  UINTN Columns = S.ScreenColumns;
  // A rectangle that reaches the bottom row or the last column stops short of it.
  UINTN Bottom = Height < RowsFrom(Row) ? Row + Height : (UINTN)S.ScreenRows - 1;
  // At column 70 of 80, a width of 10 becomes 9, so column 79 stays untouched.
  if (Width >= Columns - Column) Width = Columns - Column - 1;
  for (UINTN R = Row; R < Bottom; R++) {
    // The shadow is consulted below because it tells which glyph the console still shows there,
    // whatever the live buffer now holds.
    UINTN Start = R * Columns + Column;
    // A wide glyph just left of the rectangle would overlap its first cell.
    if (Column > 0 && S.Shadow != NULL && IsWideGlyph(S.Shadow->Cell[Start - 1])) S.Live->Cell[Start - 1] = u' ';
    for (UINTN K = 0; K < Width; K++) {
      S.Live->Cell[Start + K] = u' ';
      S.Live->Attribute[Start + K] = Attribute;
    }
  }
}
