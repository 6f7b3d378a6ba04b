// What widgets tell each other and their owners: the action codes that the
// key-to-action hook gives, the event codes that widgets post to their owner
// ancestors, the kinds of the reports a widget hands its callback, the
// record and callback of those reports, and the widget type codes by which
// the front end's factory creates widgets.
#pragma once
#include "efi/Base.h"

// Action codes of the key-to-action hook, as HandleAction receives them.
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
  ActionPlus = 10,
  ActionMinus = 11,
  ActionBackspace = 12,
  ActionEsc = 13,
  ActionLetter = 14,
  ActionDigit = 15,
  ActionLetterK = 16,
  ActionLetterM = 17,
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
  // A descendant asks the container to redraw.
  EventRedraw = 65545,
};

// Kinds of the event record a widget hands its callback.
enum WidgetEventKind : UINT32 {
  WidgetEventBoxFocus = 3,
  WidgetEventActivate = 9,
  WidgetEventTimerTick = 23,
  WidgetEventFocusGained = 26,
  WidgetEventFocusLost = 27,
  WidgetEventPointerEntered = 28,
  WidgetEventPointerLeft = 29,
  WidgetEventSubPageFocus = 30,
  WidgetEventEditStarted = 31,
  WidgetEventClick = 32,
};

// The 32-byte record of one report; the caller owns it for the call. The
// page timer's parameter rides in the first word of Data.
typedef struct {
  UINT32 Kind;
  UINT32 Data[7];
} WIDGET_EVENT;

// The widget's callback: its command id, the event, and what the event
// carries (a value, a text, a result byte; NULL for none), owned by the
// caller for the call. Returns the front end's answer.
typedef UINTN(EFIAPI *WIDGET_EVENT_CALLBACK)(UINT64 CommandId, WIDGET_EVENT *Event, VOID *Extra);

// Command ids 0 and all-ones name no command.
#define WIDGET_NO_COMMAND_ALL_ONES 0xFFFFFFFFFFFFFFFFULL

// The widget type codes of the front end's factory.
enum WidgetTypeCode : UINT32 {
  WidgetTextControl = 1001,
  WidgetTextImageControl = 1002,
  WidgetToggleControl = 1003,
  WidgetItemList = 1004,
  WidgetTwoElementControl = 1005,
  WidgetEditControl = 1006,
  WidgetBareElement = 1007,
  WidgetDropDown = 1008,
  WidgetScaleControl = 1009,
  WidgetDateEdit = 1010,
  WidgetTimeEdit = 1011,
  WidgetProgressBar = 1012,
  WidgetListItem = 1013,
  WidgetNone = 1014,
  WidgetClockDisplay = 1015,
  WidgetGraphControl = 1016,
  WidgetTwoElementText = 1017,
  WidgetDividerControl = 1018,
  WidgetAnimatedImage = 1019,
  WidgetTwoImage = 1020,
  WidgetSubItem = 1021,
  WidgetTextImageButton = 1022,
  WidgetPageContainer = 2001,
  WidgetVerticalList = 2002,
  WidgetHorizontalList = 2003,
  WidgetListBox = 2004,
  WidgetHoverList = 2005,
  WidgetFlowContainer = 2006,
  WidgetScrollContainer = 2007,
  WidgetTreeNode = 2008,
  WidgetFanCurveChart = 2009,
  WidgetTimedPageContainer = 2010,
  WidgetSetupPageContainer = 2011,
};
