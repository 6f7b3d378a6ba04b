// Pages 2 and 3 of the demo: the toolkit's pointer dispatch, drag and
// kinetic scrolling, animation and easing; its text object and image cache.
#include "DemoPages.h"

#include "toolkit/ImageCache.h"

namespace sim::demo {

// The panel starts 16 above Baseline and the line is added at 16 inside it, so the text stands on
// Baseline itself. The button's caption passes 140 - 12 = 128, which puts the panel at 112 to 134,
// clear of the button at 140. Null if the panel can't be made.
CPanelView *Label(CElement *Layer, const CHAR16 *Text, INT32 X, INT32 Baseline) {
  CPanelView *V = CPanelView::Create(Layer, 0, {X, Baseline - 16, 320, 22});
  if (V != nullptr) V->AddLine(Text, 14, 0, 16, kLabelColour);
  return V;
}

// Returns the text so that the caller can still set alignment, shadow or inset on it; null if it
// can't be created.
CTextObject *AddText(CElement *Layer, const Box &B, const CHAR16 *Text, INT32 Size, UINT32 Colour) {
  CTextObject *T = CTextObject::Create(Layer);
  if (T == nullptr) return nullptr;
  CElement *E = T->GetElement();
  E->SetX(B.X);
  E->SetY(B.Y);
  E->SetWidth(B.W);
  E->SetHeight(B.H);
  E->SetTextColor(Colour);
  T->FontSize = Size;
  T->SetText(Text);
  return T;
}

namespace {

// A button with hover and press states: the fill follows the pointer, a
// click counts.
class CDemoButton : public CStyledView {
 public:
  static CDemoButton *Create(CElement *Parent) {
    CDemoButton *B = new CDemoButton();
    // Each stage runs only if the one before it succeeded. Finish gets the last status, and a null
    // B always comes with EFI_OUT_OF_RESOURCES.
    EFI_STATUS Status = B != nullptr ? B->Construct(Parent) : EFI_OUT_OF_RESOURCES;
    if (!EFI_ERROR(Status)) Status = B->Build();
    return Finish(B, Status);
  }
  // Moves inside the button while it is held also arrive here, so Pressed decides the fill;
  // otherwise the first move would wipe out the pressed colour.
  VOID OnPointerHover(INT32, INT32, UINT32, CElement *) override { SetState(Pressed ? kPressed : kHover); }
  // Pressed stays as it is, so a pointer that comes back before the up event gets the pressed fill
  // again.
  VOID OnPointerLeave(INT32, INT32, UINT32, CElement *) override { SetState(kNormal); }
  VOID OnPointerDown(INT32, INT32, UINT32, CElement *) override {
    Pressed = TRUE;
    SetState(kPressed);
  }
  VOID OnPointerUp(INT32, INT32, UINT32, CElement *) override {
    Pressed = FALSE;
    SetState(kHover);
  }
  VOID OnClick(INT32, INT32, UINT32, CElement *) override {
    Clicks++;
    // "Clicks: N": the digits after the fixed prefix, in a caption that holds any UINT32.
    static const CHAR16 kPrefix[] = u"Clicks: ";
    UINT32 At = 0;
    for (; kPrefix[At] != 0; At++) Caption[At] = kPrefix[At];
    // Ten digits hold the largest UINT32, 4294967295.
    CHAR16 Digits[10];
    UINT32 Count = 0;
    // Digits come out lowest first, 120 as 0, 2, 1, and the next loop writes them back in reverse.
    // The Count == 0 test makes a zero still print one digit.
    for (UINT32 V = Clicks; Count == 0 || V != 0; V /= 10) Digits[Count++] = (CHAR16)(u'0' + V % 10);
    while (Count > 0) Caption[At++] = Digits[--Count];
    // At most 8 prefix characters, 10 digits and this terminator: 19 of Caption's 24.
    Caption[At] = 0;
    Text->SetText(Caption);
  }

 private:
  enum { kNormal, kHover, kPressed };
  EFI_STATUS Build() {
    Margin = 0;
    CornerRadius = 12;
    Element->SetX(kButton.X);
    Element->SetY(kButton.Y);
    Element->SetWidth(kButton.W);
    Element->SetHeight(kButton.H);
    Element->SetAcceptsInput(TRUE);
    Element->SetStroke(FALSE);
    // Works before Text exists, since SetState touches just the fill and the element.
    SetState(kNormal);
    Text = CTextObject::Create(Element);
    if (Text == nullptr) return EFI_OUT_OF_RESOURCES;
    CElement *E = Text->GetElement();
    E->SetWidth(kButton.W);
    E->SetHeight(kButton.H);
    E->SetTextColor(0xFFFFFFFF);
    Text->FontSize = 22;
    Text->HorizontalAlign = 1;
    Text->SetText(u"Hover and press me");
    return EFI_SUCCESS;
  }
  // State indexes kFills, so the enum and the table must keep the same order. The fill is a plain
  // field; Invalidate is what asks for the redraw.
  VOID SetState(int State) {
    static const UINT32 kFills[] = {Opaque(kButtonColour), Opaque(kButtonHoverColour), Opaque(kButtonPressedColour)};
    FillColour = kFills[State];
    Element->Invalidate();
  }
  CTextObject *Text = nullptr;
  BOOLEAN Pressed = FALSE;
  UINT32 Clicks = 0;
  CHAR16 Caption[24] = {};
};

// The strip the pointer drags: a styled view whose kinetic scroller glides
// on horizontally after the release, held inside its window.
CStyledView *BuildStrip(CElement *Layer) {
  CPanelView *Window = CPanelView::Create(Layer, Opaque(kTrackColour), kStripWindow);
  if (Window == nullptr) return nullptr;
  CElement *W = Window->GetElement();
  // The strip is 2000 wide in a window of 576, so without clipping its bands would spill over the
  // page.
  W->SetClipChildren(TRUE);
  W->SetAcceptsInput(TRUE);
  CStyledView *Strip = CStyledView::Create(W);
  if (Strip == nullptr) return nullptr;
  CElement *S = Strip->GetElement();
  S->SetWidth(kStripWidth);
  S->SetHeight(kStripWindow.H);
  S->SetAcceptsInput(TRUE);
  S->SetStroke(FALSE);
  S->SetFill(FALSE);
  Strip->KineticEnabled = TRUE;
  // The scroller and its tracker each hold a mode and limits, so both are set alike. X runs from
  // 576 - 2000 = -1424, where the strip's right end meets the window's, up to 0, where the left
  // ends meet.
  KineticScroller &K = Strip->Kinetic;
  K.Mode = K.Tracker.Mode = DragHorizontal;
  K.MinX = K.Tracker.MinX = kStripWindow.W - kStripWidth;
  K.MaxX = K.Tracker.MaxX = 0;
  // The bands lie on the strip's inner part, which covers it.
  CElement *Inner = Strip->GetInner();
  Inner->SetX(0);
  Inner->SetY(0);
  Inner->SetWidth(kStripWidth);
  Inner->SetHeight(kStripWindow.H);
  if (CPanelView::Create(Inner, Opaque(kFirstBandColour), {0, 0, kFirstBandWidth, kStripWindow.H}) == nullptr)
    return nullptr;
  static const CHAR16 *const kNumbers[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8",
                                           u"9", u"10", u"11", u"12", u"13", u"14", u"15", u"16"};
  // The 1600 pixels after the first band take 16 bands of 100, one per entry of kNumbers. The I <
  // 16 test keeps the index inside that table if the strip is made wider.
  for (INT32 I = 0, X = kFirstBandWidth; X < kStripWidth && I < 16; I++, X += kBandWidth) {
    CPanelView *Band = CPanelView::Create(Inner, Opaque(kBandColours2[I % 2]), {X, 0, kBandWidth, kStripWindow.H});
    if (Band == nullptr) return nullptr;
    Band->AddLine(kNumbers[I], 28, 36, 72, 0xFFFFFFFF);
  }
  return Strip;
}

// The plot of the easing curve with a dot at the animation's place on it.
class CEasingPlot : public CView {
 public:
  static CEasingPlot *Create(CElement *Parent) {
    CEasingPlot *P = new CEasingPlot();
    EFI_STATUS Status = P != nullptr ? P->Construct(Parent) : EFI_OUT_OF_RESOURCES;
    if (!EFI_ERROR(Status)) {
      CElement *E = P->GetElement();
      E->SetX(kCurve.X);
      E->SetY(kCurve.Y);
      E->SetWidth(kCurve.W);
      E->SetHeight(kCurve.H);
      E->SetHasContent(TRUE);
      E->SetBackgroundColor(Opaque(kTrackColour));
    }
    return Finish(P, Status);
  }
  VOID Paint(CGfxCanvas *Canvas) override {
    const float W = (float)kCurve.W, H = (float)kCurve.H, Pad = 12;
    CGfxPaint Line;
    Line.SetAntiAlias(TRUE);
    Line.SetStyle(GfxStyleStroke);
    Line.SetStrokeWidth(2);
    Line.SetColor(Opaque(kCurveColour));
    CGfxPath Curve;
    // Sixty segments through the same EaseOutQuad the animation uses, fed a scratch record that
    // has just Progress set. Y is flipped because it grows downwards: progress 0.5 eases to 0.75
    // and lands at X = 12 + 276 * 0.5 = 150, Y = 288 - 276 * 0.75 = 81.
    for (int I = 0; I <= 60; I++) {
      CAnimationRecord R;
      R.Progress = I / 60.0;
      float X = Pad + (W - 2 * Pad) * (float)R.Progress, Y = H - Pad - (H - 2 * Pad) * (float)EaseOutQuad(&R);
      if (I == 0) Curve.MoveTo(X, Y);
      else Curve.LineTo(X, Y);
    }
    Canvas->DrawPath(Curve, Line);
    CGfxPaint Dot;
    Dot.SetAntiAlias(TRUE);
    Dot.SetColor(Opaque(kMarkerColour));
    // The same mapping as the curve's, so a change of padding or scale must be made in both
    // places.
    Canvas->DrawCircle(Pad + (W - 2 * Pad) * (float)T, H - Pad - (H - 2 * Pad) * (float)Eased, 8, Dot);
  }
  double T = 0, Eased = 0;
};

// Runs the marker along the track, out and back, by the eased progress,
// and moves the plot's dot with it.
class CMarkerMotion : public CAnimationTarget {
 public:
  // Record is read unchecked, so it must be set whenever Marker and Plot are.
  VOID OnAnimationProgress(UINT32, double Eased) override {
    if (Marker == nullptr || Plot == nullptr) return;
    // The travel is 556 - 40 = 516, which keeps the whole marker on the track; an eased 0.75 puts
    // it at 387, relative to the track.
    Marker->SetX((INT32)((kTrack.W - kMarkerSize) * Eased));
    Plot->T = Record->Progress;
    Plot->Eased = Eased;
    Plot->GetElement()->Invalidate();
  }
  CElement *Marker = nullptr;
  CEasingPlot *Plot = nullptr;
  CAnimationRecord *Record = nullptr;
};

}  // namespace

// Once built, Run.Target and Motion.Record point into this same object, so it must not be copied
// or moved.
struct MotionPage {
  CDemoButton *Button = nullptr;
  CStyledView *Strip = nullptr;
  CAnimationRecord Run;
  CMarkerMotion Motion;
};

MotionPage *BuildMotionPage(CElement *Layer) {
  MotionPage *P = new MotionPage();
  // The chain stops at the first failure, and the null checks below carry that on, so testing
  // Marker alone covers every step.
  bool Ok = Label(Layer, u"Hover, press and click: the pointer dispatcher", kButton.X, kButton.Y - 12) != nullptr &&
            (P->Button = CDemoButton::Create(Layer)) != nullptr &&
            Label(Layer, u"Drag the strip: it glides on when released", kStripWindow.X, kStripWindow.Y - 12) &&
            (P->Strip = BuildStrip(Layer)) != nullptr &&
            Label(Layer, u"An animation eased by t (2 - t), out and back", kCurve.X, kCurve.Y - 12) != nullptr;
  CEasingPlot *Plot = Ok ? CEasingPlot::Create(Layer) : nullptr;
  CPanelView *Track = Plot != nullptr ? CPanelView::Create(Layer, Opaque(kTrackColour), kTrack) : nullptr;
  CPanelView *Marker =
      Track != nullptr
          ? CPanelView::Create(Track->GetElement(), Opaque(kMarkerColour), {0, 0, kMarkerSize, kTrack.H})
          : nullptr;
  if (Marker == nullptr) {
    FreeMotionPage(P);
    return nullptr;
  }
  // The motion is wired up after all views exist.
  P->Motion.Marker = Marker->GetElement();
  P->Motion.Plot = Plot;
  P->Motion.Record = &P->Run;
  P->Run.Target = &P->Motion;
  P->Run.Duration = kEaseRunMs;
  P->Run.AutoReverse = TRUE;
  P->Run.Easing = EaseOutQuad;
  return P;
}

VOID StartMotionPage(MotionPage *Page) {
  if (Page == nullptr) return;
  // Cleared so that showing the page again starts outwards, even if the last run stopped on its
  // way back.
  Page->Run.Reversed = 0;
  StartAnimation(&Page->Run);
}

VOID FreeMotionPage(MotionPage *Page) { delete Page; }

// The paragraph comes first, then the centred, right-aligned and shadowed texts.
struct TextImagePage {
  CTextObject *Texts[4] = {};
};

namespace {
// Codes 31, 32 and 44 start a colour and 45 closes each coloured word.
const CHAR16 kParagraphText[] =
    u"The text object lays a text out in lines inside its element, breaking "
    u"between words where it can: \x1B[;31;mred\x1B[;45;m, \x1B[;32;mgreen\x1B[;45;m and "
    u"\x1B[;44;myellow\x1B[;45;m come from colour escapes in the text, the way the front "
    u"end marks labels and values.\nA line feed starts a new line.";
}  // namespace

TextImagePage *BuildTextImagePage(CElement *Layer) {
  TextImagePage *P = new TextImagePage();
  bool Ok = Label(Layer, u"Wrapped text with colour escapes", kParagraph.X, kParagraph.Y - 12) != nullptr &&
            CPanelView::Create(Layer, Opaque(kTextPanelColour), kParagraph) != nullptr &&
            (P->Texts[0] = AddText(Layer, kParagraph, kParagraphText, 18, 0xFFFFFFFF)) != nullptr &&
            Label(Layer, u"Centred, right-aligned and shadowed", kCentred.X, kCentred.Y - 12) != nullptr;
  const Box *Boxes[] = {&kCentred, &kRightAligned, &kShadowed};
  static const CHAR16 *const kTexts[] = {u"Centred", u"Right-aligned", u"With a shadow"};
  for (int I = 0; Ok && I < 3; I++) {
    Ok = CPanelView::Create(Layer, Opaque(kTextPanelColour), *Boxes[I]) != nullptr;
    P->Texts[I + 1] = Ok ? AddText(Layer, *Boxes[I], kTexts[I], 30, 0xFFFFFFFF) : nullptr;
    Ok = Ok && P->Texts[I + 1] != nullptr;
  }
  // The texts are touched only here, after the loop has shown that none is null.
  if (Ok) {
    P->Texts[1]->HorizontalAlign = 1;
    P->Texts[2]->HorizontalAlign = 2;
    P->Texts[3]->ShadowColor = 0xFF000000;
    // The colour belongs to the text object, but the shadow is switched on at its element.
    P->Texts[3]->GetElement()->SetShadow(TRUE);
    P->Texts[3]->TextInsetX = 12;
  }
  static const CHAR16 *const kImageLabels[] = {u"By name: a file on a USB drive", u"By key: a firmware-volume file",
                                               u"By id: the firmware's image protocol"};
  const EFI_GUID Package = TOOLKIT_IMAGE_PACKAGE_GUID;
  for (int I = 0; Ok && I < 3; I++) {
    Ok = Label(Layer, kImageLabels[I], kImageTiles[I].X, kImageTiles[I].Y - 12) != nullptr;
    CPanelView *Tile = Ok ? CPanelView::Create(Layer, 0, kImageTiles[I]) : nullptr;
    Ok = Tile != nullptr;
    if (!Ok) break;
    CElement *E = Tile->GetElement();
    // Must match kDemoImageName, which is a char string while this call takes CHAR16.
    if (I == 0) E->SetImageByName(u"file://x900-demo.png");
    // Here the GUID alone picks the image and the id is 0; the next tile needs both the package
    // GUID and the id.
    if (I == 1) E->SetImageById(&kDemoFvImage, 0);
    if (I == 2) E->SetImageById(&Package, kDemoImageId);
    E->SetDrawImage(TRUE);
  }
  if (!Ok) {
    FreeTextImagePage(P);
    return nullptr;
  }
  return P;
}

VOID FreeTextImagePage(TextImagePage *Page) { delete Page; }

}  // namespace sim::demo
