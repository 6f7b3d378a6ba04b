/*
 * Measures, wraps and draws the text of a view, with colour escapes and a caret. SetText keeps the
 * caller's pointer and, for elements that size themselves, measures the text to set width or
 * height; Paint lays the text out again each time and draws it. Both go through SetLayoutText,
 * which strips the escapes into plain text and a list of colour changes, so line breaks and the
 * caret count plain-text units. Measuring and line breaking share AdvanceWalker, and typefaces
 * come from the global gFontTable.
 */
#include "toolkit/TextObject.h"

TOOLKIT_CLASS_RECORD(CTextObject, &CViewClass);

FontTableState gFontTable;

namespace {

const UINT32 kEscapeColours[16] = {0xFF000000, 0xFFFF0037, 0xFF178918, 0xFFFFF100, 0xFF5BEBE5, 0xFFF421CC,
                                   0xFF08E0E0, 0xFF9E9E9E, 0xFF101010, 0xFF1010FF, 0xFF10FF10, 0xFF10FFFF,
                                   0xFFFF1010, 0xFFFF10F0, 0xFFFFFF10, 0xFFFFFFFF};

// Units from the start of an escape to its "m": ESC "[" and up to seven
// parameter characters; the written-out form starts with five characters.
const UINT32 kEscapeMax = 10, kWrittenEscapeMax = 13;
const CHAR16 kWrittenPrefix[] = u"\\x1b[";

BOOLEAN IsSpace(UINT32 CodePoint) { return CodePoint >= 1 && CodePoint <= 32; }

// The escape at Text[I]: its length in units (0 when none) and, when it
// selects a colour, *Colour (else *HasColour is FALSE).
UINT32 EscapeAt(const CHAR16 *Text, UINT64 Length, UINT64 I, BOOLEAN *HasColour, UINT32 *Colour) {
  UINT64 Params;
  UINT32 Max;
  if (Text[I] == 0x1B && I + 1 < Length && Text[I + 1] == u'[') {
    Params = I + 2;
    Max = kEscapeMax;
  } else {
    UINT32 K = 0;
    while (K < 5 && I + K < Length && Text[I + K] == kWrittenPrefix[K]) K++;
    if (K != 5) return 0;
    Params = I + 5;
    Max = kWrittenEscapeMax;
  }
  UINT32 Semicolons = 0, Second = 0;
  for (UINT64 P = Params; P < Length && P - I < Max; P++) {
    CHAR16 C = Text[P];
    // Only an escape with two or more semicolons selects a colour, by its second number:
    // ESC[0;31;40m gives 31, the second entry of kEscapeColours. ESC[31m is removed from the text
    // without changing the colour.
    if (C == u'm') {
      *HasColour = Semicolons >= 2;
      *Colour = TextEscapeColour(Second);
      return (UINT32)(P - I + 1);
    }
    if (C == u';') {
      Semicolons++;
    } else if (C >= u'0' && C <= u'9') {
      if (Semicolons == 1 && Second < 100000) Second = Second * 10 + (C - u'0');
    } else {
      return 0;
    }
  }
  return 0;
}

// Advances along a run in 16.16, each with the kerning correction of its
// glyph's and the previous glyph's side-bearing deltas.
struct AdvanceWalker {
  const CGfxPaint &Paint;
  CGfxGlyphMetrics Previous = {};
  BOOLEAN HavePrevious = FALSE;
  explicit AdvanceWalker(const CGfxPaint &P) : Paint(P) {}
  INT64 Next(UINT32 CodePoint) {
    CGfxGlyphMetrics Current;
    if (!Paint.GetGlyphMetrics(CodePoint, &Current)) Current = {};
    // The deltas are in 64ths of a pixel, and adding 32 rounds: a difference of 40 gives 72 / 64 =
    // 1 whole pixel, 20 gives none. The first glyph of a run has no neighbour, so each run needs a
    // new walker.
    INT32 Kern = HavePrevious ? (Current.LsbDelta - Previous.RsbDelta + 32) / 64 : 0;
    Previous = Current;
    HavePrevious = TRUE;
    return (INT64)Current.AdvanceX + ((INT64)Kern << 16);
  }
};

UINT32 Units(const CHAR16 *Start, const CHAR16 *End) { return End > Start ? (UINT32)(End - Start) : 0; }

}  // namespace

UINT32 TextEscapeColour(UINT32 Code) { return Code >= 30 && Code <= 45 ? kEscapeColours[Code - 30] : kEscapeColours[0]; }

// Compares all 16 bytes of Key. A NULL or unknown key gets the first entry, so the typeface added
// first is the default; an empty table gives NULL. No reference is added for the caller.
CGfxTypeface *FontForKey(const UINT8 *Key) {
  if (gFontTable.Count == 0 || gFontTable.Entries == NULL) return NULL;
  if (Key != NULL)
    for (UINT32 I = 0; I < gFontTable.Count; I++) {
      UINT32 B = 0;
      while (B < 16 && gFontTable.Entries[I].Key[B] == Key[B]) B++;
      if (B == 16) return gFontTable.Entries[I].Typeface;
    }
  return gFontTable.Entries[0].Typeface;
}

// Builds an array one entry longer and replaces the old one only once the copy is complete, so a
// failure leaves the table as it was. The references of the old entries move over with the copied
// bytes; only the new typeface is counted up. When a key is added twice, FontForKey finds the
// earlier entry.
BOOLEAN AddFontTableEntry(const UINT8 *Key, CGfxTypeface *Typeface) {
  if (Key == NULL || Typeface == NULL || gFontTable.Count == 0xFFFFFFFFU) return FALSE;
  FontTableEntry *Grown = (FontTableEntry *)ToolkitAllocateZero((gFontTable.Count + 1) * sizeof(FontTableEntry));
  if (Grown == NULL) return FALSE;
  if (gFontTable.Entries != NULL) ToolkitCopyMem(Grown, gFontTable.Entries, gFontTable.Count * sizeof(FontTableEntry));
  ToolkitCopyMem(Grown[gFontTable.Count].Key, Key, sizeof Grown[0].Key);
  Typeface->Ref();
  Grown[gFontTable.Count].Typeface = Typeface;
  ToolkitFree(gFontTable.Entries);
  gFontTable.Entries = Grown;
  gFontTable.Count++;
  return TRUE;
}

VOID ClearFontTable(VOID) {
  for (UINT32 I = 0; gFontTable.Entries != NULL && I < gFontTable.Count; I++)
    if (gFontTable.Entries[I].Typeface != NULL) gFontTable.Entries[I].Typeface->Unref();
  ToolkitFree(gFontTable.Entries);
  gFontTable = FontTableState{};
}

VOID FreeLayoutText(TextLayout *Layout) {
  ToolkitFree(Layout->PlainText);
  ToolkitFree(Layout->Colours);
  Layout->PlainText = NULL;
  Layout->Colours = NULL;
  Layout->PlainLength = 0;
  Layout->ColourCount = 0;
}

// The old buffers go first, so a layout can be reused. Empty text succeeds with PlainText still
// NULL, which TextHeight and DrawTextLayout test for; a failure leaves both buffers NULL as well.
BOOLEAN SetLayoutText(TextLayout *Layout, const CHAR16 *Text, UINT64 Length) {
  FreeLayoutText(Layout);
  Layout->SourceText = Text;
  Layout->SourceLength = Length;
  if (Text == NULL || Length == 0) return TRUE;
  if (Length > 0x3FFFFFFF) return FALSE;
  Layout->PlainText = (CHAR16 *)ToolkitAllocate((UINTN)(Length + 1) * sizeof(CHAR16));
  // Every escape is at least four units long.
  UINTN MaxChanges = (UINTN)(Length / 4 + 1);
  Layout->Colours = (TextColourChange *)ToolkitAllocate(MaxChanges * sizeof(TextColourChange));
  if (Layout->PlainText == NULL || Layout->Colours == NULL) {
    FreeLayoutText(Layout);
    return FALSE;
  }
  UINT64 Out = 0;
  for (UINT64 I = 0; I < Length;) {
    BOOLEAN HasColour = FALSE;
    UINT32 Colour = 0;
    UINT32 Skip = EscapeAt(Text, Length, I, &HasColour, &Colour);
    if (Skip == 0) {
      Layout->PlainText[Out++] = Text[I++];
      continue;
    }
    // The change is placed in the stripped text: ab, a colour escape and cd give abcd and a change
    // at 2. An escape that selects a colour has at least five units, so MaxChanges is enough for
    // all of them.
    if (HasColour && Layout->ColourCount < MaxChanges) Layout->Colours[Layout->ColourCount++] = {(UINT32)Out, Colour};
    I += Skip;
  }
  Layout->PlainText[Out] = 0;
  Layout->PlainLength = Out;
  return TRUE;
}

UINT32 MeasureWidth(const CHAR16 *Start, const CHAR16 *End, const CGfxPaint &Paint) {
  INT64 Sum = MeasureWidthFixed(Start, End, Paint);
  return Sum > 0 ? (UINT32)(Sum >> 16) : 0;
}

INT64 MeasureWidthFixed(const CHAR16 *Start, const CHAR16 *End, const CGfxPaint &Paint) {
  UINT32 Length = Units(Start, End), I = 0;
  INT64 Sum = 0;
  AdvanceWalker Walk(Paint);
  while (I < Length) Sum += Walk.Next(GfxNextCodePoint(Start, Length, &I));
  return Sum;
}

// Returns how many units the next line takes, including the spaces or line feed it ends with. The
// result is 0 when the text is empty or starts with a null, and callers must then step on by
// themselves.
UINT32 BreakWords(const CHAR16 *Start, const CHAR16 *End, const CGfxPaint &Paint, float Width) {
  UINT32 Length = Units(Start, End);
  INT64 Limit = (INT64)(Width * 65536.0f);
  // 1: a line feed ends the line.
  UINT32 BeforeFeed = 0;
  while (BeforeFeed < Length && Start[BeforeFeed] != 0 && Start[BeforeFeed] != u'\n') BeforeFeed++;
  UINT32 TextEnd = 0;
  while (TextEnd < Length && Start[TextEnd] != 0) TextEnd++;
  // 2-3.
  INT64 Sum = 0;
  UINT32 I = 0, WordStart = 0, Taken = TextEnd;
  BOOLEAN AfterSpace = TRUE;
  AdvanceWalker Walk(Paint);
  while (I < TextEnd) {
    UINT32 At = I;
    UINT32 CodePoint = GfxNextCodePoint(Start, TextEnd, &I);
    BOOLEAN Space = IsSpace(CodePoint);
    if (!Space && AfterSpace) WordStart = At;
    Sum += Walk.Next(CodePoint);
    if (Sum > Limit) {
      if (Space) {
        Taken = I;
        while (Taken < TextEnd && IsSpace(Start[Taken])) Taken++;
      } else {
        // With advances of 10 and a width of 45, the d of "ab cd" brings the sum to 50; WordStart
        // is 3, so the line takes "ab " and cd moves down. A word that began the line has
        // WordStart 0 and is split before the character that did not fit.
        Taken = WordStart > 0 ? WordStart : At;
        if (Taken == 0) Taken = I;  // the first character always stays on its line
      }
      break;
    }
    AfterSpace = Space;
  }
  // 4.
  return ToolkitMin(Taken, BeforeFeed + 1);
}

// Breaks between characters, without regard to words or line feeds. The character that reaches
// Limit is still taken: with advances of 10 and a width of 45 the result is 5. Trailing nulls are
// left out, so a text of nulls gives 0.
UINT32 BreakChars(const CHAR16 *Start, const CHAR16 *End, const CGfxPaint &Paint, float Width) {
  UINT32 Length = Units(Start, End), I = 0;
  while (Length > 0 && Start[Length - 1] == 0) Length--;
  INT64 Limit = (INT64)(Width * 65536.0f), Sum = 0;
  AdvanceWalker Walk(Paint);
  while (I < Length) {
    Sum += Walk.Next(GfxNextCodePoint(Start, Length, &I));
    if (Sum >= Limit) return I;
  }
  return Length;
}

namespace {
// The lines the whole plain text breaks into at the layout's width.
UINT32 CountLines(const TextLayout &L, const CGfxPaint &Paint) {
  const CHAR16 *Text = L.PlainText, *End = L.PlainText + L.PlainLength;
  UINT32 Lines = 0;
  float Width = L.Rect.Width();
  for (const CHAR16 *P = Text; P < End; Lines++) {
    UINT32 N = L.WrapMode == TextLinesChars ? BreakChars(P, End, Paint, Width) : BreakWords(P, End, Paint, Width);
    P += N != 0 ? N : 1;
  }
  return Lines;
}

float LineHeight(const TextLayout &L, const CGfxPaint &Paint) {
  return Paint.GetTextSize() * L.LineSpacing + L.LineGap;
}
}  // namespace

float TextHeight(const TextLayout &Layout) {
  if (!(Layout.Rect.Width() > 0) || Layout.Paint == NULL || Layout.PlainText == NULL) return 0;
  return (float)CountLines(Layout, *Layout.Paint) * LineHeight(Layout, *Layout.Paint);
}

// Besides drawing, this leaves the line count in L and, in the word modes only, the start, end and
// baseline of each line; LineTop is that baseline cut to whole pixels. With UseColours the colour
// of Paint is changed and not restored.
VOID DrawTextLayout(TextLayout *L, CGfxCanvas *Canvas, CGfxPaint *Paint, BOOLEAN UseColours) {
  // 1-2.
  L->LineCount = 0;
  float W = L->Rect.Width();
  if (!(W > 0) || L->PlainText == NULL || L->PlainLength == 0 || Canvas == NULL) return;
  const CHAR16 *Text = L->PlainText;
  UINT32 Length = (UINT32)L->PlainLength;
  CGfxFontMetrics M;
  Paint->GetFontMetrics(&M);
  float LineH = LineHeight(*L, *Paint), H = L->Rect.Height();
  // 3-4.
  float Total = LineH;
  if (L->WrapMode == TextLinesWords && L->VAlignMode != TextTop) Total = (float)CountLines(*L, *Paint) * LineH;
  float Y0 = L->VAlignMode == TextTop ? 0 : L->VAlignMode == TextCentre ? (H - Total) * 0.5f : H - Total;
  // Ascent is negative above the baseline, so subtracting it moves down: a line top of 4 and an
  // ascent of -15 put the baseline at 19.
  float Y = L->Rect.Top + Y0 - M.Ascent;
  BOOLEAN Records = L->WrapMode == TextOneLineWords || L->WrapMode == TextLinesWords;
  BOOLEAN CaretDrawn = !L->CaretVisible;
  UINT32 BaseColour = Paint->GetColor(), NextChange = 0;
  auto DrawCaret = [&](float X, float Baseline) {
    Canvas->DrawLine(X, Baseline, X, Baseline - 16, *Paint);
    CaretDrawn = TRUE;
  };
  // 5.
  for (UINT32 Pos = 0;;) {
    const CHAR16 *LineStart = Text + Pos, *End = Text + Length;
    UINT32 N = L->WrapMode >= TextOneLineChars ? BreakChars(LineStart, End, *Paint, W)
                                               : BreakWords(LineStart, End, *Paint, W);
    // A null at the start of a line can make the break 0; taking one unit keeps Pos moving, which
    // ends the loop.
    if (N == 0) N = 1;
    N = ToolkitMin(N, Length - Pos);
    CHAR16 Last = Text[Pos + N - 1];
    UINT32 RecordedEnd = Pos + N;
    // A line feed, or the space at which a line was broken, is not part of the recorded line: "ab
    // " is recorded as 0 to 2. A space that ends the whole text stays in, so the caret can stand
    // behind it.
    if (Last == u'\n' || (IsSpace(Last) && Pos + N != Length)) RecordedEnd--;
    if (Records && L->LineCount < TEXT_MAX_LINES) {
      L->LineTop[L->LineCount] = (float)(INT32)Y;
      L->LineStart[L->LineCount] = Pos;
      L->LineEnd[L->LineCount] = RecordedEnd;
    }
    if (Y + M.Descent + M.Leading > 0) {
      float X = L->Rect.Left;
      for (UINT32 I = Pos; I < Pos + N;) {
        while (UseColours && NextChange < L->ColourCount && L->Colours[NextChange].At <= I)
          BaseColour = L->Colours[NextChange++].Colour;
        if (UseColours) Paint->SetColor(BaseColour);
        UINT32 At = I;
        GfxNextCodePoint(Text, Pos + N, &I);
        CHAR16 Shown = Text[At];
        const CHAR16 *Glyph = Text + At;
        if (Shown == u'\t' || Shown == u'\r' || Shown == u'\n') Glyph = u" ";
        UINT32 Count = Glyph == Text + At ? I - At : 1;
        Canvas->DrawText(Glyph, Count, X, Y, *Paint);
        // Each glyph is measured alone and cut to whole pixels, so X takes neither the fractions
        // nor the kerning of the sums used for line breaks.
        X += (float)MeasureWidth(Glyph, Glyph + Count, *Paint);
      }
    }
    // The caret goes on the first line whose recorded end reaches it. With "ab cd" broken after
    // the space, position 2 is the end of the first line and position 3 opens the second.
    if (!CaretDrawn && RecordedEnd >= L->CaretPosition) {
      UINT32 Before = ToolkitMax(Pos, ToolkitMin((UINT32)L->CaretPosition, RecordedEnd));
      DrawCaret(L->Rect.Left + (float)MeasureWidth(LineStart, Text + Before, *Paint), Y);
    }
    Pos += N;
    L->LineCount++;
    if (L->WrapMode == TextOneLineWords || L->WrapMode == TextOneLineChars || Pos >= Length ||
        Y + LineH + M.Ascent >= L->Rect.Bottom || L->LineCount >= TEXT_MAX_LINES)
      break;
    Y += LineH;
  }
  // 6: a closing line feed leaves an empty line for the caret.
  if (Records && Text[Length - 1] == u'\n' && L->LineCount < TEXT_MAX_LINES) {
    Y += LineH;
    L->LineTop[L->LineCount] = (float)(INT32)Y;
    L->LineStart[L->LineCount] = L->LineEnd[L->LineCount] = Length;
    L->LineCount++;
    // The line before recorded its end ahead of the feed, at Length - 1, so a caret at Length has
    // not been drawn yet.
    if (!CaretDrawn && L->CaretPosition >= Length) DrawCaret(L->Rect.Left, Y);
  }
}

CTextObject *CTextObject::Create(CElement *Parent) {
  CTextObject *View = new CTextObject();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CTextObject::Construct(CElement *Parent) {
  SetClassRecord(&CTextObjectClass);
  EFI_STATUS Status = CView::Construct(Parent);
  if (!EFI_ERROR(Status)) Element->SetHasContent(TRUE);
  Layout.LineSpacing = LineSpacing;
  Layout.LineGap = LineGap;
  return Status;
}

CTextObject::~CTextObject() { FreeLayoutText(&Layout); }

UINT8 CTextObject::WrapMode() const {
  // Bit 0 stands for several lines, bit 1 for breaks at characters. Paint stores the number in the
  // layout, so it has to agree with the values of the wrap mode constants.
  return (UINT8)((MultiLine ? 1 : 0) | (WordBreak ? 0 : 2));
}

// Measuring, shadow and drawing all pass through here, so they use the same font and size. A
// FontSize of 0 or less leaves the paint's own size.
VOID CTextObject::PreparePaint(CGfxPaint *Paint) const {
  Paint->SetAntiAlias(TRUE);
  if (FontSize > 0) Paint->SetTextSize((float)FontSize);
  Paint->SetTypeface(FontForKey(FontKey));
}

float CTextObject::ShownHeight(const TextLayout &L) const {
  if (L.WrapMode == TextOneLineWords || L.WrapMode == TextOneLineChars)
    return L.Paint != NULL ? LineHeight(L, *L.Paint) : 0;
  return TextHeight(L);
}

VOID CTextObject::SetText(const CHAR16 *NewText) {
  // 1.
  INT32 OldLength = TextLength;
  // Only the pointer is kept, and Paint reads through it later with the length counted here. The
  // buffer has to stay valid until then, and text edited in place needs another SetText.
  Text = NewText;
  TextLength = 0;
  while (NewText != NULL && NewText[TextLength] != 0 && TextLength < 0x7FFFFFFF) TextLength++;
  if (TextLength == 0 && OldLength == 0) return;
  if (Element == NULL) return;
  BOOLEAN AutoSize = Element->GetAutoSize(), AutoHeight = Element->GetAutoHeight(),
          AutoWidth = Element->GetAutoWidth();
  if (AutoSize || AutoHeight || AutoWidth) {
    CGfxPaint Paint;
    PreparePaint(&Paint);
    TextLayout Measure = {};
    Measure.LineSpacing = LineSpacing;
    Measure.LineGap = LineGap;
    Measure.Paint = &Paint;
    Measure.VAlignMode = TextBottom;
    Measure.WrapMode = AutoHeight && !AutoSize ? WrapMode() : AutoSize ? Layout.WrapMode : (UINT8)TextLinesWords;
    if (SetLayoutText(&Measure, Text, (UINT64)TextLength)) {
      CElement *Parent = Element->GetParent();
      INT32 ParentW = Parent != NULL ? Parent->GetWidth() : 0, ParentH = Parent != NULL ? Parent->GetHeight() : 0;
      float Left = (float)(TextInsetX + LeftExtra), Top = (float)TextInsetY;
      // With only the height automatic, the text wraps in the element's present width. Otherwise
      // that width is what is being worked out, so the parent's width limits the lines; without a
      // parent it counts as 0.
      float Width = AutoHeight && !AutoSize ? (float)(Element->GetWidth() - 2 * TextInsetX - RightExtra)
                                            : (float)(ParentW - 2 * TextInsetX - RightExtra);
      Measure.Rect = CGfxRect::MakeXYWH(Left, Top, Width, (float)(ParentH - 2 * TextInsetY));
      INT32 Shadow = Element->GetShadow() ? 2 * ShadowSize : 0;
      // Rounded up: a width cut to whole pixels would not hold the text's
      // last glyph, and the line would break before it.
      INT64 Fixed = MeasureWidthFixed(Measure.PlainText, Measure.PlainText + Measure.PlainLength, Paint);
      // Adding 0xFFFF before the shift rounds up: 100.25 pixels become 101, and exactly 100 stays
      // 100.
      INT32 PlainWidth = (INT32)((Fixed + 0xFFFF) >> 16);
      INT32 NewHeight = (INT32)(TextHeight(Measure) + 2 * TextInsetY + 4) + Shadow;
      INT32 NewWidth = 2 * TextInsetX + PlainWidth - RightExtra + Shadow;
      // 2-4.
      if (AutoSize) {
        Element->SetHeight(NewHeight);
        Element->SetWidth(NewWidth);
      } else if (AutoHeight) {
        Element->SetHeight(NewHeight);
      } else {
        Element->SetWidth(NewWidth);
      }
    }
    FreeLayoutText(&Measure);
  }
  // 5.
  Element->Invalidate();
}

// Empty text has no layout, so the caret stands where a first line at the top left would begin,
// whatever the alignment.
VOID CTextObject::DrawCaretAlone(CGfxCanvas *Canvas) {
  CGfxPaint Paint = TextPaint;
  PreparePaint(&Paint);
  Paint.SetColor(Element->GetTextColor());
  CGfxFontMetrics M;
  Paint.GetFontMetrics(&M);
  float X = (float)(LeftExtra + TextInsetX), Y = (float)TextInsetY - M.Ascent;
  Canvas->DrawLine(X, Y, X, Y - 16, Paint);
}

// Needs TextRect set, and has to run before the text is drawn so that the text lies on top. It
// uses a layout and paint of its own and ignores colour changes, so the shadow is ShadowColor
// throughout.
VOID CTextObject::DrawShadow(CGfxCanvas *Canvas) {
  CGfxPaint Shadow;
  PreparePaint(&Shadow);
  Shadow.SetColor(ShadowColor);
  CGfxMaskFilter *Blur = CGfxMaskFilter::CreateBlur((float)(ShadowSize - 2), GfxBlurNormal);
  Shadow.SetMaskFilter(Blur);
  if (Blur != NULL) Blur->Unref();
  TextLayout L = {};
  L.LineSpacing = LineSpacing;
  L.LineGap = LineGap;
  L.WrapMode = MultiLine ? TextLinesWords : TextOneLineWords;
  L.Paint = &Shadow;
  L.CaretVisible = CaretVisible;
  L.CaretPosition = CaretPosition;
  float Offset = (float)(ShadowSize - 2);
  L.Rect = TextRect;
  L.Rect.Offset(Offset, Offset);
  if (SetLayoutText(&L, Text, (UINT64)TextLength)) {
    if (VerticalAlign == 1) L.Rect.Top += (L.Rect.Height() - ShownHeight(L)) * 0.5f;
    else if (VerticalAlign == 2) L.Rect.Top = L.Rect.Bottom - ShownHeight(L);
    DrawTextLayout(&L, Canvas, &Shadow, FALSE);
  }
  FreeLayoutText(&L);
}

VOID CTextObject::Paint(CGfxCanvas *Canvas) {
  if (Canvas == NULL || Element == NULL) return;
  // 1.
  if (TextLength == 0) {
    if (CaretVisible) DrawCaretAlone(Canvas);
    return;
  }
  // 3-4 (the rectangle first: the shadow pass of step 2 follows it).
  LastCanvas = Canvas;
  TextPaint.SetAntiAlias(TRUE);
  if (BlurText) {
    CGfxMaskFilter *Blur = CGfxMaskFilter::CreateBlur((float)BlurRadius, (GfxBlurStyle)Element->GetBlurStyle());
    TextPaint.SetMaskFilter(Blur);
    if (Blur != NULL) Blur->Unref();
  } else {
    // TextPaint lives on between calls, so a filter from an earlier Paint has to be removed.
    TextPaint.SetMaskFilter(NULL);
  }
  PreparePaint(&TextPaint);
  // A colour escape leaves its colour in TextPaint, so the base colour is set again for each
  // Paint.
  TextPaint.SetColor(Element->GetTextColor());
  float Left = (float)(TextInsetX + LeftExtra), Top = (float)TextInsetY;
  // LeftExtra shifts the box and RightExtra narrows it: a width of 200, insets of 5 and extras of
  // 20 and 30 give a box from 25 to 185.
  TextRect = CGfxRect::MakeLTRB(Left, Top, Left + (float)(Element->GetWidth() - 2 * TextInsetX - RightExtra),
                                Top + (float)(Element->GetHeight() - 2 * TextInsetY));
  if (Element->GetShadow()) DrawShadow(Canvas);
  // 5.
  Layout.LineSpacing = LineSpacing;
  Layout.LineGap = LineGap;
  Layout.WrapMode = WrapMode();
  Layout.Paint = &TextPaint;
  // The alignment steps below move Layout.Rect; starting from the new TextRect keeps their shifts
  // from adding up over several paints.
  Layout.Rect = TextRect;
  if (!SetLayoutText(&Layout, Text, (UINT64)TextLength)) return;
  // 6: centred text sits in the middle of the free height.
  Layout.VAlignMode = TextTop;
  // ShownHeight measures the plain text, so this has to follow SetLayoutText. A rectangle 100 high
  // with 40 of text moves its top down by 30; text taller than the rectangle moves it up.
  if (VerticalAlign == 1) Layout.Rect.Top += (Layout.Rect.Height() - ShownHeight(Layout)) * 0.5f;
  else if (VerticalAlign == 2) Layout.Rect.Top = Layout.Rect.Bottom - ShownHeight(Layout);
  // 7: the width rounded up, so that the aligned text still fits its line.
  if (HorizontalAlign == 1 || HorizontalAlign == 2) {
    INT64 Fixed = MeasureWidthFixed(Layout.PlainText, Layout.PlainText + Layout.PlainLength, TextPaint);
    float PlainWidth = (float)((Fixed + 0xFFFF) >> 16);
    // The whole text is measured as one run, and every line starts at the Left found here: in an
    // element 200 wide, a text of 60 starts at 70 when centred and at 140 when right-aligned.
    Layout.Rect.Left = HorizontalAlign == 1 ? (float)(Element->GetWidth() / 2) - PlainWidth * 0.5f
                                            : (float)Element->GetWidth() - PlainWidth;
  }
  // 8.
  Layout.CaretVisible = CaretVisible;
  Layout.CaretPosition = CaretPosition;
  DrawTextLayout(&Layout, Canvas, &TextPaint, TRUE);
  TextRect = Layout.Rect;
}
