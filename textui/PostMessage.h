// The POST message area: the rows of the text screen into which other
// drivers print progress and status lines during POST. While the boot logo
// is up the lines are only stored; once the text POST screen is shown they
// sit below its small logo and every new line is flushed at once.
#pragma once
#include "SetupGuids.h"
#include "efi/Efi.h"

// Rows and columns in cells.
struct PostMessageState {
  UINT16 PostMessageTop;     // first row of the area
  UINT16 PostMessageBottom;  // last row that scrolling moves
  UINT16 PostMessageLeft;    // first column
  UINT16 PostMessageRight;   // column limit of new-line messages
  UINT16 PostCursorRow;      // where the next message goes
  UINT16 PostCursorColumn;
  UINT8 PostTextAttribute;   // 0 keeps the cells' colours
  BOOLEAN PostScreenShown;   // from then on every message is flushed at once
};
extern PostMessageState gPostMessage;

// Puts the area back to its start: 0 .. 31 rows, 100 columns, cursor (0, 0).
VOID EFIAPI ResetPostMessageArea(VOID);

// Prints Text at the cursor: on a line of its own (NewLine, continuing the
// current line first) or after what the row holds. CR, LF and CR LF break
// lines; a piece too long for the row goes on in the next. Always EFI_SUCCESS.
EFI_STATUS EFIAPI PrintPostMessage(const CHAR16 *Text, BOOLEAN NewLine);
// Moves the area's rows below its top row up by one and blanks its last row.
VOID EFIAPI ScrollPostMessageArea(VOID);
// Moves the stored message rows to a stride of NewColumns (a console with
// fewer columns than the screen buffer's geometry).
VOID EFIAPI RepackScreenRows(UINTN NewColumns);
// The first time: places the stored messages below a logo of LogoRows rows,
// oldest dropped when they do not fit. Then flushes the area.
VOID EFIAPI RedrawPostMessageArea(UINTN LogoRows);
// Switches the console back to the text POST screen and redraws it.
VOID EFIAPI RedrawPostScreen(VOID);
