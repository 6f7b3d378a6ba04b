/*
 * Resolves UTF-16 codes to bitmap glyphs through a table built on the first lookup. A table merges
 * three sources: lines of a hex font file, rule-drawn box glyphs that override them, and built-in
 * glyphs for what is still absent. Selecting a font only changes the path and drops the active
 * pointer; the next lookup loads that path's table or takes it from the cache.
 */
#include "console/ConsoleFont.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace host {

const char *const kDefaultConsoleFontPath = "/usr/share/unifont/unifont.hex";

namespace {

// A font file larger than this is not a console font.
constexpr long kMaxFontFileBytes = 64L << 20;

// Both vectors are indexed directly by the 16-bit code. Present decides whether an entry counts,
// so a blank glyph such as a space differs from a missing one.
struct FontTable {
  std::vector<ConsoleGlyph> Glyphs = std::vector<ConsoleGlyph>(0x10000);
  std::vector<uint8_t> Present = std::vector<uint8_t>(0x10000, 0);
  bool FromFile = false;
};

struct FontState {
  std::string Path = kDefaultConsoleFontPath;
  // Every table read so far, by path, so that switching back costs nothing.
  std::map<std::string, std::unique_ptr<FontTable>> Tables;
  // Points into Tables. Entries are not erased, so glyph pointers handed out earlier stay valid
  // when another font is selected.
  FontTable *Active = nullptr;
};

FontState &State() {
  static FontState S;
  return S;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

bool HasNoGlyph(char16_t Ch) {
  // Controls, lone surrogate halves and the two noncharacters are never drawn
  // (the console marks the right half of a wide glyph with U+FFFF).
  return Ch < 0x20 || (Ch >= 0x7F && Ch <= 0x9F) || (Ch >= 0xD800 && Ch <= 0xDFFF) || Ch >= 0xFFFE;
}

bool ReadWholeFile(const std::string &Path, std::string *Text) {
  std::FILE *F = std::fopen(Path.c_str(), "rb");
  if (F == nullptr) return false;
  bool Ok = std::fseek(F, 0, SEEK_END) == 0;
  // A failed ftell gives -1, which the range check below rejects along with oversized files.
  long Size = Ok ? std::ftell(F) : -1;
  Ok = Ok && Size >= 0 && Size <= kMaxFontFileBytes && std::fseek(F, 0, SEEK_SET) == 0;
  if (Ok) {
    Text->resize(static_cast<size_t>(Size));
    Ok = std::fread(Text->data(), 1, Text->size(), F) == Text->size();
  }
  std::fclose(F);
  return Ok;
}

void AddLines(FontTable *T, const std::string &Text) {
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    uint32_t Code = 0;
    ConsoleGlyph Glyph;
    // The parser accepts at most four hex digits, so Code stays within the table. When a code
    // occurs twice, its first line wins.
    if (ParseHexFontLine(Text.data() + Pos, End - Pos, &Code, &Glyph) && !T->Present[Code]) {
      T->Glyphs[Code] = Glyph;
      T->Present[Code] = 1;
    }
    Pos = End + 1;
  }
}

std::unique_ptr<FontTable> LoadTable(const std::string &Path) {
  auto T = std::make_unique<FontTable>();
  std::string Text;
  if (!Path.empty() && ReadWholeFile(Path, &Text)) {
    AddLines(T.get(), Text);
    T->FromFile = true;
  }
  // The built-in glyphs fill what the file lacks; box drawing always comes by rule.
  for (uint32_t Code = 0x20; Code < 0x10000; Code++) {
    char16_t Ch = char16_t(Code);
    if (DrawBoxGlyph(Ch, &T->Glyphs[Code])) {
      T->Present[Code] = 1;
    } else if (!T->Present[Code]) {
      if (const ConsoleGlyph *B = BuiltinGlyph(Ch)) {
        T->Glyphs[Code] = *B;
        T->Present[Code] = 1;
      }
    }
  }
  // Runs last, so that glyphs the file supplies for controls or surrogates are hidden as well.
  for (uint32_t Code = 0; Code < 0x10000; Code++)
    if (HasNoGlyph(char16_t(Code))) T->Present[Code] = 0;
  return T;
}

FontTable &ActiveTable() {
  FontState &S = State();
  if (S.Active == nullptr) {
    // A path that cannot be read is cached too, as a table without file glyphs, and is not tried
    // again.
    auto &Slot = S.Tables[S.Path];
    if (!Slot) Slot = LoadTable(S.Path);
    S.Active = Slot.get();
  }
  return *S.Active;
}

ConsoleGlyph MakeReplacement() {
  // A filled box with the question mark cut out of it.
  static const char *const Art[] = {"#######", "##...##", "#.###.#", "#####.#", "####.##",
                                    "###.###", "###.###", "#######", "###.###", "#######"};
  // The ten art rows land on cell rows 4 to 13, and their seven columns leave the rightmost pixel
  // column blank.
  ConsoleGlyph G{};
  G.Cells = 1;
  for (unsigned Y = 0; Y < sizeof Art / sizeof Art[0]; Y++)
    for (unsigned X = 0; Art[Y][X] != '\0'; X++)
      if (Art[Y][X] == '#') G.Rows[Y + 4] |= uint16_t(0x8000u >> X);
  return G;
}

}  // namespace

bool ParseHexFontLine(const char *Line, size_t Length, uint32_t *Code, ConsoleGlyph *Glyph) {
  if (Line == nullptr) return false;
  size_t Pos = 0;
  uint32_t Value = 0;
  // Reads up to five digits so that a code that is too long is noticed: "0041:" stops at four and
  // passes, while "1F600:" reaches five and is refused.
  for (; Pos < Length && Pos < 5 && HexDigit(Line[Pos]) >= 0; Pos++) Value = Value * 16 + HexDigit(Line[Pos]);
  if (Pos == 0 || Pos > 4 || Pos >= Length || Line[Pos] != ':') return false;
  Pos++;
  size_t Digits = 0;
  while (Pos + Digits < Length && HexDigit(Line[Pos + Digits]) >= 0) Digits++;
  // Sixteen rows of two digits make a narrow glyph, of four digits a wide one.
  if (Digits != 32 && Digits != 64) return false;
  // Only line-end white space may follow.
  for (size_t I = Pos + Digits; I < Length; I++)
    if (Line[I] != '\r' && Line[I] != '\n' && Line[I] != ' ' && Line[I] != '\t') return false;

  ConsoleGlyph G{};
  G.Cells = Digits == 64 ? 2 : 1;
  const size_t DigitsPerRow = Digits / 16;
  for (size_t Row = 0; Row < 16; Row++) {
    uint32_t Bits = 0;
    // A narrow row "18" gives 0x18, which is shifted to 0x1800 below and sets pixels 3 and 4. Wide
    // rows already fill all 16 bits.
    for (size_t D = 0; D < DigitsPerRow; D++) Bits = Bits * 16 + HexDigit(Line[Pos + Row * DigitsPerRow + D]);
    // One blank row above the 16 rows of the file, two below.
    G.Rows[Row + 1] = uint16_t(DigitsPerRow == 2 ? Bits << 8 : Bits);
  }
  *Code = Value;
  *Glyph = G;
  return true;
}

const ConsoleGlyph *FindConsoleGlyph(char16_t Ch) {
  FontTable &T = ActiveTable();
  return T.Present[Ch] ? &T.Glyphs[Ch] : nullptr;
}

const ConsoleGlyph &ReplacementGlyph() {
  static const ConsoleGlyph G = MakeReplacement();
  return G;
}

// Loads the selected font if no lookup has done so yet.
bool ConsoleFontFromFile() { return ActiveTable().FromFile; }

void SelectConsoleFont(const std::string &Path) {
  FontState &S = State();
  S.Path = Path;
  S.Active = nullptr;
}

}  // namespace host
