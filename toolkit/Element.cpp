// The element tree: construction and destruction, links, observers, layout
// and the property setters with their redraw side effects.
#include "toolkit/Element.h"

#include "toolkit/MouseIntegration.h"
#include "toolkit/PointerDispatch.h"
#include "toolkit/RenderManager.h"
#include "toolkit/TimerService.h"
#include "toolkit/View.h"

ElementModuleState gElements;

namespace {
const INT32 kObserverStep = 100;

VOID InvalidateElementOf(CElement *E) {
  CRenderManager *Render = GetRenderManager();
  if (Render != NULL) Render->InvalidateElement(E);
  else E->InvalidateContent();
}

VOID AddDirtyRectOf(CElement *E) {
  CRenderManager *Render = PeekRenderManager();
  if (Render != NULL) Render->AddDirtyRect(E);
}

// The area of E and of every visible element below it.
VOID MarkSubtreeDirty(CElement *E) {
  AddDirtyRectOf(E);
  for (CElement *C = E->GetFirstChild(); C != NULL; C = C->GetNextSibling())
    if (C->GetVisible()) MarkSubtreeDirty(C);
}
}  // namespace

CElement *CElement::Create(CElement *Parent) { return new CElement(Parent); }

CElement::CElement(CElement *ParentElement)
    : Alpha(255), Stroke(TRUE), Fill(TRUE), HAlign(AlignNone), VAlign(AlignNone), Visible(TRUE), Scale(1.0f),
      RefCount(1) {
  gElements.Live++;
  if (ParentElement == NULL) return;
  // The parent's child list takes the one reference.
  ParentElement->AppendChild(this);
  RefCount--;
  BackgroundColor = 0;
  TextColor = ParentElement->GetTextColor();
}

INT32 CElement::Release() {
  if (Destroying) return 0;
  INT32 Left = --RefCount;
  if (Left == 0) delete this;
  return Left;
}

CElement::~CElement() {
  Destroying = TRUE;
  // 1-2: the layout delegate, then the children.
  if (Layout != NULL) {
    CLayoutDelegate *Delegate = Layout;
    Layout = NULL;
    Delegate->Release();
  }
  while (FirstChild != NULL) RemoveChild(FirstChild);
  // 3: the caches.
  FreeCache();
  delete CompositeBitmap;
  CompositeBitmap = NULL;
  // 4-5: out of the parent's list, and the view goes with the element.
  if (Parent != NULL) Parent->RemoveChild(this);
  if (Owner != NULL) {
    CView *View = Owner;
    Owner = NULL;
    View->SetElement(NULL);
  }
  // 6: the observers.
  for (INT32 I = 0; I < ObserverCapacity && Observers != NULL; I++) {
    CElementObserver *Observer = Observers[I].Observer;
    Observers[I].Observer = NULL;
    if (Observer != NULL) Observer->Release();
  }
  ToolkitFree(Observers);
  Observers = NULL;
  ObserverCount = ObserverCapacity = 0;
  if (ColorFilter != NULL) ColorFilter->Unref();
  if (BlurBehind && gElements.BlurBehindCount > 0) gElements.BlurBehindCount--;
  CRenderManager *Render = PeekRenderManager();
  if (Render != NULL) Render->ForgetElement(this);
  // The dispatchers and timers keep plain pointers; none may outlive the element.
  if (CPointerDispatcher *Pointer = PeekPointerDispatcher()) Pointer->ForgetElement(this);
  if (CTimerService *Timers = PeekTimerService()) Timers->ForgetElement(this);
  MouseIntegrationForgetElement(this);
  gElements.Live--;
}

UINT32 CElement::GetEffectiveAlpha(const CElement *Stop) const {
  UINT32 A = Alpha;
  for (const CElement *P = Parent; P != NULL && P != Stop; P = P->Parent) A = A * P->Alpha / 255;
  return A;
}

VOID CElement::SetParent(CElement *NewParent) {
  Parent = NewParent;
  if (HasDrawable && NewParent != NULL) NewParent->MarkHasDrawable();
  if (NewParent != NULL && NewParent->ChildOrigin != NULL && Origin == NULL && !FixedOrigin)
    SetOrigin(NewParent->ChildOrigin);
  else
    SetOrigin(NewParent);
}

VOID CElement::SetOwner(CView *View) {
  Owner = View;
  if (View != NULL) View->SetElement(this);
}

CElement *CElement::AppendChild(CElement *Child) {
  if (Child == NULL) return NULL;
  Child->PrevSibling = LastChild;
  Child->NextSibling = NULL;
  if (LastChild != NULL) LastChild->NextSibling = Child;
  else FirstChild = Child;
  LastChild = Child;
  Child->SetParent(this);
  Child->RefCount++;
  return Child;
}

VOID CElement::NotifyChildAdded(CElement *Child) {
  if (Layout != NULL) Layout->OnChildAdded(this, Child);
}

static VOID UnlinkChild(CElement *Parent, CElement *Child) {
  CElement *Prev = Child->GetPrevSibling(), *Next = Child->GetNextSibling();
  if (Prev != NULL) Prev->SetNextSibling(Next);
  else Parent->SetFirstChild(Next);
  if (Next != NULL) Next->SetPrevSibling(Prev);
  else Parent->SetLastChild(Prev);
  Child->SetPrevSibling(NULL);
  Child->SetNextSibling(NULL);
}

// The ancestors must not keep pointing into a subtree that leaves the tree.
static VOID ForgetSubtreeInAncestors(CElement *From, CElement *Subtree) {
  for (CElement *A = From; A != NULL; A = A->GetParent()) {
    if (A->GetRememberedFocus() != NULL && A->GetRememberedFocus()->IsInSubtreeOf(Subtree))
      A->SetRememberedFocus(NULL);
    if (A->GetSelectedChild() != NULL && A->GetSelectedChild()->IsInSubtreeOf(Subtree)) A->SetSelectedChild(NULL);
    if (A->GetChildOrigin() != NULL && A->GetChildOrigin()->IsInSubtreeOf(Subtree)) A->SetChildOrigin(NULL);
  }
}

VOID CElement::RemoveChild(CElement *Child) {
  // Only a child of this element can be unlinked from its list.
  if (Child == NULL || Child->Parent != this) return;
  ForgetSubtreeInAncestors(this, Child);
  UnlinkChild(this, Child);
  Child->SetParent(NULL);
  if (Layout != NULL) Layout->OnChildRemoved(this, Child);
  Child->Release();
}

// A change of drawing order changes what the element's area shows.
VOID CElement::MoveChildToEnd(CElement *Child) {
  if (Child == NULL || Child->Parent != this || LastChild == Child) return;
  UnlinkChild(this, Child);
  Child->PrevSibling = LastChild;
  if (LastChild != NULL) LastChild->NextSibling = Child;
  else FirstChild = Child;
  LastChild = Child;
  MarkSubtreeDirty(Child);
  InvalidateCompositeAncestors(this);
}

VOID CElement::MoveChildToStart(CElement *Child) {
  if (Child == NULL || Child->Parent != this || FirstChild == Child) return;
  UnlinkChild(this, Child);
  Child->NextSibling = FirstChild;
  if (FirstChild != NULL) FirstChild->PrevSibling = Child;
  else LastChild = Child;
  FirstChild = Child;
  MarkSubtreeDirty(Child);
  InvalidateCompositeAncestors(this);
}

VOID CElement::BringToFront() {
  if (Parent != NULL) Parent->MoveChildToEnd(this);
  NotifyObservers(ElementBroughtToFront);
}

VOID CElement::SendToBack() {
  if (Parent != NULL) Parent->MoveChildToStart(this);
}

CElement *CElement::FindById(UINT32 WantedId) {
  if (Id == WantedId) return this;
  for (CElement *C = FirstChild; C != NULL; C = C->NextSibling) {
    CElement *Found = C->FindById(WantedId);
    if (Found != NULL) return Found;
  }
  return NULL;
}

BOOLEAN CElement::IsInSubtreeOf(const CElement *Other) const {
  for (const CElement *E = this; E != NULL; E = E->Parent)
    if (E == Other) return TRUE;
  return FALSE;
}

VOID CElement::MarkDirtyRect() { AddDirtyRectOf(this); }

VOID CElement::Invalidate() {
  Dirty = TRUE;
  InvalidateElementOf(this);
}

VOID CElement::InvalidateContent() {
  NotifyObservers(ElementContentInvalidated);
  Dirty = TRUE;
  MarkRenderVisit();
}

VOID CElement::MarkSubtreeRenderVisit() {
  for (CElement *C = FirstChild; C != NULL; C = C->NextSibling) {
    C->RenderVisit = TRUE;
    C->MarkSubtreeRenderVisit();
  }
}

// Every ancestor is marked: the render pass clears marks top-down and may
// stop above a culled subtree, so a set mark says nothing about its parent.
VOID CElement::MarkRenderVisit() {
  for (CElement *E = this; E != NULL; E = E->Parent) E->RenderVisit = TRUE;
}

VOID CElement::AddObserver(CElementObserver *Observer, UINT64 Mask) {
  if (Observer == NULL) return;
  INT32 Slot = -1;
  for (INT32 I = 0; I < ObserverCapacity; I++)
    if (Observers[I].Observer == NULL) {
      Slot = I;
      break;
    }
  if (Slot < 0) {
    INT32 NewCapacity = ObserverCapacity + kObserverStep;
    ElementObserverEntry *Grown =
        (ElementObserverEntry *)ToolkitAllocateZero((UINTN)NewCapacity * sizeof(ElementObserverEntry));
    if (Grown == NULL) return;  // the observer is not added, and not acquired
    if (Observers != NULL) ToolkitCopyMem(Grown, Observers, (UINTN)ObserverCapacity * sizeof(ElementObserverEntry));
    ToolkitFree(Observers);
    Slot = ObserverCapacity;
    Observers = Grown;
    ObserverCapacity = NewCapacity;
  }
  Observers[Slot].Observer = Observer;
  Observers[Slot].Mask = Mask;
  ObserverCount++;
  Observer->AddRef();
}

VOID CElement::RemoveObserver(CElementObserver *Observer) {
  for (INT32 I = 0; I < ObserverCapacity; I++) {
    if (Observers[I].Observer != Observer || Observer == NULL) continue;
    Observers[I].Observer = NULL;
    Observers[I].Mask = 0;
    ObserverCount--;
    Observer->Release();
    return;
  }
}

VOID CElement::NotifyObservers(UINT32 Code) {
  INT32 Seen = 0;
  for (INT32 I = 0; I < ObserverCapacity && Seen < ObserverCount; I++) {
    CElementObserver *Observer = Observers[I].Observer;
    if (Observer == NULL) continue;
    Seen++;
    if ((Observers[I].Mask & Code) != 0) Observer->SetNeedsUpdate(Code);
  }
}

VOID CElement::FitToChildren() {
  if (!AutoSize && !AutoWidth && !AutoHeight) return;
  INT32 Right = 0, Bottom = 0;
  for (CElement *C = FirstChild; C != NULL; C = C->NextSibling) {
    if (!C->Visible) continue;
    Right = ToolkitMax(Right, C->X + C->Width);
    Bottom = ToolkitMax(Bottom, C->Y + C->Height);
  }
  if (Right != Width && (AutoSize || AutoWidth)) SetWidth(InsetLeft + InsetRight + Right);
  if (Bottom != Height && (AutoSize || AutoHeight)) SetHeight(Bottom);
}

VOID CElement::OnChildGeometryChanged(BOOLEAN Relayout) {
  FitToChildren();
  if (Relayout) DoLayout();
}

VOID CElement::DoLayout() {
  if (Layout != NULL) Layout->LayoutChildren(this);
  NotifyObservers(ElementLaidOut);
}

// A replaced delegate is detached, so it does not live on with a reference
// that nobody holds.
CLayoutDelegate *CElement::SetLayout(CLayoutDelegate *Delegate) {
  if (Delegate == NULL) return Layout;
  CLayoutDelegate *Old = Layout;
  Layout = Delegate;
  Delegate->AddRef();
  if (Old != NULL && Old != Delegate) Old->Release();
  else if (Old == Delegate) Delegate->Release();
  Delegate->LayoutChildren(this);
  return Layout;
}

VOID InvalidateCompositeAncestors(CElement *Start) {
  for (CElement *E = Start; E != NULL; E = E->GetParent())
    if (E->GetComposite()) E->InvalidateComposite();
}

// Alignment only moves an element whose position it changes.
VOID ApplyAlignment(CElement *E) {
  CElement *P = E->GetParent();
  if (P != NULL) {
    INT32 Nx = E->GetX(), Ny = E->GetY();
    switch (E->GetHAlign()) {
      case AlignStart: Nx = E->GetHMargin(); break;
      case AlignCentre: Nx = (P->GetWidth() - E->GetWidth()) / 2; break;
      case AlignEnd: Nx = P->GetWidth() - E->GetHMargin() - E->GetWidth(); break;
      default: break;
    }
    switch (E->GetVAlign()) {
      case AlignStart: Ny = E->GetVMargin(); break;
      case AlignCentre: Ny = (P->GetHeight() - E->GetHeight()) / 2; break;
      case AlignEnd: Ny = P->GetHeight() - E->GetVMargin() - E->GetHeight(); break;
      default: break;
    }
    if (Nx != E->GetX()) E->SetX(Nx);
    if (Ny != E->GetY()) E->SetY(Ny);
  }
  for (CElement *C = E->GetFirstChild(); C != NULL; C = C->GetNextSibling()) ApplyAlignment(C);
}

VOID CElement::UpdateChildPositions(BOOLEAN Horizontal) {
  for (CElement *C = FirstChild; C != NULL; C = C->NextSibling) {
    if (Horizontal) C->AbsoluteX = (C->Origin != NULL ? C->Origin->AbsoluteX : 0) + C->X;
    else C->AbsoluteY = (C->Origin != NULL ? C->Origin->AbsoluteY : 0) + C->Y;
    C->UpdateChildPositions(Horizontal);
    if (C->Dirty && !C->IsCulled()) InvalidateElementOf(C);
  }
}

VOID CElement::AfterPositionChange(INT32 OldValue, INT32 NewValue, UINT32 Code, BOOLEAN Horizontal) {
  MarkDirtyRect();
  // The next render pass culls the subtree when it left the screen.
  MarkRenderVisit();
  MarkSubtreeRenderVisit();
  UpdateChildPositions(Horizontal);
  InvalidateCompositeAncestors(Parent);
  NotifyObservers(Code);
  if (Owner != NULL) {
    if (Horizontal) Owner->OnXChanged();
    else Owner->OnYChanged();
  }
  if (NewValue != OldValue && Parent != NULL) Parent->OnChildGeometryChanged(!NoParentRelayout);
}

VOID CElement::SetX(INT32 Value) {
  INT32 Old = X;
  MarkDirtyRect();
  X = Value;
  AbsoluteX = (Origin != NULL ? Origin->AbsoluteX : 0) + X;
  AfterPositionChange(Old, Value, ElementXChanged, TRUE);
}

VOID CElement::SetY(INT32 Value) {
  INT32 Old = Y;
  MarkDirtyRect();
  Y = Value;
  AbsoluteY = (Origin != NULL ? Origin->AbsoluteY : 0) + Y;
  AfterPositionChange(Old, Value, ElementYChanged, FALSE);
}

VOID CElement::AfterSizeChange(INT32 OldValue, INT32 NewValue, UINT32 Code, BOOLEAN Horizontal) {
  if (Layout != NULL) Layout->LayoutChildren(this);
  if (Parent != NULL) Parent->DoLayout();
  FreeCache();
  ApplyAlignment(this);
  InvalidateElementOf(this);
  NotifyObservers(Code);
  if (Owner != NULL) {
    if (Horizontal) Owner->OnWidthChanged();
    else Owner->OnHeightChanged();
  }
  if (NewValue != OldValue && Parent != NULL) Parent->OnChildGeometryChanged(!NoParentRelayout);
  if (KeepInsideClip) KeepInsideClipArea();
}

VOID CElement::SetWidth(INT32 Value) {
  INT32 Old = Width;
  MarkDirtyRect();
  Width = Value;
  AfterSizeChange(Old, Value, ElementWidthChanged, TRUE);
}

VOID CElement::SetHeight(INT32 Value) {
  INT32 Old = Height;
  MarkDirtyRect();
  Height = Value;
  AfterSizeChange(Old, Value, ElementHeightChanged, FALSE);
}

VOID CElement::SetRotation(INT32 Value) {
  MarkDirtyRect();
  Rotation = Value;
  MarkDirtyRect();
  InvalidateCompositeAncestors(this);
}

VOID CElement::SetPivotX(INT32 Value) {
  MarkDirtyRect();
  PivotX = Value;
  MarkDirtyRect();
}

VOID CElement::SetPivotY(INT32 Value) {
  MarkDirtyRect();
  PivotY = Value;
  MarkDirtyRect();
}

// A composite ancestor holds this element's pixels at the old alpha.
VOID CElement::SetAlpha(UINT8 Value) {
  Alpha = Value;
  MarkDirtyRect();
  InvalidateCompositeAncestors(Parent);
}

VOID CElement::SetBackgroundColor(UINT32 Value) {
  BackgroundColor = Value;
  HasContent = TRUE;
  InvalidateElementOf(this);
}

VOID CElement::SetTextColor(UINT32 Value) {
  TextColor = Value;
  HasContent = TRUE;
  InvalidateElementOf(this);
}

VOID CElement::SetComposite(BOOLEAN Value) {
  Composite = Value;
  CompositeValid = FALSE;
  MarkDirtyRect();
}

VOID CElement::SetClipChildren(BOOLEAN Value) {
  ClipChildren = Value;
  InvalidateElementOf(this);
}

VOID CElement::SetShadow(BOOLEAN Value) {
  Shadow = Value;
  HasContent = HasContent || Value;
  InvalidateElementOf(this);
}

VOID CElement::SetStroke(BOOLEAN Value) {
  Stroke = Value;
  HasContent = HasContent || Value;
  InvalidateElementOf(this);
}

VOID CElement::SetFill(BOOLEAN Value) {
  Fill = Value;
  HasContent = HasContent || Value;
  InvalidateElementOf(this);
}

VOID CElement::SetHAlign(INT32 Value) {
  HAlign = Value;
  ApplyAlignment(this);
  InvalidateElementOf(this);
}

VOID CElement::SetVAlign(INT32 Value) {
  VAlign = Value;
  ApplyAlignment(this);
  InvalidateElementOf(this);
}

// The areas of the subtree are recomposed when it is hidden or shown, so a
// hidden element does not stay on the screen.
VOID CElement::SetVisible(BOOLEAN Value) {
  BOOLEAN Changed = (Visible != 0) != (Value != 0);
  if (Changed && Visible) MarkSubtreeDirty(this);
  Visible = Value;
  InvalidateElementOf(this);
  if (Layout != NULL) Layout->LayoutChildren(this);
  if (Parent != NULL) Parent->DoLayout();
  if (Changed && Visible) MarkSubtreeDirty(this);
  if (Changed) InvalidateCompositeAncestors(Parent);
}

VOID CElement::SetOrigin(CElement *Value) {
  Origin = Value;
  InvalidateElementOf(this);
  SetX(X);
  SetY(Y);
}

VOID CElement::SetOutlined(BOOLEAN Value) {
  MarkDirtyRect();
  Outlined = Value;
  MarkDirtyRect();
  InvalidateCompositeAncestors(Parent);
}

VOID CElement::SetOutlineWidth(INT32 Value) {
  MarkDirtyRect();
  OutlineWidth = Value;
  MarkDirtyRect();
  InvalidateCompositeAncestors(Parent);
}

VOID CElement::SetUserValue(float Value) {
  UserValue = Value;
  InvalidateElementOf(this);
}

VOID CElement::SetDrawImage(BOOLEAN Value) {
  DrawImage = Value;
  HasContent = HasContent || Value;
  Invalidate();
}

VOID CElement::SetScale(float Value) {
  Scale = Value;
  InvalidateElementOf(this);
}

VOID CElement::SetBlurBehind(BOOLEAN Value) {
  if (Value && !BlurBehind) gElements.BlurBehindCount++;
  if (Value) MarkHasDrawable();
  if (!Value && BlurBehind && gElements.BlurBehindCount > 0) gElements.BlurBehindCount--;
  BlurBehind = Value;
}

VOID CElement::SetColorMatrix(const float Values[20]) {
  if (Values == NULL) return;
  ToolkitCopyMem(ColorMatrix, Values, sizeof ColorMatrix);
  if (ColorFilter != NULL) ColorFilter->Unref();
  ColorFilter = NULL;
}
