// The text object: the view that shows a UTF-16 text inside its element,
// laid out in lines (one line or wrapped, at word or character breaks),
// coloured by colour escapes in the text, with an optional blurred shadow
// and a caret. The text is the caller's; the object keeps the pointer.
//
// Glyph advances come from the drawing layer's glyph cache in 16.16 fixed
// point; the typeface is the font table's entry for the object's font key,
// else its first entry, else the built-in font.
#pragma once
#include "toolkit/View.h"

#define TEXT_MAX_LINES 50

// The front end's fonts; an empty table means the built-in font.
struct FontTableEntry {
  UINT8 Key[16];
  CGfxTypeface *Typeface;
};
struct FontTableState {
  UINT32 Count;
  FontTableEntry *Entries;
};
extern FontTableState gFontTable;

// The typeface for a 16-byte font key (NULL: the first entry).
CGfxTypeface *FontForKey(const UINT8 *Key);
// Adds a typeface under a key (the table takes a reference); FALSE when the
// table cannot grow. ClearFontTable drops every entry and its reference.
BOOLEAN AddFontTableEntry(const UINT8 *Key, CGfxTypeface *Typeface);
VOID ClearFontTable(VOID);

// WrapMode from MultiLine and WordBreak.
enum TextWrapMode : UINT8 {
  TextOneLineWords = 0,
  TextLinesWords = 1,
  TextOneLineChars = 2,
  TextLinesChars = 3,
};
enum TextVAlignMode : UINT8 { TextTop = 0, TextCentre = 1, TextBottom = 2 };

// Where the text's colour changes: from plain index At on, Colour.
struct TextColourChange {
  UINT32 At;
  UINT32 Colour;
};

struct TextLayout {
  CGfxRect Rect;
  float LineSpacing;
  float LineGap;
  UINT8 WrapMode;
  UINT8 VAlignMode;
  CHAR16 *PlainText;  // the text without colour escapes, owned
  UINT64 PlainLength;
  const CHAR16 *SourceText;
  UINT64 SourceLength;
  const CGfxPaint *Paint;
  BOOLEAN CaretVisible;
  UINT16 CaretPosition;
  UINT16 LineCount;
  UINT64 LineEnd[TEXT_MAX_LINES];
  UINT64 LineStart[TEXT_MAX_LINES];
  float LineTop[TEXT_MAX_LINES + 2];
  TextColourChange *Colours;  // owned; ColourCount entries in rising At order
  UINT32 ColourCount;
};

// The colour an escape's code selects (codes 30-45; any other the first).
UINT32 TextEscapeColour(UINT32 Code);
// Copies the text without its colour escapes into the layout (freeing the
// previous copy) and notes where the colours change. FALSE when out of memory
// (the layout is then empty).
BOOLEAN SetLayoutText(TextLayout *Layout, const CHAR16 *Text, UINT64 Length);
VOID FreeLayoutText(TextLayout *Layout);

// The advance of [Start, End) in whole pixels (truncated), and in 16.16.
UINT32 MeasureWidth(const CHAR16 *Start, const CHAR16 *End, const CGfxPaint &Paint);
INT64 MeasureWidthFixed(const CHAR16 *Start, const CHAR16 *End, const CGfxPaint &Paint);
// How many units of [Start, End) fit on a line Width pixels wide, breaking
// before a word that does not fit; a line feed ends the line and belongs to
// it; the first character of a line always stays on it.
UINT32 BreakWords(const CHAR16 *Start, const CHAR16 *End, const CGfxPaint &Paint, float Width);
// The same at any character: the line ends after the character that reaches the width.
UINT32 BreakChars(const CHAR16 *Start, const CHAR16 *End, const CGfxPaint &Paint, float Width);
// The height of the layout's plain text broken into lines of its width; 0 for no width.
float TextHeight(const TextLayout &Layout);
// Draws the layout's plain text (and its caret) into the canvas with the
// paint, recording at most TEXT_MAX_LINES lines. UseColours applies the
// escapes' colours.
VOID DrawTextLayout(TextLayout *Layout, CGfxCanvas *Canvas, CGfxPaint *Paint, BOOLEAN UseColours);

class CTextObject : public CView {
 public:
  // A text object under Parent; NULL when its element cannot be made.
  static CTextObject *Create(CElement *Parent);
  // Keeps the pointer (not a copy), measures and, when the element sizes
  // itself, resizes it; the element is invalidated.
  VOID SetText(const CHAR16 *NewText);
  VOID Paint(CGfxCanvas *Canvas) override;

  UINT8 WidgetByteA = 255, WidgetByteB = 255;
  INT32 WidgetValueA = 0;
  UINT8 WidgetFlag = 0;
  INT32 FontSize = 18;  // pixels; 0 or less keeps the paint's default 12
  INT32 TextInsetX = 0, TextInsetY = 0;
  BOOLEAN BlurText = FALSE;
  INT32 BlurRadius = 0;
  INT32 VerticalAlign = 1;    // 0 top, 1 centre, 2 bottom
  INT32 HorizontalAlign = 0;  // 0 left, 1 centre, 2 right
  const CHAR16 *Text = NULL;
  INT32 TextLength = 0;
  BOOLEAN MultiLine = TRUE;
  BOOLEAN WordBreak = TRUE;
  float LineSpacing = 1.0f;
  float LineGap = 4.0f;
  INT32 ShadowSize = 4;
  INT32 RightExtra = 0;
  INT32 LeftExtra = 0;
  UINT32 ShadowColor = 0xFF000000;
  const CHAR16 *FontFamily = u"Helvetica";
  const UINT8 *FontKey = NULL;
  INT32 WidgetValueB = 0;
  BOOLEAN CaretVisible = FALSE;
  UINT16 CaretPosition = 0;
  CGfxCanvas *LastCanvas = NULL;
  CGfxPaint TextPaint;
  CGfxRect TextRect = {0, 0, 0, 0};
  TextLayout Layout = {};

  UINT8 WrapMode() const;

 protected:
  CTextObject() = default;
  ~CTextObject() override;
  EFI_STATUS Construct(CElement *Parent);

 private:
  VOID PreparePaint(CGfxPaint *Paint) const;
  // The height the text takes in the layout: its lines, or one line when it
  // is laid out on one.
  float ShownHeight(const TextLayout &L) const;
  VOID DrawShadow(CGfxCanvas *Canvas);
  VOID DrawCaretAlone(CGfxCanvas *Canvas);
};

extern const ClassRecord CTextObjectClass;
