// Word wrapping with colour escapes carried across lines, and the removal of
// colour escapes for screens that do not interpret them.
#include "engine/core/DriverLib.h"
#include "engine/core/Support.h"
#include "textui/Externals.h"
#include "textui/ScreenBuffer.h"
#include "textui/TextDraw.h"

namespace {

BOOLEAN StartsEscape(const CHAR16 *Text) { return Text[0] == COLOUR_ESCAPE_CHAR && Text[1] == u'['; }

// The same escape written out as the characters \x1b[ (each test stops at the terminator).
BOOLEAN StartsWrittenOutEscape(const CHAR16 *Text) {
  return Text[0] == u'\\' && Text[1] == u'x' && Text[2] == u'1' && Text[3] == u'b' && Text[4] == u'[';
}

// The last escape that lies wholly inside Text[0 .. Length) goes to Carried.
// Only what ParseColourEscape accepts counts, so the escape always fits.
VOID ExtractEscapeInRange(const CHAR16 *Text, UINTN Length, CHAR16 *Carried) {
  for (UINTN I = 0; I < Length && Text[I] != 0; I++) {
    if (!StartsEscape(Text + I)) continue;
    UINT8 Ignored = 0;
    UINTN End = ParseColourEscape(Text + I, &Ignored, &Ignored, &Ignored);
    if (End == 0 || I + End >= Length) continue;
    ZeroMem(Carried, CARRIED_ESCAPE_CHARS * sizeof(CHAR16));
    CopyMem(Carried, Text + I, (End + 1) * sizeof(CHAR16));
    I += End;
  }
}

// The output of a wrap, or only its size while Buffer is NULL.
struct WrapOutput {
  CHAR16 *Buffer;
  UINTN Used;
  UINTN Lines;
  CHAR16 Carried[CARRIED_ESCAPE_CHARS];

  VOID Put(CHAR16 C) {
    if (Buffer != NULL) Buffer[Used] = C;
    Used++;
  }
  // One output line: the carried escape (unless the segment opens with its
  // own), the segment, LF; then the segment's last escape is carried on.
  VOID Line(const CHAR16 *Segment, UINTN Length, UINTN CarryLength) {
    if (Carried[0] != 0 && !(Length >= 2 && StartsEscape(Segment)))
      for (UINTN I = 0; Carried[I] != 0; I++) Put(Carried[I]);
    for (UINTN I = 0; I < Length; I++) Put(Segment[I]);
    Put(CHAR_LINEFEED);
    ExtractEscapeInRange(Segment, CarryLength, Carried);
    Lines++;
  }
};

// Wraps the terminated lines of Lines (N characters in all, terminators
// included) into Out.
VOID WrapLines(const CHAR16 *Lines, UINTN N, UINTN Width, WrapOutput *Out) {
  UINTN Pos = 0;
  while (Pos < N) {
    const CHAR16 *Line = Lines + Pos;
    UINTN Length = StrLen(Line);
    if (gTextUiExternals.GetStringWidth(Line) / 19 <= Width) {
      Out->Line(Line, Length, Length);
      Pos += Length + 1;
      continue;
    }
    // At least one character per line, so that a glyph wider than the
    // width still moves the wrap on.
    UINTN Fit = TextFitLength(Line, Width);
    if (Fit == 0) Fit = 1;
    UINTN Space = 0;
    for (UINTN J = Fit - 1; J >= 1; J--) {
      if (Line[J] == u' ') {
        Space = J;
        break;
      }
    }
    if (Space != 0) {
      Out->Line(Line, Space, Space);
      Pos += Space + 1;
    } else {
      // A word longer than the width is broken where it stops fitting.
      Out->Line(Line, Fit, Fit - 1);
      Pos += Fit;
    }
  }
}

}  // namespace

CHAR16 *EFIAPI WrapText(const CHAR16 *Text, UINTN Width, UINT16 *LineCount) {
  if (LineCount != NULL) *LineCount = 0;
  if (Text == NULL) return NULL;
  // 1. Every line break (LF, CR LF, a lone CR) becomes a terminator.
  UINTN Length = StrLen(Text);
  PoolPtr<CHAR16> Lines((CHAR16 *)AllocatePool((Length + 1) * sizeof(CHAR16)));
  if (!Lines) return NULL;
  UINTN N = 0;
  for (UINTN I = 0; I < Length; I++) {
    if (Text[I] == CHAR_CARRIAGE_RETURN && Text[I + 1] == CHAR_LINEFEED) continue;
    Lines[N++] = Text[I] == CHAR_LINEFEED || Text[I] == CHAR_CARRIAGE_RETURN ? 0 : Text[I];
  }
  Lines[N] = 0;
  // 2. The result is sized by a first pass, for every line break and
  // carried escape the wrap adds, however many lines there are.
  WrapOutput Count = {NULL, 0, 0, {0}};
  WrapLines(Lines, N, Width, &Count);
  CHAR16 *Result = (CHAR16 *)AllocatePool((Count.Used + 1) * sizeof(CHAR16));
  if (Result == NULL) return NULL;
  // 3-4.
  WrapOutput Out = {Result, 0, 0, {0}};
  WrapLines(Lines, N, Width, &Out);
  Result[Out.Used] = 0;
  if (LineCount != NULL) *LineCount = Out.Lines < 0xFFFF ? (UINT16)Out.Lines : (UINT16)0xFFFF;
  return Result;
}

VOID EFIAPI ExtractColourEscape(const CHAR16 *Text, CHAR16 *Carried) {
  if (Text == NULL || Carried == NULL) return;
  ExtractEscapeInRange(Text, StrLen(Text), Carried);
}

CHAR16 *EFIAPI StripColourEscapes(const CHAR16 *Text) {
  if (Text == NULL) return NULL;
  CHAR16 *Out = (CHAR16 *)AllocatePool(StrSize(Text));
  if (Out == NULL) return NULL;
  UINTN O = 0;
  for (UINTN I = 0; Text[I] != 0;) {
    UINTN Open = 0;
    if (StartsEscape(Text + I)) Open = 2;
    else if (StartsWrittenOutEscape(Text + I)) Open = 5;
    if (Open != 0) {
      UINTN J = I + Open;
      while (Text[J] != 0 && Text[J] != u'm') J++;
      // Without its "m" it is no escape, and stays as text.
      if (Text[J] == u'm') {
        I = J + 1;
        continue;
      }
    }
    Out[O++] = Text[I++];
  }
  Out[O] = 0;
  return Out;
}

VOID EFIAPI DrawMultiLineText(UINTN Column, UINTN Row, UINTN Width, UINTN MaxLines, const CHAR16 *Text,
                              UINT8 Attribute) {
  if (Text == NULL) return;
  UINT16 Count = 0;
  PoolPtr<CHAR16> Wrapped(WrapText(Text, Width, &Count));
  if (!Wrapped) return;
  UINTN Lines = Count < MaxLines ? Count : MaxLines;
  CHAR16 *P = Wrapped;
  for (UINTN I = 0; I < Lines && *P != 0; I++) {
    CHAR16 *Q = P;
    while (*Q != 0 && *Q != CHAR_LINEFEED && *Q != CHAR_CARRIAGE_RETURN) Q++;
    CHAR16 Break = *Q;
    *Q = 0;
    DrawText(Column, Row + I, P, Attribute);
    *Q = Break;
    if (Break != 0) {
      Q++;
      // CR LF and LF CR are one break; LF LF are two, the second ending an empty line.
      if ((*Q == CHAR_LINEFEED || *Q == CHAR_CARRIAGE_RETURN) && *Q != Break) Q++;
    }
    P = Q;
  }
}
