// The text console's bitmap font: 8 x 19 cells, wide glyphs 16 x 19.
//
// Glyphs come from the system's hex font file (lines "XXXX:<32 or 64 hex
// digits>", 8x16 or 16x16) padded to 19 rows, one blank row above and two
// below. Box-drawing characters (U+2500..U+257F) and block elements
// (U+2580..U+259F) are always drawn by this module, filling the whole cell so
// that lines join from row to row. Without the file a built-in set (printable
// ASCII, arrows, triangles, box drawing and block elements) stands in. The file
// is read once per process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

constexpr unsigned kGlyphWidth = 8;
constexpr unsigned kGlyphHeight = 19;

struct ConsoleGlyph {
  // 1 for a narrow glyph (8 pixels), 2 for a wide one (16 pixels).
  uint8_t Cells;
  // Row y, pixel x is set when Rows[y] & (0x8000 >> x); narrow glyphs use the top 8 bits.
  uint16_t Rows[kGlyphHeight];

  bool Pixel(unsigned X, unsigned Y) const { return (Rows[Y] & (0x8000u >> X)) != 0; }
};

// The glyph of a character, or null when the font has none (controls never have one).
const ConsoleGlyph *FindConsoleGlyph(char16_t Ch);

// What is drawn for a character without a glyph: a framed question mark.
const ConsoleGlyph &ReplacementGlyph();

// The default font file, and whether glyphs currently come from a file.
extern const char *const kDefaultConsoleFontPath;
bool ConsoleFontFromFile();

// Chooses the font source for the rest of the process: a file path, or an empty
// path for the built-in set alone. Tests use it to draw with known glyphs. The
// file is read on the first lookup after the call, and only once per path.
void SelectConsoleFont(const std::string &Path);

// Parses one line of a hex font. Returns true and fills Code and Glyph (padded
// to 19 rows) for "XXXX:<32 hex digits>" or "XXXX:<64 hex digits>" with a code
// of at most 4 hex digits; false for anything else. Reads at most Length bytes.
bool ParseHexFontLine(const char *Line, size_t Length, uint32_t *Code, ConsoleGlyph *Glyph);

// Built-in glyphs (no file), for the fallback and for tests.
const ConsoleGlyph *BuiltinGlyph(char16_t Ch);
// Box drawing and block elements drawn by rule; false outside U+2500..U+259F.
bool DrawBoxGlyph(char16_t Ch, ConsoleGlyph *Glyph);

}  // namespace host
