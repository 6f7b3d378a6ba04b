// The text screen: one in-memory image of character cells that every text
// screen draws into, a shadow of what the console shows, and the flush that
// writes only the difference through the system table's ConOut.
//
// Nothing draws on the console directly. Drawing goes into the live buffer;
// the caller marks the rows it touched (MarkScreenRowsDirty) and flushes.
#pragma once
#include "efi/Efi.h"
#include "efi/protocols/ConsoleControl.h"
#include "efi/protocols/GraphicsOutput.h"

#define SCREEN_MAX_COLUMNS 100
#define SCREEN_MAX_ROWS 31
#define SCREEN_CELL_COUNT (SCREEN_MAX_COLUMNS * SCREEN_MAX_ROWS)
#define SCREEN_FALLBACK_COLUMNS 80
#define SCREEN_FALLBACK_ROWS 24

#define SCREEN_BUFFER_LIVE_SIGNATURE SIGNATURE_32('S', 'A', 'C', 'T')
#define SCREEN_BUFFER_SAVED_SIGNATURE SIGNATURE_32('S', 'S', 'A', 'V')

// A dirty bound of this value means that nothing waits to be flushed.
#define SCREEN_ROW_NONE 0xFFFF

// Runs of at most this many cells are written whole; longer unchanged heads
// and tails are left out of a write.
#define SCREEN_SHORT_RUN 10

// Cell (row r, column c) is at r x ScreenColumns + c for the geometry in force.
struct SCREEN_BUFFER {
  UINT32 Signature;
  UINT8 Attribute[SCREEN_CELL_COUNT];  // UEFI text attributes
  CHAR16 Cell[SCREEN_CELL_COUNT];
};

struct TextScreenState {
  SCREEN_BUFFER *Live;    // everything draws here
  SCREEN_BUFFER *Shadow;  // what the console shows since the last flush
  UINT16 ScreenRows;
  UINT16 ScreenColumns;
  UINT16 DirtyFirstRow;
  UINT16 DirtyLastRow;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *GraphicsOutput;  // for logos and clearing; NULL when none
  EFI_CONSOLE_CONTROL_PROTOCOL *ConsoleControl;  // NULL when absent
  UINT8 QuietBoot;                               // non-zero: the boot logo stands in for the text screen
  EFI_EVENT PostTimerEvent;                      // the 500 ms POST timer, NULL until started
};
extern TextScreenState gTextScreen;

// The cells of the screen for the geometry in force (never more than the buffer holds).
UINTN EFIAPI ScreenCellLimit(VOID);

// Frees any earlier pair, allocates the shadow zero-filled and the live
// buffer cleared with Attribute and spaces. EFI_OUT_OF_RESOURCES when either
// allocation fails; neither buffer is kept then.
EFI_STATUS EFIAPI AllocateScreenBuffers(UINT8 Attribute);
// Frees both buffers, closes the POST timer and puts the geometry, the dirty
// range and the console state back to their start (driver unload, tests).
VOID EFIAPI ReleaseTextScreen(VOID);
// Puts the state back to its start without freeing or closing anything: what
// it held belonged to a system that is gone.
VOID EFIAPI ForgetTextScreen(VOID);

// Sets every cell of the live buffer to a space with Attribute; marks nothing dirty.
VOID EFIAPI ClearScreenBuffer(UINT8 Attribute);
// Clears the live buffer (attribute 7) and the console, and marks every row dirty.
VOID EFIAPI ClearScreen(VOID);
// Widens the range of rows that the next flush writes.
VOID EFIAPI MarkScreenRowsDirty(UINTN First, UINTN Last);

// Writes the dirty rows to ConOut, only what differs from the shadow.
VOID EFIAPI FlushScreenBuffer(VOID);
// Writes rows First .. Last cell by cell, without the shadow (the flush's
// fall-back when it has no memory).
VOID EFIAPI DrawScreenRowsRaw(UINTN First, UINTN Last);

// A new copy of the live buffer marked as saved; NULL when out of memory.
SCREEN_BUFFER *EFIAPI SaveScreenBuffer(VOID);
// Puts a saved copy back on the screen and frees it; does nothing for NULL
// or a buffer not marked as saved.
VOID EFIAPI RestoreScreenBuffer(SCREEN_BUFFER *Saved);

// Copies the cells of a rectangle from a saved copy back into the live
// buffer (cut to the screen), marks its rows dirty and flushes; the copy is
// kept. Nothing for NULL or a buffer not marked as saved.
VOID EFIAPI RestoreScreenArea(const SCREEN_BUFFER *Saved, UINTN Column, UINTN Row, UINTN Width, UINTN Height);

// True when the character takes two cells.
BOOLEAN EFIAPI IsWideGlyph(CHAR16 Ch);
// The cells one character takes (0 for the terminator).
UINTN EFIAPI CharacterCells(CHAR16 Ch);
// The number of leading characters of Text whose cells add up to at most Columns.
UINT16 EFIAPI TextFitLength(const CHAR16 *Text, UINTN Columns);
