// The canvas state: binding to a bitmap, the save stack, the matrix and the clip.
#include <math.h>

#include "toolkit/gfx/GfxInternal.h"

// Binds a cairo context to a bitmap's pixels and keeps the canvas's matrix, clip and save stack
// beside it in one GfxCanvasState. SetBitmap creates and destroys that state, which is null while
// nothing is bound. Each save pushes both a cairo state and a record here, so the two stacks have
// to move together. Matrix changes go through ApplyMatrix, which withholds a matrix that cannot be
// inverted from cairo and sets Singular; code that uses cairo's matrix has to test that flag
// first. Clip calls build a path, clip with it and report what is left in device pixels.
cairo_surface_t *GfxSurfaceForBitmap(const CGfxBitmap &Bitmap, BOOLEAN AsDestination) {
  if (!Bitmap.ReadyToDraw() || Bitmap.Config() != GfxConfigARGB8888) return NULL;
  // RGB24 makes cairo ignore the alpha byte of an opaque source. A destination keeps ARGB32 so
  // that drawing maintains its alpha.
  cairo_format_t Format = (!AsDestination && Bitmap.IsOpaque()) ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  // The surface uses the bitmap's own memory, so the pixels must outlive it.
  cairo_surface_t *S = cairo_image_surface_create_for_data((unsigned char *)Bitmap.GetPixels(), Format, Bitmap.Width(),
                                                           Bitmap.Height(), (int)Bitmap.RowBytes());
  // On failure cairo returns an error object rather than null, and that too has to be destroyed.
  if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    return NULL;
  }
  return S;
}

VOID GfxToCairoMatrix(const CGfxMatrix &M, cairo_matrix_t *Out) {
  // cairo takes its terms column by column (xx, yx, xy, yy, x0, y0), which is why the Y skew comes
  // before the X skew.
  cairo_matrix_init(Out, M.GetScaleX(), M.GetSkewY(), M.GetSkewX(), M.GetScaleY(), M.GetTranslateX(),
                    M.GetTranslateY());
}

VOID GfxFromCairoMatrix(const cairo_matrix_t &M, CGfxMatrix *Out) {
  Out->SetAll((float)M.xx, (float)M.xy, (float)M.x0, (float)M.yx, (float)M.yy, (float)M.y0);
}

cairo_operator_t GfxCairoOperator(GfxBlendMode Mode) {
  static const cairo_operator_t Table[] = {
      CAIRO_OPERATOR_CLEAR,    CAIRO_OPERATOR_SOURCE,   CAIRO_OPERATOR_DEST,     CAIRO_OPERATOR_OVER,
      CAIRO_OPERATOR_DEST_OVER, CAIRO_OPERATOR_IN,      CAIRO_OPERATOR_DEST_IN,  CAIRO_OPERATOR_OUT,
      CAIRO_OPERATOR_DEST_OUT, CAIRO_OPERATOR_ATOP,     CAIRO_OPERATOR_DEST_ATOP, CAIRO_OPERATOR_XOR,
      CAIRO_OPERATOR_ADD,      CAIRO_OPERATOR_MULTIPLY, CAIRO_OPERATOR_SCREEN,
  };
  // The table is indexed by the mode's value, so its order has to follow the enum. The unsigned
  // cast sends negative values to OVER along with those past the end.
  return (UINT32)Mode < sizeof(Table) / sizeof(Table[0]) ? Table[Mode] : CAIRO_OPERATOR_OVER;
}

VOID GfxAppendPath(cairo_t *Cr, const CGfxPath &Path) {
  cairo_new_path(Cr);
  const GfxPathVerb *V = Path.Verbs();
  const CGfxPoint *P = Path.Points();
  // The end point of the last segment, from which a quadratic starts.
  CGfxPoint Last = {0, 0};
  for (UINT32 I = 0; I < Path.CountVerbs(); I++) {
    switch (V[I]) {
      case GfxVerbMove:
        cairo_move_to(Cr, P[0].X, P[0].Y);
        Last = P[0], P += 1;
        break;
      case GfxVerbLine:
        cairo_line_to(Cr, P[0].X, P[0].Y);
        Last = P[0], P += 1;
        break;
      case GfxVerbQuad: {
        // The cubic with the same curve as the quadratic.
        double C1x = Last.X + 2.0 / 3.0 * (P[0].X - Last.X), C1y = Last.Y + 2.0 / 3.0 * (P[0].Y - Last.Y);
        // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls are (2, 2) and (4,
        // 2).
        double C2x = P[1].X + 2.0 / 3.0 * (P[0].X - P[1].X), C2y = P[1].Y + 2.0 / 3.0 * (P[0].Y - P[1].Y);
        cairo_curve_to(Cr, C1x, C1y, C2x, C2y, P[1].X, P[1].Y);
        Last = P[1], P += 2;
        break;
      }
      case GfxVerbCubic:
        cairo_curve_to(Cr, P[0].X, P[0].Y, P[1].X, P[1].Y, P[2].X, P[2].Y);
        Last = P[2], P += 3;
        break;
      case GfxVerbClose: cairo_close_path(Cr); break;
    }
  }
}

CGfxCanvas::~CGfxCanvas() { SetBitmap(NULL); }

CGfxCanvas *CGfxCanvas::Create(CGfxBitmap *Bitmap) {
  if (Bitmap == NULL) return NULL;
  CGfxCanvas *C = new CGfxCanvas();
  if (C == NULL) return NULL;
  if (!C->SetBitmap(Bitmap)) {
    delete C;
    return NULL;
  }
  return C;
}

// The old binding is taken down before the new one is tried, so a failure leaves the canvas with
// no bitmap, not with the previous one.
BOOLEAN CGfxCanvas::SetBitmap(CGfxBitmap *Bitmap) {
  if (State_ != NULL) {
    // Unbalanced layers are composed, as a restore would.
    while (State_->Depth > 0) Restore();
    cairo_destroy(State_->Cr);
    cairo_surface_destroy(State_->Surface);
    GfxFree(State_);
    State_ = NULL;
  }
  Bitmap_ = NULL;
  if (Bitmap == NULL) return TRUE;
  cairo_surface_t *Surface = GfxSurfaceForBitmap(*Bitmap, TRUE);
  if (Surface == NULL) return FALSE;
  GfxCanvasState *S = (GfxCanvasState *)GfxAllocZero(sizeof(GfxCanvasState));
  if (S == NULL) {
    cairo_surface_destroy(Surface);
    return FALSE;
  }
  S->Cr = cairo_create(Surface);
  if (cairo_status(S->Cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(S->Cr);
    cairo_surface_destroy(Surface);
    GfxFree(S);
    return FALSE;
  }
  S->Surface = Surface;
  S->Width = Bitmap->Width();
  S->Height = Bitmap->Height();
  S->Matrix.Reset();
  S->RectClip = CGfxIRect::MakeWH(S->Width, S->Height);
  S->ClipIsRect = TRUE;
  State_ = S;
  Bitmap_ = Bitmap;
  return TRUE;
}

VOID CGfxCanvas::SetShortcuts(BOOLEAN On) { Shortcuts_ = On; }

// The count is one more than the depth, so a canvas with no saves reports 1.
INT32 CGfxCanvas::GetSaveCount() const { return State_ != NULL ? State_->Depth + 1 : 1; }

// Returns the count as it was before the push: the first save returns 1, and RestoreToCount(1)
// undoes it. The depth is not tested here, so callers must do that first.
static INT32 PushRecord(GfxCanvasState *S, BOOLEAN Layer, UINT8 Alpha) {
  GfxSaveRecord *R = &S->Saves[S->Depth++];
  R->Matrix = S->Matrix;
  R->Singular = S->Singular;
  R->Layer = Layer;
  R->Alpha = Alpha;
  R->RectClip = S->RectClip;
  R->ClipIsRect = S->ClipIsRect;
  if (Layer) S->Layers++;
  return S->Depth;
}

INT32 CGfxCanvas::Save() {
  // At the depth limit nothing is pushed. The current count is returned, and passing it to
  // RestoreToCount then pops nothing.
  if (State_ == NULL || State_->Depth >= kGfxMaxSaveDepth) return GetSaveCount();
  cairo_save(State_->Cr);
  return PushRecord(State_, FALSE, 255);
}

INT32 CGfxCanvas::SaveLayerAlpha(const CGfxRect *Bounds, UINT8 Alpha) {
  if (State_ == NULL || State_->Depth >= kGfxMaxSaveDepth) return GetSaveCount();
  cairo_t *Cr = State_->Cr;
  // Saved before the bounds are clipped, so that Restore also removes that clip.
  cairo_save(Cr);
  // With a singular matrix cairo still holds an older one, which would put the bounds in the wrong
  // place.
  if (Bounds != NULL && !State_->Singular) {
    cairo_new_path(Cr);
    cairo_rectangle(Cr, Bounds->Left, Bounds->Top, Bounds->Width(), Bounds->Height());
    cairo_clip(Cr);
  }
  // Drawing goes to a temporary surface from here until Restore pops the group.
  cairo_push_group(Cr);
  return PushRecord(State_, TRUE, Alpha);
}

VOID CGfxCanvas::Restore() {
  if (State_ == NULL || State_->Depth == 0) return;
  cairo_t *Cr = State_->Cr;
  GfxSaveRecord *R = &State_->Saves[--State_->Depth];
  if (R->Layer) {
    // The group was pushed inside the cairo_save, so it has to be popped and painted before
    // cairo_restore. That call also undoes the operator set here.
    cairo_pop_group_to_source(Cr);
    cairo_set_operator(Cr, CAIRO_OPERATOR_OVER);
    // An Alpha of 128 paints the layer at 128 / 255, about 0.5.
    cairo_paint_with_alpha(Cr, R->Alpha / 255.0);
    State_->Layers--;
  }
  cairo_restore(Cr);
  // cairo_restore has already brought back cairo's own matrix, so only the copy here needs
  // setting, without ApplyMatrix.
  State_->Matrix = R->Matrix;
  State_->Singular = R->Singular;
  State_->RectClip = R->RectClip;
  State_->ClipIsRect = R->ClipIsRect;
}

VOID CGfxCanvas::RestoreToCount(INT32 Count) {
  // The count never falls below 1, so a smaller target would keep the loop running forever.
  if (Count < 1) Count = 1;
  while (GetSaveCount() > Count) Restore();
}

// Makes M the matrix; cairo gets it only when it can be inverted.
static VOID ApplyMatrix(GfxCanvasState *S, const CGfxMatrix &M) {
  S->Matrix = M;
  CGfxMatrix Inverse;
  S->Singular = !M.Invert(&Inverse);
  // A singular matrix would put the cairo context into an error state that lasts, and all later
  // drawing would be lost. cairo keeps its previous matrix instead.
  if (S->Singular) return;
  cairo_matrix_t C;
  GfxToCairoMatrix(M, &C);
  cairo_set_matrix(S->Cr, &C);
}

VOID CGfxCanvas::Concat(const CGfxMatrix &Matrix) {
  if (State_ == NULL) return;
  CGfxMatrix M = State_->Matrix;
  M.PreConcat(Matrix);
  ApplyMatrix(State_, M);
}

VOID CGfxCanvas::Translate(float Dx, float Dy) {
  CGfxMatrix M;
  M.SetTranslate(Dx, Dy);
  Concat(M);
}

VOID CGfxCanvas::Scale(float Sx, float Sy) {
  CGfxMatrix M;
  M.SetScale(Sx, Sy);
  Concat(M);
}

VOID CGfxCanvas::Rotate(float Degrees) {
  CGfxMatrix M;
  M.SetRotate(Degrees);
  Concat(M);
}

VOID CGfxCanvas::RotateAbout(float Degrees, float Px, float Py) {
  CGfxMatrix M;
  M.SetRotate(Degrees, Px, Py);
  Concat(M);
}

VOID CGfxCanvas::Skew(float Sx, float Sy) {
  CGfxMatrix M;
  M.SetSkew(Sx, Sy);
  Concat(M);
}

VOID CGfxCanvas::SetMatrix(const CGfxMatrix &Matrix) {
  if (State_ != NULL) ApplyMatrix(State_, Matrix);
}

VOID CGfxCanvas::ResetMatrix() {
  CGfxMatrix M;
  SetMatrix(M);
}

// Gives the canvas's own copy, which may be a singular matrix that cairo never received.
VOID CGfxCanvas::GetTotalMatrix(CGfxMatrix *Out) const {
  if (State_ != NULL)
    *Out = State_->Matrix;
  else
    Out->Reset();
}

BOOLEAN GfxDeviceClip(GfxCanvasState *S, CGfxIRect *Out) {
  cairo_t *Cr = S->Cr;
  double X1, Y1, X2, Y2;
  cairo_save(Cr);
  // Under the identity matrix the extents come out in device pixels. They are then rounded
  // outwards: 2.3 to 7.1 becomes 2 to 8.
  cairo_identity_matrix(Cr);
  cairo_clip_extents(Cr, &X1, &Y1, &X2, &Y2);
  cairo_restore(Cr);
  CGfxIRect R = {(INT32)floor(X1), (INT32)floor(Y1), (INT32)ceil(X2), (INT32)ceil(Y2)};
  CGfxIRect Surface = CGfxIRect::MakeWH(S->Width, S->Height);
  if (!R.Intersect(Surface)) {
    Out->SetEmpty();
    return FALSE;
  }
  *Out = R;
  return TRUE;
}

// Sets Cr's path to the clip shape for Op and clips with it.
static VOID ClipWithCurrentPath(GfxCanvasState *S, GfxClipOp Op, cairo_fill_rule_t Rule) {
  cairo_t *Cr = S->Cr;
  if (Op == GfxClipDifference) {
    // Everything outside the shape: the whole surface around it, even-odd.
    cairo_save(Cr);
    // The outer rectangle is in device pixels, one beyond the surface on each side. A point in a
    // plain rectangle is then inside two outlines and even-odd leaves it out, while a point around
    // it is inside one and stays. The path is not part of cairo's saved state, so it survives the
    // restore.
    cairo_identity_matrix(Cr);
    cairo_rectangle(Cr, -1, -1, S->Width + 2, S->Height + 2);
    cairo_restore(Cr);
    Rule = CAIRO_FILL_RULE_EVEN_ODD;
  }
  cairo_set_fill_rule(Cr, Rule);
  cairo_clip(Cr);
}

BOOLEAN CGfxCanvas::ClipRect(const CGfxRect &Rect, GfxClipOp Op, BOOLEAN AntiAlias) {
  if (State_ == NULL) return FALSE;
  GfxCanvasState *S = State_;
  cairo_t *Cr = S->Cr;
  CGfxIRect Bounds;
  if (S->Singular) return GfxDeviceClip(S, &Bounds);
  if (!isfinite(Rect.Left) || !isfinite(Rect.Top) || !isfinite(Rect.Right) || !isfinite(Rect.Bottom)) {
    // Nothing is inside a rectangle that is not finite, as the library has it.
    cairo_new_path(Cr);
    // Clipping to an empty path leaves nothing visible. A difference with nothing removes nothing,
    // so the clip stays as it is.
    if (Op != GfxClipDifference) {
      cairo_clip(Cr);
      S->RectClip.SetEmpty();
    }
    return GfxDeviceClip(S, &Bounds);
  }
  // After the clip is reset to the whole surface, a replace goes on as an intersection.
  if (Op == GfxClipReplace) {
    cairo_reset_clip(Cr);
    S->RectClip = CGfxIRect::MakeWH(S->Width, S->Height);
    S->ClipIsRect = TRUE;
  }
  cairo_new_path(Cr);
  if (!AntiAlias && S->Matrix.RectStaysRect()) {
    // Whole device pixels, each edge rounded as the library rounds.
    CGfxRect D;
    S->Matrix.MapRect(&D, Rect);
    CGfxIRect I = D.Round();
    // Cutting a piece out can leave a shape that is no rectangle, so RectClip no longer describes
    // the clip.
    if (Op == GfxClipDifference)
      S->ClipIsRect = FALSE;
    else if (I.IsEmpty() || !S->RectClip.Intersect(I))
      S->RectClip.SetEmpty();
    cairo_save(Cr);
    cairo_identity_matrix(Cr);
    // An empty rectangle adds no path, so an intersection leaves nothing and a difference takes
    // nothing away.
    if (I.Width() > 0 && I.Height() > 0) cairo_rectangle(Cr, I.Left, I.Top, I.Width(), I.Height());
    cairo_restore(Cr);
  } else {
    // This rectangle is in user space and goes through cairo's matrix, so its edges may be slanted
    // or fall between pixels.
    cairo_rectangle(Cr, Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    S->ClipIsRect = FALSE;
  }
  cairo_set_antialias(Cr, GfxShapeAntialias(AntiAlias));
  ClipWithCurrentPath(S, Op, CAIRO_FILL_RULE_WINDING);
  return GfxDeviceClip(S, &Bounds);
}

BOOLEAN CGfxCanvas::ClipPath(const CGfxPath &Path, GfxClipOp Op, BOOLEAN AntiAlias) {
  if (State_ == NULL) return FALSE;
  GfxCanvasState *S = State_;
  CGfxIRect Bounds;
  if (S->Singular || !Path.IsValid() || !Path.IsFinite()) return GfxDeviceClip(S, &Bounds);
  if (Op == GfxClipReplace) cairo_reset_clip(S->Cr);
  // RectClip is not updated for a path, so it describes the clip only while this flag is set.
  S->ClipIsRect = FALSE;
  GfxAppendPath(S->Cr, Path);
  cairo_set_antialias(S->Cr, GfxShapeAntialias(AntiAlias));
  ClipWithCurrentPath(S, Op, Path.GetFillType() == GfxFillEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  return GfxDeviceClip(S, &Bounds);
}

BOOLEAN CGfxCanvas::GetDeviceClipBounds(CGfxIRect *Out) const {
  if (State_ == NULL) {
    Out->SetEmpty();
    return FALSE;
  }
  return GfxDeviceClip(State_, Out);
}

BOOLEAN CGfxCanvas::GetClipBounds(CGfxRect *Out) const {
  CGfxIRect D;
  CGfxMatrix Inverse;
  if (!GetDeviceClipBounds(&D) || State_->Singular || !State_->Matrix.Invert(&Inverse)) {
    Out->SetEmpty();
    return FALSE;
  }
  CGfxRect R = CGfxRect::Make(D);
  // Adds a device pixel on each side before mapping back. At a scale of 2, a clip of 0 to 100
  // becomes -1 to 101 and then -0.5 to 50.5.
  R.Outset(1, 1);
  Inverse.MapRect(Out, R);
  return TRUE;
}

// TRUE means that nothing of Rect can show. FALSE is no promise that something will: the test uses
// the bounds of the mapped rectangle, which for a rotated one cover more than its shape.
BOOLEAN CGfxCanvas::QuickReject(const CGfxRect &Rect) const {
  CGfxIRect Clip;
  if (!GetDeviceClipBounds(&Clip) || State_->Singular) return TRUE;
  CGfxRect D;
  State_->Matrix.MapRect(&D, Rect);
  CGfxIRect I = D.RoundOut();
  return !I.Intersects(Clip);
}
