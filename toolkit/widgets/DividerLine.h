// A view drawn by style as a divider line in its element's text colour:
// along the far edge (style 0), through the middle as thick as the element
// (style 1), or that line fading out from a centre (styles 4, 5 and 6).
#pragma once
#include "toolkit/View.h"

enum DividerStyle : UINT32 {
  DividerEdge = 0,
  DividerCentre = 1,
  DividerFadeLeft = 4,    // bright at the right end, fading to the left
  DividerFadeRight = 5,   // bright at the left end, fading to the right
  DividerFadeBoth = 6,    // bright in the middle, fading to both ends
};
enum DividerOrientation : UINT32 { DividerHorizontal = 0, DividerVertical = 1 };

class DividerLine : public CView {
 public:
  static DividerLine *Create(CElement *Parent, UINT32 Style, UINT32 Orientation);
  VOID Paint(CGfxCanvas *Canvas) override;
  UINT32 Style = DividerEdge;
  UINT32 Orientation = DividerHorizontal;

 protected:
  DividerLine() = default;
  ~DividerLine() override = default;
};

extern const ClassRecord DividerLineClass;
