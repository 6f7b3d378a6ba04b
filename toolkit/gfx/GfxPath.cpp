// Paths: growable verb and point arrays, and the shapes built from them.
#include <math.h>
#include <string.h>

#include "toolkit/gfx/GfxPath.h"

// Stores a shape as two parallel arrays, one of verbs and one of points, where a verb's kind tells
// how many points it uses. The shape builders (rectangles, ovals, arcs, polygons) reduce to
// MoveTo, LineTo, CubicTo and Close, which reserve room through Grow before they append. Segment
// calls first run EnsureMove, so a contour begins with a move even after a Close. Once a growth
// fails, Failed_ makes further additions do nothing until Reset clears it.
CGfxPath::~CGfxPath() {
  GfxFree(Verbs_);
  GfxFree(Points_);
}

// Keeps both buffers and their capacities, so a path that is refilled can reuse them.
VOID CGfxPath::Reset() {
  VerbCount_ = 0;
  PointCount_ = 0;
  LastMove_ = -1;
  NeedMove_ = TRUE;
  Failed_ = FALSE;
  FillType_ = GfxFillWinding;
}

BOOLEAN CGfxPath::CopyFrom(const CGfxPath &Other) {
  if (&Other == this) return IsValid();
  // Has to come before Grow, which refuses a failed path and would otherwise carry the old
  // contents into a new buffer.
  Reset();
  if (!Grow(Other.VerbCount_, Other.PointCount_)) return FALSE;
  // Both arrays of an unused path are NULL, so memcpy is skipped for a zero count.
  if (Other.VerbCount_ != 0) memcpy(Verbs_, Other.Verbs_, Other.VerbCount_ * sizeof(GfxPathVerb));
  if (Other.PointCount_ != 0) memcpy(Points_, Other.Points_, Other.PointCount_ * sizeof(CGfxPoint));
  VerbCount_ = Other.VerbCount_;
  PointCount_ = Other.PointCount_;
  LastMove_ = Other.LastMove_;
  NeedMove_ = Other.NeedMove_;
  FillType_ = Other.FillType_;
  // Copying a failed path copies its contents and its flag, so the call returns FALSE although the
  // allocation worked.
  Failed_ = Other.Failed_;
  return IsValid();
}

// Room for the given number of further verbs and points; a failure marks the path.
BOOLEAN CGfxPath::Grow(UINT32 Verbs, UINT32 Points) {
  if (Failed_) return FALSE;
  // Capacity starts at 16 and doubles: with 16 verbs stored, one more moves them to a buffer for
  // 32.
  if (VerbCount_ + Verbs > VerbCapacity_) {
    UINT32 Cap = VerbCapacity_ < 16 ? 16 : VerbCapacity_ * 2;
    while (Cap < VerbCount_ + Verbs) Cap *= 2;
    GfxPathVerb *N = (GfxPathVerb *)GfxAlloc(Cap * sizeof(GfxPathVerb));
    if (N == NULL) {
      Failed_ = TRUE;
      return FALSE;
    }
    if (VerbCount_ != 0) memcpy(N, Verbs_, VerbCount_ * sizeof(GfxPathVerb));
    GfxFree(Verbs_);
    Verbs_ = N;
    VerbCapacity_ = Cap;
  }
  if (PointCount_ + Points > PointCapacity_) {
    UINT32 Cap = PointCapacity_ < 16 ? 16 : PointCapacity_ * 2;
    while (Cap < PointCount_ + Points) Cap *= 2;
    CGfxPoint *N = (CGfxPoint *)GfxAlloc(Cap * sizeof(CGfxPoint));
    if (N == NULL) {
      // The verb array may already have been enlarged here. Only its capacity changed, not the
      // counts, so the stored path stays consistent.
      Failed_ = TRUE;
      return FALSE;
    }
    if (PointCount_ != 0) memcpy(N, Points_, PointCount_ * sizeof(CGfxPoint));
    GfxFree(Points_);
    Points_ = N;
    PointCapacity_ = Cap;
  }
  return TRUE;
}

VOID CGfxPath::MoveTo(float X, float Y) {
  if (!Grow(1, 1)) return;
  // Taken before the append, so it is the index the new point is about to get.
  LastMove_ = (INT32)PointCount_;
  Verbs_[VerbCount_++] = GfxVerbMove;
  Points_[PointCount_++] = CGfxPoint{X, Y};
  NeedMove_ = FALSE;
}

// A segment after a close (or on an empty path) starts at the last move point.
VOID CGfxPath::EnsureMove() {
  if (!NeedMove_) return;
  // After move (5,5), line, close, a further LineTo first gets a new move to (5,5). With no
  // earlier move LastMove_ is -1 and the contour starts at the origin.
  if (LastMove_ >= 0) {
    CGfxPoint P = Points_[LastMove_];
    MoveTo(P.X, P.Y);
  } else {
    MoveTo(0, 0);
  }
}

VOID CGfxPath::LineTo(float X, float Y) {
  EnsureMove();
  // Checked after EnsureMove, which may itself use up room. If that move could not be stored, this
  // Grow fails too and no segment is left without a move.
  if (!Grow(1, 1)) return;
  Verbs_[VerbCount_++] = GfxVerbLine;
  Points_[PointCount_++] = CGfxPoint{X, Y};
}

VOID CGfxPath::QuadTo(float X1, float Y1, float X2, float Y2) {
  EnsureMove();
  if (!Grow(1, 2)) return;
  Verbs_[VerbCount_++] = GfxVerbQuad;
  Points_[PointCount_++] = CGfxPoint{X1, Y1};
  Points_[PointCount_++] = CGfxPoint{X2, Y2};
}

VOID CGfxPath::CubicTo(float X1, float Y1, float X2, float Y2, float X3, float Y3) {
  EnsureMove();
  if (!Grow(1, 3)) return;
  Verbs_[VerbCount_++] = GfxVerbCubic;
  Points_[PointCount_++] = CGfxPoint{X1, Y1};
  Points_[PointCount_++] = CGfxPoint{X2, Y2};
  Points_[PointCount_++] = CGfxPoint{X3, Y3};
}

VOID CGfxPath::RLineTo(float Dx, float Dy) {
  CGfxPoint Last = {0, 0};
  // Leaves Last at (0,0) when the path has no points, so the first offset counts from the origin.
  GetLastPoint(&Last);
  LineTo(Last.X + Dx, Last.Y + Dy);
}

VOID CGfxPath::Close() {
  if (VerbCount_ == 0 || Verbs_[VerbCount_ - 1] == GfxVerbClose) return;
  if (!Grow(1, 0)) return;
  Verbs_[VerbCount_++] = GfxVerbClose;
  // LastMove_ is kept, since EnsureMove needs it to start the next contour at the same point.
  NeedMove_ = TRUE;
}

VOID CGfxPath::AddRect(const CGfxRect &R, GfxPathDirection Dir) {
  MoveTo(R.Left, R.Top);
  if (Dir == GfxDirectionCW) {
    LineTo(R.Right, R.Top);
    LineTo(R.Right, R.Bottom);
    LineTo(R.Left, R.Bottom);
  } else {
    LineTo(R.Left, R.Bottom);
    LineTo(R.Right, R.Bottom);
    LineTo(R.Right, R.Top);
  }
  Close();
}

// The cubic control distance that approximates a quarter circle.
static const float kQuarterArc = 0.5522847498f;

VOID CGfxPath::AddRoundRect(const CGfxRect &R, float Rx, float Ry, GfxPathDirection Dir) {
  float HalfW = R.Width() * 0.5f, HalfH = R.Height() * 0.5f;
  // The radii are limited separately: 30 by 30 on a 100 by 40 rectangle becomes 30 by 20, giving
  // elliptical corners.
  if (Rx > HalfW) Rx = HalfW;
  if (Ry > HalfH) Ry = HalfH;
  if (Rx <= 0 || Ry <= 0) {
    AddRect(R, Dir);
    return;
  }
  // Distance from a corner's tangent point to its control point. For Rx 10 it is about 5.52, which
  // puts the control point about 4.48 from the rectangle's edge.
  float Cx = Rx * kQuarterArc, Cy = Ry * kQuarterArc;
  float L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  if (Dir == GfxDirectionCW) {
    MoveTo(L + Rx, T);
    LineTo(Rt - Rx, T);
    CubicTo(Rt - Rx + Cx, T, Rt, T + Ry - Cy, Rt, T + Ry);
    LineTo(Rt, B - Ry);
    CubicTo(Rt, B - Ry + Cy, Rt - Rx + Cx, B, Rt - Rx, B);
    LineTo(L + Rx, B);
    CubicTo(L + Rx - Cx, B, L, B - Ry + Cy, L, B - Ry);
    LineTo(L, T + Ry);
    CubicTo(L, T + Ry - Cy, L + Rx - Cx, T, L + Rx, T);
  } else {
    MoveTo(L + Rx, T);
    CubicTo(L + Rx - Cx, T, L, T + Ry - Cy, L, T + Ry);
    LineTo(L, B - Ry);
    CubicTo(L, B - Ry + Cy, L + Rx - Cx, B, L + Rx, B);
    LineTo(Rt - Rx, B);
    CubicTo(Rt - Rx + Cx, B, Rt, B - Ry + Cy, Rt, B - Ry);
    LineTo(Rt, T + Ry);
    // Ends at the right end of the top edge; the Close below draws that edge back to the start.
    CubicTo(Rt, T + Ry - Cy, Rt - Rx + Cx, T, Rt - Rx, T);
  }
  Close();
}

VOID CGfxPath::AddOval(const CGfxRect &Oval, GfxPathDirection Dir) {
  // Radii of half each side shrink the straight edges to zero length, leaving four quarter curves.
  AddRoundRect(Oval, Oval.Width() * 0.5f, Oval.Height() * 0.5f, Dir);
}

VOID CGfxPath::AddCircle(float Cx, float Cy, float Radius, GfxPathDirection Dir) {
  if (Radius <= 0) return;
  AddOval(CGfxRect::MakeLTRB(Cx - Radius, Cy - Radius, Cx + Radius, Cy + Radius), Dir);
}

// Cubic pieces of at most a quarter turn each.
VOID CGfxPath::ArcSegments(const CGfxRect &Oval, float StartAngle, float SweepAngle, BOOLEAN Move) {
  float Rx = Oval.Width() * 0.5f, Ry = Oval.Height() * 0.5f;
  float Cx = Oval.CenterX(), Cy = Oval.CenterY();
  if (SweepAngle > 360) SweepAngle = 360;
  if (SweepAngle < -360) SweepAngle = -360;
  // A sweep of 100 degrees gives 2 pieces of 50, and 270 gives 3 of 90.
  int Pieces = (int)ceilf(fabsf(SweepAngle) / 90.0f);
  // ArcTo lets a zero sweep through; one piece avoids dividing by zero below.
  if (Pieces < 1) Pieces = 1;
  double Step = (double)SweepAngle / Pieces * (3.14159265358979323846 / 180.0);
  double A = (double)StartAngle * (3.14159265358979323846 / 180.0);
  // Control distance for a unit circle: a 90 degree step gives about 0.5523, matching kQuarterArc.
  // A negative sweep makes K negative, which turns the tangents round.
  double K = 4.0 / 3.0 * tan(Step / 4.0);
  float X0 = Cx + Rx * (float)cos(A), Y0 = Cy + Ry * (float)sin(A);
  if (Move)
    MoveTo(X0, Y0);
  else
    LineTo(X0, Y0);
  for (int I = 0; I < Pieces; I++) {
    double B = A + Step;
    double Ca = cos(A), Sa = sin(A), Cb = cos(B), Sb = sin(B);
    CubicTo(Cx + Rx * (float)(Ca - K * Sa), Cy + Ry * (float)(Sa + K * Ca), Cx + Rx * (float)(Cb + K * Sb),
            Cy + Ry * (float)(Sb - K * Cb), Cx + Rx * (float)Cb, Cy + Ry * (float)Sb);
    A = B;
  }
}

VOID CGfxPath::AddArc(const CGfxRect &Oval, float StartAngle, float SweepAngle) {
  if (Oval.IsEmpty() || SweepAngle == 0) return;
  ArcSegments(Oval, StartAngle, SweepAngle, TRUE);
}

VOID CGfxPath::ArcTo(const CGfxRect &Oval, float StartAngle, float SweepAngle, BOOLEAN ForceMoveTo) {
  if (Oval.IsEmpty()) return;
  // On an empty path a LineTo would make EnsureMove insert a move to the origin, so the arc starts
  // with its own move.
  ArcSegments(Oval, StartAngle, SweepAngle, ForceMoveTo || VerbCount_ == 0);
}

VOID CGfxPath::AddPoly(const CGfxPoint *Points, UINT32 Count, BOOLEAN CloseIt) {
  if (Count == 0) return;
  MoveTo(Points[0].X, Points[0].Y);
  for (UINT32 I = 1; I < Count; I++) LineTo(Points[I].X, Points[I].Y);
  if (CloseIt) Close();
}

VOID CGfxPath::AddPath(const CGfxPath &Other, float Dx, float Dy) {
  // Index of the current verb's first point; it must advance by exactly the number of points that
  // verb owns, and Close owns none.
  UINT32 P = 0;
  for (UINT32 V = 0; V < Other.VerbCount_; V++) {
    const CGfxPoint *Pt = Other.Points_ + P;
    switch (Other.Verbs_[V]) {
      case GfxVerbMove: MoveTo(Pt[0].X + Dx, Pt[0].Y + Dy), P += 1; break;
      case GfxVerbLine: LineTo(Pt[0].X + Dx, Pt[0].Y + Dy), P += 1; break;
      case GfxVerbQuad: QuadTo(Pt[0].X + Dx, Pt[0].Y + Dy, Pt[1].X + Dx, Pt[1].Y + Dy), P += 2; break;
      case GfxVerbCubic:
        CubicTo(Pt[0].X + Dx, Pt[0].Y + Dy, Pt[1].X + Dx, Pt[1].Y + Dy, Pt[2].X + Dx, Pt[2].Y + Dy);
        P += 3;
        break;
      case GfxVerbClose: Close(); break;
    }
  }
}

BOOLEAN CGfxPath::IsFinite() const {
  for (UINT32 I = 0; I < PointCount_; I++)
    if (!isfinite(Points_[I].X) || !isfinite(Points_[I].Y)) return FALSE;
  return TRUE;
}

VOID CGfxPath::Offset(float Dx, float Dy) {
  for (UINT32 I = 0; I < PointCount_; I++) Points_[I].X += Dx, Points_[I].Y += Dy;
}

// Maps the points in place. Their order and count stay the same, so LastMove_ still finds the move
// point, now transformed.
VOID CGfxPath::Transform(const CGfxMatrix &Matrix) { Matrix.MapPoints(Points_, Points_, PointCount_); }

CGfxRect CGfxPath::GetBounds() const {
  CGfxRect R;
  R.SetBounds(Points_, PointCount_);
  return R;
}

BOOLEAN CGfxPath::GetLastPoint(CGfxPoint *Out) const {
  if (PointCount_ == 0) return FALSE;
  *Out = Points_[PointCount_ - 1];
  return TRUE;
}
