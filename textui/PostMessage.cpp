#include "textui/PostMessage.h"

#include "engine/core/DriverLib.h"
#include "engine/hooks/Hooks.h"
#include "engine/core/Support.h"
#include "textui/Bgrt.h"
#include "textui/Console.h"
#include "textui/Externals.h"
#include "textui/PostImage.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"
#include "engine/core/TextUtil.h"

constinit PostMessageState gPostMessage = {0, SCREEN_MAX_ROWS, 0, SCREEN_MAX_COLUMNS, 0, 0, 0, FALSE};

namespace {

UINTN Min(UINTN A, UINTN B) { return A < B ? A : B; }

// The leading characters of Text[0 .. Length) that fit in Columns cells;
// *Cells gets their width.
UINTN FitPiece(const CHAR16 *Text, UINTN Length, UINTN Columns, UINTN *Cells) {
  UINTN Used = 0, I = 0;
  for (; I < Length; I++) {
    UINTN C = CharacterCells(Text[I]);
    if (Used + C > Columns) break;
    Used += C;
  }
  *Cells = Used;
  return I;
}

// Blanks cells [From, To) of the live buffer with attribute 7.
VOID BlankCells(UINTN From, UINTN To) {
  SCREEN_BUFFER *Live = gTextScreen.Live;
  for (UINTN I = From; I < To && I < SCREEN_CELL_COUNT; I++) {
    Live->Cell[I] = u' ';
    Live->Attribute[I] = EFI_LIGHTGRAY;
  }
}

// The console was cleared, so nothing the shadow remembers is on it any more.
VOID ForgetShadow() {
  if (gTextScreen.Shadow != NULL) ZeroMem(gTextScreen.Shadow, sizeof(SCREEN_BUFFER));
}

// The first showing: the stored rows move below the logo. A logo as tall as
// the screen leaves no message area at all.
VOID PlaceStoredMessages(UINTN LogoRows) {
  PostMessageState &P = gPostMessage;
  UINTN Rows = gTextScreen.ScreenRows, Columns = gTextScreen.ScreenColumns;
  UINTN Cursor = Min(P.PostCursorRow, Rows);
  if (LogoRows >= Rows) {
    BlankCells(0, Cursor * Columns);
    P.PostMessageTop = (UINT16)Rows;
    P.PostCursorRow = (UINT16)Rows;
    P.PostCursorColumn = P.PostMessageLeft;
    return;
  }
  UINTN Room = Rows - LogoRows;
  UINTN Top = Min(P.PostMessageTop, Cursor);
  if (Cursor - Top >= Room) Top = Cursor - Room;
  // The oldest rows that do not fit are dropped; the logo area holds no text.
  BlankCells(0, Top * Columns);
  UINTN Shift = LogoRows > Top ? LogoRows - Top : 0;
  if (Shift != 0) {
    SCREEN_BUFFER *Live = gTextScreen.Live;
    for (UINTN I = Cursor * Columns; I > Top * Columns; I--) {
      UINTN From = I - 1, To = From + Shift * Columns;
      Live->Cell[To] = Live->Cell[From];
      Live->Attribute[To] = Live->Attribute[From];
      Live->Cell[From] = u' ';
      Live->Attribute[From] = EFI_LIGHTGRAY;
    }
    Top = LogoRows;
    Cursor += Shift;
  }
  P.PostMessageTop = (UINT16)Top;
  P.PostCursorRow = (UINT16)Cursor;
}

// Draws the text logo; its height in rows, 0 when there is none.
UINTN DrawTextScreenLogo() {
  TextScreenState &S = gTextScreen;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = S.GraphicsOutput;
  if (Gop == NULL || Gop->Mode == NULL || Gop->Mode->Info == NULL || Bs() == NULL) return 0;
  // The pixel corner of the centred text area, in cells of 8 x 19.
  UINTN Width = Gop->Mode->Info->HorizontalResolution, Height = Gop->Mode->Info->VerticalResolution;
  UINTN AreaWidth = (UINTN)S.ScreenColumns * 8, AreaHeight = (UINTN)S.ScreenRows * 19;
  UINTN X = Width > AreaWidth ? (Width - AreaWidth) / 2 : 0;
  UINTN Y = Height > AreaHeight ? (Height - AreaHeight) / 2 : 0;
  EFI_GUID Fv2Guid = EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, LogoGuid = TEXT_POST_LOGO_FILE_GUID;
  UINTN Count = 0;
  EFI_HANDLE *Handles = NULL;
  // No volume at all is left to the reader, which then finds nothing.
  if (EFI_ERROR(Bs()->LocateHandleBuffer(ByProtocol, &Fv2Guid, NULL, &Count, &Handles))) {
    Count = 0;
    Handles = NULL;
  }
  PoolPtr<VOID> Image;
  UINTN Size = 0;
  if (EFI_ERROR(gTextUiExternals.ReadRawSectionFromFvs(&LogoGuid, Image.Out(), &Size, Count, Handles)) || !Image)
    return 0;
  UINTN LogoWidth = 0, LogoHeight = 0;
  DrawImageOnScreen(Image, Size, IMAGE_POSITION_LEFT_TOP, X, Y, FALSE, &LogoWidth, &LogoHeight);
  Image.Reset();
  ClearBgrtDisplayedStatus();
  return (LogoHeight + 18) / 19;
}

}  // namespace

VOID EFIAPI ResetPostMessageArea(VOID) {
  gPostMessage = {0, SCREEN_MAX_ROWS, 0, SCREEN_MAX_COLUMNS, 0, 0, 0, FALSE};
}

VOID EFIAPI ScrollPostMessageArea(VOID) {
  PostMessageState &P = gPostMessage;
  TextScreenState &S = gTextScreen;
  if (S.Live == NULL || S.ScreenRows == 0) return;
  // The area as far as it lies on the screen.
  UINTN Bottom = Min(P.PostMessageBottom, S.ScreenRows - 1U), Right = Min(P.PostMessageRight, S.ScreenColumns);
  UINTN Left = P.PostMessageLeft, Columns = S.ScreenColumns;
  if (P.PostMessageTop >= Bottom || Left >= Right) return;
  for (UINTN Row = P.PostMessageTop + 1U; Row <= Bottom; Row++) {
    CopyMem(S.Live->Attribute + (Row - 1) * Columns + Left, S.Live->Attribute + Row * Columns + Left, Right - Left);
    CopyMem(S.Live->Cell + (Row - 1) * Columns + Left, S.Live->Cell + Row * Columns + Left,
            (Right - Left) * sizeof(CHAR16));
  }
  for (UINTN C = Left; C < Right; C++) S.Live->Cell[Bottom * Columns + C] = u' ';
}

EFI_STATUS EFIAPI PrintPostMessage(const CHAR16 *Text, BOOLEAN NewLine) {
  PostMessageState &P = gPostMessage;
  TextScreenState &S = gTextScreen;
  if (Text == NULL || S.ScreenColumns == 0) return EFI_SUCCESS;
  // A logo that fills the screen leaves nowhere to print.
  if (P.PostScreenShown && P.PostMessageTop >= S.ScreenRows) return EFI_SUCCESS;
  PoolPtr<CHAR16> Copy(StrDuplicate(Text));
  if (!Copy) return EFI_SUCCESS;
  // 1.
  if (NewLine && P.PostCursorRow > P.PostMessageBottom) {
    ScrollPostMessageArea();
    P.PostCursorRow = P.PostMessageBottom;
    P.PostCursorColumn = P.PostMessageLeft;
  }
  // 2. Never past the screen's last column, so a long line does not spill into the next row.
  UINTN Start = P.PostCursorColumn, Row = P.PostCursorRow;
  UINTN Limit = Min(NewLine ? P.PostMessageRight : S.ScreenColumns, S.ScreenColumns);
  // 3. One piece per line break, and one per row of a piece too long for its row.
  for (CHAR16 *Piece = Copy;;) {
    UINTN Length = 0;
    while (Piece[Length] != 0 && Piece[Length] != CHAR_LINEFEED && Piece[Length] != CHAR_CARRIAGE_RETURN) Length++;
    UINTN Cells = 0;
    UINTN Fit = FitPiece(Piece, Length, Limit > Start ? Limit - Start : 0, &Cells);
    // A character wider than the whole row still goes on a row of its own.
    if (Fit == 0 && Length > 0 && Start == 0) {
      Fit = 1;
      Cells = CharacterCells(Piece[0]);
    }
    if (NewLine && Row >= S.ScreenRows) {
      ScrollPostMessageArea();
      Row = S.ScreenRows - 1U;
    }
    CHAR16 Saved = Piece[Fit];
    Piece[Fit] = 0;
    DrawText(Start, Row, Piece, P.PostTextAttribute);
    Piece[Fit] = Saved;
    P.PostCursorColumn = (UINT16)(Start + Cells);
    if (Fit < Length) {
      Piece += Fit;
      Row++;
      Start = 0;
      continue;
    }
    CHAR16 Break = Piece[Length];
    if (Break == 0) break;
    Piece += Length + 1;
    if (Break == CHAR_LINEFEED || *Piece == CHAR_LINEFEED) Row++;
    if (Break == CHAR_CARRIAGE_RETURN && *Piece == CHAR_LINEFEED) Piece++;
    Start = 0;
    P.PostCursorColumn = 0;
  }
  // 4.
  if (P.PostScreenShown) {
    MarkScreenRowsDirty(P.PostMessageTop, Row);
    FlushScreenBuffer();
  }
  // 6.
  if (NewLine) {
    P.PostCursorColumn = P.PostMessageLeft;
    P.PostCursorRow = (UINT16)Min(Row + 1, S.ScreenRows);
  } else {
    if (P.PostCursorColumn > S.ScreenColumns) P.PostCursorColumn = (UINT16)(P.PostCursorColumn % S.ScreenColumns);
    P.PostCursorRow = (UINT16)Min(Row, 0xFFFF);
    if (P.PostCursorRow > P.PostMessageBottom) {
      ScrollPostMessageArea();
      P.PostCursorRow = P.PostMessageBottom;
    }
  }
  return EFI_SUCCESS;
}

VOID EFIAPI RepackScreenRows(UINTN NewColumns) {
  TextScreenState &S = gTextScreen;
  UINTN Old = S.ScreenColumns;
  if (S.Live == NULL || NewColumns == 0 || NewColumns >= Old) return;
  UINTN Rows = Min(gPostMessage.PostCursorRow, S.ScreenRows);
  // Each row moves towards the start, so a forward walk never overwrites a row still to move.
  for (UINTN Row = 1; Row < Rows; Row++) {
    CopyMem(S.Live->Attribute + Row * NewColumns, S.Live->Attribute + Row * Old, NewColumns);
    CopyMem(S.Live->Cell + Row * NewColumns, S.Live->Cell + Row * Old, NewColumns * sizeof(CHAR16));
  }
  for (UINTN I = Rows * NewColumns; I < Rows * Old && I < SCREEN_CELL_COUNT; I++) S.Live->Cell[I] = u' ';
}

VOID EFIAPI RedrawPostMessageArea(UINTN LogoRows) {
  PostMessageState &P = gPostMessage;
  TextScreenState &S = gTextScreen;
  if (S.Live == NULL) return;
  // 1.
  if (!P.PostScreenShown) {
    PlaceStoredMessages(LogoRows);
    P.PostMessageBottom = (UINT16)Min(P.PostMessageBottom, S.ScreenRows);
    P.PostMessageRight = (UINT16)Min(P.PostMessageRight, S.ScreenColumns);
  }
  // 2-3.
  P.PostScreenShown = TRUE;
  if (P.PostCursorRow > P.PostMessageTop) {
    MarkScreenRowsDirty(P.PostMessageTop, P.PostCursorRow - 1U);
    FlushScreenBuffer();
  }
}

VOID EFIAPI RedrawPostScreen(VOID) {
  TextScreenState &S = gTextScreen;
  UINT32 &PostState = *gTextUiExternals.PostState;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St() != NULL ? St()->ConOut : NULL;
  // 1-3.
  if (Out == NULL) return;
  BOOLEAN Launching = PostState == POST_STATE_BOOT_LAUNCH;
  if (PostState <= POST_STATE_GRAPHICAL_SETUP) PostState = POST_STATE_TEXT_SCREEN;
  if (S.ConsoleControl != NULL) S.ConsoleControl->SetMode(S.ConsoleControl, EfiConsoleControlScreenText);
  // 4.
  UINTN Columns = 0, Rows = 0;
  if (EFI_ERROR(QueryCurrentTextMode(&Columns, &Rows))) {
    S.ScreenColumns = SCREEN_FALLBACK_COLUMNS;
    S.ScreenRows = SCREEN_FALLBACK_ROWS;
  } else if (Columns > S.ScreenColumns && Rows > S.ScreenRows) {
    SetTextMode();
  }
  // 5.
  Out->EnableCursor(Out, FALSE);
  Out->SetAttribute(Out, EFI_LIGHTGRAY);
  Out->ClearScreen(Out);
  ForgetShadow();
  // 6.
  if (PostState == POST_STATE_BOOT_MENU_HOT_KEY || PostState == POST_STATE_BOOT_LAUNCH) {
    ClearBgrtDisplayedStatus();
    return;
  }
  // 7-8.
  UINTN LogoRows = DrawTextScreenLogo();
  if (Launching) PostState = POST_STATE_BOOT_LAUNCH;
  // 9. Cleared again only when no logo was drawn, so the logo stays on screen.
  if (LogoRows == 0) Out->ClearScreen(Out);
  Out->EnableCursor(Out, FALSE);
  // 10-11.
  RedrawPostMessageArea(LogoRows);
  InvokeHook(HOOK_POST_SCREEN_SHOWN, HookNoOperation);
}
