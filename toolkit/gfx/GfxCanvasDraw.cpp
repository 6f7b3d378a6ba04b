// Shape drawing: paint, rectangles, lines, points, paths, ovals and arcs.
// Unsmoothed axis-aligned rectangles and all hairlines are turned into whole
// device pixels here, so that their pixels are exactly the library's.
#include <math.h>

#include "toolkit/gfx/GfxInternal.h"

namespace {

// A path in the canvas' local space, filled and/or stroked.
class PathShape final : public GfxShape {
 public:
  // Keeps a reference, not a copy, so the path must outlive the shape. Callers here build the
  // shape as a temporary inside the GfxDrawShape call.
  PathShape(const CGfxPath &Path, BOOLEAN Fill, BOOLEAN Stroke) : Path_(Path), Fill_(Fill), Stroke_(Stroke) {}
  // The context already carries the local-to-device matrix and, through ApplyStroke, the pen, so
  // the device matrix goes unused.
  VOID Emit(cairo_t *Cr, const cairo_matrix_t &) const override {
    GfxAppendPath(Cr, Path_);
    cairo_set_fill_rule(Cr, Path_.GetFillType() == GfxFillEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (Fill_ && Stroke_) {
      // A plain cairo_fill would consume the path and leave the stroke nothing to draw.
      cairo_fill_preserve(Cr);
      cairo_stroke(Cr);
    } else if (Fill_) {
      cairo_fill(Cr);
    } else {
      cairo_stroke(Cr);
    }
  }

 private:
  const CGfxPath &Path_;
  BOOLEAN Fill_;
  BOOLEAN Stroke_;
};

// Whole device pixels, never smoothed.
class RunShape final : public GfxShape {
 public:
  explicit RunShape(const GfxRunList &Runs) : Runs_(Runs) {}
  // Device is the identity when drawing straight to the canvas and a translation when drawing into
  // a blur mask, so the same runs land correctly in both.
  VOID Emit(cairo_t *Cr, const cairo_matrix_t &Device) const override {
    cairo_save(Cr);
    cairo_set_matrix(Cr, &Device);
    cairo_new_path(Cr);
    for (UINT32 I = 0; I < Runs_.Count; I++) {
      const CGfxIRect &R = Runs_.Rects[I];
      cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
    }
    // ApplyStroke has set the paint's smoothing by now; whole pixels must override it.
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    // All runs go into one fill, so a translucent colour is blended once per pixel. With the
    // winding rule a pixel listed twice stays filled, where even-odd would cut it out.
    cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(Cr);
    cairo_restore(Cr);
  }

 private:
  const GfxRunList &Runs_;
};

// The whole clip.
class PaintShape final : public GfxShape {
 public:
  VOID Emit(cairo_t *Cr, const cairo_matrix_t &) const override { cairo_paint(Cr); }
};

// Device coordinates are kept within a range that integers hold.
INT32 FloorClamp(float V) {
  // Casting a float that INT32 cannot hold is undefined, so the range is checked before the cast.
  // The negated comparison is what catches NaN.
  if (!(V > -1073741824.0f)) return -1073741824;  // also NaN
  if (V > 1073741824.0f) return 1073741824;
  // A bare cast would truncate towards zero and put -0.5 in pixel 0 instead of pixel -1.
  return (INT32)floorf(V);
}

// Halves go up: 2.5 gives 3 and -2.5 gives -2. Two rectangles that share an edge therefore round
// it alike and neither overlap nor leave a gap.
INT32 RoundClamp(float V) { return FloorClamp(V + 0.5f); }

CGfxRect Sorted(const CGfxRect &R) {
  return CGfxRect::MakeLTRB(fminf(R.Left, R.Right), fminf(R.Top, R.Bottom), fmaxf(R.Left, R.Right),
                            fmaxf(R.Top, R.Bottom));
}

// The clip, widened by one pixel: hairline pixels are generated only near it.
BOOLEAN HairClip(GfxCanvasState *S, CGfxIRect *Clip) {
  if (!GfxDeviceClip(S, Clip)) return FALSE;
  // This only limits how many runs are generated; the context's own clip still cuts the result
  // exactly.
  Clip->Left -= 1, Clip->Top -= 1, Clip->Right += 1, Clip->Bottom += 1;
  return TRUE;
}

VOID DrawRuns(GfxCanvasState *S, const CGfxPaint &Paint, const GfxRunList &Runs) {
  // A list that ran out of memory is dropped whole rather than drawn in part.
  if (Runs.Failed || Runs.Count == 0) return;
  GfxDrawShape(S, Paint, RunShape(Runs), NULL);
}

// Pixels whose centres lie inside the device rectangle: each edge rounded.
VOID FillDeviceRect(GfxCanvasState *S, const CGfxPaint &Paint, const CGfxRect &D, cairo_pattern_t *Source = NULL) {
  GfxRunList Runs;
  // Edges 1.5 and 3.4 round to 2 and 3, which leaves just pixel 2 with its centre at 2.5.
  Runs.Add(CGfxIRect::MakeLTRB(RoundClamp(D.Left), RoundClamp(D.Top), RoundClamp(D.Right), RoundClamp(D.Bottom)));
  // Count is 0 when the rectangle lies between pixel centres, since Add drops empty rectangles.
  if (!Runs.Failed && Runs.Count != 0) GfxDrawShape(S, Paint, RunShape(Runs), Source);
}

// The library's hairline rectangle: the pixels from floor(left) to
// floor(right) and floor(top) to floor(bottom), both ends included.
VOID HairDeviceRect(const CGfxRect &D, GfxRunList *Runs) {
  INT32 L = FloorClamp(D.Left), T = FloorClamp(D.Top);
  // The + 1 turns the included last pixel into an exclusive edge: 1.2 to 4.7 gives L = 1 and R =
  // 5, pixels 1 to 4.
  INT32 R = FloorClamp(D.Right) + 1, B = FloorClamp(D.Bottom) + 1;
  INT32 W = R - L, H = B - T;
  if (W <= 0 || H <= 0) return;
  // At two pixels or fewer the outline has no interior, and separate side bands would be empty or
  // overlap.
  if (W <= 2 || H <= 2) {
    Runs->Add(CGfxIRect::MakeLTRB(L, T, R, B));
    return;
  }
  // The top and bottom bands own the corners and the sides run from T + 1 to B - 1, so no pixel is
  // listed twice.
  Runs->Add(CGfxIRect::MakeLTRB(L, T, R, T + 1));
  Runs->Add(CGfxIRect::MakeLTRB(L, T + 1, L + 1, B - 1));
  Runs->Add(CGfxIRect::MakeLTRB(R - 1, T + 1, R, B - 1));
  Runs->Add(CGfxIRect::MakeLTRB(L, B - 1, R, B));
}

// Splits curves into short lines in device space and draws every line as a hairline.
VOID HairPath(GfxCanvasState *S, const CGfxPath &Path, const CGfxPaint &Paint) {
  CGfxIRect Clip;
  if (!HairClip(S, &Clip)) return;
  GfxRunList Runs;
  const CGfxMatrix &M = S->Matrix;
  const GfxPathVerb *V = Path.Verbs();
  const CGfxPoint *P = Path.Points();
  // Both are in device space: Cur is the end of the last segment, Start the point that a close
  // returns to.
  CGfxPoint Cur = {0, 0}, Start = {0, 0};
  for (UINT32 I = 0; I < Path.CountVerbs(); I++) {
    CGfxPoint D[3];
    switch (V[I]) {
      case GfxVerbMove:
        M.MapXY(P[0].X, P[0].Y, &Cur);
        Start = Cur, P += 1;
        break;
      case GfxVerbLine:
        M.MapXY(P[0].X, P[0].Y, &D[0]);
        GfxHairSegment(Cur.X, Cur.Y, D[0].X, D[0].Y, Clip, &Runs);
        Cur = D[0], P += 1;
        break;
      case GfxVerbQuad:
      case GfxVerbCubic: {
        // The number of points the verb consumes; the curve's first point is Cur and is not stored
        // again.
        UINT32 N = V[I] == GfxVerbQuad ? 2 : 3;
        // Control points are mapped before the curve is split, so that the lengths below are in
        // device pixels.
        M.MapPoints(D, P, N);
        // Degree-raise a quadratic so that both are evaluated as cubics.
        CGfxPoint C1 = D[0], C2 = D[1], End = D[N - 1];
        if (N == 2) {
          // With X values 0, 3 and 6 for start, control and end, C1.X is 2 and C2.X is 4.
          C1 = {Cur.X + 2.0f / 3 * (D[0].X - Cur.X), Cur.Y + 2.0f / 3 * (D[0].Y - Cur.Y)};
          C2 = {D[1].X + 2.0f / 3 * (D[0].X - D[1].X), D[1].Y + 2.0f / 3 * (D[0].Y - D[1].Y)};
        }
        // The control polygon is never shorter than the curve, so this estimate errs towards more
        // steps.
        float Length = hypotf(C1.X - Cur.X, C1.Y - Cur.Y) + hypotf(C2.X - C1.X, C2.Y - C1.Y) +
                       hypotf(End.X - C2.X, End.Y - C2.Y);
        // One step for about two pixels: a length of 15 gives 8 steps. A length that is not finite
        // cannot be cast and falls back to a single step.
        INT32 Steps = isfinite(Length) ? (INT32)ceilf(Length / 2) : 1;
        // At least one step keeps the division below valid; the cap bounds the work for very long
        // curves, whose steps then grow longer than two pixels.
        Steps = Steps < 1 ? 1 : Steps > 256 ? 256 : Steps;
        CGfxPoint Prev = Cur;
        for (INT32 K = 1; K <= Steps; K++) {
          float T = (float)K / Steps, U = 1 - T;
          // The cubic in Bernstein form. At the last step T is exactly 1 and U is 0, so the final
          // segment ends on End itself and the next verb joins without a gap.
          CGfxPoint Q = {U * U * U * Cur.X + 3 * U * U * T * C1.X + 3 * U * T * T * C2.X + T * T * T * End.X,
                         U * U * U * Cur.Y + 3 * U * U * T * C1.Y + 3 * U * T * T * C2.Y + T * T * T * End.Y};
          GfxHairSegment(Prev.X, Prev.Y, Q.X, Q.Y, Clip, &Runs);
          Prev = Q;
        }
        Cur = End, P += N;
        break;
      }
      case GfxVerbClose:
        // A close consumes no points. If the contour already ends at its start, GfxHairSegment
        // adds nothing.
        GfxHairSegment(Cur.X, Cur.Y, Start.X, Start.Y, Clip, &Runs);
        Cur = Start;
        break;
    }
  }
  // Drawing all contours as one list means a translucent colour is not blended twice where they
  // cross.
  DrawRuns(S, Paint, Runs);
}

}  // namespace

// A translucent bitmap in an upright rectangle: clipped to the rectangle's
// pixels and painted with the alpha, which gives the pixels a layer would
// without allocating one the size of the clip.
static BOOLEAN PaintTranslucentRect(GfxCanvasState *S, const CGfxIRect &Pixels, const CGfxPaint &Paint,
                                    cairo_pattern_t *Source) {
  // FALSE tells GfxFillRect to take the general route. An opaque draw needs no layer, and a mask
  // filter or another blend mode cannot be had from a clipped source-over paint.
  if (Source == NULL || Paint.GetAlpha() == 255 || Paint.GetMaskFilter() != NULL ||
      Paint.GetBlendMode() != GfxBlendSrcOver)
    return FALSE;
  // TRUE with nothing drawn: the request is settled because no pixel could change.
  if (S->Singular || Pixels.IsEmpty()) return TRUE;
  cairo_t *Cr = S->Cr;
  // Pixels may have been written without cairo's knowledge, so it must be told before it draws
  // over them.
  cairo_surface_mark_dirty(S->Surface);
  cairo_save(Cr);
  // The source must be set before the matrix is reset: cairo ties a pattern to the matrix in force
  // at this call. In the other order the bitmap would be placed in device space.
  cairo_set_source(Cr, Source);
  cairo_identity_matrix(Cr);
  cairo_new_path(Cr);
  cairo_rectangle(Cr, Pixels.Left, Pixels.Top, Pixels.Width(), Pixels.Height());
  cairo_clip(Cr);
  cairo_set_operator(Cr, CAIRO_OPERATOR_OVER);
  cairo_paint_with_alpha(Cr, Paint.GetAlpha() / 255.0);
  cairo_restore(Cr);
  // An error stays with a cairo context and would silence later draws too.
  if (cairo_status(Cr) != CAIRO_STATUS_SUCCESS) GfxRecoverCanvas(S);
  return TRUE;
}

// The device pixels of an unsmoothed fill of R when the matrix keeps it
// upright: those whose centres lie inside it.
static BOOLEAN UprightPixels(const GfxCanvasState *S, const CGfxRect &R, const CGfxPaint &Paint, CGfxRect *Device,
                             CGfxIRect *Pixels) {
  // On FALSE neither output is written, so callers may read them only after TRUE.
  if (Paint.IsAntiAlias() || !S->Matrix.RectStaysRect()) return FALSE;
  S->Matrix.MapRect(Device, R);
  *Pixels = CGfxIRect::MakeLTRB(RoundClamp(Device->Left), RoundClamp(Device->Top), RoundClamp(Device->Right),
                                RoundClamp(Device->Bottom));
  return TRUE;
}

VOID GfxFillRect(GfxCanvasState *S, const CGfxRect &R, const CGfxPaint &Paint, cairo_pattern_t *Source) {
  CGfxRect D;
  CGfxIRect Pixels;
  if (UprightPixels(S, R, Paint, &D, &Pixels)) {
    // FillDeviceRect rounds D by the same rule, so both routes cover the same pixels. With a NULL
    // Source it is the one that draws.
    if (!PaintTranslucentRect(S, Pixels, Paint, Source)) FillDeviceRect(S, Paint, D, Source);
    return;
  }
  CGfxPath Path;
  // Smoothed or rotated rectangles go through the matrix as a path, always filled whatever the
  // paint's style.
  Path.AddRect(R);
  if (Path.IsValid()) GfxDrawShape(S, Paint, PathShape(Path, TRUE, FALSE), Source);
}

namespace {

BOOLEAN Finite(const CGfxRect &R) {
  return isfinite(R.Left) && isfinite(R.Top) && isfinite(R.Right) && isfinite(R.Bottom);
}

// Singular marks a matrix without an inverse, which cairo would answer with a lasting error.
GfxCanvasState *Drawable(GfxCanvasState *S) { return S != NULL && !S->Singular ? S : NULL; }

}  // namespace

VOID CGfxCanvas::DrawPaint(const CGfxPaint &Paint) {
  // TRUE from GfxFillOpaque ends the draw; otherwise the general path does the fill.
  if (Drawable(State_) == NULL || (Shortcuts_ && GfxFillOpaque(State_, State_->RectClip, Paint))) return;
  GfxDrawShape(State_, Paint, PaintShape(), NULL);
}

VOID CGfxCanvas::DrawColor(UINT32 Argb, GfxBlendMode Mode) {
  CGfxPaint Paint;
  Paint.SetColor(Argb);
  Paint.SetBlendMode(Mode);
  DrawPaint(Paint);
}

VOID CGfxCanvas::DrawRect(const CGfxRect &Rect, const CGfxPaint &Paint) {
  GfxCanvasState *S = Drawable(State_);
  // The check must come before Sorted: fminf and fmaxf return the other operand for a NaN and
  // would hide it.
  if (S == NULL || !Finite(Rect)) return;
  CGfxRect R = Sorted(Rect);
  float W = Paint.GetStrokeWidth();
  GfxPaintStyle Style = Paint.GetStyle();
  // A zero width adds nothing to a fill, so no hairline is drawn around it.
  if (Style == GfxStyleFill || (Style == GfxStyleStrokeAndFill && W == 0)) {
    CGfxRect D;
    CGfxIRect Pixels;
    if (Shortcuts_ && UprightPixels(S, R, Paint, &D, &Pixels) && GfxFillOpaque(S, Pixels, Paint)) return;
    GfxFillRect(S, R, Paint, NULL);
    return;
  }
  // Only the pure stroke style gets here with width 0.
  if (W == 0) {
    if (S->Matrix.RectStaysRect()) {
      CGfxRect D;
      S->Matrix.MapRect(&D, R);
      GfxRunList Runs;
      HairDeviceRect(D, &Runs);
      DrawRuns(S, Paint, Runs);
    } else {
      CGfxPath Path;
      Path.AddRect(R);
      if (Path.IsValid()) HairPath(S, Path, Paint);
    }
    return;
  }
  // A right-angled corner has a miter ratio of about 1.41421. Below that limit corners are
  // bevelled and the outline is no longer a rectangle. With width 4, a side from 10 to 20 grows to
  // 8 to 22.
  if (Style == GfxStyleStrokeAndFill && Paint.GetStrokeJoin() == GfxJoinMiter && Paint.GetStrokeMiter() >= 1.41422f) {
    // Stroke and fill of a mitred rectangle is the rectangle grown by half the width.
    R.Outset(W / 2, W / 2);
    GfxFillRect(S, R, Paint, NULL);
    return;
  }
  CGfxPath Path;
  Path.AddRect(R);
  if (Path.IsValid()) GfxDrawShape(S, Paint, PathShape(Path, Style == GfxStyleStrokeAndFill, TRUE), NULL);
}

VOID CGfxCanvas::DrawPath(const CGfxPath &Path, const CGfxPaint &Paint) {
  GfxCanvasState *S = Drawable(State_);
  if (S == NULL || !Path.IsValid() || Path.IsEmpty() || !Path.IsFinite()) return;
  float W = Paint.GetStrokeWidth();
  GfxPaintStyle Style = Paint.GetStyle();
  if (Style == GfxStyleFill || (Style == GfxStyleStrokeAndFill && W == 0)) {
    GfxDrawShape(S, Paint, PathShape(Path, TRUE, FALSE), NULL);
  } else if (W == 0) {
    HairPath(S, Path, Paint);
  } else {
    GfxDrawShape(S, Paint, PathShape(Path, Style == GfxStyleStrokeAndFill, TRUE), NULL);
  }
}

VOID CGfxCanvas::DrawRoundRect(const CGfxRect &Rect, float Rx, float Ry, const CGfxPaint &Paint) {
  // The negated tests also send NaN radii to the square-cornered rectangle.
  if (!(Rx > 0) || !(Ry > 0)) {
    DrawRect(Rect, Paint);
    return;
  }
  CGfxPath Path;
  Path.AddRoundRect(Sorted(Rect), Rx, Ry);
  DrawPath(Path, Paint);
}

VOID CGfxCanvas::DrawOval(const CGfxRect &Oval, const CGfxPaint &Paint) {
  CGfxRect R = Sorted(Oval);
  if (R.IsEmpty()) return;
  CGfxPath Path;
  Path.AddOval(R);
  DrawPath(Path, Paint);
}

VOID CGfxCanvas::DrawCircle(float Cx, float Cy, float Radius, const CGfxPaint &Paint) {
  if (!(Radius > 0)) return;
  DrawOval(CGfxRect::MakeLTRB(Cx - Radius, Cy - Radius, Cx + Radius, Cy + Radius), Paint);
}

VOID CGfxCanvas::DrawArc(const CGfxRect &Oval, float StartAngle, float SweepAngle, BOOLEAN UseCenter,
                         const CGfxPaint &Paint) {
  CGfxRect R = Sorted(Oval);
  if (R.IsEmpty() || SweepAngle == 0) return;
  CGfxPath Path;
  if (UseCenter) {
    // The contour runs from the centre to the arc's start, along the arc, and back through Close.
    Path.MoveTo(R.CenterX(), R.CenterY());
    Path.ArcTo(R, StartAngle, SweepAngle, FALSE);
    Path.Close();
  } else {
    // The arc stays open when stroked; a fill closes it along the chord.
    Path.AddArc(R, StartAngle, SweepAngle);
  }
  DrawPath(Path, Paint);
}

VOID CGfxCanvas::DrawLine(float X0, float Y0, float X1, float Y1, const CGfxPaint &Paint) {
  GfxCanvasState *S = Drawable(State_);
  if (S == NULL || !isfinite(X0) || !isfinite(Y0) || !isfinite(X1) || !isfinite(Y1)) return;
  float W = Paint.GetStrokeWidth();
  if (W == 0) {
    CGfxIRect Clip;
    if (!HairClip(S, &Clip)) return;
    CGfxPoint A, B;
    S->Matrix.MapXY(X0, Y0, &A);
    S->Matrix.MapXY(X1, Y1, &B);
    GfxRunList Runs;
    // The end pixel is left out: from (0, 0) to (3, 0) columns 0, 1 and 2 are drawn.
    GfxHairSegment(A.X, A.Y, B.X, B.Y, Clip, &Runs);
    DrawRuns(S, Paint, Runs);
    return;
  }
  BOOLEAN Axis = X0 == X1 || Y0 == Y1;
  // Round caps are excluded because their ends are not rectangular.
  if (!Paint.IsAntiAlias() && Axis && Paint.GetStrokeCap() != GfxCapRound && S->Matrix.RectStaysRect()) {
    // An axis-aligned stroke without smoothing is a rectangle of pixels.
    float Ext = Paint.GetStrokeCap() == GfxCapSquare ? W / 2 : 0;
    // A zero-length line has no area with butt caps; with square caps it becomes a W by W square.
    if (X0 == X1 && Y0 == Y1 && Ext == 0) return;
    // From (2, 5) to (8, 5) with width 2, butt caps give {2, 4, 8, 6} and square caps {1, 4, 9,
    // 6}.
    CGfxRect R = (Y0 == Y1 && X0 != X1)
                     ? CGfxRect::MakeLTRB(fminf(X0, X1) - Ext, Y0 - W / 2, fmaxf(X0, X1) + Ext, Y0 + W / 2)
                     : CGfxRect::MakeLTRB(X0 - W / 2, fminf(Y0, Y1) - Ext, X0 + W / 2, fmaxf(Y0, Y1) + Ext);
    CGfxRect D;
    S->Matrix.MapRect(&D, R);
    FillDeviceRect(S, Paint, D);
    return;
  }
  CGfxPath Path;
  Path.MoveTo(X0, Y0);
  Path.LineTo(X1, Y1);
  if (Path.IsValid()) GfxDrawShape(S, Paint, PathShape(Path, FALSE, TRUE), NULL);
}

VOID CGfxCanvas::DrawPoints(GfxPointMode Mode, UINT32 Count, const CGfxPoint *Points, const CGfxPaint &Paint) {
  GfxCanvasState *S = Drawable(State_);
  if (S == NULL || Points == NULL || Count == 0) return;
  float W = Paint.GetStrokeWidth();
  if (W == 0) {
    CGfxIRect Clip;
    if (!HairClip(S, &Clip)) return;
    GfxRunList Runs;
    if (Mode == GfxPointsPoints) {
      for (UINT32 I = 0; I < Count; I++) {
        CGfxPoint D;
        S->Matrix.MapXY(Points[I].X, Points[I].Y, &D);
        // The pixel that holds the point, so floor and not rounding: (2.7, 3.2) lights pixel (2,
        // 3).
        CGfxIRect Pixel = CGfxIRect::MakeXYWH(FloorClamp(D.X), FloorClamp(D.Y), 1, 1);
        if (Pixel.Intersects(Clip)) Runs.Add(Pixel);
      }
    } else {
      UINT32 Step = Mode == GfxPointsLines ? 2 : 1;
      // An odd last point has no partner and is ignored in line mode: five points give two
      // segments.
      for (UINT32 I = 0; I + 1 < Count; I += Step) {
        CGfxPoint A, B;
        S->Matrix.MapXY(Points[I].X, Points[I].Y, &A);
        S->Matrix.MapXY(Points[I + 1].X, Points[I + 1].Y, &B);
        GfxHairSegment(A.X, A.Y, B.X, B.Y, Clip, &Runs);
      }
    }
    DrawRuns(S, Paint, Runs);
    return;
  }
  if (Mode == GfxPointsPoints) {
    CGfxPath Path;
    for (UINT32 I = 0; I < Count; I++) {
      if (Paint.GetStrokeCap() == GfxCapRound)
        Path.AddCircle(Points[I].X, Points[I].Y, W / 2);
      else
        Path.AddRect(CGfxRect::MakeLTRB(Points[I].X - W / 2, Points[I].Y - W / 2, Points[I].X + W / 2, Points[I].Y + W / 2));
    }
    // Squares and circles are filled whatever the paint's style. One point that is not finite
    // drops the whole call.
    if (Path.IsValid() && Path.IsFinite()) GfxDrawShape(S, Paint, PathShape(Path, TRUE, FALSE), NULL);
    return;
  }
  UINT32 Step = Mode == GfxPointsLines ? 2 : 1;
  for (UINT32 I = 0; I + 1 < Count; I += Step)
    DrawLine(Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y, Paint);
}

VOID CGfxCanvas::DrawPoint(float X, float Y, const CGfxPaint &Paint) {
  CGfxPoint P = {X, Y};
  DrawPoints(GfxPointsPoints, 1, &P, Paint);
}
