// What widgets tell each other and their owners: the action codes that the
// key-to-action hook gives, the event codes that widgets post to their owner
// ancestors, and the record and callback through which a widget reports to
// the front end.
#pragma once
#include "efi/Base.h"

// Action codes of the key-to-action hook.
enum ControlAction : UINT32 {
  ActionNone = 0,
  ActionLeft = 1,
  ActionRight = 2,
  ActionUp = 3,
  ActionDown = 4,
  ActionPageUp = 5,
  ActionPageDown = 6,
  ActionTab = 7,
  ActionShiftTab = 8,
  ActionEnter = 9,
  ActionHome = 18,
  ActionEnd = 19,
  ActionSpace = 24,
  // End without moving the focus: the last item only gains and loses it.
  ActionTouchEnd = 25,
};

// Event codes posted to owner views (OnEvent).
enum WidgetEventCode : UINT32 {
  EventChildSizeChanged = 3,
  EventNavigateLeft = 36870,
  EventNavigateRight = 36871,
  EventNavigateUp = 36872,
  EventNavigateDown = 36873,
  EventScrollIntoView = 36876,
  EventNextField = 36877,
  EventCollapseAll = 36878,
  EventExpandAll = 36879,
  EventPageUp = 36880,
  EventPageDown = 36881,
  EventFirst = 36882,
  EventLast = 36883,
  EventFocusGained = 65537,
  EventFocusLost = 65538,
  EventPointerEntered = 65539,
  EventPointerLeft = 65540,
};

// Kinds of the event record a widget hands its callback.
enum WidgetEventKind : UINT32 {
  WidgetEventActivate = 9,
  WidgetEventTimerTick = 23,
};

// The 32-byte record of one report; the caller owns it for the call.
typedef struct {
  UINT32 Kind;
  UINT8 Reserved[28];
} WIDGET_EVENT;

// The widget's callback: its command id, the event, and an optional value
// (the 1022 control reports 0 or 3). Returns the front end's result.
typedef UINTN(EFIAPI *WIDGET_EVENT_CALLBACK)(UINT64 CommandId, WIDGET_EVENT *Event, UINT32 *Value);

// Command ids 0 and all-ones name no command.
#define WIDGET_NO_COMMAND_ALL_ONES 0xFFFFFFFFFFFFFFFFULL
