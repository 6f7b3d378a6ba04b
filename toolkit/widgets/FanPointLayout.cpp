#include "toolkit/widgets/FanPointLayout.h"

#include "toolkit/RenderManager.h"
#include "toolkit/UpdateList.h"
#include "toolkit/View.h"
#include "toolkit/widgets/Widget.h"

namespace {
// A point's move reaches the layout; the listener holds a reference, so the
// layout outlives every point that can still report.
class CPointListener : public CRegisteredNode {
 public:
  CPointListener(CFanPointLayout *Owner, BOOLEAN Horizontal) : Layout(Owner), X(Horizontal) { Owner->AddRef(); }
  ~CPointListener() override { Layout->Release(); }
  VOID Update() override {
    if (X) Layout->ConstrainPointX();
    else Layout->ConstrainPointY();
  }
  CFanPointLayout *Layout;
  BOOLEAN X;
};

VOID Observe(CElement *Point, CFanPointLayout *Layout, BOOLEAN Horizontal) {
  CPointListener *L = new CPointListener(Layout, Horizontal);
  if (L == NULL) return;
  Point->AddObserver(L, Horizontal ? ElementXChanged : ElementYChanged);
  L->Release();
}

CStyledView *StyledOwner(const CElement *E) {
  CView *Owner = E->GetOwner();
  return Owner != NULL && Owner->DerivesFrom(&CStyledViewClass) ? (CStyledView *)Owner : NULL;
}

// "%d" of a value into Out at *At, within Capacity characters.
VOID PutText(CHAR16 *Out, UINT32 *At, UINT32 Capacity, const CHAR16 *Text) {
  for (; *Text != 0 && *At + 1 < Capacity; Text++) Out[(*At)++] = *Text;
  Out[*At] = 0;
}
VOID PutNumber(CHAR16 *Out, UINT32 *At, UINT32 Capacity, INT32 Value) {
  CHAR16 Digits[12];
  UINT32 N = 0;
  UINT32 Magnitude = Value < 0 ? 0u - (UINT32)Value : (UINT32)Value;
  do Digits[N++] = (CHAR16)(u'0' + Magnitude % 10);
  while ((Magnitude /= 10) != 0);
  if (Value < 0) Digits[N++] = u'-';
  CHAR16 Text[13];
  for (UINT32 I = 0; I < N; I++) Text[I] = Digits[N - 1 - I];
  Text[N] = 0;
  PutText(Out, At, Capacity, Text);
}

const UINT32 kTooltipChars = 100;
const INT32 kTooltipReachX = 115, kTooltipReachY = 57, kTooltipBelow = 32;
const INT32 kTooltipWidth = 140, kTooltipHeight = 25;
}  // namespace

INT32 FanTemperatureAt(INT32 X) { return (INT32)((float)X * 100.0f / (float)FAN_PLOT_WIDTH + 0.5f); }
INT32 FanXOfTemperature(INT32 Degrees) { return (INT32)((float)Degrees * (float)FAN_PLOT_WIDTH / 100.0f + 0.5f); }
INT32 FanDutyAt(INT32 Y) { return (INT32)((float)(FAN_PLOT_HEIGHT - Y) * 100.0f / (float)FAN_PLOT_HEIGHT + 0.5f); }

INT32 CFanPointLayout::Release() {
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

INT32 CFanPointLayout::IndexOf(const CElement *Point) const {
  for (UINT16 I = 0; I < Count; I++)
    if (Points[I] == Point) return I;
  return -1;
}

VOID CFanPointLayout::OnChildAdded(CElement *AreaElement, CElement *Child) {
  if (Child == NULL) return;
  // 1-2.
  Child->SetAcceptsInput(TRUE);
  Child->SetNoParentRelayout(TRUE);
  Child->SetId(0);
  if (CStyledView *View = StyledOwner(Child)) {
    View->MoveEnabled = TRUE;
    View->MoveTracker.Mode = DragBoth;
  }
  // 3-4.
  Area = AreaElement;
  Observe(Child, this, TRUE);
  Observe(Child, this, FALSE);
  // 5: a twelfth child is only kept inside the area.
  if (Count < FAN_POINTS_MAX) Points[Count++] = Child;
  // 6.
  Child->SetVisible(FALSE);
}

VOID CFanPointLayout::OnChildRemoved(CElement *, CElement *Child) {
  if (Child == NULL) return;
  Child->SetAcceptsInput(FALSE);
  Child->SetNoParentRelayout(FALSE);
  if (CStyledView *View = StyledOwner(Child)) {
    View->MoveEnabled = FALSE;
    Child->SetAcceptsInput(View->ResizeEnabled || View->KineticEnabled);
  }
  // A point that leaves the area leaves the array too, so no rule reads it
  // after it is gone.
  INT32 I = IndexOf(Child);
  if (I < 0) return;
  for (UINT16 J = (UINT16)I; J + 1 < Count; J++) Points[J] = Points[J + 1];
  Points[--Count] = NULL;
}

VOID CFanPointLayout::Repaint() {
  CRenderManager *Render = GetRenderManager();
  for (CElement *E = Area; E != NULL; E = E->GetParent())
    if (E->GetOwner() != NULL) {
      if (Render != NULL) Render->InvalidateElement(E);
      return;
    }
}

VOID CFanPointLayout::ConstrainPointX() {
  if (!Editing || Area == NULL) return;
  CElement *Q = Area->GetLastChild();
  INT32 I = Q != NULL ? IndexOf(Q) : -1;
  if (I >= 0 && Q->GetVisible()) {
    // Rules read only the neighbours that were given.
    auto X = [&](INT32 K) { return Points[K]->GetX(); };
    auto Right = [&](INT32 K) { return FanTemperatureAt(Points[K]->GetX() + Points[K]->GetWidth()); };
    auto T = [&](INT32 K) { return FanTemperatureAt(Points[K]->GetX()); };
    BOOLEAN Chosen = FALSE;
    INT32 Target = 0;
    if (I == 1 && Count > 2) {
      if (X(1) < X(0)) Chosen = TRUE, Target = T(0);
      else if (T(2) <= Right(1)) Chosen = TRUE, Target = T(2) - FAN_MIN_GAP_DEGREES;
    } else if (I == 2 && Count > 3) {
      if (T(2) <= Right(1)) Chosen = TRUE, Target = T(1) + FAN_MIN_GAP_DEGREES;
      else if (T(3) <= Right(2)) Chosen = TRUE, Target = T(3) - FAN_MIN_GAP_DEGREES;
    } else if (I == 3 && Count > 4) {
      if (T(3) <= Right(2)) Chosen = TRUE, Target = T(2) + FAN_MIN_GAP_DEGREES;
      else if (X(4) < X(3)) Chosen = TRUE, Target = T(4);
    }
    if (Chosen && FanXOfTemperature(Target) != Q->GetX()) Q->SetX(FanXOfTemperature(Target));
  }
  Repaint();
  if (Q != NULL) ShowPointTooltip(Q);
}

VOID CFanPointLayout::ConstrainPointY() {
  if (!Editing || Area == NULL) return;
  CElement *Q = Area->GetLastChild();
  if (Q == NULL) return;
  // 1.
  INT32 Bottom = Area->GetY() + Area->GetHeight() - Q->GetHeight();
  if (Q->GetY() > Bottom) Q->SetY(Bottom);
  else if (Q->GetY() < Area->GetY()) Q->SetY(Area->GetY());
  // 2-4.
  INT32 I = IndexOf(Q);
  if (I >= 0) {
    if (I > 0) {
      INT32 Y = Q->GetY();
      if (!Points[0]->GetVisible() && Points[0]->GetY() < Y) {
        Y = Points[0]->GetY();
        Q->SetY(Y);
      }
      PushEarlierPoints(I, Y);
    }
    if (I + 1 < Count) {
      INT32 Y = Q->GetY();
      CElement *Last = Points[Count - 1];
      if (!Last->GetVisible() && Y < Last->GetY()) {
        Y = Last->GetY();
        Q->SetY(Y);
      }
      PushLaterPoints(I + 1, Y);
    }
  }
  // 5.
  Repaint();
  ShowPointTooltip(Q);
}

VOID CFanPointLayout::PushEarlierPoints(INT32 Index, INT32 Y) {
  if (!Shown(Index - 1)) return;
  for (INT32 K = Index - 1; K >= 0; K--) {
    if (Points[K]->GetY() >= Y) return;
    Points[K]->SetY(Y);
    if (K == 0 || !Shown(K - 1)) return;
  }
}

VOID CFanPointLayout::PushLaterPoints(INT32 Index, INT32 Y) {
  if (!Shown(Index)) return;
  for (INT32 K = Index; K < Count; K++) {
    if (Y >= Points[K]->GetY()) return;
    Points[K]->SetY(Y);
    if (K + 1 >= Count || !Shown(K + 1)) return;
  }
}

VOID CFanPointLayout::ShowPointTooltip(CElement *Point) {
  CStyledView *View = Point != NULL ? StyledOwner(Point) : NULL;
  if (View == NULL) return;
  // 1.
  DragTracker Copy;
  if (!View->GetDragTracker(&Copy)->Dragging) return;
  // 2-3.
  CRenderManager *Render = PeekRenderManager();
  CApplicationView *App = GetApplicationView();
  if (Render == NULL || Render->CursorElement == NULL || Render->LabelElement == NULL || App == NULL ||
      App->GetElement() == NULL)
    return;
  INT32 Px = Render->CursorElement->GetAbsoluteX(), Py = Render->CursorElement->GetAbsoluteY();
  if (Px + kTooltipReachX >= App->GetElement()->GetWidth() || Py + kTooltipReachY >= App->GetElement()->GetHeight())
    return;
  // 4.
  CElement *Label = Render->LabelElement;
  Label->SetX(Px);
  Label->SetY(Py + kTooltipBelow);
  Label->SetWidth(kTooltipWidth);
  Label->SetHeight(kTooltipHeight);
  Label->SetVisible(TRUE);
  Label->BringToFront();
  // 5.
  CHAR16 *Text = (CHAR16 *)ToolkitAllocateZero(kTooltipChars * sizeof(CHAR16));
  if (Text == NULL) return;
  UINT32 At = 0;
  PutText(Text, &At, kTooltipChars, u"Temperature: ");
  PutNumber(Text, &At, kTooltipChars, FanTemperatureAt(Point->GetX()));
  PutText(Text, &At, kTooltipChars, u"\u00B0C\nFan Power Duty: ");
  PutNumber(Text, &At, kTooltipChars, FanDutyAt(Point->GetY()));
  PutText(Text, &At, kTooltipChars, u"%");
  CView *Owner = Label->GetOwner();
  if (Owner != NULL && Owner->IsKindOf(&CLabelViewClass)) ((CLabelView *)Owner)->SetLabel(Text);
  ToolkitFree(Text);
}
