// UiFrame: one rectangle of a text-mode page. It holds a list of controls,
// lays them out top to bottom, keeps one selected, scrolls the list with a
// scroll bar and offers keys to the selected control before it uses the
// arrow and page keys itself. UiPopulateFrame fills a new frame by its type;
// the handlers of the main and key-help click regions are here too.
#pragma once
#include "SetupTypes.h"
#include "base/PoolArray.h"
#include "textui/TextLayout.h"
#include "textui/UiObject.h"

// A control's place in the frame, kept as it was added.
struct UI_FRAME_ORIGIN {
  UINT16 Column;
  UINT16 Row;
};

#define UI_NO_SELECTION 0xFFFFFFFFU

struct UI_FRAME {
  UI_OBJECT Object;
  PAGE_FRAME_LAYOUT_ROW Layout;
  UINT16 PageIndex;  // 0: the main page
  UINT32 Unclassed;  // control records of type 0, which make no control
  UINT32 Selected;   // UI_NO_SELECTION: none
  PoolArray<VOID *, 1> Controls;  // owned
  // Width spaces, only for pages other than the main page; with it the frame
  // and its scroll bar are cleared before they are drawn.
  CHAR16 *BlankLine;
  UINT32 Reserved;  // cleared by AddControl
  UINT32 FirstVisible;
  UINT32 LastVisible;
  PoolArray<UI_FRAME_ORIGIN, 1> Origins;
  BOOLEAN Scrolling;  // the main frame's controls are taller than it
};

extern UI_METHOD_TABLE gUiFrameMethods;

EFI_STATUS EFIAPI UiFrameCreate(VOID **Object);
EFI_STATUS EFIAPI UiFrameDestroy(VOID *Self, UINT8 Free);
// Data: a PAGE_FRAME_LAYOUT_ROW; the frame's page index is set before.
EFI_STATUS EFIAPI UiFrameInitialize(VOID *Self, VOID *LayoutRow);
// EFI_UNSUPPORTED when the frame is not shown or has no controls.
EFI_STATUS EFIAPI UiFrameDraw(VOID *Self);
EFI_STATUS EFIAPI UiFrameHandleAction(VOID *Self, UI_ACTION *Action);
// Creates the control of the CONTROL_INFO through ControlClassTable and
// places it below the others; EFI_UNSUPPORTED when no class serves its type.
EFI_STATUS EFIAPI UiFrameAddControl(VOID *Self, VOID *ControlInfo);

// Fills a new frame by type from the page record: the page's controls (or
// the main page's exit actions), a memo of the title, help, key help or
// version line, or the menu bar. EFI_INVALID_PARAMETER for an unknown type.
EFI_STATUS EFIAPI UiPopulateFrame(UI_FRAME *Frame, UINT32 Type, const PAGE_INFO *Page);
// Gives control Index the focus and takes it from the others; FALSE when
// Index is past the end or the control refuses.
BOOLEAN EFIAPI FocusFrameControl(UI_FRAME *Frame, UINT32 Index);
// Gives the focus to the first control that takes it; its index, or
// UI_NO_SELECTION.
UINT32 EFIAPI FocusFirstFrameControl(UI_FRAME *Frame);

// Up and Down inside the frame's window, scrolling and wrapping at the ends.
EFI_STATUS EFIAPI MoveFrameFocus(UI_FRAME *Frame, BOOLEAN Up);
VOID EFIAPI FramePageUp(UI_FRAME *Frame);
VOID EFIAPI FramePageDown(UI_FRAME *Frame);
// One bound of the visible window computed from the other.
#define FRAME_BOUND_FIRST 0
#define FRAME_BOUND_LAST 1
VOID EFIAPI ComputeFrameBound(UI_FRAME *Frame, UINTN Which);
// Shown: the control's condition is normal or greyed.
BOOLEAN EFIAPI IsFrameControlShown(const UI_FRAME *Frame, UINT32 Index);

// The click handlers of FrameLayoutTable, called with the application.
VOID EFIAPI MainFrameLayoutHandler(VOID *Container, VOID *Object, VOID *Context);
VOID EFIAPI NavigationFrameClickHandler(VOID *Container, VOID *Object, VOID *Context);

struct UI_MEMO;
// Points the frame memo's statement at string Id (its prompt).
VOID EFIAPI SetFrameMemoPrompt(UI_MEMO *Memo, UINT16 Id);
