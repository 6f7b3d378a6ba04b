// The system font: 8 x 19 narrow and 16 x 19 wide glyphs. Glyphs come from
// the host's unifont hex file ("XXXX:<32 or 64 hex digits>", 8 x 16 or
// 16 x 16), padded to 19 rows with one empty row above and two below, and
// read once per process; without the file a built-in ASCII set serves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::hii {

constexpr unsigned kGlyphRows = 19;
// Rows above the baseline: the empty top row and the font's 14-pixel ascent.
constexpr unsigned kGlyphBaseline = 15;

struct Glyph {
  uint8_t Width = 0;              // 8 or 16; 0 for no glyph
  uint16_t Rows[kGlyphRows] = {};  // bit 15 is the leftmost pixel
  bool Pixel(unsigned X, unsigned Y) const { return (Rows[Y] >> (15 - X)) & 1; }
};

struct FallbackGlyph {
  uint16_t Code;
  const char *Hex;
};
extern const FallbackGlyph kFallbackGlyphs[];
extern const size_t kFallbackGlyphCount;

// Parses one glyph of 32 (8 x 16) or 64 (16 x 16) hex digits into 19 rows.
bool ParseHexGlyph(std::string_view Hex, Glyph *Out);

// The system font's glyph for C; false when it has none (control characters
// never have one).
bool SystemGlyph(char16_t C, Glyph *Out);

// Shown for a character without a glyph: U+FFFD.
const Glyph &ReplacementGlyph();

// "" selects the default file.
void SetGlyphFile(const std::string &Path);
// True when the glyphs came from a file rather than the built-in set.
bool GlyphsFromFile();

}  // namespace host::hii
