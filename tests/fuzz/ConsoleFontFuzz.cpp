// Feeds arbitrary bytes to the font-file line parser, whole and line by line.
// An accepted line gives a 16-bit code and a glyph of one or two cells whose
// padding rows are blank and whose narrow rows use only the left 8 bits.
#include <cstdlib>
#include <cstring>

#include "console/ConsoleFont.h"

namespace {
void Check(const char *Line, size_t Length) {
  uint32_t Code = 0;
  host::ConsoleGlyph G;
  std::memset(&G, 0x5A, sizeof G);
  if (!host::ParseHexFontLine(Line, Length, &Code, &G)) return;
  if (Code > 0xFFFF || (G.Cells != 1 && G.Cells != 2)) std::abort();
  if (G.Rows[0] != 0 || G.Rows[17] != 0 || G.Rows[18] != 0) std::abort();
  for (unsigned Y = 0; Y < host::kGlyphHeight; Y++)
    if (G.Cells == 1 && (G.Rows[Y] & 0xFF) != 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  const char *Text = reinterpret_cast<const char *>(Data);
  Check(Text, Size);
  size_t Start = 0;
  for (size_t I = 0; I <= Size; I++)
    if (I == Size || Text[I] == '\n') {
      Check(Text + Start, I - Start);
      Start = I + 1;
    }
  return 0;
}
