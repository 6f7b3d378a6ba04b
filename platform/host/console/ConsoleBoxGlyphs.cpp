// Box-drawing characters and block elements, drawn by rule into the whole
// 8 x 19 cell so that frames join across rows and columns whatever font is in use.
#include <cstring>

#include "console/ConsoleFont.h"

namespace host {
namespace {

// Arms of U+2500..U+257F as four digits up, right, down, left: 0 none, 1 light,
// 2 heavy, 3 double. Dashes, arcs and diagonals are marked in kBoxStyle.
const char kBoxArms[128][5] = {
    "0101", "0202", "1010", "2020", "0101", "0202", "1010", "2020",  // 2500
    "0101", "0202", "1010", "2020", "0110", "0210", "0120", "0220",  // 2508
    "0011", "0012", "0021", "0022", "1100", "1200", "2100", "2200",  // 2510
    "1001", "1002", "2001", "2002", "1110", "1210", "2110", "1120",  // 2518
    "2120", "2210", "1220", "2220", "1011", "1012", "2011", "1021",  // 2520
    "2021", "2012", "1022", "2022", "0111", "0112", "0211", "0212",  // 2528
    "0121", "0122", "0221", "0222", "1101", "1102", "1201", "1202",  // 2530
    "2101", "2102", "2201", "2202", "1111", "1112", "1211", "1212",  // 2538
    "2111", "1121", "2121", "2112", "2211", "1122", "1221", "2212",  // 2540
    "1222", "2122", "2221", "2222", "0101", "0202", "1010", "2020",  // 2548
    "0303", "3030", "0310", "0130", "0330", "0013", "0031", "0033",  // 2550
    "1300", "3100", "3300", "1003", "3001", "3003", "1310", "3130",  // 2558
    "3330", "1013", "3031", "3033", "0313", "0131", "0333", "1303",  // 2560
    "3101", "3303", "1313", "3131", "3333", "0110", "0011", "1001",  // 2568
    "1100", "0000", "0000", "0000", "0001", "1000", "0100", "0010",  // 2570
    "0002", "2000", "0200", "0020", "0201", "1020", "0102", "2010",  // 2578
};

// Dash count of the dashed lines (2, 3 or 4); 0 for solid ones.
unsigned DashCount(unsigned Index) {
  if (Index >= 0x04 && Index <= 0x07) return 3;
  if (Index >= 0x08 && Index <= 0x0B) return 4;
  if (Index >= 0x4C && Index <= 0x4F) return 2;
  return 0;
}

constexpr int kCentreX = 3, kCentreY = 9;
constexpr int kDoubleX0 = 1, kDoubleX1 = 5, kDoubleY0 = 7, kDoubleY1 = 11;

void Set(ConsoleGlyph *G, int X, int Y) {
  if (X >= 0 && X < int(kGlyphWidth) && Y >= 0 && Y < int(kGlyphHeight)) G->Rows[Y] |= uint16_t(0x8000u >> X);
}
void HLine(ConsoleGlyph *G, int Y, int X0, int X1) {
  for (int X = X0; X <= X1; X++) Set(G, X, Y);
}
void VLine(ConsoleGlyph *G, int X, int Y0, int Y1) {
  for (int Y = Y0; Y <= Y1; Y++) Set(G, X, Y);
}

// Keeps only the dashes of a dashed line: each of Count segments loses its last pixel.
bool InDash(int Pos, int Length, unsigned Count) {
  return Pos * int(Count) / Length == (Pos + 1) * int(Count) / Length;
}

struct Arms {
  int U, R, D, L;
};

// Where a single or heavy arm stops next to a double line crossing it.
int SingleStartBeside(int A, int B, int Both, int One, int None) {
  if (A == 3 && B == 3) return Both;
  if (A == 3 || B == 3) return One;
  return None;
}

void DrawHorizontalArms(ConsoleGlyph *G, const Arms &A) {
  const bool VHeavy = A.U == 2 || A.D == 2;
  if (A.R == 1 || A.R == 2) {
    int X0 = SingleStartBeside(A.U, A.D, kDoubleX1, kDoubleX0, kCentreX);
    for (int Y = kCentreY; Y <= kCentreY + (A.R == 2); Y++) HLine(G, Y, X0, kGlyphWidth - 1);
  } else if (A.R == 3) {
    HLine(G, kDoubleY0, A.U == 3 ? kDoubleX1 : A.D == 3 ? kDoubleX0 : kCentreX, kGlyphWidth - 1);
    HLine(G, kDoubleY1, A.D == 3 ? kDoubleX1 : A.U == 3 ? kDoubleX0 : kCentreX, kGlyphWidth - 1);
  }
  if (A.L == 1 || A.L == 2) {
    int X1 = SingleStartBeside(A.U, A.D, kDoubleX0, kDoubleX1, kCentreX + (VHeavy ? 1 : 0));
    for (int Y = kCentreY; Y <= kCentreY + (A.L == 2); Y++) HLine(G, Y, 0, X1);
  } else if (A.L == 3) {
    HLine(G, kDoubleY0, 0, A.U == 3 ? kDoubleX0 : A.D == 3 ? kDoubleX1 : kCentreX);
    HLine(G, kDoubleY1, 0, A.D == 3 ? kDoubleX0 : A.U == 3 ? kDoubleX1 : kCentreX);
  }
}

void DrawVerticalArms(ConsoleGlyph *G, const Arms &A) {
  const bool HHeavy = A.L == 2 || A.R == 2;
  const int Bottom = kGlyphHeight - 1;
  if (A.U == 1 || A.U == 2) {
    int Y1 = SingleStartBeside(A.L, A.R, kDoubleY0, kDoubleY1, kCentreY + (HHeavy ? 1 : 0));
    for (int X = kCentreX; X <= kCentreX + (A.U == 2); X++) VLine(G, X, 0, Y1);
  } else if (A.U == 3) {
    VLine(G, kDoubleX0, 0, A.L == 3 ? kDoubleY0 : A.R == 3 ? kDoubleY1 : kCentreY);
    VLine(G, kDoubleX1, 0, A.R == 3 ? kDoubleY0 : A.L == 3 ? kDoubleY1 : kCentreY);
  }
  if (A.D == 1 || A.D == 2) {
    int Y0 = SingleStartBeside(A.L, A.R, kDoubleY1, kDoubleY0, kCentreY);
    for (int X = kCentreX; X <= kCentreX + (A.D == 2); X++) VLine(G, X, Y0, Bottom);
  } else if (A.D == 3) {
    VLine(G, kDoubleX0, A.L == 3 ? kDoubleY1 : A.R == 3 ? kDoubleY0 : kCentreY, Bottom);
    VLine(G, kDoubleX1, A.R == 3 ? kDoubleY1 : A.L == 3 ? kDoubleY0 : kCentreY, Bottom);
  }
}

void DrawLines(unsigned Index, ConsoleGlyph *G) {
  if (Index >= 0x71 && Index <= 0x73) {
    // Diagonals: one pixel per row from corner to corner.
    for (int Y = 0; Y < int(kGlyphHeight); Y++) {
      int X = Y * int(kGlyphWidth) / int(kGlyphHeight);
      if (Index != 0x72) Set(G, int(kGlyphWidth) - 1 - X, Y);
      if (Index != 0x71) Set(G, X, Y);
    }
    return;
  }
  const char *S = kBoxArms[Index];
  Arms A{S[0] - '0', S[1] - '0', S[2] - '0', S[3] - '0'};
  DrawHorizontalArms(G, A);
  DrawVerticalArms(G, A);
  unsigned Dashes = DashCount(Index);
  if (Dashes == 0) return;
  const bool Vertical = A.U != 0;
  for (int Y = 0; Y < int(kGlyphHeight); Y++)
    for (int X = 0; X < int(kGlyphWidth); X++) {
      bool Keep = Vertical ? InDash(Y, kGlyphHeight, Dashes) : InDash(X, kGlyphWidth, Dashes);
      if (!Keep) G->Rows[Y] &= uint16_t(~(0x8000u >> X));
    }
}

// Rows of the lower K eighths of the cell.
int EighthRows(int K) { return (int(kGlyphHeight) * K + 4) / 8; }

bool BlockPixel(unsigned Index, int X, int Y) {
  const int H = kGlyphHeight, Half = H - EighthRows(4);
  if (Index == 0x00) return Y < Half;                               // upper half
  if (Index >= 0x01 && Index <= 0x08) return Y >= H - EighthRows(int(Index));  // lower eighths, full
  if (Index >= 0x09 && Index <= 0x0F) return X < int(0x10 - Index);  // left eighths
  if (Index == 0x10) return X >= 4;                                 // right half
  if (Index == 0x11) return (X + 2 * (Y % 2)) % 4 == 0;             // light shade
  if (Index == 0x12) return (X + Y) % 2 == 0;                       // medium shade
  if (Index == 0x13) return (X + 2 * (Y % 2)) % 4 != 0;             // dark shade
  if (Index == 0x14) return Y < EighthRows(1);                      // upper eighth
  if (Index == 0x15) return X >= 7;                                 // right eighth
  // Quadrants U+2596..U+259F: bit 0 upper left, 1 upper right, 2 lower left, 3 lower right.
  static const uint8_t Quadrants[10] = {4, 8, 1, 13, 9, 7, 11, 2, 6, 14};
  unsigned Mask = Quadrants[Index - 0x16];
  unsigned Bit = (Y < Half ? 0 : 2) + (X < 4 ? 0 : 1);
  return (Mask >> Bit) & 1;
}

}  // namespace

bool DrawBoxGlyph(char16_t Ch, ConsoleGlyph *Glyph) {
  if (Ch < 0x2500 || Ch > 0x259F) return false;
  std::memset(Glyph, 0, sizeof *Glyph);
  Glyph->Cells = 1;
  if (Ch < 0x2580) {
    DrawLines(Ch - 0x2500u, Glyph);
    return true;
  }
  for (int Y = 0; Y < int(kGlyphHeight); Y++)
    for (int X = 0; X < int(kGlyphWidth); X++)
      if (BlockPixel(Ch - 0x2580u, X, Y)) Set(Glyph, X, Y);
  return true;
}

}  // namespace host
