// Paths: move, line, quadratic and cubic segments in floats, with the
// shapes the toolkit adds (rectangles, rounded rectangles, ovals, arcs).
#pragma once

#include "toolkit/gfx/GfxTypes.h"

enum GfxFillType : UINT32 {
  GfxFillWinding = 0,
  GfxFillEvenOdd = 1,
};

enum GfxPathDirection : UINT32 {
  GfxDirectionCW = 0,
  GfxDirectionCCW = 1,
};

enum GfxPathVerb : UINT8 {
  GfxVerbMove = 0,   // one point
  GfxVerbLine = 1,   // one point
  GfxVerbQuad = 2,   // two points
  GfxVerbCubic = 3,  // three points
  GfxVerbClose = 4,  // no point
};

// A path grows on the C heap; when a growth fails the path is marked failed
// (IsValid FALSE), keeps what it had and later additions are ignored; a
// failed path draws nothing.
class CGfxPath {
 public:
  CGfxPath() = default;
  ~CGfxPath();
  CGfxPath(const CGfxPath &) = delete;
  CGfxPath &operator=(const CGfxPath &) = delete;

  VOID Reset();
  // Deep copy; FALSE (and this path failed) when the copy cannot be allocated.
  BOOLEAN CopyFrom(const CGfxPath &Other);
  BOOLEAN IsValid() const { return !Failed_; }
  BOOLEAN IsEmpty() const { return VerbCount_ == 0; }
  // Every point is a finite number (a path that is not draws nothing).
  BOOLEAN IsFinite() const;

  GfxFillType GetFillType() const { return FillType_; }
  VOID SetFillType(GfxFillType Type) { FillType_ = Type; }

  VOID MoveTo(float X, float Y);
  VOID LineTo(float X, float Y);
  VOID QuadTo(float X1, float Y1, float X2, float Y2);
  VOID CubicTo(float X1, float Y1, float X2, float Y2, float X3, float Y3);
  // Relative to the last point.
  VOID RLineTo(float Dx, float Dy);
  VOID Close();

  VOID AddRect(const CGfxRect &Rect, GfxPathDirection Dir = GfxDirectionCW);
  // Radii larger than half the rectangle are reduced to it; 0 gives a rectangle.
  VOID AddRoundRect(const CGfxRect &Rect, float Rx, float Ry, GfxPathDirection Dir = GfxDirectionCW);
  VOID AddOval(const CGfxRect &Oval, GfxPathDirection Dir = GfxDirectionCW);
  VOID AddCircle(float Cx, float Cy, float Radius, GfxPathDirection Dir = GfxDirectionCW);
  // An arc of the oval from StartAngle sweeping SweepAngle degrees (clockwise
  // for positive sweeps, 0 degrees at 3 o'clock), as its own contour.
  VOID AddArc(const CGfxRect &Oval, float StartAngle, float SweepAngle);
  // The same arc continuing the contour (a line to its start), or starting a
  // new contour when ForceMoveTo is set or the path is empty.
  VOID ArcTo(const CGfxRect &Oval, float StartAngle, float SweepAngle, BOOLEAN ForceMoveTo);
  VOID AddPoly(const CGfxPoint *Points, UINT32 Count, BOOLEAN CloseIt);
  VOID AddPath(const CGfxPath &Other, float Dx = 0, float Dy = 0);

  VOID Offset(float Dx, float Dy);
  VOID Transform(const CGfxMatrix &Matrix);
  // Bounds of all points (control points included); empty for an empty path.
  CGfxRect GetBounds() const;
  // The last point; FALSE for an empty path.
  BOOLEAN GetLastPoint(CGfxPoint *Out) const;

  UINT32 CountVerbs() const { return VerbCount_; }
  UINT32 CountPoints() const { return PointCount_; }
  const GfxPathVerb *Verbs() const { return Verbs_; }
  const CGfxPoint *Points() const { return Points_; }

 private:
  BOOLEAN Grow(UINT32 Verbs, UINT32 Points);
  VOID EnsureMove();
  VOID ArcSegments(const CGfxRect &Oval, float StartAngle, float SweepAngle, BOOLEAN Move);

  GfxPathVerb *Verbs_ = NULL;
  CGfxPoint *Points_ = NULL;
  UINT32 VerbCount_ = 0;
  UINT32 PointCount_ = 0;
  UINT32 VerbCapacity_ = 0;
  UINT32 PointCapacity_ = 0;
  INT32 LastMove_ = -1;  // index of the current contour's move point
  GfxFillType FillType_ = GfxFillWinding;
  BOOLEAN Failed_ = FALSE;
  BOOLEAN NeedMove_ = TRUE;
};
