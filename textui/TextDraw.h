// Drawing into the live screen buffer: one-line text with colour escapes,
// aligned and word-wrapped text, single cells, box borders, boxes with
// shadows and filled rectangles. Nothing here marks rows dirty or flushes;
// the caller does both. Nothing is ever written outside the screen's cells.
//
// A colour escape is ESC "[" p1 ";" p2 ";" p3 "m" with up to eight parameter
// characters: p1 the intensity (bit 3), p2 an ANSI foreground 30-37, p3 an
// ANSI background 40-47. A single number is a background. Each escape starts
// again from the attribute the text was drawn with.
#pragma once
#include "efi/Efi.h"

#define COLOUR_ESCAPE_CHAR 0x001B
#define COLOUR_ESCAPE_MAX_PARAMETERS 8
#define COLOUR_ESCAPE_FIELD_ABSENT 0xFF
// ESC, "[", eight parameter characters, "m" and a terminator.
#define CARRIED_ESCAPE_CHARS 12

// Markers of the UEFI string format that take no cell.
#define GLYPH_WIDE_MARKER 0xFFF0
#define GLYPH_NARROW_MARKER 0xFFF1

#define BOX_TOP_LEFT 0x250C
#define BOX_TOP_RIGHT 0x2510
#define BOX_BOTTOM_LEFT 0x2514
#define BOX_BOTTOM_RIGHT 0x2518
#define BOX_HORIZONTAL 0x2500
#define BOX_VERTICAL 0x2502

#define ALIGN_CENTRE 0
#define ALIGN_RIGHT 2

// The index of the escape's "m" (the escape is that many characters plus
// one), or 0 when Text does not start with an escape. Writes only the fields
// the escape gives.
UINTN EFIAPI ParseColourEscape(const CHAR16 *Text, UINT8 *P1, UINT8 *P2, UINT8 *P3);
// Attribute changed by the escape's fields: background, foreground, then intensity.
UINT8 EFIAPI ApplyColourEscape(UINT8 Attribute, UINT8 P1, UINT8 P2, UINT8 P3);

// One line at (Column, Row); a longer text goes on in the next row, up to the
// last cell of the screen. Attribute 0 keeps the cells' colours.
VOID EFIAPI DrawText(UINTN Column, UINTN Row, const CHAR16 *Text, UINT8 Attribute);
// Centred (ALIGN_CENTRE), right-aligned (ALIGN_RIGHT) or left in Start .. End of Row.
VOID EFIAPI DrawAlignedText(UINTN Start, UINTN End, UINTN Row, UINTN Alignment, const CHAR16 *Text,
                            UINT8 Attribute);
// Text wrapped to Width columns, at most MaxLines rows from Row down.
VOID EFIAPI DrawMultiLineText(UINTN Column, UINTN Row, UINTN Width, UINTN MaxLines, const CHAR16 *Text,
                              UINT8 Attribute);
// One character with attribute 15 at a cell index.
VOID EFIAPI DrawCell(CHAR16 Character, UINTN CellIndex);
// The frame of a rectangle in box-drawing characters, keeping the colours.
VOID EFIAPI DrawBoxBorder(UINTN Column, UINTN Row, UINTN Width, UINTN Height);
// A filled rectangle, optionally with a border and a black shadow 2 columns
// right and 1 row down.
VOID EFIAPI DrawBox(UINTN Column, UINTN Row, UINTN Width, UINTN Height, UINT8 Attribute, BOOLEAN Border,
                    BOOLEAN Shadow);
// Spaces of one attribute; the screen's last row and column are left alone.
VOID EFIAPI FillRect(UINTN Column, UINTN Row, UINTN Width, UINTN Height, UINT8 Attribute);

// A new text (caller frees) whose lines, separated by LF, are at most Width
// cells wide, with the colour escape in force repeated at the start of each
// continuation line. *LineCount gets the number of lines. NULL for NULL or
// when out of memory.
CHAR16 *EFIAPI WrapText(const CHAR16 *Text, UINTN Width, UINT16 *LineCount);
// Copies the last colour escape of Text into Carried (CARRIED_ESCAPE_CHARS,
// zero-filled first); a text without one leaves Carried as it was.
VOID EFIAPI ExtractColourEscape(const CHAR16 *Text, CHAR16 *Carried);
// A new text (caller frees) without colour escapes, real or written out as
// "\x1b[...m"; NULL for NULL or when out of memory.
CHAR16 *EFIAPI StripColourEscapes(const CHAR16 *Text);
