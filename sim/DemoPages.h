// The demo's pages on the toolkit: the panel view they are drawn with and
// the builders of pages 2 and 3 (DemoPages.cpp). Built without run-time type
// information, like the toolkit.
#pragma once
#include "DemoLayout.h"
#include "DemoScene.h"
#include "toolkit/Animation.h"
#include "toolkit/Element.h"
#include "toolkit/TextObject.h"
#include "toolkit/View.h"
#include "toolkit/gfx/Gfx.h"
#include "toolkit/widgets/StyledView.h"

namespace sim::demo {

constexpr UINT32 Opaque(uint32_t Rgb) { return 0xFF000000u | Rgb; }

constexpr UINT32 kLabelColour = 0xFFB0C0D0;
constexpr UINT32 kTileText = 0xB0FFFFFF, kTileTextFocused = 0xFFFFFFFF;

inline UINT32 Length(const CHAR16 *Text) {
  UINT32 N = 0;
  while (Text[N] != 0) N++;
  return N;
}

struct TextLine {
  const CHAR16 *Text;
  float Size, X, Y;  // the baseline's start in the element
  UINT32 Colour;
};

// A view that fills its element with a colour (nothing for a transparent
// one), then with equal vertical bands, then draws up to two lines of text.
// A view with a focus frame moves the frame around itself when it takes the
// focus.
class CPanelView : public CView {
 public:
  static CPanelView *Create(CElement *Parent, UINT32 Argb, const Box &B) {
    CPanelView *View = new CPanelView();
    EFI_STATUS Status = View != nullptr ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES;
    if (!EFI_ERROR(Status)) {
      View->Fill = Argb;
      CElement *E = View->GetElement();
      E->SetX(B.X);
      E->SetY(B.Y);
      E->SetWidth(B.W);
      E->SetHeight(B.H);
      E->SetHasContent(TRUE);
      E->Invalidate();
    }
    return Finish(View, Status);
  }

  VOID Paint(CGfxCanvas *Canvas) override {
    CGfxPaint P;
    if ((Fill >> 24) != 0) {
      P.SetColor(Fill);
      Canvas->DrawPaint(P);
    }
    float W = (float)Element->GetWidth(), H = (float)Element->GetHeight();
    for (UINT32 I = 0; I < BandCount; I++) {
      P.SetColor(Bands[I]);
      Canvas->DrawRectCoords(W * (float)I / (float)BandCount, 0, W * (float)(I + 1) / (float)BandCount, H, P);
    }
    for (UINT32 I = 0; I < LineCount; I++) {
      CGfxPaint T;
      T.SetAntiAlias(TRUE);
      T.SetTextSize(Lines[I].Size);
      T.SetColor(Lines[I].Colour);
      Canvas->DrawText(Lines[I].Text, Length(Lines[I].Text), Lines[I].X, Lines[I].Y, T);
    }
  }

  VOID OnFocus() override {
    if (FocusFrame != nullptr) {
      FocusFrame->SetX(Element->GetX() - kFocusMargin);
      FocusFrame->SetY(Element->GetY() - kFocusMargin);
    }
    SetTextColour(kTileTextFocused);
  }
  VOID OnBlur() override { SetTextColour(kTileText); }

  VOID AddLine(const CHAR16 *Text, float Size, float X, float Y, UINT32 Colour) {
    if (LineCount < 2) Lines[LineCount++] = {Text, Size, X, Y, Colour};
    Element->Invalidate();
  }
  VOID SetBands(const UINT32 *Colours, UINT32 Count) {
    for (BandCount = 0; BandCount < Count && BandCount < 4; BandCount++) Bands[BandCount] = Colours[BandCount];
    Element->Invalidate();
  }

  UINT32 Fill = 0;
  UINT32 Bands[4] = {};
  UINT32 BandCount = 0;
  TextLine Lines[2] = {};
  UINT32 LineCount = 0;
  CElement *FocusFrame = nullptr;

 protected:
  ~CPanelView() override = default;

 private:
  VOID SetTextColour(UINT32 Colour) {
    for (UINT32 I = 0; I < LineCount; I++) Lines[I].Colour = Colour;
    Element->Invalidate();
  }
};

struct MotionPage;
struct TextImagePage;

// Page 2 (button, kinetic strip, easing) and page 3 (texts, images) under
// Layer; NULL when out of memory. Freed with their scene.
MotionPage *BuildMotionPage(CElement *Layer);
TextImagePage *BuildTextImagePage(CElement *Layer);
// The motion page's animation starts over when the page is shown.
VOID StartMotionPage(MotionPage *Page);
VOID FreeMotionPage(MotionPage *Page);
VOID FreeTextImagePage(TextImagePage *Page);

struct GalleryPage;
// Page 4 (the widget gallery) under Layer; NULL when out of memory. Its live
// widgets make the focus chain while it is shown.
GalleryPage *BuildGalleryPage(CElement *Layer);
VOID ShowGalleryPage(GalleryPage *Page);
VOID LeaveGalleryPage(GalleryPage *Page);
VOID FreeGalleryPage(GalleryPage *Page);
struct ContainerPages;
// Pages 5-8 (the containers) on their four layers; NULL when out of memory.
ContainerPages *BuildContainerPages(CElement *const Layers[4]);
// Page Index (0-3) of them is shown: its widgets make the focus chain.
VOID ShowContainerPage(ContainerPages *Pages, int Index);
// A page without widgets is shown: the focus chain is emptied.
VOID LeaveContainerPages(ContainerPages *Pages);
VOID FreeContainerPages(ContainerPages *Pages);

struct SetupPageScene;
// Page 9 (a setup page with tabs, sub-pages and a hover panel) under Layer;
// NULL when out of memory. Its tabs and rows make the focus chain while it is shown.
SetupPageScene *BuildSetupPageScene(CElement *Layer);
VOID ShowSetupPageScene(SetupPageScene *Scene);
VOID LeaveSetupPageScene(SetupPageScene *Scene);
VOID FreeSetupPageScene(SetupPageScene *Scene);

struct ControlsPage;
// Page 5 (more controls) under Layer; NULL when out of memory.
ControlsPage *BuildControlsPage(CElement *Layer);
VOID ShowControlsPage(ControlsPage *Page);
VOID LeaveControlsPage(ControlsPage *Page);
VOID FreeControlsPage(ControlsPage *Page);

// A text object on Layer at B, in Colour.
CTextObject *AddText(CElement *Layer, const Box &B, const CHAR16 *Text, INT32 Size, UINT32 Colour);
// A panel of one colour with a line of small text above it at Baseline.
CPanelView *Label(CElement *Layer, const CHAR16 *Text, INT32 X, INT32 Baseline);

}  // namespace sim::demo
