#include "toolkit/widgets/ScrollViewport.h"

#include "toolkit/RenderManager.h"
#include "toolkit/UpdateList.h"
#include "toolkit/widgets/WidgetEvents.h"

TOOLKIT_CLASS_RECORD(CScrollViewport, &CViewClass);

namespace {
// Observer masks: the viewport's Y (and, since codes are matched bit by bit,
// its layout passes, which follow every move of the content); the content's size.
const UINT64 kViewportMask = ElementYChanged;
const UINT64 kContentMask = ElementWidthChanged | ElementHeightChanged;

class CViewportRepaintListener : public CRegisteredNode {
 public:
  explicit CViewportRepaintListener(CScrollViewport *Owner) : Viewport(Owner) {}
  VOID Update() override {
    CRenderManager *Render = GetRenderManager();
    if (Render != NULL && Viewport->GetElement() != NULL) Render->InvalidateElement(Viewport->GetElement());
  }
  CScrollViewport *Viewport;
};

class CContentSizeListener : public CRegisteredNode {
 public:
  explicit CContentSizeListener(CScrollViewport *Owner) : Viewport(Owner) {}
  VOID Update() override { Viewport->UpdateScrollLimits(); }
  CScrollViewport *Viewport;
};

// Registers a new listener on E; the element keeps the only reference.
template <class Listener> BOOLEAN Observe(CElement *E, CScrollViewport *Owner, UINT64 Mask) {
  Listener *L = new Listener(Owner);
  if (L == NULL) return FALSE;
  E->AddObserver(L, Mask);
  L->Release();
  return TRUE;
}

const UINT32 kPassedOn[] = {EventChildSizeChanged, EventNavigateLeft, EventNavigateRight, EventNavigateUp,
                            EventNavigateDown,     EventScrollIntoView, EventNextField,   EventPageUp,
                            EventPageDown,         EventFirst,        EventLast,          EventFocusGained,
                            EventFocusLost};
}  // namespace

CScrollViewport *CScrollViewport::Create(CElement *Parent, UINT32 Mode) {
  CScrollViewport *View = new CScrollViewport();
  return Finish(View, View != NULL ? View->Construct(Parent, Mode) : EFI_OUT_OF_RESOURCES);
}

EFI_STATUS CScrollViewport::Construct(CElement *Parent, UINT32 NewMode) {
  SetClassRecord(&CScrollViewportClass);
  Mode = NewMode;
  Scroller.Mode = Scroller.Tracker.Mode = NewMode;
  EFI_STATUS Status = CView::Construct(Parent);
  if (EFI_ERROR(Status)) return Status;
  Element->SetClipChildren(TRUE);
  Element->SetAcceptsInput(TRUE);
  Element->SetHasContent(TRUE);
  Element->Invalidate();
  return Observe<CViewportRepaintListener>(Element, this, kViewportMask) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

VOID CScrollViewport::SetContent(CElement *NewContent) {
  Content = NewContent;
  Scroller.Bind(NewContent);
  if (NewContent == NULL) return;
  UpdateScrollLimits();
  Observe<CContentSizeListener>(NewContent, this, kContentMask);
}

VOID CScrollViewport::SetLimitsX() {
  if (Content == NULL || Element == NULL) return;
  INT32 Min = Element->GetWidth() - Content->GetWidth();
  Scroller.MinX = Scroller.Tracker.MinX = Min;
  Scroller.MaxX = Scroller.Tracker.MaxX = 0;
}

VOID CScrollViewport::SetLimitsY() {
  if (Content == NULL || Element == NULL) return;
  INT32 Min = Element->GetHeight() - Content->GetHeight();
  Scroller.MinY = Scroller.Tracker.MinY = Min;
  Scroller.MaxY = Scroller.Tracker.MaxY = 0;
}

VOID CScrollViewport::UpdateScrollLimits() {
  SetLimitsX();
  SetLimitsY();
}

VOID CScrollViewport::OnWidthChanged() { SetLimitsX(); }
VOID CScrollViewport::OnHeightChanged() { SetLimitsY(); }

BOOLEAN CScrollViewport::GetThumb(ViewportThumb *Out) const {
  if (Mode != ViewportVertical || Content == NULL || Element == NULL) return FALSE;
  INT64 V = Element->GetHeight(), C = Content->GetHeight(), Y = Content->GetY();
  if (C <= V || V <= 0) return FALSE;
  INT64 Length = V - ((C - V) * V) / C;
  if (Length == 0) Length = 10;
  INT64 Top = -((Y * V) / C);
  if (Top + Length > V) Top = V - Length;
  Out->Top = (INT32)Top;
  Out->Length = (INT32)Length;
  return TRUE;
}

VOID CScrollViewport::Paint(CGfxCanvas *Canvas) {
  ViewportThumb Thumb;
  if (Canvas == NULL || !GetThumb(&Thumb)) return;
  CGfxPaint P;
  P.SetColor(0xFFFFFFFF);
  float Right = (float)(Element->GetWidth() - VIEWPORT_THUMB_RIGHT);
  Canvas->DrawRectCoords(Right, (float)Thumb.Top, Right + VIEWPORT_THUMB_WIDTH, (float)(Thumb.Top + Thumb.Length), P);
}

VOID CScrollViewport::OnPointerDown(INT32 X, INT32 Y, UINT32, CElement *) {
  ViewportThumb Thumb;
  INT32 W = Element != NULL ? Element->GetWidth() : 0;
  ThumbGrabbed = GetThumb(&Thumb) && W - VIEWPORT_THUMB_RIGHT < X && X <= W - VIEWPORT_THUMB_RIGHT + VIEWPORT_THUMB_WIDTH &&
                 Thumb.Top < Y && Y <= Thumb.Top + Thumb.Length;
  Scroller.Tracker.ScrollBarMode = ThumbGrabbed;
  Scroller.OnPress();
}

VOID CScrollViewport::OnPointerUp(INT32 X, INT32 Y, UINT32 Buttons, CElement *Hit) {
  Scroller.OnRelease();
  CView::OnPointerUp(X, Y, Buttons, Hit);
}

VOID CScrollViewport::OnEvent(UINT32 Code) {
  if (Element == NULL) return;
  for (UINT32 Passed : kPassedOn)
    if (Passed == Code) {
      Element->PostEventToOwnerAncestor(Code);
      return;
    }
}
