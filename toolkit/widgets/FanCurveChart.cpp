#include "toolkit/widgets/FanCurveChart.h"

#include "toolkit/RenderManager.h"
#include "toolkit/StyleAttributes.h"

TOOLKIT_CLASS_RECORD(CFanCurveChart, &CWidgetClass);

namespace {
const UINT32 kPresetColour = 0xFFF2B700, kSavedColour = 0xFFCCCCCC, kLiveColour = 0xFFFF0000;

// The preset curve of a mode; 0 for the manual mode and modes past the presets.
UINT32 PresetOffset(UINT32 Mode) {
  switch (Mode) {
    case 0: return 16;
    case 1: return 96;
    case 2: return 56;
    case 4: return 136;
    default: return 0;
  }
}

UINT32 ReadU32(const UINT8 *P) {
  UINT32 V;
  ToolkitCopyMem(&V, P, sizeof V);
  return V;
}
}  // namespace

CFanCurveChart *CFanCurveChart::Create(CElement *Parent) {
  CFanCurveChart *View = new CFanCurveChart();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CFanCurveChart::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CFanCurveChartClass);
  if (EFI_ERROR(Status)) return Status;
  PointsArea = CElement::Create(Inner);
  Layout = CFanPointLayout::Create();
  if (PointsArea == NULL || Layout == NULL) {
    if (Layout != NULL) Layout->Release();
    return EFI_OUT_OF_RESOURCES;
  }
  PointsArea->SetLayout(Layout);
  Layout->Release();  // the area holds it now
  OnWidthChanged();
  OnHeightChanged();
  return EFI_SUCCESS;
}

VOID CFanCurveChart::OnWidthChanged() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  if (PointsArea != NULL) PointsArea->SetWidth(Inner->GetWidth());
}

VOID CFanCurveChart::OnHeightChanged() {
  if (Element == NULL || Inner == NULL) return;
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (PointsArea != NULL) PointsArea->SetHeight(Inner->GetHeight());
}

VOID CFanCurveChart::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  for (const AttributeNode *A = List; A != NULL && A->AttributeId != 0; A = A->Next) {
    INT32 V = 0;
    ToolkitCopyMem(&V, A->Value(), ToolkitMin<UINTN>(A->Size, 4));
    switch (A->AttributeId) {
      case 361: {
        // The value is the address of the curve set to copy.
        const UINT8 *Set = NULL;
        if (A->Size >= sizeof Set) ToolkitCopyMem(&Set, A->Value(), sizeof Set);
        if (Set == NULL) break;
        ToolkitCopyMem(Record, Set, sizeof Record);
        StartAtZeroDuty = Record[13] != 0;
        RecordWord8 = ReadU32(Record + 8);
        RecordWord0 = ReadU32(Record);
        break;
      }
      case 362: Value362 = (UINT32)V; break;
      case 363: Value363 = (UINT32)V; break;
      case 364: OffsetX = V; break;
      case 365: OffsetY = V; break;
      default: break;
    }
  }
  if (Layout == NULL) return;
  Layout->SetValue(0, (INT32)((float)LayoutStartX * gScreenScale.X));
  Layout->SetValue(1, (INT32)((float)LayoutStartY * gScreenScale.Y));
  Layout->SetValue(2, (INT32)((float)HorizontalGap * gScreenScale.X));
  Layout->SetValue(3, (INT32)((float)VerticalGap * gScreenScale.Y));
  Layout->LayoutChildren(PointsArea);
}

UINT32 CFanCurveChart::CurvePoints() const {
  return Layout != NULL ? ToolkitMin<UINT32>(Layout->Count, CURVE_POINTS) : 0;
}

VOID CFanCurveChart::SetMode(UINT32 NewMode) {
  Mode = NewMode;
  if (Layout == NULL || Layout->Count == 0) return;
  for (UINT16 I = 0; I < Layout->Count; I++) Layout->Points[I]->SetVisible(FALSE);
  // The first and last points bound the curve and are never dragged.
  if (NewMode == FAN_MODE_MANUAL)
    for (UINT16 I = 1; I + 1 < Layout->Count; I++) Layout->Points[I]->SetVisible(TRUE);
  Layout->Editing = NewMode == FAN_MODE_MANUAL;
}

VOID CFanCurveChart::GetPointPositions(INT32 Out[2 * CURVE_POINTS]) const {
  if (Out == NULL) return;
  for (UINT32 I = 0; I < CurvePoints(); I++) {
    Out[I] = Layout->Points[I]->GetX();
    Out[CURVE_POINTS + I] = Layout->Points[I]->GetY();
  }
}

VOID CFanCurveChart::SavePoints() {
  FanCurve *Saved = CurveAt(Record, FAN_SAVED_CURVE_OFFSET);
  for (UINT32 I = 0; I < CurvePoints(); I++) {
    Saved->X[I] = Layout->Points[I]->GetX();
    Saved->Y[I] = Layout->Points[I]->GetY();
  }
  Record[13] = StartAtZeroDuty ? 1 : 0;
  ToolkitCopyMem(Record + 8, &RecordWord8, sizeof RecordWord8);
  if (Mode == FAN_MODE_MANUAL) Changed = FALSE;
}

VOID CFanCurveChart::RestorePoints() {
  if (Mode != FAN_MODE_MANUAL) return;
  const FanCurve *Saved = CurveAt(Record, FAN_SAVED_CURVE_OFFSET);
  for (UINT32 I = 0; I < CurvePoints(); I++) {
    Layout->Points[I]->SetX(Saved->X[I]);
    Layout->Points[I]->SetY(Saved->Y[I]);
  }
  SavePoints();
  Changed = FALSE;
}

VOID CFanCurveChart::Repaint() {
  CRenderManager *Render = GetRenderManager();
  if (Render != NULL && Element != NULL) Render->InvalidateElement(Element);
}

VOID CFanCurveChart::OnPointerUp(INT32, INT32, UINT32, CElement *) {
  Repaint();
  CRenderManager *Render = PeekRenderManager();
  if (Render != NULL && Render->LabelElement != NULL) {
    CElement *Label = Render->LabelElement;
    Label->SetX(0);
    Label->SetY(0);
    Label->SetWidth(0);
    Label->SetHeight(0);
    Label->SetVisible(FALSE);
    Label->SendToBack();
    Label->Invalidate();
  }
  Changed = TRUE;
  // Only a command id of 0 keeps the report back.
  if (Callback != NULL && CommandId != 0) {
    WIDGET_EVENT Event;
    ToolkitZeroMem(&Event, sizeof Event);
    Event.Kind = WidgetEventActivate;
    Callback(CommandId, &Event, NULL);
  }
}

VOID CFanCurveChart::OnEvent(UINT32 Code) {
  if (Element != NULL) Element->PostEventToOwnerAncestor(Code);
}

VOID CFanCurveChart::Paint(CGfxCanvas *Canvas) {
  if (Canvas == NULL || Element == NULL) return;
  // 1-2.
  CStyledView::Paint(Canvas);
  if (Layout == NULL || Layout->Count == 0) return;
  // 3.
  CGfxPaint P;
  P.SetStrokeWidth(2);
  P.SetStyle(GfxStyleStroke);
  float Ox = (float)OffsetX, Oy = (float)OffsetY;
  float H = (float)(Inner != NULL ? Inner->GetHeight() : 0), W = (float)Element->GetWidth();
  CGfxPoint Pts[8];
  auto At = [&](INT32 X, INT32 Y) { return CGfxPoint::Make((float)X + Ox, (float)Y + Oy); };
  // 4.
  UINT32 Preset = PresetOffset(Mode);
  if (Preset != 0) {
    const FanCurve *C = CurveAt(Record, Preset);
    Pts[0] = CGfxPoint::Make(Ox, H - Oy);
    Pts[1] = CGfxPoint::Make(Ox, (float)C->Y[0] + Oy);
    for (UINT32 K = 0; K < CURVE_POINTS; K++) Pts[2 + K] = At(C->X[K], C->Y[K]);
    Pts[7] = CGfxPoint::Make(W - Ox, (float)C->Y[4] + Oy);
    P.SetColor(kPresetColour);
    Canvas->DrawPoints(GfxPointsPolygon, 8, Pts, P);
    return;
  }
  if (Mode != FAN_MODE_MANUAL) return;
  // 5: the saved curve, then the live one through the points. A chart with
  // fewer than five points draws no live curve rather than read past them.
  const FanCurve *Saved = CurveAt(Record, FAN_SAVED_CURVE_OFFSET);
  FanCurve Live = {};
  BOOLEAN HasLive = Layout->Count >= CURVE_POINTS;
  for (UINT32 K = 0; HasLive && K < CURVE_POINTS; K++) {
    Live.X[K] = Layout->Points[K]->GetX();
    Live.Y[K] = Layout->Points[K]->GetY();
  }
  const FanCurve *Curves[2] = {Saved, HasLive ? &Live : NULL};
  const UINT32 Colours[2] = {kSavedColour, kLiveColour};
  for (UINT32 N = 0; N < 2; N++) {
    const FanCurve *C = Curves[N];
    if (C == NULL) continue;
    Pts[0] = CGfxPoint::Make(Ox, H - Oy);
    Pts[1] = StartAtZeroDuty ? CGfxPoint::Make((float)C->X[1] + Ox, H - Oy) : CGfxPoint::Make(Ox, (float)C->Y[1] + Oy);
    Pts[2] = Pts[3] = At(C->X[1], C->Y[1]);
    for (UINT32 K = 2; K < CURVE_POINTS; K++) Pts[2 + K] = At(C->X[K], C->Y[K]);
    Pts[7] = CGfxPoint::Make(W - Ox, (float)C->Y[4] + Oy);
    P.SetColor(Colours[N]);
    Canvas->DrawPoints(GfxPointsPolygon, 8, Pts, P);
  }
}
