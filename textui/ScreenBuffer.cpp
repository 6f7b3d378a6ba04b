/*
 * Keeps the live and shadow screen images and the range of rows waiting to be flushed, and saves,
 * restores and measures what is drawn. Both images come from one allocation call; until it
 * succeeds the live buffer is NULL and the functions here have no cells to change. Drawing alters
 * the live image, marking widens the row range, and the flush compares the two images. Saved
 * copies carry their own signature, which the restore functions check first.
 */
#include "textui/ScreenBuffer.h"

#include "engine/core/DriverLib.h"
#include "textui/Externals.h"
#include "engine/core/TextUtil.h"

namespace {
constexpr TextScreenState kLoadedScreen = {
    NULL, NULL, SCREEN_MAX_ROWS, SCREEN_MAX_COLUMNS, SCREEN_ROW_NONE, SCREEN_ROW_NONE, NULL, NULL, 0, NULL,
};
}  // namespace

constinit TextScreenState gTextScreen = kLoadedScreen;

VOID EFIAPI ForgetTextScreen(VOID) { gTextScreen = kLoadedScreen; }

UINTN EFIAPI ScreenCellLimit(VOID) {
  UINTN Cells = (UINTN)gTextScreen.ScreenRows * gTextScreen.ScreenColumns;
  // A 100 by 40 mode has 4000 cells but the arrays hold 3100, so the smaller number bounds the
  // indexes.
  return Cells < SCREEN_CELL_COUNT ? Cells : SCREEN_CELL_COUNT;
}

EFI_STATUS EFIAPI AllocateScreenBuffers(UINT8 Attribute) {
  TextScreenState &S = gTextScreen;
  FreePoolAndClear(&S.Live);
  FreePoolAndClear(&S.Shadow);
  // A cleared live cell holds 0x20, not zero, so the first flush finds the marked rows different.
  S.Shadow = (SCREEN_BUFFER *)AllocateZeroPool(sizeof(SCREEN_BUFFER));
  S.Live = (SCREEN_BUFFER *)AllocatePool(sizeof(SCREEN_BUFFER));
  if (S.Shadow == NULL || S.Live == NULL) {
    FreePoolAndClear(&S.Live);
    FreePoolAndClear(&S.Shadow);
    return EFI_OUT_OF_RESOURCES;
  }
  ClearScreenBuffer(Attribute);
  return EFI_SUCCESS;
}

VOID EFIAPI ReleaseTextScreen(VOID) {
  TextScreenState &S = gTextScreen;
  FreePoolAndClear(&S.Live);
  FreePoolAndClear(&S.Shadow);
  CloseEventAndClear(&S.PostTimerEvent);
  S.ScreenRows = SCREEN_MAX_ROWS;
  S.ScreenColumns = SCREEN_MAX_COLUMNS;
  S.DirtyFirstRow = SCREEN_ROW_NONE;
  S.DirtyLastRow = SCREEN_ROW_NONE;
  S.GraphicsOutput = NULL;
  S.ConsoleControl = NULL;
  S.QuietBoot = 0;
}

VOID EFIAPI ClearScreenBuffer(UINT8 Attribute) {
  SCREEN_BUFFER *Live = gTextScreen.Live;
  if (Live == NULL) return;
  Live->Signature = SCREEN_BUFFER_LIVE_SIGNATURE;
  SetMem(Live->Attribute, sizeof Live->Attribute, Attribute);
  for (UINTN I = 0; I < SCREEN_CELL_COUNT; I++) Live->Cell[I] = u' ';
}

VOID EFIAPI ClearScreen(VOID) {
  ClearScreenBuffer(EFI_LIGHTGRAY);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St() != NULL ? St()->ConOut : NULL;
  if (Out != NULL) {
    Out->EnableCursor(Out, FALSE);
    // The console clears to the background currently set, so the attribute has to go first.
    Out->SetAttribute(Out, EFI_LIGHTGRAY);
    Out->ClearScreen(Out);
  }
  if (gTextScreen.ScreenRows > 0) MarkScreenRowsDirty(0, gTextScreen.ScreenRows - 1U);
}

VOID EFIAPI MarkScreenRowsDirty(UINTN First, UINTN Last) {
  TextScreenState &S = gTextScreen;
  // Rows are capped at 0xFFFE so that no row number reads as the empty marker.
  UINT16 F = First < SCREEN_ROW_NONE ? (UINT16)First : (UINT16)(SCREEN_ROW_NONE - 1);
  UINT16 L = Last < SCREEN_ROW_NONE ? (UINT16)Last : (UINT16)(SCREEN_ROW_NONE - 1);
  // There is one range, not a list: marking 2 to 3 and then 10 to 12 leaves 2 to 12 dirty.
  if (S.DirtyFirstRow == SCREEN_ROW_NONE || F < S.DirtyFirstRow) S.DirtyFirstRow = F;
  if (S.DirtyLastRow == SCREEN_ROW_NONE || L > S.DirtyLastRow) S.DirtyLastRow = L;
}

SCREEN_BUFFER *EFIAPI SaveScreenBuffer(VOID) {
  if (gTextScreen.Live == NULL) return NULL;
  SCREEN_BUFFER *Copy = (SCREEN_BUFFER *)AllocateCopyPool(sizeof(SCREEN_BUFFER), gTextScreen.Live);
  if (Copy != NULL) Copy->Signature = SCREEN_BUFFER_SAVED_SIGNATURE;
  return Copy;
}

VOID EFIAPI RestoreScreenBuffer(SCREEN_BUFFER *Saved) {
  TextScreenState &S = gTextScreen;
  if (Saved == NULL || Saved->Signature != SCREEN_BUFFER_SAVED_SIGNATURE) return;
  if (S.Live == NULL || S.Shadow == NULL) {
    // The copy is consumed even with nothing to restore into, so the caller must not use it
    // afterwards.
    FreePool(Saved);
    return;
  }
  // A zeroed shadow makes every cell count as changed.
  ZeroMem(S.Live, sizeof(SCREEN_BUFFER));
  ZeroMem(S.Shadow, sizeof(SCREEN_BUFFER));
  CopyMem(S.Live, Saved, sizeof(SCREEN_BUFFER));
  // The copy brought its saved mark along; left in place, the live buffer would pass for a saved
  // copy.
  S.Live->Signature = SCREEN_BUFFER_LIVE_SIGNATURE;
  if (S.ScreenRows > 0) MarkScreenRowsDirty(0, S.ScreenRows - 1U);
  FlushScreenBuffer();
  FreePool(Saved);
}

VOID EFIAPI RestoreScreenArea(const SCREEN_BUFFER *Saved, UINTN Column, UINTN Row, UINTN Width, UINTN Height) {
  TextScreenState &S = gTextScreen;
  if (Saved == NULL || Saved->Signature != SCREEN_BUFFER_SAVED_SIGNATURE || S.Live == NULL) return;
  if (Row >= S.ScreenRows || Column >= S.ScreenColumns || Width == 0 || Height == 0) return;
  // Comparing with the rows left avoids overflow in Row + Height; with 24 rows, Row 20 and Height
  // 10 end at 24.
  UINTN Bottom = Height < (UINTN)S.ScreenRows - Row ? Row + Height : S.ScreenRows;
  UINTN Cells = Width < (UINTN)S.ScreenColumns - Column ? Width : (UINTN)S.ScreenColumns - Column;
  for (UINTN R = Row; R < Bottom; R++) {
    // One index serves both buffers, so the copy must have been taken with the same ScreenColumns.
    UINTN Start = R * S.ScreenColumns + Column;
    CopyMem(&S.Live->Cell[Start], &Saved->Cell[Start], Cells * sizeof(CHAR16));
    CopyMem(&S.Live->Attribute[Start], &Saved->Attribute[Start], Cells);
  }
  MarkScreenRowsDirty(Row, Bottom - 1);
  FlushScreenBuffer();
}

UINTN EFIAPI CharacterCells(CHAR16 Ch) {
  if (Ch == 0) return 0;
  CHAR16 One[2] = {Ch, 0};
  return gTextUiExternals.GetStringWidth(One) / 19;
}

BOOLEAN EFIAPI IsWideGlyph(CHAR16 Ch) { return CharacterCells(Ch) == 2; }

UINT16 EFIAPI TextFitLength(const CHAR16 *Text, UINTN Columns) {
  if (Text == NULL) return 0;
  UINTN Used = 0;
  UINT16 Count = 0;
  for (; Text[Count] != 0 && Count < 0xFFFF; Count++) {
    UINTN Cells = CharacterCells(Text[Count]);
    // The first character that does not fit ends the count, even if a narrower one follows: widths
    // 1, 2, 2 in 4 columns give 2.
    if (Used + Cells > Columns) break;
    Used += Cells;
  }
  return Count;
}
