// The differential flush: the dirty rows of the live buffer go to ConOut,
// run by run (a run is a stretch of one attribute), leaving out what the
// shadow says the console already shows. The bottom-right cell is never
// written, because a console scrolls when its last cell is written.
#include "engine/core/DriverLib.h"
#include "textui/ScreenBuffer.h"

namespace {

// What the flush last told the console, so that attributes and cursor
// positions are sent only when they change.
struct ExpectedCursor {
  UINTN Column;
  UINTN Row;
  UINTN Length;  // cells of the last string written
  UINTN Attribute;
};

struct Flush {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out;
  const SCREEN_BUFFER *Live;
  const SCREEN_BUFFER *Shadow;
  CHAR16 *Line;     // Columns + 1 characters
  UINTN Columns;
  UINTN ScreenEnd;  // index of the bottom-right cell, never written
  ExpectedCursor Cursor;
};

BOOLEAN LiveWide(const Flush &F, UINTN Index) { return IsWideGlyph(F.Live->Cell[Index]); }
BOOLEAN ShadowWide(const Flush &F, UINTN Index) { return IsWideGlyph(F.Shadow->Cell[Index]); }

enum RunPlan { WriteRun, SkipRun, RestartAtDifference };

// Decides what part of a long run [Start, End) is written. Sets *WriteEnd
// (write), or *Resume (skip, or restart at the first difference).
RunPlan PlanLongRun(const Flush &F, UINTN Start, UINTN End, UINTN *WriteEnd, UINTN *Resume) {
  *WriteEnd = End;
  if (CompareMem(F.Live->Attribute + Start, F.Shadow->Attribute + Start, End - Start) != 0) return WriteRun;
  UINTN First = End, Last = End;
  // A changed wide glyph just left of the run had its second half in the
  // run's first cell; the console blanked that cell when the glyph changed.
  if (Start % F.Columns != 0 && ShadowWide(F, Start - 1) && F.Live->Cell[Start - 1] != F.Shadow->Cell[Start - 1])
    First = Last = Start;
  UINTN I = Start;
  for (; I < End; I += LiveWide(F, I) ? 2 : 1) {
    if (F.Live->Cell[I] == F.Shadow->Cell[I]) continue;
    if (First == End) First = I;
    Last = I;
  }
  if (First == End) {
    // Past the second half of a wide glyph that ends the run, too.
    *Resume = I;
    return SkipRun;
  }
  // A glyph that the old wide glyph's second half covered must be rewritten too.
  if (!LiveWide(F, Last) && ShadowWide(F, Last)) {
    if (Last + 1 < End) Last += 1;
  } else if (LiveWide(F, Last) && Last + 1 < End && ShadowWide(F, Last + 1)) {
    if (Last + 2 < End) Last += 2;
  }
  if (First - Start > SCREEN_SHORT_RUN) {
    *Resume = First;
    return RestartAtDifference;
  }
  UINTN Cut = Last + (LiveWide(F, Last) ? 2 : 1);
  if (Cut < End && End - Cut > SCREEN_SHORT_RUN) *WriteEnd = Cut;
  return WriteRun;
}

// Writes cells [Start, End) of Row as one string and returns the index after
// the last cell it covered.
UINTN WriteCells(Flush &F, UINTN Row, UINTN RowStart, UINTN Start, UINTN End) {
  UINTN Count = 0, I = Start;
  while (I < End) {
    CHAR16 Ch = F.Live->Cell[I];
    UINTN Step = IsWideGlyph(Ch) ? 2 : 1;
    // A wide glyph there would cover the bottom-right cell.
    if (Step == 2 && I + 1 >= F.ScreenEnd) break;
    F.Line[Count++] = Ch;
    I += Step;
  }
  if (Count == 0) return I > Start ? I : End;
  F.Line[Count] = 0;
  UINTN Attribute = F.Live->Attribute[Start];
  UINTN Column = Start - RowStart;
  if (Attribute != F.Cursor.Attribute) {
    F.Out->SetAttribute(F.Out, Attribute);
    F.Cursor.Attribute = Attribute;
  }
  BOOLEAN There = F.Cursor.Row == Row && F.Cursor.Column + F.Cursor.Length == Column && !(Row == 0 && Column == 0);
  if (!There) F.Out->SetCursorPosition(F.Out, Column, Row);
  F.Out->OutputString(F.Out, F.Line);
  F.Cursor.Column = Column;
  F.Cursor.Row = Row;
  F.Cursor.Length = I - Start;
  if (Column + F.Cursor.Length >= F.Columns) {
    F.Cursor.Column = 0;
    F.Cursor.Row = Row + 1;
    F.Cursor.Length = 0;
  }
  return I;
}

VOID FlushRow(Flush &F, UINTN Row) {
  UINTN RowStart = Row * F.Columns;
  if (CompareMem(F.Live->Attribute + RowStart, F.Shadow->Attribute + RowStart, F.Columns) == 0 &&
      CompareMem(F.Live->Cell + RowStart, F.Shadow->Cell + RowStart, F.Columns * sizeof(CHAR16)) == 0)
    return;
  UINTN End = RowStart + F.Columns < F.ScreenEnd ? RowStart + F.Columns : F.ScreenEnd;
  F.Out->EnableCursor(F.Out, FALSE);
  F.Out->SetCursorPosition(F.Out, 0, Row);
  F.Cursor.Length = 0;
  UINTN Pos = RowStart;
  while (Pos < End) {
    UINT8 Attribute = F.Live->Attribute[Pos];
    UINTN RunEnd = Pos + 1;
    while (RunEnd < End && F.Live->Attribute[RunEnd] == Attribute) RunEnd++;
    UINTN WriteEnd = RunEnd;
    if (RunEnd - Pos > SCREEN_SHORT_RUN) {
      UINTN Resume = RunEnd;
      if (PlanLongRun(F, Pos, RunEnd, &WriteEnd, &Resume) != WriteRun) {
        Pos = Resume;
        continue;
      }
    }
    Pos = WriteCells(F, Row, RowStart, Pos, WriteEnd);
  }
}

}  // namespace

VOID EFIAPI FlushScreenBuffer(VOID) {
  TextScreenState &S = gTextScreen;
  if (S.DirtyFirstRow == SCREEN_ROW_NONE || S.DirtyLastRow == SCREEN_ROW_NONE) return;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St() != NULL ? St()->ConOut : NULL;
  if (Out == NULL || S.Live == NULL || S.Shadow == NULL || S.ScreenColumns == 0) return;
  if (S.DirtyFirstRow >= S.ScreenRows) return;
  UINTN First = S.DirtyFirstRow, Last = S.DirtyLastRow;
  if (First > Last) {
    UINTN T = First;
    First = Last;
    Last = T;
  }
  if (Last >= S.ScreenRows) Last = S.ScreenRows - 1U;
  UINTN Limit = ScreenCellLimit();
  if (Limit < S.ScreenColumns) return;
  if ((Last + 1) * S.ScreenColumns > Limit) Last = Limit / S.ScreenColumns - 1;

  PoolPtr<CHAR16> Line((CHAR16 *)AllocatePool(((UINTN)S.ScreenColumns + 1) * sizeof(CHAR16)));
  if (!Line) {
    DrawScreenRowsRaw(First, Last);
    return;
  }
  Flush F = {Out, S.Live, S.Shadow, Line, S.ScreenColumns, Limit - 1, {0, 0, 0, 0}};
  for (UINTN Row = First; Row <= Last; Row++) FlushRow(F, Row);

  UINTN From = First * S.ScreenColumns, Cells = (Last - First + 1) * S.ScreenColumns;
  CopyMem(S.Shadow->Attribute + From, S.Live->Attribute + From, Cells);
  CopyMem(S.Shadow->Cell + From, S.Live->Cell + From, Cells * sizeof(CHAR16));
  S.DirtyFirstRow = SCREEN_ROW_NONE;
  S.DirtyLastRow = SCREEN_ROW_NONE;
}

VOID EFIAPI DrawScreenRowsRaw(UINTN First, UINTN Last) {
  TextScreenState &S = gTextScreen;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Out = St() != NULL ? St()->ConOut : NULL;
  if (Out == NULL || S.Live == NULL || First > Last) return;
  UINTN Limit = ScreenCellLimit();
  if (Limit == 0) return;
  UINTN End = (Last + 1) * S.ScreenColumns;
  // Never the bottom-right cell, as in the flush.
  if (End > Limit - 1) End = Limit - 1;
  UINTN Start = First * S.ScreenColumns;
  if (Start >= End) return;
  Out->SetCursorPosition(Out, 0, First);
  UINTN LastAttribute = 0x100;  // none set yet
  for (UINTN I = Start; I < End; I++) {
    if (S.Live->Attribute[I] != LastAttribute) {
      LastAttribute = S.Live->Attribute[I];
      Out->SetAttribute(Out, LastAttribute);
    }
    CHAR16 One[2] = {S.Live->Cell[I], 0};
    Out->OutputString(Out, One);
  }
}
