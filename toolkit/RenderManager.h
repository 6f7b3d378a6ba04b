// The render manager: the one canvas over the screen-sized back buffer, the
// root element, the dirty rectangles, and the render and compose passes that
// the main loop runs on request.
//
// Dirty rectangles never overlap: a new area absorbs every rectangle it
// meets (and what those then meet), so the compose pass draws each pixel
// once and translucent elements are never blended twice. The compose pass
// first clears each rectangle of the back buffer, then draws the tree into
// it, then copies each rectangle to the screen with one Blt (a planned pass
// may copy it in bands, see below).
//
// Blur-behind: the first visible element with BlurBehind gets the screen
// drawn before it blurred. The blurred backdrop is kept; while nothing drawn
// before that element changes, later passes copy the kept backdrop into
// their rectangles instead of blurring again, so the blur never takes in its
// own output. When the backdrop must be made anew, the pass covers the whole
// screen.
//
// Occlusion: unless a blur-behind element is drawn, the compose pass first
// plans, from the topmost element down, where each element still shows:
// an element whose bitmap is opaque (and drawn upright at full alpha)
// hides what lies below it, so the elements below are not drawn there and
// only what no opaque element covers is cleared. The plan's steps are then
// drawn in tree order. The pixels are those of clearing and drawing
// everything; PlainCompose does exactly that, as the reference. When every
// step is an upright bitmap draw, the plan is drawn a band of rows at a
// time, and each band goes to the screen as soon as it is finished, while
// its pixels are still in the processor's caches.
#pragma once
#include "base/PoolArray.h"
#include "toolkit/Element.h"
#include "toolkit/GuiInterfaces.h"

#define RENDER_MAX_DIRTY_RECTS 40
// The back buffer's colour where nothing is drawn.
#define RENDER_BACKGROUND 0xFF000000U

// One draw of a planned compose pass: the element's bitmap inside Area
// (screen pixels), or a turned element's subtree clipped to Area. A Direct
// step is Bitmap drawn upright at Alpha, without a colour filter.
struct ComposeStep {
  CElement *Element;
  CGfxIRect Area;
  BOOLEAN Subtree;
  BOOLEAN Direct;
  UINT32 Alpha;
  const CGfxBitmap *Bitmap;
};

class CRenderManager : public CPassCallback, public ToolkitObject {
 public:
  BOOLEAN NoFlush;
  // Compose without the occlusion plan: clear every dirty rectangle, draw
  // every element.
  BOOLEAN PlainCompose;
  BOOLEAN ComposePending;
  BOOLEAN RenderPending;
  CElement *RootElement;
  CElement *CursorElement;
  CElement *LabelElement;
  CElement *DefaultKeyTarget;
  CGfxBitmap *ScreenBitmap;
  CGfxCanvas *Canvas;
  INT32 DirtyCount;
  CGfxRect DirtyRects[RENDER_MAX_DIRTY_RECTS];
  CGfxRect ScreenRect;
  // The GUI manager's callback slots of the two passes.
  UINT32 RenderSlot, ComposeSlot;

  // Statistics for the trace, tests and benchmarks.
  UINT64 ComposePasses;
  UINT64 BackdropBlurs;
  // Back-buffer pixels cleared, and pixels of bitmaps drawn by planned
  // steps, over all passes.
  UINT64 ClearedPixels;
  UINT64 PlannedPixels;

  // Makes Root the root of the tree: the back buffer and canvas at Root's
  // size, ScreenRect its bounds, and the two pass callbacks registered with
  // the GUI manager. EFI_INVALID_PARAMETER for no root or an empty one,
  // EFI_OUT_OF_RESOURCES when the buffer, canvas or a callback slot cannot
  // be had.
  EFI_STATUS AttachScreen(CElement *Root);
  // Forgets the root, buffer, canvas and callbacks.
  VOID DetachScreen();

  // The element's content must be re-rendered: InvalidateContent, and a
  // render pass is requested.
  VOID InvalidateElement(CElement *Element);
  // The element's area on the screen must be recomposed.
  VOID AddDirtyRect(CElement *Element);
  // A screen area must be recomposed.
  VOID AddDirtyArea(CGfxRect Area);
  VOID OnPassEvent(UINT32 Kind, UINT32 Parameter) override { OnRenderEvent(Kind, Parameter); }
  VOID OnRenderEvent(UINT32 Kind, UINT32 Parameter);
  VOID RenderPass();
  VOID ComposePass();
  // The element is going away: every reference to it is dropped.
  VOID ForgetElement(CElement *Element);

  // Called by an element with BlurBehind while it is drawn into the screen
  // canvas: puts the blurred backdrop into the back buffer.
  VOID ApplyBlurBehind(CElement *Element);

  ~CRenderManager() override;

 private:
  CElement *FindBlurOwner(UINT32 *Count);
  VOID PrepareBlurBehind();
  VOID DropBackdrop();
  VOID ClearDirtyRects();
  VOID ClearRect(const CGfxIRect &Area);
  // The occlusion plan (RenderOcclusion.cpp); FALSE when the pass must be
  // composed plainly.
  BOOLEAN PlanCompose();
  BOOLEAN PlanElement(CElement *E, const CGfxIRect &Clip);
  BOOLEAN PlanBitmap(const ComposeStep &Step, BOOLEAN Cover);
  BOOLEAN Uncover(const CGfxIRect &Cover);
  // TRUE when the plan's bands went to the screen as they were drawn.
  BOOLEAN DrawPlan();
  VOID DrawPlanInBands();
  // Copies the dirty rectangles (only their rows inside Band, unless it is
  // NULL) from the back buffer to the screen.
  VOID FlushDirty(const CGfxIRect *Band);
  BOOLEAN PlanAllDirect;
  VOID FreePlan();
  PoolArray<ComposeStep, 64, FALSE, ToolkitPool> Steps;
  // The parts of the dirty rectangles that no opaque element planned so far
  // covers, and the scratch list the next cover's subtraction fills.
  PoolArray<CGfxIRect, 64, FALSE, ToolkitPool> Uncovered, NextUncovered;
  CGfxBitmap *Backdrop;
  BOOLEAN BackdropValid;
  BOOLEAN MultipleBlurs;
  CElement *BackdropOwner;
  CElement *BlurOwnerThisPass;
};

// The singleton, created on first use; NULL when it cannot be created.
CRenderManager *GetRenderManager();
// The singleton when it exists; never creates it.
CRenderManager *PeekRenderManager();
