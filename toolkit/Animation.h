// Timed animations: the record that the animation manager steps, the
// listener it reports to, the easing curves, and the manager that advances
// every running record once per animation pass of the main loop.
//
// A record is normally its own listener: it applies its easing curve to the
// manager's progress and hands the result to its target (a widget's or a
// scroller's animation interface) under the record's id.
#pragma once
#include "toolkit/GuiInterfaces.h"

class CAnimationRecord;

#define ANIMATION_SLOTS 400
#define ANIMATION_NO_CUE 0xFFFFFFFFU
#define ANIMATION_CUES 5

// What the manager tells about a record. Every operation does nothing by default.
class CAnimationListener {
 public:
  virtual VOID OnAnimationStart(CAnimationRecord *Record) { (VOID) Record; }
  virtual VOID OnAnimationEnd(CAnimationRecord *Record) { (VOID) Record; }
  virtual VOID OnAnimationRepeat(CAnimationRecord *Record) { (VOID) Record; }
  virtual VOID OnAnimationProgress(CAnimationRecord *Record, double Progress) {
    (VOID) Record;
    (VOID) Progress;
  }
  virtual VOID OnAnimationCue(CAnimationRecord *Record, UINT32 Index) {
    (VOID) Record;
    (VOID) Index;
  }

 protected:
  virtual ~CAnimationListener() {}
};

// The animation interface of whatever an animation moves.
class CAnimationTarget {
 public:
  virtual VOID OnAnimationStart(UINT32 Id) { (VOID) Id; }
  virtual VOID OnAnimationEnd(UINT32 Id) { (VOID) Id; }
  virtual VOID OnAnimationProgress(UINT32 Id, double Progress) {
    (VOID) Id;
    (VOID) Progress;
  }

 protected:
  virtual ~CAnimationTarget() {}
};

typedef double (*AnimationEasing)(const CAnimationRecord *Record);

// t, t (2 - t) and t^3 of the record's progress t.
double EaseLinear(const CAnimationRecord *Record);
double EaseOutQuad(const CAnimationRecord *Record);
double EaseInCubic(const CAnimationRecord *Record);

class CAnimationRecord : public CAnimationListener, public ToolkitObject {
 public:
  CAnimationRecord();
  // A record leaves the manager's table when it dies, so no step reaches it.
  ~CAnimationRecord() override;

  VOID OnAnimationStart(CAnimationRecord *Record) override;
  VOID OnAnimationEnd(CAnimationRecord *Record) override;
  VOID OnAnimationProgress(CAnimationRecord *Record, double Progress) override;

  UINT64 Start;     // ms, the current run's start
  UINT64 Now;       // ms, the last step
  UINT64 PausedAt;  // ms, when the record was found stopped; 0 when not paused
  UINT32 Duration;  // ms of one run
  BOOLEAN Repeat;
  UINT32 Delay;     // ms before the progress starts
  UINT32 Reversed;  // non-zero: the run goes from 1 to 0
  BOOLEAN AutoReverse;
  BOOLEAN Running;
  double Progress;
  CAnimationListener *Listener;  // the record itself unless changed
  UINT32 Cues[ANIMATION_CUES];   // ms from a run's start; ANIMATION_NO_CUE for none
  INT32 TableIndex;              // slot in the manager, -1 when not registered
  AnimationEasing Easing;
  CAnimationTarget *Target;
  UINT32 Id;
};

class CAnimationManager : public CPassCallback, public ToolkitObject {
 public:
  BOOLEAN Active;
  UINT32 CallbackIndex;  // among the GUI manager's callbacks, GUI_NO_SLOT when none
  CAnimationRecord *Slots[ANIMATION_SLOTS];

  VOID OnPassEvent(UINT32 Kind, UINT32 Parameter) override;
  // Advances every running record and keeps the animation pass requested
  // while one runs.
  VOID StepAnimations();
  // The record's slot, or the first free one when it has none; -1 when full.
  INT32 Register(CAnimationRecord *Record);
  VOID Unregister(CAnimationRecord *Record);
  ~CAnimationManager() override;
};

// The singleton, created on first use and registered as the animation pass.
CAnimationManager *GetAnimationManager();
CAnimationManager *PeekAnimationManager();

// (Re)starts the record now: pause cleared, running, the listener's
// OnAnimationStart, the record in the manager's table, the pass requested.
VOID StartAnimation(CAnimationRecord *Record);
// Stops the record where it is (it keeps its slot).
inline VOID StopAnimation(CAnimationRecord *Record) {
  if (Record != NULL) Record->Running = FALSE;
}
