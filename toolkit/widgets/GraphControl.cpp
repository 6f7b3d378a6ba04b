#include "toolkit/widgets/GraphControl.h"

#include "toolkit/ImageCache.h"
#include "toolkit/StyleAttributes.h"

TOOLKIT_CLASS_RECORD(CGraphControl, &CWidgetClass);

const UINT32 kCurveBySelector[5] = {16, 96, 56, 176, 136};

namespace {
// A pointer-valued attribute: the address of a record to copy.
const UINT8 *PointedRecord(const AttributeNode *A) {
  if (A->Size < sizeof(VOID *)) return NULL;
  const UINT8 *P = NULL;
  ToolkitCopyMem(&P, A->Value(), sizeof P);
  return P;
}
INT32 ReadI32(const AttributeNode *A) {
  INT32 V = 0;
  ToolkitCopyMem(&V, A->Value(), ToolkitMin<UINTN>(A->Size, 4));
  return V;
}
}  // namespace

CGraphControl *CGraphControl::Create(CElement *Parent) {
  CGraphControl *View = new CGraphControl();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CGraphControl::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CGraphControlClass);
  TimerTarget.Owner = this;
  return Status;
}

CGraphControl::~CGraphControl() {
  CancelWidgetTimer(TimerId);
  TimerId = 0;
  ToolkitFree(Samples);
}

VOID CGraphControl::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  for (const AttributeNode *A = List; A != NULL && A->AttributeId != 0; A = A->Next) {
    switch (A->AttributeId) {
      case 303: {
        // The width doubles as the number of samples.
        INT32 N = ReadI32(A);
        ToolkitFree(Samples);
        Samples = NULL;
        Count = 0;
        if (N > 0) {
          Samples = (UINT16 *)ToolkitAllocateZero(((UINTN)N + 1) * sizeof(UINT16));
          Count = Samples != NULL ? (UINT64)N : 0;
        }
        break;
      }
      case 361:
        if (const UINT8 *P = PointedRecord(A)) ToolkitCopyMem(Record, P, sizeof Record);
        break;
      case 364: OffsetX = ReadI32(A); break;
      case 365: OffsetY = ReadI32(A); break;
      case 387:
        if (const UINT8 *P = PointedRecord(A)) ToolkitCopyMem(Settings, P, sizeof Settings);
        break;
      case 389: CurveColour = (UINT32)ReadI32(A); break;
      default: break;
    }
  }
  if (Element != NULL) Element->SetDrawImage(TRUE);
}

VOID CGraphControl::SetState(UINT32 NewState) {
  CWidget::SetState(NewState);
  if (Element != NULL) Element->SetVisible(NewState != WidgetHidden);
}

VOID CGraphControl::Paint(CGfxCanvas *Canvas) {
  if (Canvas == NULL || Element == NULL) return;
  CStyledView::Paint(Canvas);
  if (CurveMode()) PaintCurve(Canvas);
  else PaintSamples(Canvas);
}

VOID CGraphControl::PaintCurve(CGfxCanvas *Canvas) {
  UINT32 Selector = 0;
  ToolkitCopyMem(&Selector, Record + 4, sizeof Selector);
  // Selectors past the five curves choose none: nothing is drawn.
  if (Selector >= 5) return;
  FanCurve *C = CurveAt(Record, kCurveBySelector[Selector]);
  if (Selector == 3) C->Y[0] = C->Y[1];
  float Dx = (float)OffsetX, Dy = (float)OffsetY;
  float InnerHeight = (float)(Inner != NULL ? Inner->GetHeight() : Element->GetHeight());
  CGfxPoint Points[8];
  Points[0] = CGfxPoint::Make(Dx, InnerHeight - Dy);
  Points[1] = CGfxPoint::Make(Dx, (float)C->Y[0] + Dy);
  for (UINT32 K = 0; K < CURVE_POINTS; K++) Points[2 + K] = CGfxPoint::Make((float)C->X[K] + Dx, (float)C->Y[K] + Dy);
  Points[7] = CGfxPoint::Make((float)Element->GetWidth() - Dx, (float)C->Y[4] + Dy);
  CGfxPaint P;
  P.SetColor(CurveColour);
  Canvas->DrawPoints(GfxPointsPolygon, 8, Points, P);
}

VOID CGraphControl::PaintSamples(CGfxCanvas *Canvas) {
  if (Samples == NULL || Count == 0) return;
  INT64 H = Element->GetHeight(), M = SampleMaximum();
  CGfxPoint *Points = (CGfxPoint *)ToolkitAllocateZero(((UINTN)Count + 1) * sizeof(CGfxPoint));
  if (Points == NULL) return;
  // A maximum of 0 scales nothing: the samples lie flat on the bottom.
  for (UINT64 I = 0; I < Count; I++)
    Points[I] = CGfxPoint::Make((float)I, (float)(M != 0 ? H - (H * Samples[I]) / M : H));
  CGfxPath Area;
  Area.MoveTo(0, (float)H);
  for (UINT64 I = 0; I < Count; I++) Area.LineTo(Points[I].X, Points[I].Y);
  Area.LineTo((float)(Count - 1), (float)H);
  Area.LineTo(0, (float)H);
  Area.Close();
  const CGfxBitmap *Fill = Images[0].Package != NULL ? LoadImageById(GetImageCache(), Images[0].Package, GRAPH_FILL_IMAGE_ID)
                                                     : NULL;
  if (Fill != NULL) {
    Canvas->Save();
    Canvas->ClipPath(Area, GfxClipIntersect);
    Canvas->DrawBitmapRect(*Fill, NULL, CGfxRect::MakeWH((float)Element->GetWidth(), (float)H));
    Canvas->Restore();
  }
  CGfxPaint Line;
  Line.SetColor(0x77FFFFFF);
  Canvas->DrawPoints(GfxPointsPolygon, (UINT32)Count, Points, Line);
  ToolkitFree(Points);
}
