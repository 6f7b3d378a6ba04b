// The element's input side: forwarding to the owner view, hit testing,
// focus searches, the selection mark, clip keeping and images.
#include "toolkit/Element.h"

#include "toolkit/ImageCache.h"
#include "toolkit/RenderManager.h"
#include "toolkit/View.h"

namespace {
// Links followed by the focus and selection walks; a cycle of remembered
// focus links must not hang the loop.
const UINT32 kMaxLinkDepth = 256;
}  // namespace

UINTN CElement::QueryOwnerA() { return Owner != NULL ? Owner->QueryOwnerA() : 0; }
VOID CElement::NotifyOwnerA() {
  if (Owner != NULL) Owner->NotifyOwnerA();
}
UINTN CElement::QueryOwnerB() { return Owner != NULL ? Owner->QueryOwnerB() : 0; }
VOID CElement::NotifyOwnerB() {
  if (Owner != NULL) Owner->NotifyOwnerB();
}
VOID CElement::Focus() {
  if (Owner != NULL) Owner->OnFocus();
}
VOID CElement::Blur() {
  if (Owner != NULL) Owner->OnBlur();
}
BOOLEAN CElement::HandleAction(UINT32 Action) { return Owner != NULL ? Owner->HandleAction(Action) : FALSE; }
VOID CElement::ForwardReserved() {
  if (Owner != NULL) Owner->Reserved();
}
VOID CElement::OnTimer(UINT32 Param) {
  if (Owner != NULL) Owner->OnTimer(Param);
}

// The owner's operation, else the parent's: an unhandled pointer event
// climbs the tree.
#define FORWARD_OR_CLIMB(Name)                                                    \
  VOID CElement::Name(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit) {        \
    if (Owner != NULL) Owner->Name(Px, Py, Buttons, Hit);                         \
    else if (Parent != NULL) Parent->Name(Px, Py, Buttons, Hit);                  \
  }
#define FORWARD_ONLY(Name)                                                        \
  VOID CElement::Name(INT32 Px, INT32 Py, UINT32 Buttons, CElement *Hit) {        \
    if (Owner != NULL) Owner->Name(Px, Py, Buttons, Hit);                         \
  }
FORWARD_OR_CLIMB(OnPointerDown)
FORWARD_OR_CLIMB(OnPointerUp)
FORWARD_OR_CLIMB(OnPointerUpElsewhere)
FORWARD_OR_CLIMB(OnPointerHover)
FORWARD_OR_CLIMB(OnPointerLeave)
FORWARD_ONLY(OnClick)
FORWARD_ONLY(OnMiddleButton)
FORWARD_ONLY(OnPointerDrag)

VOID CElement::OnSecondaryDown(INT32, INT32, UINT32, CElement *) {}
VOID CElement::OnSecondaryUp(INT32, INT32, UINT32, CElement *) {}
VOID CElement::OnReservedButton(UINT32, INT32, INT32, UINT32, CElement *) {}

VOID CElement::PostEvent(UINT32 Code) {
  if (Owner != NULL) Owner->OnEvent(Code);
}

VOID CElement::BroadcastEvent(UINT32 Code) {
  PostEvent(Code);
  for (CElement *C = FirstChild; C != NULL;) {
    CElement *Next = C->NextSibling;
    C->BroadcastEvent(Code);
    C = Next;
  }
}

VOID CElement::PostEventToOwnerAncestor(UINT32 Code) {
  for (CElement *A = Parent; A != NULL; A = A->Parent)
    if (A->Owner != NULL) {
      A->PostEvent(Code);
      return;
    }
}

BOOLEAN CElement::ContainsPoint(INT32 Px, INT32 Py) const {
  return AbsoluteX <= Px && Px < AbsoluteX + Width && AbsoluteY <= Py && Py < AbsoluteY + Height;
}

BOOLEAN CElement::IsOnScreen() const {
  CRenderManager *Render = PeekRenderManager();
  if (Render == NULL || Render->RootElement == NULL) return FALSE;
  CGfxRect Own, Root;
  GetBounds(&Own);
  Render->RootElement->GetBounds(&Root);
  return Own.Intersects(Root);
}

CElement *CElement::HitTest(INT32 Px, INT32 Py, BOOLEAN NeedInput) {
  if (!Visible) return NULL;
  if (!ClipChildren || ContainsPoint(Px, Py)) {
    for (CElement *C = LastChild; C != NULL; C = C->PrevSibling) {
      CElement *Found = C->HitTest(Px, Py, NeedInput);
      if (Found != NULL && (!NeedInput || Found->AcceptsInput)) return Found;
    }
  }
  return ContainsPoint(Px, Py) ? this : NULL;
}

CElement *CElement::GetClipAncestor() {
  for (CElement *A = Parent; A != NULL; A = A->Parent)
    if (A->ClipChildren) return A;
  CRenderManager *Render = PeekRenderManager();
  return Render != NULL ? Render->RootElement : NULL;
}

VOID CElement::KeepInsideClipArea() {
  CElement *ClipElement = GetClipAncestor();
  if (ClipElement == NULL) return;
  CGfxRect C, E;
  ClipElement->GetBounds(&C);
  GetBounds(&E);
  if (!C.IsEmpty() && !E.IsEmpty() && C.Left <= E.Left && C.Top <= E.Top && E.Right <= C.Right &&
      E.Bottom <= C.Bottom)
    return;
  float Dx = E.Left < C.Left ? C.Left - E.Left : E.Right > C.Right ? C.Right - E.Right : 0;
  float Dy = E.Top < C.Top ? C.Top - E.Top : E.Bottom > C.Bottom ? C.Bottom - E.Bottom : 0;
  SetX(X + (INT32)Dx);
  SetY(Y + (INT32)Dy);
}

static CElement *FindFocusable(CElement *Start, BOOLEAN Last, UINT32 Depth) {
  if (Depth > kMaxLinkDepth) return NULL;
  for (CElement *E = Start; E != NULL; E = Last ? E->GetPrevSibling() : E->GetNextSibling()) {
    if (!E->GetVisible()) continue;
    if (E->GetOwner() != NULL && E->GetFocusable() && E->GetEnabled()) return E;
    CElement *Found = FindFocusable(E->GetRememberedFocus(), Last, Depth + 1);
    if (Found == NULL) Found = FindFocusable(Last ? E->GetLastChild() : E->GetFirstChild(), Last, Depth + 1);
    if (Found != NULL) return Found;
  }
  return NULL;
}

CElement *CElement::FindFirstFocusable(CElement *Start) { return FindFocusable(Start, FALSE, 0); }
CElement *CElement::FindLastFocusable(CElement *Start) { return FindFocusable(Start, TRUE, 0); }

VOID CElement::UpdateSelectionMark() {
  if (!SelectionMarking) return;
  if (SelectedChild != NULL) {
    CElement *Old = SelectedChild;
    SelectedChild = NULL;
    Old->SetSelected(FALSE);
    if (Old->Owner != NULL) Old->Owner->OnSelectedChanged();
  }
  CElement *End = this;
  for (UINT32 I = 0; I < kMaxLinkDepth && End->RememberedFocus != NULL; I++) End = End->RememberedFocus;
  if (End == this) return;
  SelectedChild = End;
  End->SetSelected(TRUE);
  if (End->Owner != NULL) End->Owner->OnSelectedChanged();
}

VOID CElement::TakeImage(const CGfxBitmap *Bitmap) {
  Image = Bitmap;
  ImageWidth = Bitmap != NULL ? Bitmap->Width() : 0;
  ImageHeight = Bitmap != NULL ? Bitmap->Height() : 0;
  Invalidate();
}

VOID CElement::SetImageById(const EFI_GUID *PackageGuid, UINT32 ImageId) {
  TakeImage(LoadImageById(GetImageCache(), PackageGuid, ImageId));
}

VOID CElement::SetImageFromMemory(const VOID *Data, UINTN Size, const EFI_GUID *Key) {
  TakeImage(LoadImageFromMemory(GetImageCache(), Data, Size, Width, Height, Key));
}

// Image names are ASCII file-layer names; a name with other characters or
// longer than the cache takes gets no image.
VOID CElement::SetImageByName(const CHAR16 *Name) {
  CHAR8 Ascii[IMAGE_NAME_MAX + 1];
  UINTN N = 0;
  for (; Name != NULL && Name[N] != 0; N++) {
    if (N == IMAGE_NAME_MAX || Name[N] > 0x7E) {
      TakeImage(NULL);
      return;
    }
    Ascii[N] = (CHAR8)Name[N];
  }
  Ascii[N] = 0;
  TakeImage(N != 0 ? LoadImageByName(GetImageCache(), Ascii) : NULL);
}
