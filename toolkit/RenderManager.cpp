#include "toolkit/RenderManager.h"

#include "toolkit/FrameBuffer.h"
#include "toolkit/GuiManager.h"

namespace {
CRenderManager *gRenderManager;

VOID ReleaseRenderManager() {
  CRenderManager *Render = gRenderManager;
  gRenderManager = NULL;
  delete Render;
}

// The rectangle of the first Count points' bounds, widened by one pixel on
// every side after truncation, as the dirty area of a rotated element.
CGfxRect RotatedArea(const CGfxMatrix &M, const CGfxRect &R) {
  CGfxRect Mapped;
  M.MapRect(&Mapped, R);
  return CGfxRect::MakeLTRB((float)((INT32)Mapped.Left - 1), (float)((INT32)Mapped.Top - 1),
                            (float)((INT32)Mapped.Right + 1), (float)((INT32)Mapped.Bottom + 1));
}

// TRUE when E is drawn before Owner in a compose pass (so it lies in the
// backdrop that Owner blurs). Elements of another tree count as before.
BOOLEAN IsDrawnBefore(const CElement *E, const CElement *Owner) {
  if (E->IsInSubtreeOf(Owner)) return FALSE;
  if (Owner->IsInSubtreeOf(E)) return TRUE;
  for (const CElement *Side = E; Side->GetParent() != NULL; Side = Side->GetParent()) {
    const CElement *Common = Side->GetParent();
    if (!Owner->IsInSubtreeOf(Common)) continue;
    const CElement *OwnerSide = Owner;
    while (OwnerSide->GetParent() != Common) OwnerSide = OwnerSide->GetParent();
    for (const CElement *S = Side; S != NULL; S = S->GetNextSibling())
      if (S == OwnerSide) return TRUE;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

CRenderManager *GetRenderManager() {
  if (gRenderManager != NULL || !ToolkitCanCreate()) return gRenderManager;
  CRenderManager *Render = new CRenderManager();
  if (Render == NULL) return NULL;
  if (!ToolkitRegisterShutdown(ReleaseRenderManager)) {
    delete Render;
    return NULL;
  }
  Render->RenderSlot = Render->ComposeSlot = GUI_NO_SLOT;
  gRenderManager = Render;
  return Render;
}

CRenderManager *PeekRenderManager() { return gRenderManager; }

CRenderManager::~CRenderManager() { DetachScreen(); }

EFI_STATUS CRenderManager::AttachScreen(CElement *Root) {
  if (Root == NULL || Root->GetWidth() <= 0 || Root->GetHeight() <= 0) return EFI_INVALID_PARAMETER;
  DetachScreen();
  CGuiManager *Gui = GetGuiManager();
  ScreenBitmap = CGfxBitmap::Create(Root->GetWidth(), Root->GetHeight());
  Canvas = ScreenBitmap != NULL ? CGfxCanvas::Create(ScreenBitmap) : NULL;
  // The blur and the row copies work on rows of exactly the screen's width.
  if (Gui == NULL || Canvas == NULL || ScreenBitmap->RowBytes() != (UINT32)Root->GetWidth() * 4) {
    DetachScreen();
    return EFI_OUT_OF_RESOURCES;
  }
  RenderSlot = Gui->AddCallback(this, GuiPassRender, 0);
  ComposeSlot = Gui->AddCallback(this, GuiPassCompose, 1);
  if (RenderSlot == GUI_NO_SLOT || ComposeSlot == GUI_NO_SLOT) {
    DetachScreen();
    return EFI_OUT_OF_RESOURCES;
  }
  RootElement = Root;
  Root->GetBounds(&ScreenRect);
  DirtyCount = 0;
  // The first compose pass draws the whole screen.
  AddDirtyArea(ScreenRect);
  Root->Invalidate();
  return EFI_SUCCESS;
}

VOID CRenderManager::DetachScreen() {
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) {
    if (RenderSlot != GUI_NO_SLOT && Gui->Callbacks[RenderSlot].Object == this) Gui->RemoveCallback(RenderSlot);
    if (ComposeSlot != GUI_NO_SLOT && Gui->Callbacks[ComposeSlot].Object == this) Gui->RemoveCallback(ComposeSlot);
  }
  RenderSlot = ComposeSlot = GUI_NO_SLOT;
  DropBackdrop();
  FreePlan();
  delete Canvas;
  delete ScreenBitmap;
  Canvas = NULL;
  ScreenBitmap = NULL;
  RootElement = NULL;
  DirtyCount = 0;
  ComposePending = RenderPending = FALSE;
}

VOID CRenderManager::InvalidateElement(CElement *Element) {
  if (Element == NULL) return;
  Element->InvalidateContent();
  if (RenderPending) return;
  RenderPending = TRUE;
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) Gui->RequestRender();
}

VOID CRenderManager::AddDirtyRect(CElement *Element) {
  if (RootElement == NULL || Element == NULL) return;
  CGfxRect R;
  Element->GetBounds(&R);
  if (Element->GetOutlined()) R.Outset((float)Element->GetOutlineWidth(), (float)Element->GetOutlineWidth());
  // The rotations of the element and of its ancestors, innermost first.
  CGfxMatrix M;
  BOOLEAN Rotated = FALSE;
  for (CElement *E = Element; E != NULL; E = E->GetParent()) {
    if (E->GetRotation() == 0) continue;
    CGfxMatrix Step;
    Step.SetRotate((float)E->GetRotation(), (float)(E->GetAbsoluteX() + E->GetPivotX()),
                   (float)(E->GetAbsoluteY() + E->GetPivotY()));
    M.PostConcat(Step);
    Rotated = TRUE;
  }
  if (Rotated) R.Join(RotatedArea(M, R));
  if (BackdropValid && BackdropOwner != NULL && IsDrawnBefore(Element, BackdropOwner)) BackdropValid = FALSE;
  CGfxRect Area = R;
  if (!Area.Intersect(ScreenRect)) return;
  // Only the merging below may add rectangles, so the backdrop check above
  // is complete.
  BOOLEAN KeepBackdrop = BackdropValid;
  AddDirtyArea(Area);
  BackdropValid = KeepBackdrop;
}

// The new area absorbs every rectangle it meets, repeatedly, so the list
// never holds two overlapping rectangles.
VOID CRenderManager::AddDirtyArea(CGfxRect Area) {
  if (RootElement == NULL || !Area.Intersect(ScreenRect)) return;
  BackdropValid = FALSE;
  INT32 Slot = -1;
  BOOLEAN Merged = TRUE;
  while (Merged) {
    Merged = FALSE;
    for (INT32 I = 0; I < DirtyCount; I++) {
      if (I == Slot || !DirtyRects[I].Intersects(Area)) continue;
      Area.Join(DirtyRects[I]);
      Area.Intersect(ScreenRect);
      if (Slot < 0) Slot = I;
      else if (I < Slot) {
        DirtyRects[Slot].SetEmpty();
        Slot = I;
      } else {
        DirtyRects[I].SetEmpty();
      }
      Merged = TRUE;
    }
  }
  if (Slot >= 0) DirtyRects[Slot] = Area;
  else if (DirtyCount >= RENDER_MAX_DIRTY_RECTS) {
    DirtyRects[0] = ScreenRect;
    DirtyCount = 1;
  } else {
    DirtyRects[DirtyCount++] = Area;
  }
  if (ComposePending) return;
  ComposePending = TRUE;
  CGuiManager *Gui = GetGuiManager();
  if (Gui != NULL) Gui->RequestCompose();
}

VOID CRenderManager::OnRenderEvent(UINT32 Kind, UINT32 Parameter) {
  (VOID) Parameter;
  if (Kind == GuiPassRender) RenderPass();
  else if (Kind == GuiPassCompose) ComposePass();
}

// The request is cleared first, so an invalidation made while the pass runs
// asks for the next one instead of being lost.
VOID CRenderManager::RenderPass() {
  RenderPending = FALSE;
  if (RootElement != NULL) RootElement->Render();
}

VOID CRenderManager::ClearRect(const CGfxIRect &Area) {
  UINT32 *Pixels = (UINT32 *)ScreenBitmap->GetPixels();
  UINT32 Stride = ScreenBitmap->RowBytes() / 4;
  CGfxIRect A = Area;
  if (!A.Intersect(CGfxIRect::MakeWH(ScreenBitmap->Width(), ScreenBitmap->Height()))) return;
  // One row is filled, the others are copies of it.
  UINT32 *First = Pixels + (UINTN)A.Top * Stride + A.Left;
  for (INT32 Col = 0; Col < A.Width(); Col++) First[Col] = RENDER_BACKGROUND;
  for (INT32 Row = A.Top + 1; Row < A.Bottom; Row++)
    ToolkitCopyMem(First + (UINTN)(Row - A.Top) * Stride, First, (UINTN)A.Width() * 4);
  ClearedPixels += (UINT64)A.Width() * (UINT64)A.Height();
}

VOID CRenderManager::ClearDirtyRects() {
  for (INT32 I = 0; I < DirtyCount; I++)
    ClearRect(CGfxIRect::MakeLTRB((INT32)DirtyRects[I].Left, (INT32)DirtyRects[I].Top, (INT32)DirtyRects[I].Right,
                                  (INT32)DirtyRects[I].Bottom));
}

VOID CRenderManager::ComposePass() {
  ComposePasses++;
  if (RootElement != NULL && Canvas != NULL && ScreenBitmap != NULL && DirtyCount > 0) {
    PrepareBlurBehind();
    BOOLEAN Flushed = FALSE;
    if (!PlainCompose && BlurOwnerThisPass == NULL && PlanCompose()) {
      Flushed = DrawPlan();
    } else {
      ClearDirtyRects();
      CGfxRect Clip = ScreenRect;
      RootElement->Draw(Canvas, DirtyCount, DirtyRects, &Clip, 0, 0);
    }
    if (!Flushed) FlushDirty(NULL);
  }
  BlurOwnerThisPass = NULL;
  DirtyCount = 0;
  ComposePending = FALSE;
}

VOID CRenderManager::FlushDirty(const CGfxIRect *Band) {
  CFrameBuffer *Fb = NoFlush ? NULL : GetFrameBuffer();
  if (Fb == NULL) return;
  const UINT32 *Pixels = (const UINT32 *)ScreenBitmap->GetPixels();
  UINT32 Stride = ScreenBitmap->RowBytes() / 4, Rows = (UINT32)ScreenBitmap->Height();
  if (Band == NULL) {
    Fb->FlushRects(DirtyCount, DirtyRects, Pixels, Stride, Rows);
    return;
  }
  CGfxRect Parts[RENDER_MAX_DIRTY_RECTS];
  INT32 Count = 0;
  CGfxRect Within = CGfxRect::Make(*Band);
  for (INT32 I = 0; I < DirtyCount; I++) {
    Parts[Count] = DirtyRects[I];
    if (Parts[Count].Width() > 0 && Parts[Count].Height() > 0 && Parts[Count].Intersect(Within)) Count++;
  }
  if (Count > 0) Fb->FlushRects(Count, Parts, Pixels, Stride, Rows);
}

VOID CRenderManager::ForgetElement(CElement *Element) {
  if (Element == NULL) return;
  if (RootElement == Element) RootElement = NULL;
  if (CursorElement == Element) CursorElement = NULL;
  if (LabelElement == Element) LabelElement = NULL;
  if (DefaultKeyTarget == Element) DefaultKeyTarget = NULL;
  if (BlurOwnerThisPass == Element) BlurOwnerThisPass = NULL;
  if (BackdropOwner == Element) {
    BackdropOwner = NULL;
    BackdropValid = FALSE;
  }
}

static VOID FindBlurIn(CElement *E, CElement **First, UINT32 *Count) {
  if (!E->GetVisible()) return;
  if (E->GetBlurBehind()) {
    if (*First == NULL) *First = E;
    (*Count)++;
  }
  // A composite draws its subtree into its own bitmap, not into the screen.
  if (E->GetComposite()) return;
  for (CElement *C = E->GetFirstChild(); C != NULL; C = C->GetNextSibling()) FindBlurIn(C, First, Count);
}

CElement *CRenderManager::FindBlurOwner(UINT32 *Count) {
  CElement *First = NULL;
  *Count = 0;
  if (RootElement != NULL) FindBlurIn(RootElement, &First, Count);
  return First;
}

VOID CRenderManager::DropBackdrop() {
  delete Backdrop;
  Backdrop = NULL;
  BackdropValid = FALSE;
  BackdropOwner = NULL;
}

VOID CRenderManager::PrepareBlurBehind() {
  BlurOwnerThisPass = NULL;
  MultipleBlurs = FALSE;
  UINT32 Count = 0;
  CElement *Owner = gElements.BlurBehindCount != 0 ? FindBlurOwner(&Count) : NULL;
  if (Owner == NULL) {
    DropBackdrop();
    return;
  }
  MultipleBlurs = Count > 1;
  if (Owner != BackdropOwner) {
    BackdropValid = FALSE;
    BackdropOwner = Owner;
  }
  // A backdrop made anew needs everything behind the element drawn afresh.
  if (!BackdropValid || MultipleBlurs) {
    DirtyRects[0] = ScreenRect;
    DirtyCount = 1;
  }
  BlurOwnerThisPass = Owner;
}

VOID CRenderManager::ApplyBlurBehind(CElement *Element) {
  if (ScreenBitmap == NULL) return;
  UINT32 *Pixels = (UINT32 *)ScreenBitmap->GetPixels();
  INT32 W = ScreenBitmap->Width(), H = ScreenBitmap->Height();
  BOOLEAN Keep = Element == BlurOwnerThisPass && !MultipleBlurs;
  if (Keep && BackdropValid && Backdrop != NULL) {
    // Nothing behind changed: the kept backdrop goes under the dirty rectangles.
    UINT32 Stride = ScreenBitmap->RowBytes() / 4;
    const UINT32 *Saved = (const UINT32 *)Backdrop->GetPixels();
    for (INT32 I = 0; I < DirtyCount; I++) {
      INT32 L = ToolkitMax((INT32)DirtyRects[I].Left, 0), T = ToolkitMax((INT32)DirtyRects[I].Top, 0);
      INT32 R = ToolkitMin((INT32)DirtyRects[I].Right, W), B = ToolkitMin((INT32)DirtyRects[I].Bottom, H);
      if (L >= R) continue;
      for (INT32 Row = T; Row < B; Row++)
        ToolkitCopyMem(Pixels + (UINTN)Row * Stride + L, Saved + (UINTN)Row * Stride + L, (UINTN)(R - L) * 4);
    }
    return;
  }
  BoxBlur(Pixels, W, H);
  BackdropBlurs++;
  if (!Keep) return;
  if (Backdrop == NULL) Backdrop = CGfxBitmap::Create(W, H);
  if (Backdrop != NULL && Backdrop->RowBytes() == ScreenBitmap->RowBytes()) {
    ToolkitCopyMem(Backdrop->GetPixels(), Pixels, (UINTN)ScreenBitmap->GetSize());
    BackdropValid = TRUE;
  }
}
