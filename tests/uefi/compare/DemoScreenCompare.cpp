// x900democmp QEMU.png SIM.png: compares the demo scene on the driver's
// screen under QEMU with the simulator's screenshot of it. The square the
// timer's bar turns in is left out (the two were shot at different moments
// of its turn); every other pixel must match within a small tolerance, for
// the two 2D stacks (the host's libraries and their firmware build) round
// an edge or a glyph differently at most by a little.
//
// Exit status 0 when they match, 1 when they do not, 2 on a usage or file error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoLayout.h"
#include "Screenshot.h"

namespace {

namespace demo = sim::demo;

// Per channel, the largest difference allowed (a last-bit difference of the
// two math libraries may move an anti-aliased edge's coverage by a step),
// and how many pixels may differ at all.
constexpr int kTolerance = 2;
constexpr size_t kMaxDiffering = 256;

bool InSpinnerSquare(int32_t X, int32_t Y) {
  const demo::Box &S = demo::kSpinner;
  int32_t Cx = S.X + S.W / 2, Cy = S.Y + S.H / 2, Reach = S.W / 2 + 2;
  return X >= Cx - Reach && X < Cx + Reach && Y >= Cy - Reach && Y < Cy + Reach;
}

int Largest(uint32_t A, uint32_t B) {
  int Most = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    int D = std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF));
    if (D > Most) Most = D;
  }
  return Most;
}

}  // namespace

int main(int Argc, char **Argv) {
  if (Argc != 3) {
    std::fprintf(stderr, "usage: x900democmp QEMU.png SIM.png\n");
    return 2;
  }
  uint32_t W[2], H[2];
  std::vector<uint32_t> Pixels[2];
  for (int I = 0; I < 2; I++) {
    std::string Error;
    if (!sim::ReadPng(Argv[1 + I], &W[I], &H[I], &Pixels[I], &Error)) {
      std::fprintf(stderr, "x900democmp: %s: %s\n", Argv[1 + I], Error.c_str());
      return 2;
    }
    if (W[I] != demo::kScreenWidth || H[I] != demo::kScreenHeight) {
      std::printf("%s is %ux%u, not the scene's %ux%u\n", Argv[1 + I], W[I], H[I], demo::kScreenWidth,
                  demo::kScreenHeight);
      return 1;
    }
  }
  size_t Differing = 0, Compared = 0;
  int Worst = 0;
  for (int32_t Y = 0; Y < int32_t(demo::kScreenHeight); Y++)
    for (int32_t X = 0; X < int32_t(demo::kScreenWidth); X++) {
      if (InSpinnerSquare(X, Y)) continue;
      size_t At = size_t(Y) * demo::kScreenWidth + size_t(X);
      int D = Largest(Pixels[0][At], Pixels[1][At]);
      Compared++;
      if (D == 0) continue;
      Differing++;
      if (D > Worst) Worst = D;
    }
  bool Match = Worst <= kTolerance && Differing <= kMaxDiffering;
  std::printf("%zu of %zu pixels differ, by at most %d per channel (allowed: %zu pixels, %d): %s\n", Differing,
              Compared, Worst, kMaxDiffering, kTolerance, Match ? "match" : "DIFFERENT");
  return Match ? 0 : 1;
}
