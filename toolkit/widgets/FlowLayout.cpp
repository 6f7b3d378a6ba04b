// The flow layout (FlowLayout.h).
#include "toolkit/widgets/FlowLayout.h"

namespace {

struct FlowRect {
  float Left, Top, Right, Bottom;
};

FlowRect RectOf(const CElement *E) {
  float X = (float)E->GetX(), Y = (float)E->GetY();
  return {X, Y, X + (float)E->GetWidth(), Y + (float)E->GetHeight()};
}

BOOLEAN Empty(const FlowRect &R) { return !(R.Left < R.Right && R.Top < R.Bottom); }

// Rectangles that only touch do not overlap.
BOOLEAN Overlap(const FlowRect &A, const FlowRect &B) {
  return !Empty(A) && !Empty(B) && A.Left < B.Right && A.Right > B.Left && A.Top < B.Bottom && A.Bottom > B.Top;
}

// The first placed element the candidate overlaps, in list order.
BOOLEAN FindOverlap(const FlowRect &Candidate, CElement **Placed, UINT64 Count, FlowRect *Hit) {
  for (UINT64 I = 0; I < Count; I++) {
    FlowRect R = RectOf(Placed[I]);
    if (!Overlap(Candidate, R)) continue;
    *Hit = R;
    return TRUE;
  }
  return FALSE;
}

}  // namespace

CFlowLayout *CFlowLayout::Create() {
  CFlowLayout *Layout = new CFlowLayout();
  if (Layout == NULL) return NULL;
  if (EFI_ERROR(Layout->Items.Reserve(FLOW_ITEM_STEP))) {
    delete Layout;
    return NULL;
  }
  return Layout;
}

CFlowLayout::~CFlowLayout() { Items.Free(); }

INT32 CFlowLayout::Release() {
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

BOOLEAN CFlowLayout::AddItem(CElement *Element) {
  return Items.Count() < 0xFFFF && !EFI_ERROR(Items.Append(Element));
}

VOID CFlowLayout::OnChildAdded(CElement *Container, CElement *Child) {
  AddItem(Child);
  LayoutChildren(Container);
}

VOID CFlowLayout::OnChildRemoved(CElement *Container, CElement *) { LayoutChildren(Container); }

// Moves the child past the placed ones it overlaps. Every move goes right
// (left in mode 3) or to a new row, so the search ends; a wrap never takes
// the child out of the container's side it grows from, and the pass gives
// up on a child after as many moves as the placed ones can cause.
VOID CFlowLayout::PlaceChild(CElement *Container, CElement *Child, CElement **Placed, UINT64 PlacedCount) {
  INT32 W = Child->GetWidth(), H = Child->GetHeight();
  INT32 ContainerW = Container->GetWidth(), ContainerH = Container->GetHeight();
  BOOLEAN FromBottom = Mode == FlowFromBottomRight;
  INT32 StartX = FromBottom ? ContainerW - W - 10 : LeftMargin;
  INT32 X = StartX, Y = FromBottom ? ContainerH - H : TopMargin;
  UINT64 Moves = 2 * (PlacedCount + 2) * (PlacedCount + 2);
  FlowRect R;
  for (UINT64 Move = 0; Move < Moves; Move++) {
    FlowRect Candidate = {(float)X, (float)Y, (float)(X + W), (float)(Y + H)};
    if (!FindOverlap(Candidate, Placed, PlacedCount, &R)) break;
    if (!FromBottom) {
      X = (INT32)((float)HorizontalGap + R.Right);
      if (X + W > ContainerW) {
        X = LeftMargin;
        Y = (INT32)((float)VerticalGap + R.Bottom);
      }
    } else {
      // The next row lies above, starting again from the right.
      X = (INT32)(R.Left - (float)W - 15.0f);
      if (X < 0) {
        X = StartX;
        Y = (INT32)(R.Top - (float)VerticalGap - (float)H);
      }
    }
  }
  if (FromBottom && Y < 0) Y = 0;
  Child->SetX(X);
  Child->SetY(Y);
}

VOID CFlowLayout::LayoutChildren(CElement *Container) {
  if (Container == NULL || InPass) return;
  // 1.
  UINT64 Room = Items.Capacity() + 1;
  CElement **Placed = (CElement **)ToolkitAllocateZero((UINTN)Room * sizeof(CElement *));
  if (Placed == NULL) return;
  InPass = TRUE;
  UINT64 Count = 0;
  // 2: the fixed children are obstacles.
  for (CElement *C = Container->GetFirstChild(); C != NULL; C = C->GetNextSibling())
    if (C->GetNoParentRelayout() && Count < Room) Placed[Count++] = C;
  // 3: the others in sibling order, or from the last in mode 3.
  BOOLEAN FromBottom = Mode == FlowFromBottomRight;
  for (CElement *C = FromBottom ? Container->GetLastChild() : Container->GetFirstChild(); C != NULL;) {
    CElement *Next = FromBottom ? C->GetPrevSibling() : C->GetNextSibling();
    if (!C->GetNoParentRelayout()) {
      PlaceChild(Container, C, Placed, Count);
      // Beyond the list's room a child is placed but is no obstacle.
      if (Count < Room) Placed[Count++] = C;
    }
    C = Next;
  }
  // 4.
  ComputeContentHeight(Container);
  ToolkitFree(Placed);
  InPass = FALSE;
}

// Every visible child counts, wherever it stands among the others.
VOID CFlowLayout::ComputeContentHeight(CElement *Container) {
  BOOLEAN Any = FALSE;
  INT32 Top = 0, Bottom = 0;
  for (CElement *C = Container->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    if (!C->GetVisible()) continue;
    INT32 CTop = C->GetY(), CBottom = C->GetY() + C->GetHeight();
    Top = Any ? ToolkitMin(Top, CTop) : CTop;
    Bottom = Any ? ToolkitMax(Bottom, CBottom) : CBottom;
    Any = TRUE;
  }
  ContentHeight = !Any || Bottom == Top ? 0 : Bottom - Top + 2 * TopMargin;
}

VOID CFlowLayout::ApplyItemOrder(CElement *Container) {
  if (Container == NULL) return;
  UINT64 Children = 0;
  for (CElement *C = Container->GetFirstChild(); C != NULL; C = C->GetNextSibling()) Children++;
  if (Children == 0) return;
  CElement **Order = (CElement **)ToolkitAllocateZero((UINTN)Children * sizeof(CElement *));
  CElement **Current = (CElement **)ToolkitAllocateZero((UINTN)Children * sizeof(CElement *));
  if (Order == NULL || Current == NULL) {
    ToolkitFree(Order);
    ToolkitFree(Current);
    return;
  }
  UINT64 N = 0;
  for (CElement *C = Container->GetFirstChild(); C != NULL; C = C->GetNextSibling()) Current[N++] = C;
  // Entries are compared, never followed: a removed element may be gone.
  UINT64 Count = 0;
  for (UINTN I = 0; I < Items.Count(); I++)
    for (UINT64 J = 0; J < Children; J++)
      if (Current[J] != NULL && Current[J] == Items[I]) {
        Order[Count++] = Current[J];
        Current[J] = NULL;
        break;
      }
  for (UINT64 J = 0; J < Children; J++)
    if (Current[J] != NULL) Order[Count++] = Current[J];
  for (UINT64 I = 0; I < Count; I++) {
    Order[I]->SetPrevSibling(I == 0 ? NULL : Order[I - 1]);
    Order[I]->SetNextSibling(I + 1 == Count ? NULL : Order[I + 1]);
  }
  Container->SetFirstChild(Order[0]);
  Container->SetLastChild(Order[Count - 1]);
  ToolkitFree(Order);
  ToolkitFree(Current);
  LayoutChildren(Container);
}
