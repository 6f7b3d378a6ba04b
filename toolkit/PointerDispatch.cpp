#include "toolkit/PointerDispatch.h"

#include "toolkit/GuiManager.h"
#include "toolkit/RenderManager.h"

namespace {
CPointerDispatcher *gPointerDispatcher;

VOID ReleasePointerDispatcher() {
  CPointerDispatcher *Dispatcher = gPointerDispatcher;
  gPointerDispatcher = NULL;
  delete Dispatcher;
}

// Keeps an element alive across a call that may take it out of the tree.
struct ElementHold {
  CElement *E;
  explicit ElementHold(CElement *Element) : E(Element) {
    if (E != NULL) E->AddRef();
  }
  ~ElementHold() {
    if (E != NULL) E->Release();
  }
};

FocusNode *NewNode(CElement *Element, BOOLEAN Enabled) {
  FocusNode *Node = (FocusNode *)ToolkitAllocateZero(sizeof(FocusNode));
  if (Node != NULL) {
    Node->Enabled = Enabled;
    Node->Element = Element;
  }
  return Node;
}
}  // namespace

CPointerDispatcher *PeekPointerDispatcher() { return gPointerDispatcher; }

CPointerDispatcher *GetPointerDispatcher() {
  if (gPointerDispatcher != NULL || !ToolkitCanCreate()) return gPointerDispatcher;
  CPointerDispatcher *D = new CPointerDispatcher();
  CInputDispatcher *Focus = D != NULL ? new CInputDispatcher() : NULL;
  if (Focus == NULL || !ToolkitRegisterShutdown(ReleasePointerDispatcher)) {
    delete Focus;
    delete D;
    return NULL;
  }
  D->KeyFace.Owner = D;
  D->PressX = D->PressY = -1;
  D->FocusDispatcher = Focus;
  CGuiManager *Gui = GetGuiManager();
  D->ListenerIndex = Gui != NULL ? Gui->AddPointerListener(D) : GUI_NO_SLOT;
  Focus->ListenerIndex = Gui != NULL ? Gui->AddKeyListener(Focus) : GUI_NO_SLOT;
  gPointerDispatcher = D;
  return D;
}

CInputDispatcher *GetInputDispatcher() {
  CPointerDispatcher *D = GetPointerDispatcher();
  return D != NULL ? D->FocusDispatcher : NULL;
}

CPointerDispatcher::~CPointerDispatcher() {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) {
    Gui->RemovePointerListener(this);
    if (FocusDispatcher != NULL) Gui->RemoveKeyListener(FocusDispatcher);
  }
  delete FocusDispatcher;
}

// Pointer events reach an element in its own coordinates.
#define DELIVER(Target, Operation, X, Y, Hit) \
  (Target)->Operation((X) - (Target)->GetAbsoluteX(), (Y) - (Target)->GetAbsoluteY(), 0, (Hit))

VOID CPointerDispatcher::OnPointerMove(INT32 X, INT32 Y, UINT32) {
  if (!Ignored()) {
    // 1-4.
    CElement *Hit = HitAt(X, Y);
    ElementHold Keep(Hit);
    if (HoveredElement != NULL && HoveredElement != Hit) {
      CElement *Left = HoveredElement;
      HoveredElement = NULL;
      ElementHold KeepLeft(Left);
      DELIVER(Left, OnPointerLeave, X, Y, Hit);
    }
    if (PressedElement != NULL) {
      CElement *Pressed = PressedElement;
      ElementHold KeepPressed(Pressed);
      DELIVER(Pressed, OnPointerDrag, X, Y, Hit);
    } else if (Hit != NULL) {
      DELIVER(Hit, OnPointerHover, X, Y, Hit);
      HoveredElement = Hit;
    }
  }
  // 5: a reported move, even an ignored one, makes the next release no click.
  PressX = PressY = -1;
}

VOID CPointerDispatcher::OnPrimaryDown(INT32 X, INT32 Y, UINT32) {
  if (Ignored()) return;
  CElement *Hit = HitAt(X, Y);
  if (Hit == NULL) return;
  ElementHold Keep(Hit);
  PressedElement = Hit;
  DELIVER(Hit, OnPointerDown, X, Y, Hit);
  PressX = X;
  PressY = Y;
}

VOID CPointerDispatcher::OnPrimaryUp(INT32 X, INT32 Y, UINT32) {
  if (!Ignored() && PressedElement != NULL) {
    CElement *Hit = HitAt(X, Y);
    ElementHold KeepHit(Hit);
    // 2-3.
    CElement *Focused = FocusDispatcher != NULL ? FocusDispatcher->GetCurrentElement() : NULL;
    CElement *Pressed = PressedElement;
    PressedElement = NULL;
    ElementHold KeepPressed(Pressed), KeepFocused(Focused);
    if (Focused != NULL && Focused != Pressed) {
      // Coordinates relative to the element under the pointer; over no
      // element (outside a popup's root) they are relative to the focused one.
      CElement *Frame = Hit != NULL ? Hit : Focused;
      Focused->OnPointerUpElsewhere(X - Frame->GetAbsoluteX(), Y - Frame->GetAbsoluteY(), 0, Hit);
    }
    DELIVER(Pressed, OnPointerUp, X, Y, Hit);
    // 4: no press position (-1, -1) means the pointer moved since the press.
    BOOLEAN HadPress = PressX != -1 || PressY != -1;
    if (HadPress && ToolkitAbs(X - PressX) <= POINTER_CLICK_SLOP && ToolkitAbs(Y - PressY) <= POINTER_CLICK_SLOP) {
      if (Focused != NULL && Focused != Pressed && FocusDispatcher != NULL) FocusDispatcher->SetFocus(Pressed);
      DELIVER(Pressed, OnClick, X, Y, Hit);
    }
  }
  // 5.
  PressX = PressY = -1;
}

// The other buttons find the element under the pointer and, when there is
// one, hand it the event.
#define BUTTON_OPERATION(Name, Operation, Presses)             \
  VOID CPointerDispatcher::Name(INT32 X, INT32 Y, UINT32) {    \
    if (Ignored()) return;                                     \
    CElement *Hit = HitAt(X, Y);                               \
    if (Hit == NULL) return;                                   \
    ElementHold Keep(Hit);                                     \
    if (Presses) PressedElement = Hit;                         \
    Operation;                                                 \
  }
BUTTON_OPERATION(OnSecondaryDown, DELIVER(Hit, OnSecondaryDown, X, Y, Hit), TRUE)
BUTTON_OPERATION(OnSecondaryUp, DELIVER(Hit, OnSecondaryUp, X, Y, Hit), TRUE)
BUTTON_OPERATION(OnTertiaryButton, DELIVER(Hit, OnMiddleButton, X, Y, Hit), FALSE)
BUTTON_OPERATION(Reserved6, Hit->OnReservedButton(6, X - Hit->GetAbsoluteX(), Y - Hit->GetAbsoluteY(), 0, Hit), TRUE)
BUTTON_OPERATION(Reserved7, Hit->OnReservedButton(7, X - Hit->GetAbsoluteX(), Y - Hit->GetAbsoluteY(), 0, Hit), TRUE)
BUTTON_OPERATION(Reserved8, Hit->OnReservedButton(8, X - Hit->GetAbsoluteX(), Y - Hit->GetAbsoluteY(), 0, Hit), TRUE)

BOOLEAN CPointerDispatcher::GetPressPosition(INT32 *X, INT32 *Y) {
  *X = PressX;
  *Y = PressY;
  return TRUE;
}

VOID CPointerDispatcher::SetPressPosition(INT32 X, INT32 Y) {
  PressX = X;
  PressY = Y;
}

BOOLEAN CPointerDispatcher::PushRoot(CElement *NewRoot) {
  if (RootDepth >= POINTER_ROOT_STACK) return FALSE;
  RootStack[RootDepth++] = RootElement;
  RootElement = NewRoot;
  return TRUE;
}

BOOLEAN CPointerDispatcher::PopRoot() {
  if (RootDepth == 0) return FALSE;
  RootElement = RootStack[--RootDepth];
  RootStack[RootDepth] = NULL;
  return TRUE;
}

VOID CPointerDispatcher::ForgetElement(CElement *Element) {
  if (KeyTarget == Element) KeyTarget = NULL;
  if (RootElement == Element) RootElement = NULL;
  if (PressedElement == Element) PressedElement = NULL;
  if (HoveredElement == Element) HoveredElement = NULL;
  for (UINT32 I = 0; I < RootDepth; I++)
    if (RootStack[I] == Element) RootStack[I] = NULL;
  if (FocusDispatcher != NULL) FocusDispatcher->ForgetElement(Element);
}

VOID CPointerKeyFace::DispatchKey(UINT32 Action) {
  if (Owner != NULL && Owner->KeyTarget != NULL) Owner->KeyTarget->HandleAction(Action);
}

VOID CPointerKeyFace::Clear() {
  if (Owner == NULL) return;
  while (Owner->RootDepth > 0) Owner->RootStack[--Owner->RootDepth] = NULL;
  Owner->RootElement = NULL;
}

VOID CPointerKeyFace::SetFocus(CElement *Element) {
  if (Owner != NULL) Owner->KeyTarget = Element;
}

CInputDispatcher::~CInputDispatcher() {
  for (FocusNode *N = First; N != NULL;) {
    FocusNode *Next = N->Next;
    ToolkitFree(N);
    N = Next;
  }
  First = Last = Current = NULL;
}

FocusNode *CInputDispatcher::FindNode(const CElement *Element) const {
  for (FocusNode *N = Last; N != NULL; N = N->Prev)
    if (N->Element == Element) return N;
  return NULL;
}

VOID CInputDispatcher::DispatchKey(UINT32 Action) {
  if (Current == NULL) {
    // 3.
    CRenderManager *Render = PeekRenderManager();
    if (Render != NULL && Render->DefaultKeyTarget != NULL) Render->DefaultKeyTarget->HandleAction(Action);
    return;
  }
  // 1: the focused element, or the next one of the chain for a redirecting element.
  CElement *Focused = Current->Element;
  CElement *Target = Focused;
  if (Focused != NULL && Focused->GetKeyRedirect() && Current->Next != NULL) Target = Current->Next->Element;
  ElementHold KeepFocused(Focused), KeepTarget(Target);
  if (Target != NULL && Target->HandleAction(Action)) return;
  // 2: the ancestors of the focused element, parent first.
  for (CElement *A = Focused != NULL ? Focused->GetParent() : NULL; A != NULL; A = A->GetParent()) {
    ElementHold KeepAncestor(A);
    if (A->HandleAction(Action)) return;
  }
}

VOID CInputDispatcher::AddOrUpdate(CElement *Element, BOOLEAN Enabled) {
  FocusNode *Node = Element != NULL ? FindNode(Element) : NULL;
  if (Node != NULL) {
    Node->Enabled = Enabled;
    return;
  }
  Node = NewNode(Element, Enabled);
  if (Node == NULL) return;
  Node->Prev = Last;
  if (Last != NULL) Last->Next = Node;
  else First = Node;
  Last = Node;
  Count++;
}

VOID CInputDispatcher::FocusFirst() {
  for (FocusNode *N = First; N != NULL; N = N->Next)
    if (N->Enabled) {
      SetFocus(N->Element);
      return;
    }
}

VOID CInputDispatcher::EnsureFocus() {
  if (Current == NULL || !Current->Enabled) FocusFirst();
}

VOID CInputDispatcher::SetFocus(CElement *Element) {
  if (Element == NULL) return;
  FocusNode *Node = FindNode(Element);
  if (Node == NULL || !Node->Enabled) return;
  ElementHold Keep(Element);
  if (Current != NULL) {
    CElement *Old = Current->Element;
    Current = NULL;
    if (Old != NULL) Old->Blur();
  }
  // Blur may have changed the chain.
  Node = FindNode(Element);
  if (Node == NULL) return;
  Current = Node;
  Element->Focus();
}

VOID CInputDispatcher::ClearFocus(CElement *Element) {
  if (Current == NULL || Current->Element != Element) return;
  Current = NULL;
  if (Element != NULL) Element->Blur();
}

VOID CInputDispatcher::Clear() {
  CGuiManager *Gui = GetGuiManager();
  FocusNode *Focused = Current;
  Current = NULL;
  if (Focused != NULL && Focused->Element != NULL && (Gui == NULL || !Gui->ExitFlag)) {
    ElementHold Keep(Focused->Element);
    Focused->Element->Blur();
  }
  for (FocusNode *N = First; N != NULL;) {
    FocusNode *Next = N->Next;
    ToolkitFree(N);
    N = Next;
  }
  First = Last = Current = NULL;
  Count = 0;
}

VOID CInputDispatcher::Unlink(FocusNode *Node) {
  if (Node->Prev != NULL) Node->Prev->Next = Node->Next;
  else First = Node->Next;
  if (Node->Next != NULL) Node->Next->Prev = Node->Prev;
  else Last = Node->Prev;
  if (Current == Node) Current = NULL;
  ToolkitFree(Node);
}

VOID CInputDispatcher::ForgetElement(CElement *Element) {
  for (FocusNode *N = First; N != NULL;) {
    FocusNode *Next = N->Next;
    if (N->Element == Element) Unlink(N);
    N = Next;
  }
}

VOID CInputDispatcher::InsertAfter(CElement *After, CElement **Elements, UINT32 Count_) {
  if (Count_ == 0 || Count_ > FOCUS_CHAIN_BATCH || After == NULL || Elements == NULL) return;
  FocusNode *Anchor = FindNode(After);
  if (Anchor == NULL) return;
  FocusNode *New[FOCUS_CHAIN_BATCH];
  for (UINT32 I = 0; I < Count_; I++) {
    New[I] = NewNode(Elements[I], TRUE);
    if (New[I] != NULL) continue;
    for (UINT32 J = 0; J < I; J++) ToolkitFree(New[J]);
    return;
  }
  FocusNode *Follower = Anchor->Next;
  FocusNode *Prev = Anchor;
  for (UINT32 I = 0; I < Count_; I++) {
    New[I]->Prev = Prev;
    Prev->Next = New[I];
    Prev = New[I];
  }
  Prev->Next = Follower;
  if (Follower != NULL) Follower->Prev = Prev;
  else Last = Prev;
}

VOID CInputDispatcher::RemoveRange(CElement *After, CElement **Elements, UINT32 Count_) {
  if (Count_ == 0 || After == NULL || Elements == NULL) return;
  FocusNode *Anchor = FindNode(After);
  FocusNode *End = FindNode(Elements[Count_ - 1]);
  if (Anchor == NULL || End == NULL) return;
  // The run must follow After, or the walk would take the rest of the chain.
  FocusNode *N = Anchor->Next;
  while (N != NULL && N != End) N = N->Next;
  if (N == NULL) return;
  for (N = Anchor->Next; N != NULL;) {
    FocusNode *Next = N->Next;
    BOOLEAN Stop = N == End;
    Unlink(N);
    if (Stop) break;
    N = Next;
  }
}

VOID CInputDispatcher::Reorder(CElement **Elements, UINT32 Count_) {
  if (Count_ == 0 || Count_ > FOCUS_CHAIN_BATCH || Elements == NULL) return;
  FocusNode *Nodes[FOCUS_CHAIN_BATCH];
  for (UINT32 I = 0; I < Count_; I++) {
    Nodes[I] = FindNode(Elements[I]);
    if (Nodes[I] == NULL) return;
    for (UINT32 J = 0; J < I; J++)
      if (Nodes[J] == Nodes[I]) return;
  }
  // The given nodes must form one run of the chain.
  FocusNode *RunStart = First;
  for (; RunStart != NULL; RunStart = RunStart->Next) {
    BOOLEAN Given = FALSE;
    for (UINT32 I = 0; I < Count_ && !Given; I++) Given = Nodes[I] == RunStart;
    if (Given) break;
  }
  if (RunStart == NULL) return;
  FocusNode *RunEnd = RunStart;
  for (UINT32 Seen = 1; Seen < Count_; Seen++) {
    RunEnd = RunEnd->Next;
    BOOLEAN Given = FALSE;
    for (UINT32 I = 0; I < Count_ && RunEnd != NULL && !Given; I++) Given = Nodes[I] == RunEnd;
    if (!Given) return;
  }
  FocusNode *Before = RunStart->Prev, *After = RunEnd->Next;
  for (UINT32 I = 0; I < Count_; I++) {
    Nodes[I]->Prev = I == 0 ? Before : Nodes[I - 1];
    Nodes[I]->Next = I + 1 == Count_ ? After : Nodes[I + 1];
  }
  if (Before != NULL) Before->Next = Nodes[0];
  else First = Nodes[0];
  if (After != NULL) After->Prev = Nodes[Count_ - 1];
  else Last = Nodes[Count_ - 1];
}

VOID CInputDispatcher::GetNeighbour(UINT32 Kind, CElement **Out) {
  if (Out == NULL) return;
  FocusNode *Found = NULL;
  switch (Kind) {
    case FocusPrevEnabled:
      for (FocusNode *N = Current != NULL ? Current->Prev : NULL; N != NULL && Found == NULL; N = N->Prev)
        if (N->Enabled) Found = N;
      break;
    case FocusNextEnabled:
      for (FocusNode *N = Current != NULL ? Current->Next : NULL; N != NULL && Found == NULL; N = N->Next)
        if (N->Enabled) Found = N;
      break;
    case FocusFirstNode: Found = First; break;
    case FocusLastNode: Found = Last; break;
    case FocusLastEnabled:
      for (FocusNode *N = Last; N != NULL && Found == NULL; N = N->Prev)
        if (N->Enabled) Found = N;
      break;
    case FocusFirstEnabled:
      for (FocusNode *N = First; N != NULL && Found == NULL; N = N->Next)
        if (N->Enabled) Found = N;
      break;
    case FocusCurrentNode: Found = Current; break;
    default: break;
  }
  if (Found != NULL && Found->Element != NULL) *Out = Found->Element;
}
