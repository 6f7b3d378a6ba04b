// The text-mode setup application: one UiPage per page of the page list,
// the application's function keys and click regions, and the control
// callbacks that turn a control's change into a page change or a stored
// value. Each page holds six frames (UiFrame.h).
//
// Nothing in the driver creates an application: setup runs through the
// graphical front end. The classes are complete all the same, and whoever
// creates an application (a test harness) becomes its owner: it reads the
// actions, hands each to the current page and, when the page refuses it, to
// the application (its function keys and click regions), and draws the
// current page when the redraw byte asks for it. While an
// application exists, the lookups below and the controls read it.
#pragma once
#include "SetupTypes.h"
#include "textui/TextLayout.h"
#include "textui/UiActionReader.h"
#include "textui/UiHotKey.h"
#include "textui/UiObject.h"

struct UI_FRAME;

struct UI_PAGE {
  UI_OBJECT Object;
  PAGE_INFO Record;  // a copy of the page record's head
  UINT32 Reserved;   // cleared by Initialize
  UINT32 FrameCount;
  UI_FRAME **Frames;  // in the order of the active frame layout
  UINT32 HotKeyCount;
  UI_HOT_KEY **HotKeys;  // destroyed with the page
};

// How the current page last changed.
#define UI_CHANGE_DRAWN 0
#define UI_CHANGE_MENU_BAR 1
#define UI_CHANGE_PAGE 2

struct UI_APPLICATION {
  UI_OBJECT Object;
  UI_ACTION_READER *Reader;
  UINT32 CurrentPage;
  UINT32 PageCount;
  UI_PAGE **Pages;  // a NULL entry stands for a page record without a handle
  UINT32 HotKeyCount;
  UI_HOT_KEY **HotKeys;
  UINT32 HotClickCount;
  UI_HOT_CLICK **HotClicks;
  UINT8 Redraw;  // 1 after Create and after every page change
  UINT8 Reserved;
  UINT8 ExitResult;  // of the last exit or save action
  UINT32 ChangeKind;
};

struct TextAppState {
  UI_APPLICATION *Application;  // NULL: none exists
  UINT32 CurrentPageIndex;      // the current page while none exists
  UI_FRAME *CurrentFrame;       // the frame that last added a control
  // The rows of the main frame's scroll thumb as last drawn.
  UINT16 ThumbFirst;
  UINT16 ThumbLast;
  // Set while a page drains the HII package changes.
  UINT8 PackageDrainBusy;
};
extern TextAppState gTextApp;
// Forgets the application without destroying it (its pool belonged to a
// system that is gone).
VOID EFIAPI ForgetTextApplication(VOID);
// At the driver's clean-up: with the handshake nested more than two deep
// only the exit result is cleared; otherwise an application is destroyed.
VOID EFIAPI ReleaseTextApplication(UINTN HandshakeNesting);

extern UI_METHOD_TABLE gUiApplicationMethods;
extern UI_METHOD_TABLE gUiPageMethods;

EFI_STATUS EFIAPI UiApplicationCreate(VOID **Object);
// Destroys the reader, the pages, the hot keys and clicks; the application
// is no longer the one that exists.
EFI_STATUS EFIAPI UiApplicationDestroy(VOID *Self, UINT8 Free);
// Data: the page list (a SETUP_OFFSET_TABLE of the current tables).
// EFI_OUT_OF_RESOURCES for an empty list; the reader's failure.
EFI_STATUS EFIAPI UiApplicationInitialize(VOID *Self, VOID *PageList);
// One more page: a record whose handle is 0 only gets a NULL entry.
EFI_STATUS EFIAPI UiApplicationAddPage(VOID *Self, VOID *PageRecord);
// Hot keys, then the click regions of the screen size; a lock key or an
// empty key nobody took is swallowed.
EFI_STATUS EFIAPI UiApplicationHandleAction(VOID *Self, UI_ACTION *Action);

EFI_STATUS EFIAPI UiPageCreate(VOID **Object);
EFI_STATUS EFIAPI UiPageDestroy(VOID *Self, UINT8 Free);
// Data: the page record; the last frame population's status.
EFI_STATUS EFIAPI UiPageInitialize(VOID *Self, VOID *PageRecord);
EFI_STATUS EFIAPI UiPageDraw(VOID *Self);
EFI_STATUS EFIAPI UiPageHandleAction(VOID *Self, UI_ACTION *Action);

// The application's page object of the current page; NULL without one.
UI_PAGE *EFIAPI CurrentUiPage(VOID);
// The current page index: the application's, or the module's while none exists.
UINT32 EFIAPI CurrentTextPageIndex(VOID);
// Makes Index the current page, for the engine's question accessors too.
VOID EFIAPI SetCurrentTextPage(UINT32 Index);
// Whether a control of the page is inconsistent now. The page's own copy
// holds only the record's head; the check reads the live record.
BOOLEAN EFIAPI IsPageInconsistent(const UI_PAGE *Page);
// The page's frame of the given type; NULL without one.
UI_FRAME *EFIAPI FindPageFrame(const UI_PAGE *Page, UINT32 Type);

// The control of the current page's main frame whose record has the handle,
// type and question id; NULL when there is none (a callback may have rebuilt
// the page). Control is the caller's, which it may be gone.
VOID *EFIAPI FindControlOnPage(VOID *Control, UINT16 ControlType, UINT64 HiiHandle, UINT16 QuestionId);
// True when a frame of the page has a selected control that is editing.
BOOLEAN EFIAPI IsEditingOnPage(const UI_PAGE *Page);
// IsEditingOnPage for the current page (FALSE without one).
BOOLEAN EFIAPI IsEditingOnCurrentPage(VOID);

// The callbacks of ControlClassTable, called as (frame, control, record);
// each ignores a NULL record or one of another kind.
VOID EFIAPI OnGotoPageCallback(VOID *Container, VOID *Control, VOID *Record);
VOID EFIAPI OnMenuBarCallback(VOID *Container, VOID *Control, VOID *Record);
VOID EFIAPI OnValueChangedCallback(VOID *Container, VOID *Control, VOID *Record);
VOID EFIAPI OnPasswordChangedCallback(VOID *Container, VOID *Control, VOID *Record);

// Esc of the key-help region: leaves setup without saving on a top-level
// page, else goes back to the page shown before, or to the parent.
VOID EFIAPI LeavePage(VOID);
