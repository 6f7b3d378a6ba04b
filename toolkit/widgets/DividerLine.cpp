/*
 * Strokes a divider line in the element's text colour, measuring the element at each paint. Create
 * sets style and orientation after construction and asks for the first repaint. Paint then chooses
 * by style between a one-pixel edge line, a plain stroke as thick as the element, and that stroke
 * under a radial gradient.
 */
#include "toolkit/widgets/DividerLine.h"

TOOLKIT_CLASS_RECORD(DividerLine, &CViewClass);

DividerLine *DividerLine::Create(CElement *Parent, UINT32 Style, UINT32 Orientation) {
  DividerLine *View = new DividerLine();
  EFI_STATUS Status = View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES;
  if (!EFI_ERROR(Status)) {
    View->SetClassRecord(&DividerLineClass);
    View->Style = Style;
    View->Orientation = Orientation;
    View->Element->SetHasContent(TRUE);
    View->Element->Invalidate();
  }
  return Finish(View, Status);
}

VOID DividerLine::Paint(CGfxCanvas *Canvas) {
  if (Canvas == NULL || Element == NULL) return;
  float W = (float)Element->GetWidth(), H = (float)Element->GetHeight();
  UINT32 Colour = Element->GetTextColor();
  CGfxPaint Paint;
  Paint.SetStyle(GfxStyleStroke);
  Paint.SetColor(Colour);
  BOOLEAN Vertical = Orientation == DividerVertical;
  if (Style == DividerEdge) {
    Paint.SetStrokeWidth(1.0f);
    if (Vertical) Canvas->DrawLine(W - 1, 0, W - 1, H, Paint);
    else Canvas->DrawLine(0, H - 1, W, H - 1, Paint);
    return;
  }
  // Any other style value draws nothing.
  if (Style != DividerCentre && Style != DividerFadeLeft && Style != DividerFadeRight && Style != DividerFadeBoth)
    return;
  CGfxShader *Shader = NULL;
  if (Style != DividerCentre) {
    // The defaults are the left fade: full colour at the right end, transparent one width away.
    // For a W of 200, the fade to both ends uses centre 100 and radius 100.
    CGfxPoint Centre = CGfxPoint::Make(W, H / 2);
    float Radius = W;
    UINT32 Outer = 0x00000000;
    if (Style == DividerFadeRight) {
      Centre = CGfxPoint::Make(0, H / 2);
      Outer = Colour & 0x00FFFFFF;
    } else if (Style == DividerFadeBoth) {
      Centre = CGfxPoint::Make(W / 2, H / 2);
      Radius = W / 2;
    }
    const UINT32 Colours[2] = {Colour, Outer};
    // A radius that is not positive gives no shader: the line is plain.
    if (Radius > 0) Shader = CGfxShader::CreateRadialGradient(Centre, Radius, Colours, NULL, 2, GfxTileClamp);
  }
  Paint.SetShader(Shader);
  // The local reference goes before the drawing, so the strokes below rely on the paint to keep
  // the shader alive.
  if (Shader != NULL) Shader->Unref();
  if (Vertical) {
    Paint.SetStrokeWidth(W);
    Canvas->DrawLine(W / 2, 0, W / 2, H, Paint);
  } else {
    Paint.SetStrokeWidth(H);
    Canvas->DrawLine(0, H / 2, W, H / 2, Paint);
  }
}
