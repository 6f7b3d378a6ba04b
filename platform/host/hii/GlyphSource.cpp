/*
 * Looks up system font glyphs in one process-wide table indexed by 16-bit code. The first lookup,
 * or the first after a new path is set, runs Load, which fills the table from the hex file or,
 * failing that, from the built-in set. Width 0 marks a code without a glyph.
 */
#include "hii/GlyphSource.h"

#include <fstream>
#include <memory>
#include <vector>

#include "hii/HiiServices.h"

namespace host::hii {

namespace {

constexpr const char *kDefaultGlyphFile = "/usr/share/unifont/unifont.hex";

struct GlyphCache {
  std::string Path = kDefaultGlyphFile;
  bool Loaded = false;
  bool FromFile = false;
  std::vector<Glyph> Table;  // indexed by code point
};

GlyphCache &Cache() {
  static GlyphCache C;
  return C;
}

int Nibble(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool LoadFile(GlyphCache &C) {
  std::ifstream In(C.Path);
  if (!In) return false;
  std::string Line;
  size_t Count = 0;
  while (std::getline(In, Line)) {
    size_t Colon = Line.find(':');
    // A missing colon gives npos, which is above 4 as well. At most four digits keep Code inside
    // the 0x10000 entries of Table.
    if (Colon == 0 || Colon > 4) continue;  // beyond the 16-bit plane or malformed
    unsigned Code = 0;
    bool Ok = true;
    for (size_t I = 0; I < Colon; I++) {
      int N = Nibble(Line[I]);
      Ok = Ok && N >= 0;
      Code = Code << 4 | (unsigned)(N < 0 ? 0 : N);
    }
    std::string_view Hex(Line);
    Hex = Hex.substr(Colon + 1);
    while (!Hex.empty() && (Hex.back() == '\r' || Hex.back() == ' ')) Hex.remove_suffix(1);
    if (Ok && ParseHexGlyph(Hex, &C.Table[Code])) Count++;
  }
  // A readable file without one usable glyph counts as a failure, so Load turns to the built-in
  // set.
  return Count > 0;
}

void Load(GlyphCache &C) {
  if (C.Loaded) return;
  // Set whether or not the file can be read, so a failed read is not repeated on the next lookup.
  C.Loaded = true;
  C.Table.assign(0x10000, Glyph());
  C.FromFile = LoadFile(C);
  if (C.FromFile) return;
  C.Table.assign(0x10000, Glyph());
  for (size_t I = 0; I < kFallbackGlyphCount; I++)
    ParseHexGlyph(kFallbackGlyphs[I].Hex, &C.Table[kFallbackGlyphs[I].Code]);
}

}  // namespace

bool ParseHexGlyph(std::string_view Hex, Glyph *Out) {
  unsigned Width = Hex.size() == 32 ? 8 : Hex.size() == 64 ? 16 : 0;
  if (Width == 0) return false;
  Glyph G;
  G.Width = (uint8_t)Width;
  unsigned DigitsPerRow = Width / 4;
  for (unsigned Row = 0; Row < 16; Row++) {
    unsigned V = 0;
    for (unsigned K = 0; K < DigitsPerRow; K++) {
      int N = Nibble(Hex[Row * DigitsPerRow + K]);
      if (N < 0) return false;
      V = V << 4 | (unsigned)N;
    }
    // Row 0 and the last two rows stay empty. Narrow rows move up 8 bits to put the leftmost pixel
    // in bit 15: 0x18 becomes 0x1800.
    G.Rows[Row + 1] = (uint16_t)(Width == 8 ? V << 8 : V);
  }
  *Out = G;
  return true;
}

bool SystemGlyph(char16_t C, Glyph *Out) {
  if (C < 0x20 || (C >= 0x7F && C < 0xA0)) return false;
  GlyphCache &Cache_ = Cache();
  Load(Cache_);
  const Glyph &G = Cache_.Table[C];
  if (G.Width == 0) return false;
  *Out = G;
  return true;
}

// The reference points into the table, so it holds until the next reload.
const Glyph &ReplacementGlyph() {
  GlyphCache &C = Cache();
  Load(C);
  return C.Table[0xFFFD];
}

void SetGlyphFile(const std::string &Path) {
  GlyphCache &C = Cache();
  std::string Wanted = Path.empty() ? kDefaultGlyphFile : Path;
  // A changed path takes effect on the next lookup; nothing is read here.
  if (Wanted == C.Path && C.Loaded) return;
  C.Path = Wanted;
  C.Loaded = false;
}

bool GlyphsFromFile() {
  GlyphCache &C = Cache();
  Load(C);
  return C.FromFile;
}

}  // namespace host::hii

namespace host {
void SetSystemFontFile(const std::string &Path) { hii::SetGlyphFile(Path); }
}  // namespace host
