/*
 * Turns pointer moves into dragging or resizing of an element, and a fast release into a
 * decelerating glide. OnPress records the starting geometry and takes a listener slot, through
 * which moves arrive at OnMove until OnRelease gives the slot back. KineticScroller wraps a
 * DragTracker, reads the velocity its OnRelease computes, and animates the target from where the
 * drag left it.
 */
#include "toolkit/widgets/DragTracker.h"

#include "Hardware.h"
#include "toolkit/Clock.h"
#include "toolkit/GuiManager.h"

namespace {
UINT32 TakeListenerSlot(CPointerListener *Listener) {
  CGuiManager *Gui = GetGuiManager();
  return Gui != NULL ? Gui->AddPointerListener(Listener) : GUI_NO_SLOT;
}

VOID FreeListenerSlot(CPointerListener *Listener, UINT32 *Index) {
  CGuiManager *Gui = GetGuiManager();
  // The slot is cleared only while it still holds this listener, so another listener's entry
  // survives. The index is reset in every case, which makes a second call do nothing.
  if (*Index != GUI_NO_SLOT && Gui != NULL && *Index < GUI_LISTENER_SLOTS && Gui->PointerListeners[*Index] == Listener)
    Gui->PointerListeners[*Index] = NULL;
  *Index = GUI_NO_SLOT;
}

VOID PointerPosition(INT32 *X, INT32 *Y) {
  CGuiManager *Gui = GetGuiManager();
  *X = Gui != NULL ? Gui->PointerX : 0;
  *Y = Gui != NULL ? Gui->PointerY : 0;
}

// DRAG_NO_LIMIT is -1, so -1 cannot itself serve as a limit. The maximum is applied last and wins
// if the two cross.
INT32 Clamp(INT32 Value, INT32 Min, INT32 Max) {
  if (Min != DRAG_NO_LIMIT) Value = ToolkitMax(Value, Min);
  if (Max != DRAG_NO_LIMIT) Value = ToolkitMin(Value, Max);
  return Value;
}

INT32 ParentAbsoluteX(const CElement *E) { return E->GetParent() != NULL ? E->GetParent()->GetAbsoluteX() : 0; }
INT32 ParentAbsoluteY(const CElement *E) { return E->GetParent() != NULL ? E->GetParent()->GetAbsoluteY() : 0; }
}  // namespace

// A tracker that dies mid-drag must not stay among the listeners.
DragTracker::~DragTracker() { FreeListenerSlot(this, &ListenerIndex); }

VOID DragTracker::OnPress() {
  if (Target != NULL) {
    PointerPosition(&PressX, &PressY);
    // The offset keeps the grabbed point under the pointer: a target at 100 pressed at 130 gives
    // -30, and a move to 150 puts it at 120, less the parent's absolute position.
    OffsetX = Target->GetAbsoluteX() - PressX;
    OffsetY = Target->GetAbsoluteY() - PressY;
    if (ListenerIndex == GUI_NO_SLOT) ListenerIndex = TakeListenerSlot(this);
    Dragging = TRUE;
  }
  SampleIndex = SampleCount = 0;
}

VOID DragTracker::OnMove(INT32 X, INT32 Y) {
  if (Dragging && Target != NULL) {
    // 1-4.
    INT32 NewX = X + OffsetX - ParentAbsoluteX(Target);
    // In scroll-bar mode the target runs against the pointer: with height 912, ten pixels down
    // give 912 * -10 / 456 = -20, so it sits 20 above its place at the press.
    INT32 NewY = ScrollBarMode
                     ? PressY + (INT32)((INT64)Target->GetHeight() * (PressY - Y) / DRAG_THUMB_SCALE) + OffsetY -
                           ParentAbsoluteY(Target)
                     : Y + OffsetY - ParentAbsoluteY(Target);
    NewX = Clamp(NewX, MinX, MaxX);
    NewY = Clamp(NewY, MinY, MaxY);
    if (Mode == DragHorizontal || Mode == DragBoth) Target->SetX(NewX);
    if (Mode == DragVertical || Mode == DragBoth) Target->SetY(NewY);
  }
  // 5: every move is a speed sample.
  Record(X, Y);
}

VOID DragTracker::Record(INT32 X, INT32 Y) {
  PrevTime = LastTime;
  PrevX = LastX;
  PrevY = LastY;
  LastTime = AsmReadTsc();
  LastX = X;
  LastY = Y;
  // Two moves in the same counter tick would divide by zero.
  double ElapsedMs = (double)(TscToNanoseconds(LastTime) - TscToNanoseconds(PrevTime)) / 1000000.0;
  if (ElapsedMs <= 0) ElapsedMs = 1.0;
  // Speeds are in pixels per second: 8 pixels in 16 ms give 500. The ring holds the latest five.
  SamplesX[SampleIndex] = (double)(LastX - PrevX) * 1000.0 / ElapsedMs;
  SamplesY[SampleIndex] = (double)(LastY - PrevY) * 1000.0 / ElapsedMs;
  SampleCount++;
  SampleIndex = (SampleIndex + 1) % DRAG_SAMPLES;
}

VOID DragTracker::OnRelease() {
  if (Target != NULL && ListenerIndex != GUI_NO_SLOT) {
    FreeListenerSlot(this, &ListenerIndex);
    Dragging = FALSE;
  }
  VelocityX = VelocityY = 0;
  // Fewer than five samples, or an end within 10 pixels of the press on both axes, leaves the
  // velocity at 0, so no glide follows.
  if (SampleCount < DRAG_SAMPLES) return;
  if (ToolkitAbs(LastX - PressX) <= DRAG_FLING_SLOP && ToolkitAbs(LastY - PressY) <= DRAG_FLING_SLOP) return;
  double SumX = 0, SumY = 0;
  for (INT32 I = 0; I < DRAG_SAMPLES; I++) {
    SumX += SamplesX[I];
    SumY += SamplesY[I];
  }
  VelocityX = SumX / 5.0;
  VelocityY = SumY / 5.0;
}

SimpleDragTracker::~SimpleDragTracker() { FreeListenerSlot(this, &ListenerIndex); }

VOID SimpleDragTracker::OnPress() {
  if (Target == NULL) return;
  PointerPosition(&PressX, &PressY);
  StartWidth = Target->GetWidth();
  StartHeight = Target->GetHeight();
  if (ListenerIndex == GUI_NO_SLOT) ListenerIndex = TakeListenerSlot(this);
  Active = TRUE;
}

VOID SimpleDragTracker::OnMove(INT32 X, INT32 Y) {
  if (!Active || Target == NULL) return;
  INT32 W = Clamp(X + StartWidth - PressX, MinWidth, MaxWidth);
  INT32 H = Clamp(Y + StartHeight - PressY, MinHeight, MaxHeight);
  if (Mode == DragHorizontal || Mode == DragBoth) Target->SetWidth(W);
  if (Mode == DragVertical || Mode == DragBoth) Target->SetHeight(H);
}

VOID SimpleDragTracker::OnRelease() {
  if (Target == NULL) return;
  FreeListenerSlot(this, &ListenerIndex);
  Active = FALSE;
}

KineticScroller::KineticScroller(UINT32 AxisMode) : Mode(AxisMode) {
  Tracker.Mode = AxisMode;
  Fling.Target = this;
}

KineticScroller::~KineticScroller() { Fling.Target = NULL; }

VOID KineticScroller::OnPress() {
  // A glide still running would move the target against the new drag.
  StopAnimation(&Fling);
  Tracker.OnPress();
}

VOID KineticScroller::OnRelease() {
  // 1-2.
  Tracker.OnRelease();
  INT32 Vx = (INT32)Tracker.VelocityX, Vy = (INT32)Tracker.VelocityY;
  if (Mode == DragHorizontal && Vx == 0) return;
  if (Mode == DragVertical && Vy == 0) return;
  if (Vx == 0 && Vy == 0) return;
  if (Target == NULL || !(Deceleration > 0)) return;
  // 3-4: each axis travels v^2 / (2 x deceleration).
  double Tx = (double)ToolkitAbs(Vx) / Deceleration, Ty = (double)ToolkitAbs(Vy) / Deceleration;
  double T = ToolkitMax(ToolkitMax(Tx, Ty), 0.5);
  double Ax = Vx < 0 ? -Deceleration : Deceleration, Ay = Vy < 0 ? -Deceleration : Deceleration;
  StartX = Target->GetX();
  StartY = Target->GetY();
  // A speed of 1400 at deceleration 1400 takes 1 s and covers 1400 - 700 = 700 pixels. Ax carries
  // the sign of the speed, so a glide to the left mirrors this.
  EndX = (INT32)(Vx * Tx + StartX - Ax * Tx * Tx * 0.5);
  EndY = (INT32)(Vy * Ty + StartY - Ay * Ty * Ty * 0.5);
  // 5.
  if (Snap) {
    INT32 Sx = Vx < 0 ? -SnapStepX : SnapStepX, Sy = Vy < 0 ? -SnapStepY : SnapStepY;
    // The step takes the sign of the motion: a step of 100 turns 260 into 300 going right, and
    // -260 into -300 going left. A step of 0 skips the snapping.
    if (Sx != 0) EndX = Sx * ((EndX + Sx / 2) / Sx);
    if (Sy != 0) EndY = Sy * ((EndY + Sy / 2) / Sy);
  }
  // 6.
  Fling.Duration = (UINT32)(T * 1000);
  Fling.Easing = FlingEasing;
  StartAnimation(&Fling);
}

VOID KineticScroller::OnAnimationProgress(UINT32, double P) {
  if (Target == NULL) return;
  // The limits are applied at each progress step, so an end point beyond one holds the target at
  // the limit while the animation runs out.
  INT32 X = Clamp(StartX + (INT32)((EndX - StartX) * P), MinX, MaxX);
  INT32 Y = Clamp(StartY + (INT32)((EndY - StartY) * P), MinY, MaxY);
  if (Mode == DragHorizontal || Mode == DragBoth) Target->SetX(X);
  if (Mode == DragVertical || Mode == DragBoth) Target->SetY(Y);
}
