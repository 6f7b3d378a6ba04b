// Typefaces: a TrueType font held in memory and rasterised without hinting,
// with a glyph cache of advances per text size.
#pragma once

#include "toolkit/gfx/GfxStream.h"

// The metrics of one glyph at one size. The advance is in 16.16 fixed-point
// pixels; the side-bearing deltas (26.6 pixels) are what hinting moved the
// glyph's edges by, and are 0 because glyphs are never hinted.
struct CGfxGlyphMetrics {
  UINT32 GlyphIndex;  // 0: the font has no glyph for the character
  INT32 AdvanceX;     // 16.16
  INT32 LsbDelta;     // 26.6
  INT32 RsbDelta;     // 26.6
};

// Vertical metrics of a font at a size, in pixels; y grows downwards, so
// Top and Ascent are negative (above the baseline).
struct CGfxFontMetrics {
  float Top;      // highest extent of any glyph
  float Ascent;   // recommended distance above the baseline
  float Descent;  // recommended distance below the baseline
  float Bottom;   // lowest extent of any glyph
  float Leading;  // gap between lines
};

struct GfxFace;
struct GfxFontBytes;

class CGfxTypeface : public CGfxRefCounted {
 public:
  // A typeface over font bytes. With Copy clear the bytes are referenced and
  // must live as long as the typeface (the driver's built-in font does).
  // NULL when the bytes are no font the rasteriser accepts, or on allocation failure.
  static CGfxTypeface *CreateFromMemory(const VOID *Data, UINT32 Size, BOOLEAN Copy);
  // A typeface from a stream: its memory when it has some (referenced; the
  // typeface keeps a reference to the stream), else a copy of its bytes.
  static CGfxTypeface *CreateFromStream(CGfxStream *Stream);
  // A typeface from a file opened by name through the file port.
  static CGfxTypeface *CreateFromName(const CHAR8 *Name);
  // The typeface of the built-in font name, made on first use and kept for
  // the whole run; NULL when the font cannot be had. Not referenced for the caller.
  static CGfxTypeface *GetDefault();
  // Forgets the default typeface (tests; the file port changed).
  static VOID ResetDefault();

  UINT32 GetGlyphCount() const;
  UINT32 GetUnitsPerEm() const;
  // The glyph's metrics at TextSize pixels; FALSE when the size is not
  // positive or the glyph cannot be loaded.
  BOOLEAN GetGlyphMetrics(UINT32 CodePoint, float TextSize, CGfxGlyphMetrics *Out) const;
  VOID GetFontMetrics(float TextSize, CGfxFontMetrics *Out) const;
  // The family name from the font ("" when it has none).
  const CHAR8 *GetFamilyName() const;
  GfxFace *Face() const { return Face_; }

 private:
  CGfxTypeface() = default;
  ~CGfxTypeface() override;
  static CGfxTypeface *FromBytes(GfxFontBytes *Bytes);
  GfxFace *Face_ = NULL;
};

// The FreeType load flags and the rendering options every glyph is made
// with, so that measuring and drawing agree (tests check them).
UINT32 GfxGlyphLoadFlags();

// Empties the 2D library's font caches, which keep recently used fonts after
// their last user is gone: their faces hold pool blocks of this start and a
// destroy callback of this image. Only when no drawing object is left (at
// shut-down).
VOID GfxReleaseFontCaches();
