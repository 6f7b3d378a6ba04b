// The element's drawing: the render pass into its cache, the compose pass
// into the screen (or a composite bitmap), culling and the box blur.
#include "toolkit/Element.h"

#include "toolkit/RenderManager.h"
#include "toolkit/View.h"

struct CElement::DrawContext {
  CGfxCanvas *Canvas;
  INT32 Count;
  const CGfxRect *Rects;
  CGfxRect Clip;
  INT32 OffsetX, OffsetY;
  // Alpha of this element and its ancestors is already in the target
  // (the composite owner), so it is not applied again.
  const CElement *AlphaStop;
  BOOLEAN ToScreen;
  // Some ancestor is rotated: the canvas matrix is not the identity.
  BOOLEAN Transformed;
};

namespace {
// Area is not empty; an empty rectangle meets nothing.
inline BOOLEAN Overlap(const CGfxRect &A, const CGfxRect &B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom && B.Left < B.Right &&
         B.Top < B.Bottom;
}

BOOLEAN MeetsAnyRect(const CGfxRect &Area, const CGfxRect *Rects, INT32 Count) {
  for (INT32 I = 0; I < Count; I++)
    if (Overlap(Area, Rects[I])) return TRUE;
  return FALSE;
}
}  // namespace

VOID CElement::FreeCache() {
  if (Cache == NULL) return;
  delete Cache->Canvas;
  delete Cache->Bitmap;
  ToolkitFree(Cache);
  Cache = NULL;
}

BOOLEAN CElement::CreateCache(BOOLEAN MarkOpaque) {
  if (Width <= 0 || Height <= 0) return FALSE;
  ElementCache *New = (ElementCache *)ToolkitAllocateZero(sizeof(ElementCache));
  if (New == NULL) return FALSE;
  New->Bitmap = CGfxBitmap::Create(Width, Height);
  New->Canvas = New->Bitmap != NULL ? CGfxCanvas::Create(New->Bitmap) : NULL;
  if (New->Canvas == NULL) {
    delete New->Bitmap;
    ToolkitFree(New);
    return FALSE;
  }
  New->Bitmap->SetIsOpaque(MarkOpaque);
  New->MarkedOpaque = MarkOpaque;
  New->Width = Width;
  New->Height = Height;
  Cache = New;
  MarkHasDrawable();
  return TRUE;
}

VOID CElement::MarkHasDrawable() {
  for (CElement *E = this; E != NULL && !E->HasDrawable; E = E->Parent) E->HasDrawable = TRUE;
}

// The caller may write any pixels: only the Opaque flag's mark stays.
UINT32 *CElement::GetPixels() {
  HasContent = TRUE;
  if (Cache == NULL && !CreateCache(FALSE)) return NULL;
  Cache->Bitmap->SetIsOpaque(Cache->MarkedOpaque);
  return (UINT32 *)Cache->Bitmap->GetPixels();
}

VOID CElement::GetBounds(CGfxRect *Out) const {
  Out->Set((float)AbsoluteX, (float)AbsoluteY, (float)AbsoluteX + (float)Width, (float)AbsoluteY + (float)Height);
}

// The elements below are visited again by the render pass that follows
// their return to the screen (which marks this element).
VOID CElement::DropCache() {
  if (Cache != NULL) {
    Dirty = TRUE;
    FreeCache();
  }
  for (CElement *C = FirstChild; C != NULL; C = C->NextSibling) {
    C->RenderVisit = TRUE;
    C->DropCache();
  }
}

BOOLEAN CElement::IsCulled() {
  BOOLEAN Culled = !Visible;
  CRenderManager *Render = PeekRenderManager();
  CElement *Root = Render != NULL ? Render->RootElement : NULL;
  if (!Culled && Root != NULL) {
    INT32 Rw = Root->Width, Rh = Root->Height;
    Culled = (AbsoluteX < 0 && AbsoluteX + Width < 0) || AbsoluteX > Rw || (AbsoluteY < 0 && AbsoluteY + Height < 0) ||
             AbsoluteY > Rh;
  }
  if (Culled) DropCache();
  return Culled;
}

VOID CElement::Render() {
  if (!RenderVisit) return;
  RenderVisit = FALSE;
  if (IsCulled()) return;
  if (Dirty && HasContent && (Cache != NULL || CreateCache(Opaque))) {
    CGfxCanvas *Canvas = Cache->Canvas;
    if (!NoClear) ToolkitZeroMem(Cache->Bitmap->GetPixels(), (UINTN)Cache->Bitmap->GetSize());
    Canvas->Save();
    if (Scale != 1.0f) Canvas->Scale(Scale, Scale);
    if (BackgroundColor != 0) {
      CGfxPaint Paint;
      Paint.SetColor(BackgroundColor);
      Canvas->DrawPaint(Paint);
    }
    if (DrawImage && Image != NULL)
      Canvas->DrawBitmapRect(*Image, NULL, CGfxRect::MakeWH((float)Width, (float)Height));
    if (Owner != NULL) Owner->Paint(Canvas);
    Canvas->Restore();
    // Opaque content is composed by row copies and hides what lies below.
    if (Cache->MarkedOpaque) {
      // The flag's mark stays, whatever the content.
    } else if (BOOLEAN OneColour; Cache->Bitmap->AllPixelsOpaque(&OneColour)) {
      Cache->Bitmap->MarkOpaqueBytes(OneColour);
    } else {
      Cache->Bitmap->SetIsOpaque(FALSE);
      // A translucent panel of one colour is blended without reading its pixels.
      if (Cache->Bitmap->AllPixelsSame()) Cache->Bitmap->MarkOneColour();
    }
    MarkDirtyRect();
    Dirty = FALSE;
    InvalidateCompositeAncestors(this);
  }
  for (CElement *C = FirstChild; C != NULL;) {
    CElement *Next = C->NextSibling;
    C->Render();
    C = Next;
  }
}

VOID CElement::Draw(CGfxCanvas *Canvas, INT32 Count, const CGfxRect *Rects, const CGfxRect *Clip, INT32 OffsetX,
                    INT32 OffsetY) {
  if (Canvas == NULL || Rects == NULL || Clip == NULL || Count <= 0) return;
  CRenderManager *Render = PeekRenderManager();
  CGfxMatrix Entry;
  Canvas->GetTotalMatrix(&Entry);
  DrawContext Context = {Canvas, Count, Rects, *Clip, OffsetX, OffsetY, NULL,
                         (BOOLEAN)(Render != NULL && Render->Canvas == Canvas), (BOOLEAN)!Entry.IsIdentity()};
  DrawWith(Context);
}

VOID CElement::DrawComposeStep(CGfxCanvas *Canvas, const CGfxRect &Area, BOOLEAN Subtree, INT32 Count,
                               const CGfxRect *Rects, const CGfxRect &Screen) {
  if (Canvas == NULL) return;
  DrawContext Context = {Canvas, 1, &Area, Screen, 0, 0, NULL, TRUE, FALSE};
  if (!Subtree) {
    if (Composite && CompositeBitmap != NULL)
      DrawBitmapThroughRects(Context, *CompositeBitmap, FALSE);
    else if (!Composite && Cache != NULL)
      DrawBitmapThroughRects(Context, *Cache->Bitmap, TRUE);
    return;
  }
  if (Rects == NULL || Count <= 0) return;
  Context.Count = Count;
  Context.Rects = Rects;
  Canvas->Save();
  Canvas->ClipRect(Area);
  DrawWith(Context);
  Canvas->Restore();
}

// Draws Bitmap (the element's cache or composite, Width x Height at the
// element's place) inside every dirty rectangle. Without a transform the
// part under each rectangle is copied exactly; under a rotation the whole
// bitmap is drawn through a device clip of the rectangle, so nothing lands
// outside it and nothing inside it is missed.
VOID CElement::DrawBitmapThroughRects(DrawContext &Context, const CGfxBitmap &Bitmap, BOOLEAN IsCache) {
  CGfxCanvas *Canvas = Context.Canvas;
  CGfxMatrix Total;
  BOOLEAN Plain = !Context.Transformed;
  if (!Plain) Canvas->GetTotalMatrix(&Total);
  CGfxRect Local;
  GetBounds(&Local);
  Local.Offset((float)-Context.OffsetX, (float)-Context.OffsetY);
  // The element's area in target coordinates, back in screen coordinates.
  CGfxRect Area;
  Total.MapRect(&Area, Local);
  if (!Plain) Area.Outset(1, 1);
  Area.Offset((float)Context.OffsetX, (float)Context.OffsetY);
  if (!Area.Intersect(Context.Clip)) return;

  UINT32 A = GetEffectiveAlpha(Context.AlphaStop);
  BOOLEAN Matrix = IsCache && UseColorMatrix;
  CGfxPaint Paint;
  BOOLEAN UsePaint = A != 255 || Matrix;
  if (UsePaint) {
    Paint.SetAlpha(A);
    if (Matrix) {
      if (ColorFilter == NULL) ColorFilter = CGfxColorFilter::CreateColorMatrix(ColorMatrix);
      Paint.SetColorFilter(ColorFilter);
    }
  }
  for (INT32 I = 0; I < Context.Count; I++) {
    CGfxRect D = Context.Rects[I];
    if (!(D.Width() > 0) || !D.Intersects(Area)) continue;
    D.Intersect(Area);
    CGfxRect Target = D;
    Target.Offset((float)-Context.OffsetX, (float)-Context.OffsetY);
    if (Plain) {
      CGfxIRect Src = CGfxIRect::MakeXYWH((INT32)(D.Left - (float)AbsoluteX), (INT32)(D.Top - (float)AbsoluteY),
                                          (INT32)(D.Right - D.Left), (INT32)(D.Bottom - D.Top));
      Canvas->DrawBitmapRect(Bitmap, &Src, Target, UsePaint ? &Paint : NULL);
      continue;
    }
    Canvas->Save();
    Canvas->ResetMatrix();
    Canvas->ClipRect(Target);
    Canvas->SetMatrix(Total);
    Canvas->DrawBitmapRect(Bitmap, NULL, Local, UsePaint ? &Paint : NULL);
    Canvas->Restore();
  }
}

VOID CElement::DrawWith(DrawContext &Context) {
  // 1-2: invisible elements, and subtrees with nothing to draw, draw
  // nothing; blur-behind comes first.
  if (!Visible || !HasDrawable) return;
  if (BlurBehind && Context.ToScreen) {
    CRenderManager *Render = PeekRenderManager();
    if (Render != NULL) Render->ApplyBlurBehind(this);
  }
  // 3: nothing of the subtree is drawn when the element lies off the target;
  // an element whose subtree stays inside it is skipped when it meets no
  // dirty rectangle.
  CGfxRect B;
  GetBounds(&B);
  BOOLEAN Transformed = Context.Transformed || Rotation != 0;
  if (!Transformed) {
    if (!B.Intersect(Context.Clip)) return;
    if ((FirstChild == NULL || ClipChildren) && !MeetsAnyRect(B, Context.Rects, Context.Count)) return;
  }
  // 4-6: clip (in the parent's space) and rotation.
  CGfxCanvas *Canvas = Context.Canvas;
  BOOLEAN Saved = ClipChildren || Rotation != 0;
  if (Saved) Canvas->Save();
  if (ClipChildren) {
    CGfxRect ClipArea = B;
    if (!ClipArea.Intersect(Context.Clip)) {
      Canvas->Restore();
      return;
    }
    ClipArea.Offset((float)-Context.OffsetX, (float)-Context.OffsetY);
    Canvas->ClipRect(ClipArea);
  }
  if (Rotation != 0)
    Canvas->RotateAbout((float)Rotation, (float)(AbsoluteX + PivotX - Context.OffsetX),
                        (float)(AbsoluteY + PivotY - Context.OffsetY));
  BOOLEAN OuterTransformed = Context.Transformed;
  Context.Transformed = Transformed;
  // 7-8: the composite bitmap, or the cache and then the children.
  if (Composite) {
    if (!CompositeValid) BuildComposite();
    if (CompositeBitmap != NULL) DrawBitmapThroughRects(Context, *CompositeBitmap, FALSE);
  } else {
    if (Cache != NULL) DrawBitmapThroughRects(Context, *Cache->Bitmap, TRUE);
    BOOLEAN Drawable = Cache != NULL || BlurBehind;
    for (CElement *C = FirstChild; C != NULL; C = C->NextSibling) {
      C->DrawWith(Context);
      Drawable = Drawable || C->HasDrawable;
    }
    if (!Drawable) HasDrawable = FALSE;
  }
  // 10.
  Context.Transformed = OuterTransformed;
  if (Saved) Canvas->Restore();
}

// The element and its subtree flattened into one bitmap. The children are
// drawn with their alpha below this element only: the composite is drawn
// with this element's alpha, so no alpha is applied twice.
BOOLEAN CElement::BuildComposite() {
  delete CompositeBitmap;
  CompositeBitmap = NULL;
  if (Width <= 0 || Height <= 0) return FALSE;
  CGfxBitmap *Bitmap = CGfxBitmap::Create(Width, Height);
  CGfxCanvas *Temp = Bitmap != NULL ? CGfxCanvas::Create(Bitmap) : NULL;
  if (Temp == NULL) {
    delete Bitmap;
    return FALSE;
  }
  if (Cache != NULL) Temp->DrawBitmap(*Cache->Bitmap, 0, 0);
  CGfxRect Bounds;
  GetBounds(&Bounds);
  DrawContext Inner = {Temp, 1, &Bounds, Bounds, AbsoluteX, AbsoluteY, this, FALSE, FALSE};
  for (CElement *C = FirstChild; C != NULL; C = C->NextSibling) C->DrawWith(Inner);
  delete Temp;
  BOOLEAN OneColour;
  if (Bitmap->AllPixelsOpaque(&OneColour)) Bitmap->MarkOpaqueBytes(OneColour);
  CompositeBitmap = Bitmap;
  CompositeValid = TRUE;
  MarkHasDrawable();
  return TRUE;
}

namespace {
// One pass of the box blur over Count values Stride apart, in place.
VOID BlurLine(UINT8 *Plane, INT32 Count, INT32 Stride, const UINT16 *Divide, UINT8 *Scratch) {
  for (INT32 I = 0; I < Count; I++) Scratch[I] = Plane[(INTN)I * Stride];
  UINT32 Sum = 0;
  for (INT32 K = -10; K <= 10; K++) Sum += Scratch[ToolkitMin(ToolkitMax(K, 0), Count - 1)];
  for (INT32 I = 0; I < Count; I++) {
    Plane[(INTN)I * Stride] = (UINT8)Divide[Sum];
    Sum += Scratch[ToolkitMin(I + 11, Count - 1)];
    Sum -= Scratch[ToolkitMax(I - 10, 0)];
  }
}
}  // namespace

BOOLEAN BoxBlur(UINT32 *Pixels, INT32 Width, INT32 Height) {
  if (Pixels == NULL || Width <= 0 || Height <= 0) return TRUE;
  UINTN Count = (UINTN)Width * (UINTN)Height;
  UINTN Longest = (UINTN)ToolkitMax(Width, Height);
  UINT8 *Planes = (UINT8 *)ToolkitAllocate(Count * 3 + Longest);
  UINT16 *Divide = (UINT16 *)ToolkitAllocate(5376 * sizeof(UINT16));
  if (Planes == NULL || Divide == NULL) {
    ToolkitFree(Planes);
    ToolkitFree(Divide);
    return FALSE;
  }
  // 1: the planes and the division table.
  for (UINT32 I = 0; I < 5376; I++) Divide[I] = (UINT16)(I / 21);
  UINT8 *Plane[3] = {Planes, Planes + Count, Planes + 2 * Count};
  UINT8 *Scratch = Planes + 3 * Count;
  for (UINTN I = 0; I < Count; I++) {
    Plane[0][I] = (UINT8)(Pixels[I] >> 16);
    Plane[1][I] = (UINT8)(Pixels[I] >> 8);
    Plane[2][I] = (UINT8)Pixels[I];
  }
  // 2-3: rows, then columns.
  for (INT32 P = 0; P < 3; P++) {
    for (INT32 Row = 0; Row < Height; Row++) BlurLine(Plane[P] + (UINTN)Row * Width, Width, 1, Divide, Scratch);
    for (INT32 Col = 0; Col < Width; Col++) BlurLine(Plane[P] + Col, Height, Width, Divide, Scratch);
  }
  // 4: opaque output.
  for (UINTN I = 0; I < Count; I++)
    Pixels[I] = 0xFF000000U | ((UINT32)Plane[0][I] << 16) | ((UINT32)Plane[1][I] << 8) | Plane[2][I];
  ToolkitFree(Planes);
  ToolkitFree(Divide);
  return TRUE;
}
