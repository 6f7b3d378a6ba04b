// The text object and the JPEG decoder against what the same work costs
// elsewhere: laying out and drawing a 40-line help text against drawing its
// lines already broken (the drawing layer's own text calls), measuring it
// against one measure of the whole text, and decoding a 1024 x 768 JPEG
// against libjpeg-turbo decoding the same file. The ratios printed at the
// end are what to watch.
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "JpegTestSupport.h"
#include "core/Machine.h"
#include "toolkit/TextObject.h"
#include "toolkit/ToolkitRuntime.h"
#include "toolkit/widgets/jpeg/JpegDecoder.h"

namespace {

constexpr int kTextWidth = 420, kTextHeight = 1400, kJpegW = 1024, kJpegH = 768;

// Help text of the kind a setup page shows: 40 lines once wrapped.
std::u16string HelpText() {
  std::u16string Text;
  for (int I = 0; I < 20; I++)
    Text += u"Sets how the fan reacts to temperature: \x1B[;45;mSilent\x1B[;37;m keeps it slow, "
            u"Turbo spins it up early.\n";
  return Text;
}

std::vector<uint8_t> EncodeJpeg() {
  jpegtest::EncodeOptions Options;
  Options.Quality = 85;
  return jpegtest::Encode(jpegtest::Picture(kJpegW, kJpegH), Options);
}

struct Fixture {
  std::unique_ptr<host::Machine> M;
  std::u16string Text = HelpText();
  CGfxPaint Paint;
  CGfxBitmap Bitmap;
  std::unique_ptr<CGfxCanvas> Canvas;
  TextLayout Layout = {};
  std::vector<std::u16string> Lines;  // the text broken as the layout breaks it
  std::vector<uint8_t> Jpeg = EncodeJpeg();

  Fixture() {
    M = std::make_unique<host::Machine>(host::MachineConfig{});
    ToolkitInitialize(nullptr, M->SystemTable());
    Paint.SetTextSize(16);
    Paint.SetAntiAlias(TRUE);
    Paint.SetColor(0xFFFFFFFF);
    Bitmap.SetConfig(GfxConfigARGB8888, kTextWidth, kTextHeight);
    Bitmap.AllocPixels();
    Canvas.reset(CGfxCanvas::Create(&Bitmap));
    Layout.Rect = CGfxRect::MakeWH(kTextWidth, kTextHeight);
    Layout.LineSpacing = 1.0f;
    Layout.LineGap = 4.0f;
    Layout.WrapMode = TextLinesWords;
    Layout.Paint = &Paint;
    SetLayoutText(&Layout, Text.data(), Text.size());
    const CHAR16 *P = Layout.PlainText, *End = P + Layout.PlainLength;
    while (P < End) {
      UINT32 N = BreakWords(P, End, Paint, kTextWidth);
      Lines.emplace_back(P, P + N);
      P += N;
    }
  }
  ~Fixture() {
    FreeLayoutText(&Layout);
    Canvas.reset();
    ToolkitShutdown();
  }
};

Fixture *gFixture;
Fixture &F() {
  if (gFixture == nullptr) gFixture = new Fixture();
  return *gFixture;
}

void BM_HelpTextMeasure(benchmark::State &State) {
  Fixture &X = F();
  for (auto _ : State) benchmark::DoNotOptimize(TextHeight(X.Layout));
  State.counters["lines"] = double(X.Lines.size());
}
BENCHMARK(BM_HelpTextMeasure)->Unit(benchmark::kMicrosecond);

// Baseline: one measure of the whole text, no line breaking.
void BM_MeasureWholeText(benchmark::State &State) {
  Fixture &X = F();
  for (auto _ : State)
    benchmark::DoNotOptimize(MeasureWidth(X.Layout.PlainText, X.Layout.PlainText + X.Layout.PlainLength, X.Paint));
}
BENCHMARK(BM_MeasureWholeText)->Unit(benchmark::kMicrosecond);

void BM_HelpTextDraw(benchmark::State &State) {
  Fixture &X = F();
  for (auto _ : State) {
    X.Canvas->Clear(0);
    DrawTextLayout(&X.Layout, X.Canvas.get(), &X.Paint, TRUE);
  }
  State.counters["lines"] = double(X.Layout.LineCount);
}
BENCHMARK(BM_HelpTextDraw)->Unit(benchmark::kMicrosecond);

// Baseline: the same lines, already broken, drawn with one call each.
void BM_DrawBrokenLines(benchmark::State &State) {
  Fixture &X = F();
  for (auto _ : State) {
    X.Canvas->Clear(0);
    float Y = 16;
    for (const std::u16string &L : X.Lines) {
      X.Canvas->DrawText(L.data(), UINT32(L.size()), 0, Y, X.Paint);
      Y += 20;
    }
  }
}
BENCHMARK(BM_DrawBrokenLines)->Unit(benchmark::kMicrosecond);

void BM_JpegDecode(benchmark::State &State) {
  Fixture &X = F();
  for (auto _ : State) {
    CGfxMemoryStream Stream(X.Jpeg.data(), UINT32(X.Jpeg.size()));
    JpegImageDecoder D;
    CGfxBitmap Out;
    if (!D.Decode(&Stream, &Out, GfxConfigARGB8888, GfxDecodePixels)) State.SkipWithError("decode failed");
  }
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

// Baseline: libjpeg-turbo on the same file, to RGB pixels.
void BM_LibjpegTurboDecode(benchmark::State &State) {
  Fixture &X = F();
  for (auto _ : State) benchmark::DoNotOptimize(jpegtest::Decode(X.Jpeg).Pixels.data());
}
BENCHMARK(BM_LibjpegTurboDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"help text measure", "BM_HelpTextMeasure", "BM_MeasureWholeText"},
                               {"help text draw", "BM_HelpTextDraw", "BM_DrawBrokenLines"},
                               {"JPEG decode", "BM_JpegDecode", "BM_LibjpegTurboDecode"}},
                              [] {
                                delete gFixture;
                                gFixture = nullptr;
                              });
}
