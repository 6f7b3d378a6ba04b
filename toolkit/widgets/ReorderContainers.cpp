// The reorderable containers (ReorderContainers.h).
#include "toolkit/widgets/ReorderContainers.h"

#include "toolkit/GuiManager.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/StyleAttributes.h"

TOOLKIT_CLASS_RECORD(CFlowContainer, &CWidgetClass);
TOOLKIT_CLASS_RECORD(CScrollContainer, &CWidgetClass);

namespace {

const UINT32 kObservedCodes[3] = {ElementXChanged, ElementYChanged, ElementBroughtToFront};

CStyledView *StyledOwner(CElement *E) {
  CView *V = E != NULL ? E->GetOwner() : NULL;
  return V != NULL && V->DerivesFrom(&CStyledViewClass) ? (CStyledView *)V : NULL;
}

INT32 Pos(const CElement *E, BOOLEAN Horizontal) { return Horizontal ? E->GetX() : E->GetY(); }
INT32 Size(const CElement *E, BOOLEAN Horizontal) { return Horizontal ? E->GetWidth() : E->GetHeight(); }
VOID SetPos(CElement *E, BOOLEAN Horizontal, INT32 V) {
  if (Horizontal) E->SetX(V);
  else E->SetY(V);
}

// Relinks the container's children: Ordered first, the others after them in their order.
VOID Relink(CElement *Container, CElement **Ordered, UINT32 Count) {
  CElement *All[64];
  UINT32 N = 0;
  for (UINT32 I = 0; I < Count && N < 64; I++) All[N++] = Ordered[I];
  for (CElement *C = Container->GetFirstChild(); C != NULL && N < 64; C = C->GetNextSibling()) {
    BOOLEAN Listed = FALSE;
    for (UINT32 I = 0; I < Count; I++) Listed = Listed || Ordered[I] == C;
    if (!Listed) All[N++] = C;
  }
  for (UINT32 I = 0; I < N; I++) {
    All[I]->SetPrevSibling(I > 0 ? All[I - 1] : NULL);
    All[I]->SetNextSibling(I + 1 < N ? All[I + 1] : NULL);
  }
  Container->SetFirstChild(N > 0 ? All[0] : NULL);
  Container->SetLastChild(N > 0 ? All[N - 1] : NULL);
}

}  // namespace

// Observers.

CReorderObserver *CReorderObserver::Create(CReorderLayout *Layout, CElement *Child, UINT32 Code) {
  CReorderObserver *O = new CReorderObserver();
  if (O == NULL) return NULL;
  O->Layout = Layout;
  O->Child = Child;
  O->Code = Code;
  return O;
}

// The element wakes every observer whose mask shares a bit with the code;
// only the code this one watches counts.
VOID CReorderObserver::SetNeedsUpdate(UINT32 NotifiedCode) {
  if (NotifiedCode != Code) return;
  Heard = TRUE;
  CRegisteredNode::SetNeedsUpdate(NotifiedCode);
}

// Only the user's drag moves an item among its neighbours: the moves of a
// layout pass, a swap or a drop are not drags.
VOID CReorderObserver::Update() {
  if (!Heard || Layout == NULL) return;
  Heard = FALSE;
  if (Code == ElementBroughtToFront) {
    Layout->OnBroughtToFront();
    return;
  }
  CStyledView *V = StyledOwner(Child);
  if (V != NULL && V->MoveEnabled && V->MoveTracker.Dragging) Layout->OnMoved(Child, Code == ElementXChanged);
}

// Layout objects.

CReorderLayout::~CReorderLayout() {
  for (UINT32 I = 0; I < REORDER_MAX_CHILDREN; I++)
    for (UINT32 K = 0; K < 3; K++)
      if (Observers[I][K] != NULL) {
        Observers[I][K]->Layout = NULL;
        Observers[I][K]->Release();
      }
}

INT32 CReorderLayout::Release() {
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

VOID CReorderLayout::OnChildAdded(CElement *Container, CElement *Child) {
  Content = Container;
  if (Child == NULL) return;
  // The arrays hold ten children: an eleventh is refused, and not shown.
  if (ChildCount >= REORDER_MAX_CHILDREN) {
    Child->SetVisible(FALSE);
    Child->SetAcceptsInput(FALSE);
    return;
  }
  Child->SetAcceptsInput(TRUE);
  Child->SetNoParentRelayout(TRUE);
  if (CStyledView *V = StyledOwner(Child)) {
    V->MoveEnabled = TRUE;
    V->MoveTracker.Mode = DragBoth;
  }
  LayoutChildren(Container);
  UINT32 Slot = ChildCount++;
  Children[Slot] = Child;
  Tracked = Child;
  for (UINT32 K = 0; K < 3; K++) {
    Observers[Slot][K] = CReorderObserver::Create(this, Child, kObservedCodes[K]);
    if (Observers[Slot][K] != NULL) Child->AddObserver(Observers[Slot][K], kObservedCodes[K]);
  }
  if (List) {
    HomeX = Child->GetX();
    HomeY = Child->GetY();
  } else {
    Child->SetId(0);
  }
}

VOID CReorderLayout::Forget(CElement *Child) {
  for (UINT32 I = 0; I < ChildCount; I++) {
    if (Children[I] != Child) continue;
    for (UINT32 K = 0; K < 3; K++)
      if (Observers[I][K] != NULL) {
        Observers[I][K]->Layout = NULL;
        Child->RemoveObserver(Observers[I][K]);
        Observers[I][K]->Release();
      }
    for (UINT32 J = I; J + 1 < ChildCount; J++) {
      Children[J] = Children[J + 1];
      for (UINT32 K = 0; K < 3; K++) Observers[J][K] = Observers[J + 1][K];
    }
    ChildCount--;
    Children[ChildCount] = NULL;
    for (UINT32 K = 0; K < 3; K++) Observers[ChildCount][K] = NULL;
    if (Tracked == Child) Tracked = NULL;
    return;
  }
}

VOID CReorderLayout::OnChildRemoved(CElement *Container, CElement *Child) {
  if (Child == NULL) return;
  BOOLEAN Held = FALSE;
  for (UINT32 I = 0; I < ChildCount; I++) Held = Held || Children[I] == Child;
  if (!Held) return;
  BOOLEAN KeepsInput = Owner != NULL && (Owner->ResizeEnabled || Owner->KineticEnabled);
  if (!KeepsInput) Child->SetAcceptsInput(FALSE);
  Child->SetNoParentRelayout(FALSE);
  if (CStyledView *V = StyledOwner(Child)) {
    V->MoveEnabled = FALSE;
    V->MoveTracker.Mode = DragBoth;
  }
  Forget(Child);
  LayoutChildren(Container);
}

VOID CReorderLayout::OnBroughtToFront() {
  if (Content == NULL) return;
  CElement *Top = NULL;
  for (CElement *C = Content->GetLastChild(); C != NULL && Top == NULL; C = C->GetPrevSibling())
    if (C->GetVisible()) Top = C;
  if (Top == NULL) return;
  if (Top != Tracked) {
    CaptureHome = TRUE;
  } else if (Swapped) {
    Swapped = FALSE;
    CaptureHome = TRUE;
  }
  Tracked = Top;
  if (CaptureHome) {
    HomeX = Top->GetX();
    HomeY = Top->GetY();
    CaptureHome = FALSE;
  }
}

VOID CReorderLayout::OnMoved(CElement *C, BOOLEAN Horizontal) {
  if (C == NULL || C != Tracked || Content == NULL) return;
  Clamp(C, Horizontal);
}

// A neighbour whose midpoint the dragged child passed changes place with
// it. The slot the dragged child takes becomes its new home, so a drag
// that passes several neighbours moves each of them one place.
VOID CReorderLayout::Search(BOOLEAN Horizontal, BOOLEAN Forward, INT32 Point) {
  INT32 Home = Horizontal ? HomeX : HomeY;
  for (CElement *Q = Content->GetFirstChild(); Q != NULL && Q != Tracked; Q = Q->GetNextSibling()) {
    if (!Q->GetVisible()) continue;
    INT32 At = Pos(Q, Horizontal), Mid = At + Size(Q, Horizontal) / 2;
    BOOLEAN Passes = Forward ? At > Home && Mid <= Point : At < Home && Mid >= Point;
    if (!Passes) continue;
    DropX = Q->GetX();
    DropY = Q->GetY();
    Tracked->SetX(DropX);
    Tracked->SetY(DropY);
    Q->SetX(HomeX);
    Q->SetY(HomeY);
    HomeX = DropX;
    HomeY = DropY;
    Swapped = TRUE;
    return;
  }
}

VOID CReorderLayout::Drop() {
  if (Tracked == NULL) return;
  Tracked->SetX(Swapped ? DropX : HomeX);
  Tracked->SetY(Swapped ? DropY : HomeY);
}

ReorderFlowLayout *ReorderFlowLayout::Create() { return new ReorderFlowLayout(); }

VOID ReorderFlowLayout::LayoutChildren(CElement *Container) {
  if (Container == NULL) return;
  INT32 X = StartX, Y = StartY, RowHeight = 0;
  for (CElement *C = Container->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    if (!C->GetVisible()) continue;
    if (Container->GetWidth() < X + C->GetWidth() + HorizontalGap) {
      X = StartX;
      Y += RowHeight + VerticalGap;
      RowHeight = 0;
    }
    C->SetX(X);
    C->SetY(Y);
    RowHeight = ToolkitMax(RowHeight, C->GetHeight());
    X += C->GetWidth() + HorizontalGap;
  }
}

VOID ReorderFlowLayout::Clamp(CElement *C, BOOLEAN Horizontal) {
  CElement *K = Content;
  if (!Horizontal) {
    // Vertical moves stay inside the area and never swap.
    INT32 Low = K->GetY() + StartY, High = K->GetY() + K->GetHeight() - StartY - C->GetHeight();
    if (C->GetY() < Low) C->SetY(Low);
    else if (C->GetY() > High) C->SetY(High);
    return;
  }
  INT32 W = C->GetWidth();
  if (C->GetX() < K->GetX() + StartX) C->SetX(K->GetX() + StartX);
  else if (C->GetX() + W > K->GetX() + K->GetWidth() - StartX) C->SetX(K->GetX() + K->GetWidth() - StartX - W);
  else if (C->GetX() >= HomeX + W / 2) Search(TRUE, TRUE, C->GetX() + W);
  else if (C->GetX() + W / 2 <= HomeX) Search(TRUE, FALSE, C->GetX());
}

ReorderListLayout *ReorderListLayout::Create() { return new ReorderListLayout(); }

VOID ReorderListLayout::LayoutChildren(CElement *Container) {
  if (Container == NULL) return;
  BOOLEAN Horizontal = Orientation == 0;
  INT32 P = StartOffset;
  for (CElement *C = Container->GetFirstChild(); C != NULL; C = C->GetNextSibling()) {
    if (!C->GetVisible()) continue;
    SetPos(C, Horizontal, P);
    P += Size(C, Horizontal) + Gap;
  }
  CElement *First = Container->GetFirstChild(), *Last = Container->GetLastChild();
  INT32 From = First != NULL && First->GetVisible() ? Pos(First, Horizontal) : 0;
  INT32 To = Last != NULL && Last->GetVisible() ? Pos(Last, Horizontal) + Size(Last, Horizontal) : 0;
  INT32 Extent = To == From ? 0 : To - From + 2 * StartOffset;
  if (Horizontal) HorizontalExtent = Extent;
  else VerticalExtent = Extent;
  Container->NotifyObservers(ElementLaidOut);
}

VOID ReorderListLayout::Clamp(CElement *C, BOOLEAN Horizontal) {
  CElement *K = Content;
  BOOLEAN Axis = Orientation == 0;
  if (Horizontal != Axis) {
    // Across the list's axis the item is held where it was.
    if (Pos(C, Horizontal) != (Horizontal ? HomeX : HomeY)) SetPos(C, Horizontal, Horizontal ? HomeX : HomeY);
    return;
  }
  INT32 S = StartOffset, W = Size(C, Horizontal), At = Pos(C, Horizontal);
  INT32 KAt = Pos(K, Horizontal), KSize = Size(K, Horizontal), Home = Horizontal ? HomeX : HomeY;
  INT32 Scrolled = ToolkitAbs(KAt);
  if (At < KAt + S) SetPos(C, Horizontal, KAt + S);
  else if (At - Scrolled + W > KAt + KSize - S) SetPos(C, Horizontal, Scrolled + KAt + KSize - S - W);
  else if (At >= Home + W / 2) Search(Horizontal, TRUE, At + W);
  else if (At + W / 2 <= Home) Search(Horizontal, FALSE, At);
}

VOID ReorderListLayout::OrderByPosition() {
  BOOLEAN Horizontal = Orientation == 0;
  BOOLEAN Taken[REORDER_MAX_CHILDREN] = {};
  OrderedCount = 0;
  for (UINT32 Round = 0; Round < ChildCount; Round++) {
    INT32 Best = -1;
    for (UINT32 I = 0; I < ChildCount; I++) {
      if (Taken[I] || !Children[I]->GetVisible()) continue;
      if (Best < 0 || Pos(Children[I], Horizontal) < Pos(Children[Best], Horizontal)) Best = (INT32)I;
    }
    if (Best < 0) break;
    Taken[Best] = TRUE;
    Ordered[OrderedCount] = Children[Best];
    ItemIds[OrderedCount] = (UINT16)Children[Best]->GetId();
    OrderedCount++;
  }
}

// The flow container.

CFlowContainer *CFlowContainer::Create(CElement *Parent) {
  CFlowContainer *View = new CFlowContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CFlowContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CFlowContainerClass);
  if (EFI_ERROR(Status)) return Status;
  Content = CElement::Create(Inner);
  Layout = Content != NULL ? ReorderFlowLayout::Create() : NULL;
  if (Layout == NULL) return EFI_OUT_OF_RESOURCES;
  Layout->Owner = this;
  Layout->Content = Content;
  Content->SetLayout(Layout);
  OnWidthChanged();
  OnHeightChanged();
  return EFI_SUCCESS;
}

CFlowContainer::~CFlowContainer() {
  if (Layout != NULL) {
    Layout->Owner = NULL;
    Layout->Release();
  }
}

VOID CFlowContainer::OnWidthChanged() {
  CStyledView::OnWidthChanged();
  if (Content != NULL && Inner != NULL) Content->SetWidth(Inner->GetWidth());
}

VOID CFlowContainer::OnHeightChanged() {
  CStyledView::OnHeightChanged();
  if (Content != NULL && Inner != NULL) Content->SetHeight(Inner->GetHeight());
}

VOID CFlowContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Layout == NULL) return;
  Layout->StartX = (INT32)((float)LayoutStartX * gScreenScale.X);
  Layout->HorizontalGap = (INT32)((float)HorizontalGap * gScreenScale.X);
  Layout->StartY = (INT32)((float)LayoutStartY * gScreenScale.Y);
  Layout->VerticalGap = (INT32)((float)VerticalGap * gScreenScale.Y);
  Content->DoLayout();
}

VOID CFlowContainer::OnPointerUp(INT32, INT32, UINT32, CElement *) {
  if (Layout == NULL) return;
  Layout->Drop();
  // The focus chain follows the children from left to right.
  CElement *Ordered[REORDER_MAX_CHILDREN];
  BOOLEAN Taken[REORDER_MAX_CHILDREN] = {};
  UINT32 N = 0;
  for (UINT32 Round = 0; Round < Layout->ChildCount; Round++) {
    INT32 Best = -1;
    for (UINT32 I = 0; I < Layout->ChildCount; I++) {
      CElement *C = Layout->Children[I];
      if (Taken[I] || !C->GetVisible()) continue;
      if (Best < 0 || C->GetX() < Layout->Children[Best]->GetX()) Best = (INT32)I;
    }
    if (Best < 0) break;
    Taken[Best] = TRUE;
    Ordered[N++] = Layout->Children[Best];
  }
  ReorderFocusChain(Ordered, N);
}

BOOLEAN CFlowContainer::HandleAction(UINT32 Action) {
  UINT32 Kind;
  switch (Action) {
    case ActionLeft:
    case ActionUp: Kind = FocusPrevEnabled; break;
    case ActionRight:
    case ActionDown: Kind = FocusNextEnabled; break;
    case ActionHome: Kind = FocusFirstNode; break;
    case ActionEnd: Kind = FocusLastEnabled; break;
    default: return FALSE;
  }
  CElement *Found = NULL;
  FindFocusable((UINT8)Kind, &Found);
  CGuiManager *Gui = GetGuiManager();
  if (Found == NULL || Gui == NULL) return FALSE;
  Gui->SetFocusElement(Found);
  return TRUE;
}

// The scroll container.

VOID CContentLaidOutObserver::Update() {
  if (Owner == NULL) return;
  if (Owner->Vertical()) Owner->OnHeightChanged();
  else Owner->OnWidthChanged();
}

CScrollContainer *CScrollContainer::Create(CElement *Parent) {
  CScrollContainer *View = new CScrollContainer();
  return Finish(View, View != NULL ? View->Construct(Parent) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CScrollContainer::Construct(CElement *Parent) {
  EFI_STATUS Status = CWidget::Construct(Parent);
  SetClassRecord(&CScrollContainerClass);
  if (EFI_ERROR(Status)) return Status;
  Viewport = CElement::Create(Inner);
  Content = Viewport != NULL ? CElement::Create(Viewport) : NULL;
  Layout = Content != NULL ? ReorderListLayout::Create() : NULL;
  if (Layout == NULL) return EFI_OUT_OF_RESOURCES;
  Viewport->SetClipChildren(TRUE);
  Viewport->SetAcceptsInput(TRUE);
  Layout->Owner = this;
  Layout->Content = Content;
  Content->SetLayout(Layout);
  return EFI_SUCCESS;
}

CScrollContainer::~CScrollContainer() {
  if (LaidOut != NULL) {
    LaidOut->Owner = NULL;
    LaidOut->Release();
  }
  if (Layout != NULL) {
    Layout->Owner = NULL;
    Layout->Release();
  }
}

VOID CScrollContainer::ApplyAttributes(const AttributeNode *List) {
  CWidget::ApplyAttributes(List);
  if (Layout == NULL || Element == NULL) return;
  if (Orientation == 0 || Orientation == 1) {
    BOOLEAN Vert = Orientation == 0;
    float Scale = Vert ? gScreenScale.Y : gScreenScale.X;
    Layout->Orientation = Vert ? 1 : 0;
    Layout->StartOffset = (INT32)((float)ListStartOffset * Scale);
    Layout->Gap = (INT32)((float)ListGap * Scale);
    CElement *Three[3] = {Inner, Viewport, Content};
    for (CElement *E : Three) {
      if (Vert) {
        E->SetHeight(Element->GetHeight());
        E->SetWidth(Element->GetWidth() + Spacing);
      } else {
        E->SetWidth(Element->GetWidth());
        E->SetHeight(Element->GetHeight() + Spacing);
      }
    }
    if (LaidOut == NULL) {
      LaidOut = new CContentLaidOutObserver();
      if (LaidOut != NULL) {
        LaidOut->Owner = this;
        Content->AddObserver(LaidOut, ElementLaidOut);
      }
    }
    if (Vert) OnHeightChanged();
    else OnWidthChanged();
  }
  Content->DoLayout();
}

VOID CScrollContainer::OnHeightChanged() {
  if (Inner == NULL || Element == NULL) return;
  Inner->SetHeight(ToolkitMax(0, Element->GetHeight() - 2 * InnerOffsetY));
  if (!Vertical() || Layout == NULL) return;
  if (Layout->VerticalExtent != LastVerticalExtent) {
    LastVerticalExtent = Layout->VerticalExtent;
    if (LastVerticalExtent == -1) {
      Inner->SetHeight(0);
      Content->SetHeight(0);
    } else {
      Content->SetHeight(LastVerticalExtent);
    }
  }
  Viewport->SetHeight(Inner->GetHeight());
}

VOID CScrollContainer::OnWidthChanged() {
  if (Inner == NULL || Element == NULL) return;
  Inner->SetWidth(ToolkitMax(0, Element->GetWidth() - 2 * InnerOffsetX));
  if (Vertical() || Layout == NULL) {
    if (Viewport != NULL) Viewport->SetWidth(Inner->GetWidth());
    if (Content != NULL) Content->SetWidth(Inner->GetWidth());
    return;
  }
  if (Layout->HorizontalExtent != LastHorizontalExtent) {
    LastHorizontalExtent = Layout->HorizontalExtent;
    if (LastHorizontalExtent == -1) {
      Inner->SetWidth(0);
      Content->SetWidth(0);
    } else {
      Content->SetWidth(LastHorizontalExtent);
    }
  }
  Viewport->SetWidth(Inner->GetWidth());
}

VOID CScrollContainer::SetData(VOID *NewData) {
  CWidget::SetData(NewData);
  const ReorderIdRecord *R = (const ReorderIdRecord *)Data;
  if (R == NULL || R->Code != REORDER_LIST_RECORD || R->Ids == NULL || Content == NULL) return;
  CElement *C = Content->GetFirstChild();
  for (UINT32 I = 0; I < R->Count && C != NULL; I++, C = C->GetNextSibling()) C->SetId(R->Ids[I]);
}

VOID CScrollContainer::ScrollToStart() {
  if (Content == NULL) return;
  Content->DoLayout();
  Content->SetX(0);
  Content->SetY(0);
}

VOID CScrollContainer::OnPointerUp(INT32, INT32, UINT32, CElement *) {
  if (Layout == NULL || Content == NULL) return;
  Layout->Drop();
  if (Content->GetFirstChild() == NULL) return;
  Layout->OrderByPosition();
  Relink(Content, Layout->Ordered, Layout->OrderedCount);
  // The items stand in their new order, packed along the axis.
  Content->DoLayout();
  Layout->OrderByPosition();
  ReorderFocusChain(Layout->Ordered, Layout->OrderedCount);
  if (Callback == NULL || CommandId == WIDGET_NO_COMMAND_ALL_ONES) return;
  WIDGET_EVENT Event;
  ToolkitZeroMem(&Event, sizeof Event);
  Event.Kind = WIDGET_EVENT_ORDER;
  Callback(CommandId, &Event, Layout->ItemIds);
}

BOOLEAN CScrollContainer::FocusItem(CElement *Found, BOOLEAN Forward) {
  CGuiManager *Gui = GetGuiManager();
  if (Found == NULL || Gui == NULL) return FALSE;
  if (Found->IsInSubtreeOf(Content)) {
    BOOLEAN Horizontal = !Vertical();
    INT32 At = Horizontal ? Found->GetAbsoluteX() : Found->GetAbsoluteY();
    INT32 End = At + Size(Found, Horizontal);
    INT32 InnerAt = Horizontal ? Inner->GetAbsoluteX() : Inner->GetAbsoluteY();
    INT32 InnerEnd = InnerAt + Size(Inner, Horizontal);
    BOOLEAN Shown = At >= InnerAt && End <= InnerEnd;
    if (!Shown) {
      float Scale = Horizontal ? gScreenScale.X : gScreenScale.Y;
      AnimateIntoView(Content, Found, Inner, (INT32)((float)ListGap * Scale), Horizontal ? 1 : 0, Forward ? 2 : 1);
    }
  }
  Gui->SetFocusElement(Found);
  return TRUE;
}

BOOLEAN CScrollContainer::HandleAction(UINT32 Action) {
  if (Element == NULL || Content == NULL) return FALSE;
  CElement *Current = Element->GetRememberedFocus();
  while (Current != NULL && Current->GetParent() != Content) Current = Current->GetParent();
  switch (Action) {
    case ActionLeft:
    case ActionUp:
    case ActionRight:
    case ActionDown: {
      BOOLEAN Forward = Action == ActionRight || Action == ActionDown;
      CElement *Sibling = Current == NULL ? NULL : Forward ? Current->GetNextSibling() : Current->GetPrevSibling();
      CElement *Found = Forward ? CElement::FindFirstFocusable(Sibling) : CElement::FindLastFocusable(Sibling);
      if (!FocusItem(Found, Forward)) Element->PostEventToOwnerAncestor(Forward ? EventNavigateDown : EventNavigateUp);
      return TRUE;
    }
    case ActionHome: {
      CElement *Found = NULL;
      FindFocusable(FocusFirstEnabled, &Found);
      if (Found != NULL) FocusItem(Found, FALSE);
      return TRUE;
    }
    case ActionEnd: {
      CElement *Found = NULL;
      FindFocusable(FocusLastEnabled, &Found);
      if (Found != NULL) FocusItem(Found, TRUE);
      return TRUE;
    }
    default: return FALSE;
  }
}

VOID CScrollContainer::OnEvent(UINT32 Code) {
  if (Element == NULL) return;
  if (Code == EventFocusGained) {
    PassFocusUp(TRUE);
    return;
  }
  if (Code == EventFocusLost) return;
  if (!Vertical()) {
    if (Code == EventNavigateLeft && HandleAction(ActionLeft)) return;
    if (Code == EventNavigateRight && HandleAction(ActionRight)) return;
  } else {
    static const UINT32 kEvents[6] = {EventNavigateUp, EventNavigateDown, EventPageUp,
                                      EventPageDown,   EventFirst,        EventLast};
    static const UINT32 kActions[6] = {ActionUp, ActionDown, ActionPageUp, ActionPageDown, ActionHome, ActionEnd};
    for (UINT32 I = 0; I < 6; I++)
      if (Code == kEvents[I] && HandleAction(kActions[I])) return;
  }
  Element->PostEventToOwnerAncestor(Code);
}
