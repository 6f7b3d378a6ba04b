// CPageContainer (type 2001): the container behind every page and panel.
// It hosts child widgets in its own element, moves the focus among them by
// arrow keys under one of eight navigation modes, plays the page transition
// (the new page slides in from the right, the page being left fades out),
// and can carry a periodic timer whose ticks reach its event callback.
#pragma once
#include "toolkit/GuiInterfaces.h"
#include "toolkit/widgets/Widget.h"

#define PAGE_TRANSITION_MS 400

// Navigation modes: which arrow events a container handles, passes up or drops.
enum PageNavigationMode : UINT32 {
  NavigateWrapAll = 0,    // both axes, wrapping at the ends
  NavigateWrapAtRoot = 1, // both axes, wrapping only on the root page; else the ends pass up
  NavigateHorizontal = 2, // Left and Right without wrap; Tab wraps; Up and Down dropped
  NavigateNoUp = 3,       // Up dropped, Down passed up
  NavigateNoDown = 4,     // Up passed up, Down dropped
  NavigateUpDownOut = 5,  // Up and Down passed up
  NavigateClosed = 6,     // Up and Down dropped; no wrap below the root
  NavigatePassAll = 7,    // every event passed up
};

class CPageContainer;

// The container's periodic timer: each tick reaches PageTimerTick.
class CPageTimerTarget : public CTimerTarget {
 public:
  VOID OnPeriodicTimer() override;
  CPageContainer *Owner = NULL;
};

class CPageContainer : public CWidget {
 public:
  static CPageContainer *Create(CElement *Parent);

  // Arrow keys move the focus along the focus chains; Home and End go to its
  // ends; other actions go to the callback.
  BOOLEAN HandleAction(UINT32 Action) override;
  VOID OnTimer(UINT32 Param) override { PageTimerTick(Param); }
  VOID OnEvent(UINT32 Code) override;
  VOID ApplyAttributes(const AttributeNode *List) override;
  CElement *GetChildHost() override { return Element; }
  VOID OnAnimationEnd(UINT32 Id) override;
  VOID OnAnimationProgress(UINT32 Id, double Progress) override;

  // Reports a tick (event 23, the parameter in the event's data) to the
  // callback; its answer, or 0 without a callback.
  UINTN PageTimerTick(UINT32 Param);
  // Slides the page in from the right of its home position or, with Fade
  // set, fades it out; TransitionIdle is 0 until it ends.
  VOID StartTransition();

  CPageTimerTarget TimerTarget;
  INT32 StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  INT32 CurrentX = 0, CurrentY = 0;
  INT32 HomeX = -1, HomeY = -1;
  CAnimationRecord PageAnimation;
  UINT32 NavigationMode = NavigateWrapAtRoot;
  UINT32 TimerHandle = 0;  // a callback timer of the timer service; 0 for none
  BOOLEAN Fade = FALSE;

 protected:
  CPageContainer() = default;
  ~CPageContainer() override;
  EFI_STATUS Construct(CElement *Parent);
  // TRUE when this event is to be ignored because the container is the root or has no parent.
  BOOLEAN IgnoresEvents() const;
  BOOLEAN OwnerAncestorIsRoot() const;
  VOID PassUp(UINT32 Code);

 private:
  // Moves the focus among the children; at their end Code is passed up when
  // PassUpAtEnd holds and no wrap was asked for, else dropped.
  VOID MoveFocus(BOOLEAN Forward, BOOLEAN Wrap, BOOLEAN PassUpAtEnd, UINT32 Code);
  VOID CancelTimer();
};

extern const ClassRecord CPageContainerClass;
