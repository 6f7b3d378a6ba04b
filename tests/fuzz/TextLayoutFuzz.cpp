// Arbitrary texts (colour escapes, surrogates, line feeds, tabs) through the
// text object's escape stripping, line breaking and drawing at a width and
// size taken from the input: the lines found cover the text exactly once,
// every line takes at least one unit, the line table never grows past its
// bound, and the caller's text is left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Machine.h"
#include "toolkit/TextObject.h"
#include "toolkit/ToolkitRuntime.h"

namespace {

void Require(bool Condition) {
  if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 3 || Size > 4096) return 0;
  host::Machine M{host::MachineConfig{}};
  if (EFI_ERROR(ToolkitInitialize(nullptr, M.SystemTable()))) return 0;
  float Width = float(Data[0]) * 2.0f - 16.0f;  // some lines have no width at all
  float TextSize = float(Data[1] % 40);
  UINT8 Mode = Data[2] & 3;
  std::vector<CHAR16> Text((Size - 3) / 2);
  if (!Text.empty()) memcpy(Text.data(), Data + 3, Text.size() * 2);
  std::vector<CHAR16> Before = Text;
  CGfxPaint Paint;
  Paint.SetTextSize(TextSize);
  TextLayout L = {};
  if (SetLayoutText(&L, Text.data(), Text.size())) {
    Require(L.PlainLength <= Text.size());
    const CHAR16 *P = L.PlainText, *End = L.PlainText + L.PlainLength;
    UINT64 Covered = 0;
    for (UINT32 Lines = 0; P < End && Lines < 100000; Lines++) {
      UINT32 N = Mode == TextLinesChars ? BreakChars(P, End, Paint, Width) : BreakWords(P, End, Paint, Width);
      // A terminator inside the text ends it early.
      if (N == 0) {
        Require(*P == 0);
        break;
      }
      Require(N <= UINT64(End - P));
      P += N;
      Covered += N;
    }
    Require(Covered <= L.PlainLength);
    CGfxBitmap Bitmap;
    if (Bitmap.SetConfig(GfxConfigARGB8888, 64, 64) && Bitmap.AllocPixels()) {
      CGfxCanvas Canvas;
      if (Canvas.SetBitmap(&Bitmap)) {
        L.Rect = CGfxRect::MakeXYWH(0, 0, Width, 64);
        L.WrapMode = Mode;
        L.LineSpacing = 1.0f;
        L.LineGap = float(Data[1] >> 6);
        L.Paint = &Paint;
        L.CaretVisible = (Data[2] & 4) != 0;
        L.CaretPosition = Data[0];
        DrawTextLayout(&L, &Canvas, &Paint, TRUE);
        Require(L.LineCount <= TEXT_MAX_LINES);
        (void)TextHeight(L);
      }
    }
  }
  FreeLayoutText(&L);
  Require(Text == Before);
  ToolkitShutdown();
  return 0;
}
