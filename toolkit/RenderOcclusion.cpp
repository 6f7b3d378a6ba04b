// The compose pass's occlusion plan: which part of which element's bitmap
// is drawn, found from the topmost element down, so that nothing is drawn
// or cleared under an opaque element.
//
// An element below a cover may still draw some pixels the cover hides (a
// turned subtree is drawn through the whole dirty rectangles): the cover is
// drawn after it and replaces them, so every pixel ends as in a plain pass.
#include "toolkit/RenderManager.h"

namespace {

// Pieces the uncovered area may fall into before further covers are
// ignored (which only costs drawing that a cover then hides).
const UINTN kMostPieces = 4096;

BOOLEAN WholePixel(float V) { return V > -1073741824.0f && V < 1073741824.0f && V == (float)(INT32)V; }

BOOLEAN WholePixels(const CGfxRect &R) {
  return WholePixel(R.Left) && WholePixel(R.Top) && WholePixel(R.Right) && WholePixel(R.Bottom);
}

CGfxIRect BoundsOf(const CElement *E) {
  return CGfxIRect::MakeXYWH(E->GetAbsoluteX(), E->GetAbsoluteY(), E->GetWidth(), E->GetHeight());
}

// The part of A inside B; FALSE when they do not meet.
inline BOOLEAN Meet(const CGfxIRect &A, const CGfxIRect &B, CGfxIRect *Out) {
  *Out = CGfxIRect::MakeLTRB(A.Left > B.Left ? A.Left : B.Left, A.Top > B.Top ? A.Top : B.Top,
                             A.Right < B.Right ? A.Right : B.Right, A.Bottom < B.Bottom ? A.Bottom : B.Bottom);
  return Out->Left < Out->Right && Out->Top < Out->Bottom;
}

// A bitmap exactly the element's size.
BOOLEAN FillsElement(const CGfxBitmap &Bitmap, const CElement *E) {
  return Bitmap.Width() == E->GetWidth() && Bitmap.Height() == E->GetHeight();
}

}  // namespace

VOID CRenderManager::FreePlan() {
  Steps.Free();
  Uncovered.Free();
  NextUncovered.Free();
}

BOOLEAN CRenderManager::PlanCompose() {
  Steps.SetCount(0);
  PlanAllDirect = TRUE;
  Uncovered.SetCount(0);
  for (INT32 I = 0; I < DirtyCount; I++) {
    const CGfxRect &D = DirtyRects[I];
    if (!(D.Width() > 0) || !(D.Height() > 0)) continue;
    // Rectangles between pixels are cleared and drawn by different roundings.
    if (!WholePixels(D)) return FALSE;
    CGfxIRect R = CGfxIRect::MakeLTRB((INT32)D.Left, (INT32)D.Top, (INT32)D.Right, (INT32)D.Bottom);
    if (R.Intersect(CGfxIRect::MakeWH(ScreenBitmap->Width(), ScreenBitmap->Height())) && EFI_ERROR(Uncovered.Append(R)))
      return FALSE;
  }
  return PlanElement(RootElement, CGfxIRect::MakeWH(ScreenBitmap->Width(), ScreenBitmap->Height()));
}

// Plans E and its subtree under Clip (its ancestors' clips), last drawn
// first; the steps come out in reverse drawing order.
BOOLEAN CRenderManager::PlanElement(CElement *E, const CGfxIRect &Clip) {
  if (!E->Visible || !E->HasDrawable || Uncovered.Empty()) return TRUE;
  if (E->Rotation != 0) {
    PlanAllDirect = FALSE;
    return !EFI_ERROR(Steps.Append({E, Clip, TRUE, FALSE, 255, NULL}));
  }
  CGfxIRect Own = BoundsOf(E);
  // As in a plain pass, nothing of a subtree is drawn when its element lies off
  // the screen.
  if (!Own.Intersect(CGfxIRect::MakeWH(ScreenBitmap->Width(), ScreenBitmap->Height()))) return TRUE;
  BOOLEAN Inside = Own.Intersect(Clip);
  if (E->Composite) {
    if (!Inside) return TRUE;
    if (!E->CompositeValid) E->BuildComposite();
    const CGfxBitmap *Bitmap = E->CompositeBitmap;
    if (Bitmap == NULL) return TRUE;
    ComposeStep Step = {E, Own, FALSE, TRUE, E->GetEffectiveAlpha(), Bitmap};
    return PlanBitmap(Step, Bitmap->IsOpaque() && FillsElement(*Bitmap, E) && Step.Alpha == 255);
  }
  CGfxIRect Inner = Clip;
  if (E->ClipChildren && (!Inside || !Inner.Intersect(Own))) return TRUE;
  BOOLEAN Drawable = E->Cache != NULL || E->BlurBehind;
  for (CElement *C = E->LastChild; C != NULL; C = C->PrevSibling) {
    if (!PlanElement(C, Inner)) return FALSE;
    Drawable = Drawable || C->HasDrawable;
  }
  if (!Drawable) E->HasDrawable = FALSE;
  if (E->Cache == NULL || !Inside) return TRUE;
  const CGfxBitmap &Bitmap = *E->Cache->Bitmap;
  ComposeStep Step = {E, Own, FALSE, !E->UseColorMatrix, E->GetEffectiveAlpha(), &Bitmap};
  return PlanBitmap(Step, Bitmap.IsOpaque() && Step.Direct && FillsElement(Bitmap, E) && Step.Alpha == 255);
}

// Steps for the uncovered parts of Area; a cover then takes Area away.
BOOLEAN CRenderManager::PlanBitmap(const ComposeStep &Step, BOOLEAN Cover) {
  if (!Step.Direct) PlanAllDirect = FALSE;
  UINTN Count = Uncovered.Count();
  for (UINTN I = 0; I < Count; I++) {
    ComposeStep Part = Step;
    if (Meet(Uncovered[I], Step.Area, &Part.Area) && EFI_ERROR(Steps.Append(Part))) return FALSE;
  }
  return !Cover || Uncover(Step.Area);
}

// Takes Cover out of the uncovered pieces: each piece it meets leaves up to
// four, the bands above and below it and the parts beside it. The pieces it
// misses stay where they are; the first part of a piece takes its place and
// the others go to the end. When that would pass kMostPieces, the cover is
// left out.
BOOLEAN CRenderManager::Uncover(const CGfxIRect &Cover) {
  UINTN Count = Uncovered.Count(), Total = Count, Hits = 0;
  CGfxIRect Hit;
  for (UINTN I = 0; I < Count; I++) {
    const CGfxIRect &P = Uncovered[I];
    if (!Meet(P, Cover, &Hit)) continue;
    Hits++;
    Total += (UINTN)(P.Top < Hit.Top) + (UINTN)(Hit.Bottom < P.Bottom) + (UINTN)(P.Left < Hit.Left) +
             (UINTN)(Hit.Right < P.Right) - 1;
  }
  if (Hits == 0 || Total > kMostPieces) return TRUE;
  NextUncovered.SetCount(0);
  UINTN Kept = 0;
  for (UINTN I = 0; I < Count; I++) {
    CGfxIRect P = Uncovered[I];
    if (!Meet(P, Cover, &Hit)) {
      Uncovered[Kept++] = P;
      continue;
    }
    CGfxIRect Parts[4];
    UINTN N = 0;
    if (P.Top < Hit.Top) Parts[N++] = CGfxIRect::MakeLTRB(P.Left, P.Top, P.Right, Hit.Top);
    if (Hit.Bottom < P.Bottom) Parts[N++] = CGfxIRect::MakeLTRB(P.Left, Hit.Bottom, P.Right, P.Bottom);
    if (P.Left < Hit.Left) Parts[N++] = CGfxIRect::MakeLTRB(P.Left, Hit.Top, Hit.Left, Hit.Bottom);
    if (Hit.Right < P.Right) Parts[N++] = CGfxIRect::MakeLTRB(Hit.Right, Hit.Top, P.Right, Hit.Bottom);
    if (N == 0) continue;
    Uncovered[Kept++] = Parts[0];
    if (N > 1 && EFI_ERROR(NextUncovered.AppendArray(Parts + 1, N - 1))) return FALSE;
  }
  Uncovered.SetCount(Kept);
  return !EFI_ERROR(Uncovered.AppendArray(NextUncovered.Data(), NextUncovered.Count()));
}

// Clears what nothing opaque covers, then draws the steps in tree order.
BOOLEAN CRenderManager::DrawPlan() {
  if (PlanAllDirect) {
    DrawPlanInBands();
    return TRUE;
  }
  for (UINTN I = 0; I < Uncovered.Count(); I++) ClearRect(Uncovered[I]);
  for (UINTN I = Steps.Count(); I-- > 0;) {
    const ComposeStep &Step = Steps[I];
    if (!Step.Subtree) PlannedPixels += (UINT64)Step.Area.Width() * (UINT64)Step.Area.Height();
    Step.Element->DrawComposeStep(Canvas, CGfxRect::Make(Step.Area), Step.Subtree, DirtyCount, DirtyRects, ScreenRect);
  }
  return FALSE;
}

// Direct steps only: the same clears and draws, a band of rows at a time,
// so the pixels a band's first steps write are still in the processor's
// caches when the steps above them blend onto them, and when the band is
// copied to the screen. Each pixel sees the same draws in the same order.
VOID CRenderManager::DrawPlanInBands() {
  // A band is a small part of the processor's second-level cache.
  const UINT32 kBandBytes = 128 * 1024;
  INT32 BandRows = (INT32)ToolkitMax<UINT32>(1, kBandBytes / ScreenBitmap->RowBytes());
  INT32 Top = ScreenBitmap->Height(), Bottom = 0;
  for (UINTN I = 0; I < Steps.Count(); I++) {
    Top = ToolkitMin(Top, Steps[I].Area.Top);
    Bottom = ToolkitMax(Bottom, Steps[I].Area.Bottom);
  }
  for (UINTN I = 0; I < Uncovered.Count(); I++) {
    Top = ToolkitMin(Top, Uncovered[I].Top);
    Bottom = ToolkitMax(Bottom, Uncovered[I].Bottom);
  }
  for (INT32 BandTop = Top; BandTop < Bottom; BandTop += BandRows) {
    CGfxIRect Band = CGfxIRect::MakeLTRB(0, BandTop, ScreenBitmap->Width(), ToolkitMin(BandTop + BandRows, Bottom));
    CGfxIRect Part;
    for (UINTN I = 0; I < Uncovered.Count(); I++)
      if (Meet(Uncovered[I], Band, &Part)) ClearRect(Part);
    for (UINTN I = Steps.Count(); I-- > 0;) {
      const ComposeStep &Step = Steps[I];
      if (!Meet(Step.Area, Band, &Part)) continue;
      PlannedPixels += (UINT64)Part.Width() * (UINT64)Part.Height();
      CGfxIRect Source = CGfxIRect::MakeXYWH(Part.Left - Step.Element->AbsoluteX, Part.Top - Step.Element->AbsoluteY,
                                             Part.Width(), Part.Height());
      if (!ScreenBitmap->DrawUpright(*Step.Bitmap, Source, Part.Left, Part.Top, Step.Alpha))
        Step.Element->DrawComposeStep(Canvas, CGfxRect::Make(Part), FALSE, DirtyCount, DirtyRects, ScreenRect);
    }
    FlushDirty(&Band);
  }
}
